// Random item lists (known, unknown, repeated, unterminated) and random limits; the rest of
// the input is the source file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_common.h"
#include "item_order.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    static AnalysisRequest request;

    // Decide everything before the source takes the remaining bytes.
    const int32_t functionLines = input.ConsumeIntegral<int32_t>();
    const int32_t commentRate = input.ConsumeIntegral<int32_t>();
    const int32_t lineLength = input.ConsumeIntegral<int32_t>();
    const bool fullList = input.ConsumeIntegral<uint8_t>() == 0xFF;  // 1000 numbers, no 0 after them
    const size_t count = fullList ? VELTRO_MAX_ITEMS - 1 : input.ConsumeIntegralInRange<size_t>(0, 64);
    std::vector<uint32_t> items;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t pick = input.ConsumeIntegral<uint8_t>();
        if (pick < kItemCount * 5)
            items.push_back(ItemOrder[pick % kItemCount]);
        else if (pick < 250)
            items.push_back(pick);  // mostly not an item
        else
            items.push_back(pick == 255 ? 0xFFFFFFFFu : 0);  // a 0 ends the list early
    }
    const std::vector<uint8_t> source = input.ConsumeRemainingBytes<uint8_t>();

    fuzz::PrepareRequest(&request, source.data(), source.size());
    request.FunctionLineLimit = functionLines;
    request.CommentRateLimit = commentRate;
    request.LineLengthLimit = lineLength;
    for (size_t i = 0; i < items.size(); ++i)
        request.ItemNo[i] = items[i];
    if (fullList)
        request.ItemNo[VELTRO_MAX_ITEMS - 1] = ItemOrder[0];  // never read
    VeltroProc(&request);
    return 0;
}
