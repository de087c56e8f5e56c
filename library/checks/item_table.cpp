// The one list of analysis items, and the library's exports, which hand it to the engine.
// Order has no effect: items run in request order.
#include "items.h"

const ItemSlot ItemTable[] = {
    // Token-match checks
    {13, Item13},
    {14, Item14},
    {15, Item15},
    {18, Item18},
    {36, Item36},
    {38, Item38},
    {103, Item103},
    {164, Item164},
    {165, Item165},
    {168, Item168},
    {169, Item169},

    // Function-length, recursion and switch checks
    {1, Item1},
    {42, Item42},
    {62, Item62},
    {63, Item63},
    {111, Item111},
    {112, Item112},
    {120, Item120},
    {158, Item158},

    // If-condition, if-chain and loop checks
    {8, Item8},
    {97, Item97},
    {130, Item130},
    {139, Item139},
    {161, Item161},
    {173, Item173},
    {157, Item157},
    {166, Item166},
    {31, Item31},
    {32, Item32},
    {76, Item76},
    {81, Item81},
    {172, Item172},

    // Expression, statement, text-level and bracket checks
    {33, Item33},
    {34, Item34},
    {86, Item86},
    {102, Item102},
    {124, Item124},
    {150, Item150},
    {16, Item16},
    {85, Item85},
    {151, Item151},
    {7, Item7},
    {24, Item24},
    {67, Item67},
    {95, Item95},
    {99, Item99},
    {26, Item26},
    {167, Item167},

};

const int ITEM_TABLE_SIZE = sizeof ItemTable / sizeof ItemTable[0];

namespace {

// The texts the items search the whole token file for (FindToken, SkipToToken, ScanTokens
// with a keyword): the token index notes per block which of them occur, so that a search
// passes the blocks without them at one step. A text missing here is found all the same,
// only more slowly.
const char* const SearchedWords[] = {
    "if",    "for",    "do",     "switch",   "memset", "malloc", "calloc", "realloc",
    "float", "strcpy", "mktemp", "vfprintf", "gets",   "scanf",  "strcat", "strcmp",
};
const IndexedWords Searched(SearchedWords, sizeof SearchedWords / sizeof SearchedWords[0]);

}  // namespace

const ItemCatalogue Items = {ItemTable, ITEM_TABLE_SIZE, &Searched};

// One analysis in the current folder, its state on the caller's stack.
extern "C" VELTRO_EXPORT void VeltroProc(AnalysisRequest* request)
{
    Analysis analysis;
    InitAnalysis(&analysis, &Items, nullptr);
    RunAnalysis(&analysis, request);
}
