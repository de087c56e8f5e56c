// The library's entry: prepares the source copy, tokenizes it and runs the requested
// items in request order, one block of the result file each.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "preparation.h"
#include "result_writer.h"
#include "token_index.h"

namespace {

enum { NAME_SIZE = 512, MAX_LISTED_ITEMS = 1000 };

// Shares the token file and its index with the items for the rest of the run.
struct TokenIndexing {
    TokenIndexing(Analysis* analysis, const char* tokenFile) : analysis_(analysis)
    {
        BeginTokenIndex(analysis, tokenFile);
    }
    ~TokenIndexing() { EndTokenIndex(analysis_); }
    TokenIndexing(const TokenIndexing&) = delete;
    TokenIndexing& operator=(const TokenIndexing&) = delete;

private:
    Analysis* analysis_;
};

uint32_t Smaller(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

void Analyse(Analysis* analysis, AnalysisRequest* request)
{
    // The front end pads the path with blanks; from here on it is a C string.
    for (uint32_t i = Smaller(request->PathLength, VELTRO_PATH_SIZE - 1); i >= 1; --i) {
        if (request->Path[i] != ' ')
            break;
        request->Path[i] = '\0';
    }

    char source[NAME_SIZE];
    std::memset(source, 0, sizeof source);
    const uint32_t copyLimit = Smaller(request->PathLength, VELTRO_PATH_SIZE);
    for (uint32_t i = 0; i < copyLimit && request->Path[i] != '\0'; ++i)
        source[i] = request->Path[i];

    char intermediate[NAME_SIZE + 8];
    std::snprintf(intermediate, sizeof intermediate, "%s_tmp", source);

    if (FileCheckConvert(analysis, source, intermediate) != 0) {
        request->Status = VELTRO_STATUS_CONVERT_FAILED;
        return;
    }
    if (FileCheckConvert2(analysis, intermediate, source) != 0) {
        request->Status = VELTRO_STATUS_CONVERT_FAILED;
        return;
    }
    NotCodeLines notCode;
    MarkNotCodeLines(intermediate, &notCode);
    if (Token_Analysis(analysis, source, &notCode) != 0) {
        request->Status = VELTRO_STATUS_TOKENIZE_FAILED;
        return;
    }

    request->Status = VELTRO_STATUS_OK;
    request->NgCount[0] = 0;

    char tokenFile[NAME_SIZE + 8];
    std::snprintf(tokenFile, sizeof tokenFile, "%s_token", source);
    TokenIndexing indexing(analysis, tokenFile);

    const ItemSlots& items = *analysis->items->items;
    int i = 0;
    for (; i < MAX_LISTED_ITEMS && request->ItemNo[i] != 0; ++i) {
        for (int slot = 0; slot < items.count; ++slot) {
            const ItemSlot& item = items.slots[slot];
            if (item.number != request->ItemNo[i])
                continue;
            WriteResult(analysis, "\n");
            const int32_t count = item.function(analysis, item.number, tokenFile, request);
            if (count != -1)
                request->NgCount[i] = count;
            // An item whose lines did not all reach the result file has failed as surely as
            // one that could not read: its block would show fewer findings than its count.
            if (count == -1 || ResultWritingFailed(analysis)) {
                WriteResultF(analysis, "解析番号 [%d]の解析に失敗しました。\n", static_cast<int>(request->ItemNo[i]));
                request->Status = VELTRO_STATUS_ITEM_FAILED;
                return;
            }
            WriteSeparator(analysis);
        }
    }
    if (i == 0)
        request->Status = VELTRO_STATUS_NOTHING_REQUESTED;
}

}  // namespace

bool InitAnalysis(Analysis* analysis, const ItemCatalogue* items, const char* folder)
{
    std::memset(static_cast<void*>(analysis), 0, offsetof(Analysis, result));
    analysis->items = items;
    const char* const separator = folder != nullptr ? "/" : "";
    if (folder == nullptr)
        folder = "";
    const int result =
        std::snprintf(analysis->resultName, sizeof analysis->resultName, "%s%sAnalysisResult.txt", folder, separator);
    const int log =
        std::snprintf(analysis->logName, sizeof analysis->logName, "%s%sAnalysisLog.txt", folder, separator);
    return result > 0 && result < ANALYSIS_NAME_SIZE && log > 0 && log < ANALYSIS_NAME_SIZE;
}

void RunAnalysis(Analysis* analysis, AnalysisRequest* request)
{
    std::remove(analysis->resultName);
    std::remove(analysis->logName);
    BeginResultWriting(analysis);
    Analyse(analysis, request);
    // The last lines reach the disk at the close: losing them loses findings too.
    if (EndResultWriting(analysis) != 0 && request->Status == VELTRO_STATUS_OK)
        request->Status = VELTRO_STATUS_ITEM_FAILED;
}

int32_t RunItemAlone(ItemFn function, uint32_t itemNo, const char* tokenFile, AnalysisRequest* request)
{
    Analysis analysis;
    InitAnalysis(&analysis, nullptr, nullptr);
    return function(&analysis, itemNo, tokenFile, request);
}
