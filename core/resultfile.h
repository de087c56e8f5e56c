// The one reader of the library's result file. Everything that shows or counts findings (the
// detail window, the runner's formats, suppressions, baselines, the cache and the language
// server) takes them from here; nothing else looks inside result text.
//
// The file is read by its grammar (veltro_result.h, which the library writes by), not by
// searching: for each requested item that the library knows, in request order, an empty
// line, a heading that is the whole line, the item's own lines, and the separator. Only the
// separator ends a block, so text quoted from the source inside an item's lines (a function
// named like a heading) can never start another one.
#ifndef VELTRO_RESULTFILE_H
#define VELTRO_RESULTFILE_H

#include "veltro.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

struct ResultFinding {
    int line = 0;      // source line, any number of digits; 0: none, a verdict on the whole file
    QString message;   // the line's text without its line number and verdict marker
    QString raw;       // the line as written, without its line break
    int rawIndex = 0;  // index of that line among the file's lines (ResultLines)
};

struct ResultBlock {
    int item = 0;
    int request = 0;                // index into the item list, as NgCount is indexed
    int heading = 0;                // index of the heading line among the file's lines
    int end = 0;                    // index of the separator, or the number of lines when there is none
    bool complete = false;          // closed by its separator: the item ran to its end
    QList<ResultFinding> findings;  // none in a block that is not complete
};

enum class ResultEncoding {
    Cp932,  // the file as the library wrote it
    Utf8,   // the same text already converted (the runner's workers convert it)
};

// The blocks of the result text `bytes` (CR LF or LF) for the requested `items` in request
// order. An item the library does not know writes no block and gets none; a heading that is
// missing leaves its item without a block.
QList<ResultBlock> ReadResultBlocks(QByteArrayView bytes, const QList<int>& items,
                                    ResultEncoding encoding = ResultEncoding::Cp932);

// True when the text holds a complete block, through its separator, for every requested item
// the library knows: what a run that could write everything leaves. Cheaper than reading the
// findings.
bool ResultIsWhole(QByteArrayView bytes, const QList<int>& items, ResultEncoding encoding = ResultEncoding::Cp932);

// The item list of a request: ItemNo up to its first 0, at most VELTRO_MAX_ITEMS.
QList<int> RequestedItems(const AnalysisRequest& request);

// The file's lines, decoded, without their line breaks; a final line break ends the last line.
QStringList ResultLines(QByteArrayView bytes, ResultEncoding encoding = ResultEncoding::Cp932);

// What the detail window lists: every line (itemNo 0), or the first block of itemNo as an
// empty entry, its heading and its lines up to the separator. lineNumbers holds one entry per
// listed line: the source line of its finding, 0 for any other line; wholeFile marks the
// listed findings on the whole file (no line of their own).
struct ResultView {
    QStringList lines;
    QList<int> lineNumbers;
    QList<bool> wholeFile;
};

// A source the library refused (status 1): on which line and why, as its log AnalysisLog.txt
// beside the result file says (veltro_result.h).
enum class Refusal { None = 0, UnterminatedLiteral = 1, BadDoubleByte = 2 };
struct TokenizeRefusal {
    int line = 0;
    Refusal reason = Refusal::None;
};
// What the log's bytes say; reason None when they are not such a line.
TokenizeRefusal ReadRefusal(QByteArrayView log);
// "N 行: reason", or empty for None.
QString RefusalText(const TokenizeRefusal& refusal);
// RefusalText of the log beside the result file at resultFilePath (empty without one).
QString RefusalTextBeside(const QString& resultFilePath);

// ngOnly leaves out the blocks of items that found nothing. False when the file cannot be
// opened or read; *view then holds what was read so far.
bool ReadResultView(const QString& path, const QList<int>& items, int itemNo, ResultView* view, bool ngOnly = false);

#endif
