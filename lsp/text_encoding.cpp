#include "text_encoding.h"

#include "severity.h"
#include "source_encoding.h"

#include <QString>
#include <algorithm>

namespace {

// The bytes behind a text an editor read as Latin-1, when they make sense in another encoding
// (the program's decision, not a guess). EUC-JP text is pairs of 0xA1-0xFE alone, which Latin
// text seldom forms; CP932 and UTF-8 must also show C1 controls (their lead and continuation
// bytes 0x80-0x9F), which no real text holds.
bool Latin1Behind(const QString& text, QByteArray* bytes, SourceEncoding* encoding, bool* c1)
{
    const auto beyond = [](QChar c) { return c.unicode() > 0xFF; };
    if (std::any_of(text.begin(), text.end(), beyond) ||
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; }))
        return false;
    *c1 = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; });
    *bytes = text.toLatin1();
    bool assumed = false;
    *encoding = DetectSourceEncoding(*bytes, &assumed);
    if (assumed)
        return false;
    return *encoding == SourceEncoding::EucJp ||
           (*c1 && (*encoding == SourceEncoding::Cp932 || *encoding == SourceEncoding::Utf8));
}

InputEncoding Forced(SourceEncoding encoding)
{
    switch (encoding) {
    case SourceEncoding::EucJp: return InputEncoding::EucJp;
    case SourceEncoding::Iso2022Jp: return InputEncoding::Iso2022Jp;
    case SourceEncoding::Cp932: return InputEncoding::Cp932;
    default: return InputEncoding::Utf8;
    }
}

QString ReadNotice(SourceEncoding encoding, const char* how)
{
    return QStringLiteral("ファイルの文字コードを %1 と判定して解析しました (エディタは%2)。")
        .arg(EncodingLabel(encoding), QString::fromUtf8(how));
}

}  // namespace

QByteArray AnalysisBytes(const std::string& utf8, QStringList* notices, SourceCopy* made)
{
    QStringList ignored;
    if (!notices)
        notices = &ignored;
    SourceCopy unused;
    if (!made)
        made = &unused;
    const QByteArray bytes(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QString text = QString::fromUtf8(bytes);

    SourceCopy copy;
    const bool sevenBit = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (sevenBit && bytes.contains('\x1B')) {
        const SourceEncoding seen = DetectSourceEncoding(bytes, &copy.assumed);
        if (seen == SourceEncoding::Iso2022Jp) {
            notices->append(ReadNotice(seen, "エスケープシーケンスをそのまま表示しています"));
            *made = MakeSourceCopy(bytes, InputEncoding::Iso2022Jp, false);
            return made->bytes;
        }
        copy.encoding = seen;
        if (copy.assumed)  // Japanese escapes that do not hold together
            notices->append(AssumedNotice(copy));
    }
    QByteArray latin1;
    SourceEncoding behind = SourceEncoding::Ascii;
    bool c1 = false;
    if (Latin1Behind(text, &latin1, &behind, &c1)) {
        notices->append(ReadNotice(behind, " Latin-1 として読み込んでいます"));
        *made = MakeSourceCopy(latin1, Forced(behind), false);
        return made->bytes;
    }
    if (c1) {  // mojibake, but of nothing the program would read
        copy.encoding = SourceEncoding::Utf8;
        copy.assumed = true;
        notices->append(AssumedNotice(copy));
    }

    // A leading byte-order mark is dropped on the way, as the runner drops it.
    copy = MakeSourceCopy(bytes, InputEncoding::Utf8, false);
    // Bytes that are not UTF-8 (a client that sends them anyway) count as unmappable too.
    if (copy.problem != CopyProblem::None)
        copy = MakeSourceCopy(text.toUtf8(), InputEncoding::Utf8, false);
    *made = copy;
    return copy.bytes;
}

nlohmann::json WithNotices(nlohmann::json diagnostics, const QStringList& notices, const std::string& text)
{
    std::string firstLine = text.substr(0, text.find('\n'));
    if (!firstLine.empty() && firstLine.back() == '\r')
        firstLine.pop_back();
    // Positions count UTF-16 units, the protocol's default.
    const auto length =
        static_cast<int>(QString::fromUtf8(firstLine.data(), static_cast<qsizetype>(firstLine.size())).size());
    for (const QString& notice : notices)
        diagnostics.push_back(
            {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", length}}}}},
             {"severity", kInformation},
             {"source", "veltro"},
             {"message", notice.toStdString()}});
    return diagnostics;
}
