/*
 * Supports documents that wrap every file. SpooledReport sends each file's part to a temporary
 * file as it arrives. Finish then writes the frame's head, the spooled bytes and the frame's tail
 * in that order. If the spool failed to open or any write failed, Finish returns false.
 */
#include "report_spool.h"

#include <QDir>
#include <QFile>
#include <cstring>

// The closing line must start with as many spaces as the opening line has before the key, so a
// nested array with deeper indentation is not mistaken for the close. The search starts at the
// opening line's own line feed, so an empty array gives end == start.
bool JsonArrayBody(const QByteArray& doc, const QByteArray& key, qsizetype* start, qsizetype* end)
{
    const QByteArray open = "\"" + key + "\": [\n";
    const qsizetype at = doc.indexOf(open);
    if (at < 0)
        return false;
    const qsizetype lineStart = doc.lastIndexOf('\n', at) + 1;
    const QByteArray close = "\n" + QByteArray(at - lineStart, ' ') + "]";
    *start = at + open.size();
    *end = doc.indexOf(close, *start - 1) + 1;
    // When the close is missing, indexOf gives -1 and end becomes 0.
    return *end > 0;
}

QByteArray JsonArrayElements(const QByteArray& doc, const QByteArray& key)
{
    qsizetype start = 0, end = 0;
    // Dropping one byte leaves out the line feed before the closing line. An empty array, or one
    // that is not found, yields an empty result.
    return JsonArrayBody(doc, key, &start, &end) && end - 1 > start ? doc.mid(start, end - 1 - start) : QByteArray();
}

// Only the fields copied below are kept; every other field of the report keeps its default.
FileReport OutlineOf(const FileReport& report)
{
    FileReport small;
    small.file = report.file;
    small.ok = report.ok;
    small.statusName = report.statusName;
    small.message = report.message;
    small.refusal = report.refusal;
    small.baselined = report.baselined;
    small.notices = report.notices;
    small.score = report.score;
    small.findings = report.findings;
    return small;
}

SpooledReport::SpooledReport(std::FILE* out, std::unique_ptr<SpooledDocument> document, PartJoin join)
    : out_(out),
      document_(std::move(document)),
      join_(join),
      spool_(QDir::tempPath() + QStringLiteral("/veltro-check-report-XXXXXX"))
{
    // If opening fails, ok_ stays false, so Add spools nothing and Finish writes nothing at all
    // and returns false.
    ok_ = spool_.open();
    // Read back through its descriptor alone: nameless, it is never left behind, however the run ends.
    if (ok_)
        QFile::remove(spool_.fileName());
}

void SpooledReport::Add(const FileReport& report)
{
    // The index passed is the number of files before this one. The separator goes in only after
    // bytes are already spooled, so an empty part never produces a stray join.
    QByteArray part = document_->Part(report, count_++);
    if (!part.isEmpty() && spool_.size() > 0)
        part.prepend(join_.between);
    ok_ = ok_ && spool_.write(part) == part.size();
}

bool SpooledReport::Finish()
{
    qsizetype start = 0, end = 0;
    const QByteArray frame = document_->Frame(&start, &end);
    const auto put = [this](const char* data, qsizetype size) {
        return std::fwrite(data, 1, static_cast<size_t>(size), out_) == static_cast<size_t>(size);
    };
    // The flush pushes any buffered writes to the file before its size and contents are read back.
    bool written = ok_ && spool_.flush() && put(frame.constData(), start);
    if (written && spool_.size() > 0) {
        spool_.seek(0);
        static char buffer[1 << 16];
        for (qint64 n; written && (n = spool_.read(buffer, sizeof buffer)) > 0;)
            written = put(buffer, n);
        // The "after" text only follows when at least one part was spooled. With none, the frame's
        // head meets its tail directly.
        written = written && put(join_.after, static_cast<qsizetype>(std::strlen(join_.after)));
    }
    return written && put(frame.constData() + end, frame.size() - end);
}
