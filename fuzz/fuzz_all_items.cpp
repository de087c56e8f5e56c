// Arbitrary bytes as the source file, analysed with every item in the program's order.
#include <cstddef>
#include <cstdint>

#include "fuzz_common.h"
#include "item_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AnalysisRequest request;
    fuzz::PrepareRequest(&request, data, size);
    for (int i = 0; i < kItemCount; ++i)
        request.ItemNo[i] = ItemOrder[i];
    VeltroProc(&request);
    return 0;
}
