// The one list of analysis items. Order has no effect: items run in request order.
#include "items.h"

const ItemSlot ItemTable[] = {
    // Token-match checks
    {13, Analysis_No13},
    {14, Analysis_No14},
    {15, Analysis_No15},
    {18, Analysis_No18},
    {36, Analysis_No36},
    {38, Analysis_No38},
    {103, Analysis_No103},
    {164, Analysis_No164},
    {165, Analysis_No165},
    {168, Analysis_No168},
    {169, Analysis_No169},

    // Function-length, recursion and switch checks
    {1, Analysis_No1},
    {42, Analysis_No42},
    {62, Analysis_No62},
    {63, Analysis_No63},
    {111, Analysis_No111},
    {112, Analysis_No112},
    {120, Analysis_No120},
    {158, Analysis_No158},

    // If-condition, if-chain and loop checks
    {8, Analysis_No8},
    {97, Analysis_No97},
    {130, Analysis_No130},
    {139, Analysis_No139},
    {161, Analysis_No161},
    {173, Analysis_No173},
    {157, Analysis_No157},
    {166, Analysis_No166},
    {31, Analysis_No31},
    {32, Analysis_No32},
    {76, Analysis_No76},
    {81, Analysis_No81},
    {172, Analysis_No172},

    // Expression, statement, text-level and bracket checks
    {33, Analysis_No33},
    {34, Analysis_No34},
    {86, Analysis_No86},
    {102, Analysis_No102},
    {124, Analysis_No124},
    {150, Analysis_No150},
    {16, Analysis_No16},
    {85, Analysis_No85},
    {151, Analysis_No151},
    {7, Analysis_No7},
    {24, Analysis_No24},
    {67, Analysis_No67},
    {95, Analysis_No95},
    {99, Analysis_No99},
    {26, Analysis_No26},
    {167, Analysis_No167},

};

const int ItemTableSize = sizeof ItemTable / sizeof ItemTable[0];
