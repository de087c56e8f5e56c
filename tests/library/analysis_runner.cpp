#include "analysis_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "../../bench/bench_files.h"

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string Block(const std::string& linesWithLf)
{
    return WithCrLf("\n" + linesWithLf + std::string(107, '-') + "\n");
}

std::string ItemHeader(uint32_t item)
{
    return "【 解析番号: " + std::to_string(item) + " 】\n";
}

std::string FindingLines(const char* ngFormat, const char* okLine, const std::vector<int>& ngLines)
{
    if (ngLines.empty())
        return okLine;
    std::string lines;
    for (int line : ngLines) {
        char text[256];
        std::snprintf(text, sizeof text, ngFormat, line);
        lines += text;
    }
    return lines;
}

void ExpectItemBlock(const char* label, uint32_t item, const std::string& source, const std::string& lines,
                     int32_t count, Limits limits)
{
    SCOPED_TRACE(label);
    AnalysisRun run = RunAnalysis(source, {item}, limits);
    EXPECT_EQ(run.status, 0u);
    ASSERT_EQ(run.counts.size(), 1u);
    EXPECT_EQ(run.counts[0], count);
    EXPECT_EQ(run.result, Block(ItemHeader(item) + lines));
}

void ExpectItemBlocks(const std::vector<ItemCase>& cases)
{
    for (const ItemCase& c : cases)
        ExpectItemBlock(c.label, c.item, c.source, c.lines, c.count, c.limits);
}

void ExpectLineCases(const std::vector<ItemTexts>& texts, const std::vector<LineCase>& cases)
{
    for (const LineCase& c : cases) {
        const ItemTexts* found = nullptr;
        for (const ItemTexts& t : texts)
            if (t.item == c.item)
                found = &t;
        ASSERT_NE(found, nullptr) << c.label;
        ExpectItemBlock(c.label, c.item, c.source, FindingLines(found->ngFormat, found->okLine, c.ngLines),
                        static_cast<int32_t>(c.ngLines.size()));
    }
}

void ExpectReadFailures(const std::vector<ItemFunction>& items, AnalysisRequest request)
{
    for (const ItemFunction& entry : items) {
        SCOPED_TRACE(entry.item);
        ScratchFolder folder;
        EXPECT_EQ(entry.function("missing_token", &request), -1);
        EXPECT_EQ(ReadFileBytes("AnalysisResult.txt"),
                  WithCrLf(ItemHeader(entry.item) + "missing_token ファイルの読み込みに失敗しました\n"));
    }
}

ScratchFolder::ScratchFolder()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        throw std::runtime_error("getcwd");
    previous_ = cwd;
    std::string pattern = (std::filesystem::temp_directory_path() / "veltro-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (MakeScratchFolder(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    path_ = buffer.data();
    if (chdir(path_.c_str()) != 0)
        throw std::runtime_error("chdir");
}

ScratchFolder::~ScratchFolder()
{
    if (chdir(previous_.c_str()) != 0)
        std::perror("chdir");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

AnalysisRun RunAnalysis(const std::string& source, const std::vector<uint32_t>& items, Limits limits)
{
    ScratchFolder folder;
    const std::string sourcePath = folder.path() + "/a.c";
    WriteFileBytes(sourcePath, source);

    AnalysisRun run;
    AnalysisRequest& request = run.request;
    std::memset(&request, 0, sizeof request);
    std::memset(request.Path, ' ', sizeof request.Path);
    std::memcpy(request.Path, sourcePath.data(), std::min(sourcePath.size(), sizeof request.Path));
    request.PathLength = static_cast<uint32_t>(sourcePath.size() * 2);
    for (size_t i = 0; i < items.size() && i < VELTRO_MAX_ITEMS; ++i)
        request.ItemNo[i] = items[i];
    request.FunctionLineLimit = limits.functionLines;
    request.CommentRateLimit = limits.commentRate;
    request.LineLengthLimit = limits.lineLength;
    for (int32_t& count : request.NgCount)
        count = -99;

    VeltroProc(&request);

    run.status = request.Status;
    for (size_t i = 0; i < items.size() && i < VELTRO_MAX_ITEMS; ++i)
        run.counts.push_back(request.NgCount[i]);
    run.result = ReadFileBytes(folder.path() + "/AnalysisResult.txt");
    run.normalized = ReadFileBytes(sourcePath);
    run.tokens = ReadFileBytes(sourcePath + "_token");
    run.log = ReadFileBytes("AnalysisLog.txt");
    return run;
}
