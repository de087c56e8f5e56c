#include "items.h"

void WriteHeader(uint32_t itemNo)
{
    WriteResultF("【 解析番号: %u 】\n", itemNo);
}

void WriteReadFailure(const char* name)
{
    WriteResultF("%s ファイルの読み込みに失敗しました\n", name);
}

bool BeginItem(uint32_t itemNo, const char* name, TextFile* file)
{
    WriteHeader(itemNo);
    if (TextOpen(file, name, "r") != 0) {
        WriteReadFailure(name);
        return false;
    }
    return true;
}
