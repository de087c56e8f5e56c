// The analysis items in the order the program requests them (its eight setting pages), taken
// from the front end's catalogue. Shared by the benchmark, the sweep driver, the fuzz targets and
// the hostile-input tests.
#ifndef VELTRO_BENCH_ITEM_ORDER_H
#define VELTRO_BENCH_ITEM_ORDER_H

#include "../core/item_catalog.h"

#include <cstdint>

static constexpr std::array<uint32_t, kItemCount> ItemOrder = ItemNumbers<uint32_t>();

#endif
