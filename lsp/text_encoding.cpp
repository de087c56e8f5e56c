#include "text_encoding.h"

#include "source_encoding.h"

#include <QString>

QByteArray AnalysisBytes(const std::string& utf8)
{
    // A leading byte-order mark is dropped on the way, as the runner drops it.
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    SourceCopy copy = MakeSourceCopy(bytes, InputEncoding::Utf8, false);
    // Bytes that are not UTF-8 (a client that sends them anyway) count as unmappable too.
    if (copy.problem != CopyProblem::None)
        copy = MakeSourceCopy(QString::fromUtf8(bytes).toUtf8(), InputEncoding::Utf8, false);
    return copy.bytes;
}
