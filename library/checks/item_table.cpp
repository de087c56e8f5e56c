// The table of analysis items, filled by the items themselves (VELTRO_ITEM), and the
// library's exports, which hand it to the engine. Order has no effect: items run in request
// order.
#include "items.h"

namespace {

// Zero before any constructor runs, so registrations from other files may come in any order.
ItemSlots Table;

// The texts the items search the whole token file for (FindToken, SkipToToken, ScanTokens
// with a keyword): the token index notes per block which of them occur, so that a search
// passes the blocks without them at one step. A text missing here is found all the same,
// only more slowly.
const char* const SearchedWords[] = {
    "if",     "for",    "do",       "switch", "memset", "malloc", "calloc", "realloc", "float",
    "strcpy", "mktemp", "vfprintf", "gets",   "scanf",  "strcat", "strcmp", "goto",
};
const IndexedWords Searched(SearchedWords, sizeof SearchedWords / sizeof SearchedWords[0]);

}  // namespace

// A table too small for the items shows as items missing from it (a test compares the table
// with the front end's catalogue).
ItemRegistration::ItemRegistration(uint32_t number, ItemFn function)
{
    if (Table.count < ItemSlots::CAPACITY)
        Table.slots[Table.count++] = ItemSlot{number, function};
}

const ItemCatalogue Items = {&Table, &Searched};

// One analysis in the current folder, its state on the caller's stack.
extern "C" VELTRO_EXPORT void VeltroProc(AnalysisRequest* request)
{
    Analysis analysis;
    InitAnalysis(&analysis, &Items, nullptr);
    RunAnalysis(&analysis, request);
}
