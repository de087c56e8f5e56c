// One analysis's state, handed to the passes and the items: where its result file goes, the
// result writer, and the token file shared with its index. Nothing of an analysis lives
// anywhere else, so analyses on different threads never meet.
#ifndef VELTRO_ANALYSIS_H
#define VELTRO_ANALYSIS_H

#include <cstddef>
#include <cstdint>

#include "textio.h"
#include "veltro.h"

struct Analysis;

// An item: writes its block through the analysis and returns its count, or -1.
typedef int32_t (*ItemFn)(Analysis* analysis, const char* tokenFile, AnalysisRequest* request);

struct ItemSlot {
    uint32_t number;
    ItemFn function;
};

// The texts the items search the whole token file for (FindToken), which the token index
// notes per block; at most 30, each given a bit by its place.
struct IndexedWords {
    enum { MAX_WORDS = 30 };
    const char* const* words;
    int count;
    unsigned byFirstByte[256];  // the bits of the words starting with each byte
    unsigned char length[MAX_WORDS];
    IndexedWords(const char* const* list, int n);
};

// What the engine is given to run: the items by number and the words they search for.
struct ItemCatalogue {
    const ItemSlot* slots;
    int count;
    const IndexedWords* words;
};

struct TokenIndexBlock;
struct TokenIndex {
    const unsigned* records;
    unsigned count;
    const TokenIndexBlock* blocks;
    unsigned blockCount;  // whole blocks only
    const IndexedWords* words;
    // For each "{" and "(": 1 + the record of the "}" or ")" that closes it (counting that
    // kind of bracket alone), or MATCH_UNCLOSED when nothing up to the end of the file does,
    // with MATCH_PAREN for a "("; 0 for other tokens and where the index cannot tell. So a
    // walk over a nested construct can pass it at one step.
    const unsigned* match;
    // Whether the index reaches the end of the file (no token follows its last record), and
    // then the line breaks in the whole file.
    bool whole;
    unsigned endBreaks;
    // Where the read of each block's first record starts, and the line breaks before it,
    // for blockCount + 1 blocks (the last one partial).
    const unsigned long long* blockOffset;
    const unsigned* blockBreaks;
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
int32_t RunItemAlone(ItemFn function, const char* tokenFile, AnalysisRequest* request);

#endif
