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
    std::string log;              // AnalysisLog.txt ("" when missing)
    AnalysisRequest request{};    // the record after the call
};

struct Limits {
    int32_t functionLines = 100;
    int32_t commentRate = 30;
    int32_t lineLength = 100;
};

// source is written as given (bytes); "\n" is not turned into CR LF.
AnalysisRun RunAnalysis(const std::string& source, const std::vector<uint32_t>& items, Limits limits = Limits());

// The same source with every LF written as CR LF.
std::string WithCrLf(const std::string& text);

// text written times over.
std::string Repeat(const std::string& text, int times);

// The result file that an item run produces for one block: "\r\n" + lines + separator.
std::string Block(const std::string& linesWithLf);

// "【 解析番号: N 】\n", the first line of an item's block.
std::string ItemHeader(uint32_t item);

// An item's lines between header and separator: ngFormat (with "%5d" for the line
// number) once for each of ngLines, or okLine when there are none.
std::string FindingLines(const char* ngFormat, const char* okLine, const std::vector<int>& ngLines);

// Runs one item over source and expects status 0, the count and the item's whole block
// with lines between header and separator. label names the case in a failure.
void ExpectItemBlock(const char* label, uint32_t item, const std::string& source, const std::string& lines,
                     int32_t count, Limits limits = Limits());

// One row of a family's case table.
struct ItemCase {
    const char* label;
    uint32_t item;
    std::string source;
    std::string lines;  // between header and separator
    int32_t count;
    Limits limits = Limits();
};

void ExpectItemBlocks(const std::vector<ItemCase>& cases);

// An item's texts: ngFormat with "%5d" for the line number, and its OK line.
struct ItemTexts {
    uint32_t item;
    const char* ngFormat;
    const char* okLine;
};

// One row of a table of cases given by the lines an item reports.
struct LineCase {
    const char* label;
    uint32_t item;
    std::string source;
    std::vector<int> ngLines;
};

// ExpectItemBlock for each case, its lines made from the item's entry in texts.
void ExpectLineCases(const std::vector<ItemTexts>& texts, const std::vector<LineCase>& cases);

struct ItemFunction {
    uint32_t item;
    VeltroItemFn function;
};

// Calls each item function on a token file that does not exist and expects -1 and a block
// of the header and the read-failure line.
void ExpectReadFailures(const std::vector<ItemFunction>& items, AnalysisRequest request = {});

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
