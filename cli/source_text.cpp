#include "source_text.h"

#include "sjis.h"

#include <QList>

namespace {

bool IsAscii(const QByteArray& bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    return IsAscii(bytes) || IsUtf8Source(bytes);
}

bool TakenAsUtf8(const QByteArray& bytes, InputEncoding encoding)
{
    switch (encoding) {
    case InputEncoding::Cp932:
        return false;
    case InputEncoding::Utf8:
        return true;
    case InputEncoding::Auto:
        break;
    }
    return IsUtf8Source(bytes);
}

int FirstInvalidUtf8Line(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        if (!IsValidUtf8(lines[i]))
            return i + 1;
    return 1;
}

void FindUnconvertible(const QByteArray& bytes, PreparedSource* prepared)
{
    const QList<uint> codes = QString::fromUtf8(bytes).toUcs4();
    int line = 1;
    for (int i = 0; i < codes.size(); ++i) {
        const uint code = codes[i];
        if (code == '\n') {
            ++line;
            continue;
        }
        if (code < 0x80 || (i == 0 && code == 0xFEFF))
            continue;
        QByteArray ignored;
        if (!ToCp932(QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1), &ignored)) {
            prepared->line = line;
            prepared->codePoint = code;
            return;
        }
    }
}

} // namespace

PreparedSource PrepareSource(const QByteArray& fileBytes, InputEncoding encoding)
{
    PreparedSource prepared;
    if (!TakenAsUtf8(fileBytes, encoding) || IsAscii(fileBytes)) {
        prepared.bytes = fileBytes;
        return prepared;
    }
    if (!IsUtf8Source(fileBytes)) {
        prepared.problem = SourceProblem::NotUtf8;
        prepared.line = FirstInvalidUtf8Line(fileBytes);
        return prepared;
    }
    if (SourceBytesForAnalysis(fileBytes, &prepared.bytes))
        return prepared;
    prepared.bytes.clear();
    prepared.problem = SourceProblem::Unconvertible;
    FindUnconvertible(fileBytes, &prepared);
    return prepared;
}

QStringList SourceLines(const QByteArray& fileBytes, InputEncoding encoding)
{
    const bool utf8 = TakenAsUtf8(fileBytes, encoding);
    QStringList lines;
    const QList<QByteArray> raw = fileBytes.split('\n');
    for (QByteArray line : raw) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(utf8 ? QString::fromUtf8(line) : DecodeCp932Lossy(line));
    }
    if (!lines.isEmpty() && lines.first().startsWith(QChar(0xFEFF)))
        lines.first().remove(0, 1);
    return lines;
}
