#include "analysis_runner.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

std::string Block(const std::string& linesWithLf)
{
    return WithCrLf("\n" + linesWithLf + std::string(107, '-') + "\n");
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
    if (mkdtemp(buffer.data()) == nullptr)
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
    return run;
}
