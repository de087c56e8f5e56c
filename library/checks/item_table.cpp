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

};

const int ItemTableSize = sizeof ItemTable / sizeof ItemTable[0];
