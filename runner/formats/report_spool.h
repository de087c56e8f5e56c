// The formats that are one document around every file (JSON, SARIF, HTML) written as the files
// finish: each file's part goes to a spool file at once and the report drops everything else of
// it, so the runner's memory does not grow with the number of files. At the end the document is
// put together around the spooled parts, byte for byte as the format writes it in one piece.
#ifndef VELTRO_CLI_REPORT_SPOOL_H
#define VELTRO_CLI_REPORT_SPOOL_H

#include "output_formats.h"
#include "report.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

// What a spooled format makes of the files.
class SpooledDocument {
public:
    virtual ~SpooledDocument() = default;
    // One file's part as it stands in the document (empty: none); `index` counts the files before.
    virtual QByteArray Part(const FileReport& report, int index) = 0;
    // The whole document with no parts in it, and where they go: [*start, *end) gives way to them.
    virtual QByteArray Frame(qsizetype* start, qsizetype* end) = 0;
};

// How the parts lie between each other and before the rest of the frame.
struct PartJoin {
    const char* between;
    const char* after;  // after the last part, when there is one
};
const PartJoin kJsonElements = {",\n", "\n"};  // elements of an indented JSON array
const PartJoin kConcatenated = {"", ""};

class SpooledReport : public ReportWriter {
public:
    SpooledReport(std::FILE* out, std::unique_ptr<SpooledDocument> document, PartJoin join);
    void Add(const FileReport& report) override;
    bool Finish() override;

private:
    std::FILE* out_;
    std::unique_ptr<SpooledDocument> document_;
    PartJoin join_;
    QTemporaryFile spool_;
    int count_ = 0;
    bool ok_ = true;
};

// A document whose head and tail do not depend on the files (its entries in between), written
// entry by entry as the files come: the head, the entries with the join's text between them
// and after the last, the tail.
class EntryStream {
public:
    EntryStream(std::FILE* out, QByteArray head, PartJoin join, QByteArray tail)
        : out_(out),
          head_(std::move(head)),
          join_(join),
          tail_(std::move(tail))
    {
    }
    void Add(const QByteArray& entry)
    {
        Put(entries_++ == 0 ? head_ : QByteArray(join_.between));
        Put(entry);
    }
    // False when the document could not be written whole.
    bool Finish()
    {
        Put(entries_ == 0 ? head_ : QByteArray(join_.after));
        Put(tail_);
        return ok_;
    }

private:
    void Put(const QByteArray& bytes)
    {
        ok_ = ok_ && std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out_) ==
                         static_cast<size_t>(bytes.size());
    }
    std::FILE* out_;
    QByteArray head_;
    PartJoin join_;
    QByteArray tail_;
    qint64 entries_ = 0;
    bool ok_ = true;
};

// Where the elements of the array `key` lie in an indented JSON document: from after
// `"key": [` and its line end to the start of the closing bracket's line.
bool JsonArrayBody(const QByteArray& doc, const QByteArray& key, qsizetype* start, qsizetype* end);
// Those elements, without the line end after the last.
QByteArray JsonArrayElements(const QByteArray& doc, const QByteArray& key);

// What a document's frame keeps of a file (a row of an index, a notification): no items, no
// texts, so that it stays small however many files there are.
FileReport OutlineOf(const FileReport& report);

#endif
