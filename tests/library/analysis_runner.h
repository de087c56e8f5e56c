// Runs VeltroProc the way the program does, inside a fresh temporary folder, and hands
// back everything a test looks at.
#ifndef VELTRO_TEST_ANALYSIS_RUNNER_H
#define VELTRO_TEST_ANALYSIS_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "veltro.h"

struct AnalysisRun {
    uint32_t status = 0;
    std::vector<int32_t> counts;  // NgCount for each requested item
    std::string result;           // AnalysisResult.txt as bytes on disk ("" when missing)
    std::string normalized;       // the rewritten source copy
    std::string tokens;           // the token file
    AnalysisRequest request{};    // the record after the call
};

struct Limits {
    int32_t functionLines = 100;
    int32_t commentRate = 30;
    int32_t lineLength = 100;
};

// source is written as given (bytes); "\n" is not turned into CR LF.
AnalysisRun RunAnalysis(const std::string& source, const std::vector<uint32_t>& items,
                        Limits limits = Limits());

// The same source with every LF written as CR LF.
std::string WithCrLf(const std::string& text);

// The result file that an item run produces for one block: "\r\n" + lines + separator.
std::string Block(const std::string& linesWithLf);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A temporary folder made current for the life of the object, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::string path_;
    std::string previous_;
};

#endif
