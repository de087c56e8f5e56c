// The 48 analysis items in the order the program requests them (its eight setting pages).
// Shared by the benchmark, the sweep driver, the fuzz targets and the hostile-input tests.
#ifndef VELTRO_BENCH_ITEM_ORDER_H
#define VELTRO_BENCH_ITEM_ORDER_H

#include <cstdint>

static const uint32_t ItemOrder[48] = {
    1,   7,   85,  67,  95,  99,                                  //
    166, 130, 161, 139, 97,  62,  63,  120, 157, 8,   112, 173,   //
    33,  34,                                                      //
    124, 150,                                                     //
    13,  14,  15,  36,  168, 169, 86,  38,  103, 165, 164, 102,   //
    16,  31,  76,  151, 32,  42,  172,                            //
    18,                                                           //
    24,  26,  167, 81,  111, 158,
};

#endif
