// One analysis's state, handed to the passes and the items: where its result file goes, the
// result writer, and the token file shared with its index. Nothing of an analysis lives
// anywhere else, so analyses on different threads never meet.
#ifndef VELTRO_ANALYSIS_H
#define VELTRO_ANALYSIS_H

#include <cstddef>
#include <cstdint>

#include "textio.h"
#include "token_index.h"
#include "veltro.h"

struct Analysis;

// An item: writes its block through the analysis and returns its count, or -1. It is handed
// its own number, so that its body never repeats it.
typedef int32_t (*ItemFn)(Analysis* analysis, uint32_t itemNo, const char* tokenFile, AnalysisRequest* request);

struct ItemSlot {
    uint32_t number;
    ItemFn function;
};

// The items as they registered themselves (see VELTRO_ITEM), before main runs.
struct ItemSlots {
    enum { CAPACITY = 64 };
    ItemSlot slots[CAPACITY];
    int count;
};

// What the engine is given to run: the items by number and the words they search for.
struct ItemCatalogue {
    const ItemSlots* items;
    const IndexedWords* words;
};

enum { ANALYSIS_NAME_SIZE = 1024 };

struct Analysis {
    const ItemCatalogue* items;
    char resultName[ANALYSIS_NAME_SIZE];  // AnalysisResult.txt in the working folder
    char logName[ANALYSIS_NAME_SIZE];     // AnalysisLog.txt beside it, only ever deleted

    // The result writer: open from the first line of a run to its end (see BeginResultWriting).
    bool writing;
    bool resultOpen;
    bool lost;  // a text of this run did not reach the file

    // The token file mapped once for the items, with its index; tokenName is empty when
    // there is none. The index's tables are mapped for this analysis and given back after.
    char tokenName[ANALYSIS_NAME_SIZE];
    unsigned char* map;
    long long mapSize;
    TokenIndex index;
    void* tables;
    size_t tablesSize;

    TextFile result;  // last: it holds the stream's buffer
};

// Sets up an analysis whose result file is folder/AnalysisResult.txt (the current folder's
// when folder is null). False when the names do not fit.
bool InitAnalysis(Analysis* analysis, const ItemCatalogue* items, const char* folder);

// Runs one request: deletes the old result and log files, prepares the source, runs the
// requested items and fills Status and NgCount. Other analyses may run at the same time on
// other threads, each with its own Analysis and working folder.
void RunAnalysis(Analysis* analysis, AnalysisRequest* request);

// Runs one item on its own, as a caller outside a run does: every result line is appended
// to the current folder's result file on its own.
int32_t RunItemAlone(ItemFn function, uint32_t itemNo, const char* tokenFile, AnalysisRequest* request);

#endif
