#include "items.h"

void WriteHeader(Analysis* analysis, uint32_t itemNo)
{
    WriteResultF(analysis, "【 解析番号: %u 】\n", itemNo);
}

void WriteReadFailure(Analysis* analysis, const char* name)
{
    WriteResultF(analysis, "%s ファイルの読み込みに失敗しました\n", name);
}

bool BeginItem(Analysis* analysis, uint32_t itemNo, const char* name, TextFile* file)
{
    WriteHeader(analysis, itemNo);
    if (OpenTokenFile(analysis, file, name) != 0) {
        WriteReadFailure(analysis, name);
        return false;
    }
    return true;
}

int32_t ScanTokens(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* keyword,
                   TokenExamination examine, const char* okLine)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 1;
    char token[TOKEN_SIZE];
    for (;;) {
        const int32_t read = keyword != nullptr ? FindToken(&file, keyword, token, &line)
                                                : ReadToken(&file, token, &line);
        if (read != 0 || examine(&file, &line, token, &count) < 0)
            break;
    }
    return FinishItem(&file, count, okLine);
}

int32_t ScanTextLines(Analysis* analysis, uint32_t itemNo, const char* tokenFile, const char* const* patterns,
                      int patternCount, const char* ngFormat, const char* okLine)
{
    TextFile file;
    if (!BeginItem(analysis, itemNo, tokenFile, &file))
        return -1;
    int32_t count = 0;
    int32_t line = 0;
    char text[1000];
    while (TextGets(text, sizeof text, &file) != nullptr) {
        ++line;
        for (int i = 0; i < patternCount; ++i) {
            if (std::strstr(text, patterns[i]) != nullptr) {
                WriteResultF(analysis, ngFormat, line);
                ++count;
                break;
            }
        }
    }
    return FinishItem(&file, count, okLine);
}
