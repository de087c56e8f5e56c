// Random sources through the one reader of comments, literals and preprocessor lines, and the
// language server's line suppression on each of the first lines: where it is offered, the
// edited text reads as the same C plus a comment naming the item, and every other line reads
// as before.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "next_steps.h"
#include "source_reading.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The line without its comments and blanks: what a compiler's tokens are made of.
QString Code(const QString& line, const SourceLine& read)
{
    QString code;
    qsizetype at = 0;
    for (const CommentPiece& piece : read.comments) {
        code += line.mid(at, std::max<qsizetype>(0, piece.start - at));
        at = piece.start + piece.length;
    }
    code += line.mid(at);
    code.remove(QLatin1String("/*")).remove(QLatin1String("*/")).remove(QLatin1String("//"));
    code.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
    return code;
}

bool SameReading(const SourceLine& a, const SourceLine& b)
{
    return a.hasCode == b.hasCode && a.directive == b.directive && a.end == b.end && a.unterminated == b.unterminated &&
           a.literalStart == b.literalStart && a.comments.size() == b.comments.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = SplitSourceLines(text);
    const QList<SourceLine> read = ReadSourceLines(lines);
    Check(read.size() == lines.size());
    for (qsizetype n = 0; n < read.size(); ++n) {
        for (const CommentPiece& piece : read[n].comments) {
            Check(piece.start >= 0 && piece.length >= 0 && piece.start + piece.length <= lines[n].size());
            IgnoreDirectivesIn(lines[n].mid(piece.start, piece.length));
        }
        Check(read[n].end != LineEnd::Literal || read[n].literalStart < lines[n].size());
    }

    const std::string utf8 = text.toStdString();
    for (int n = 0; n < std::min<qsizetype>(read.size(), 24); ++n) {
        const nlohmann::json published = nlohmann::json::array(
            {{{"code", 164}, {"range", {{"start", {{"line", n}, {"character", 0}}}}}, {"data", {{"line", n + 1}}}}});
        const nlohmann::json actions = SuppressionActions("file:///f.c", utf8, published, n, n);
        if (actions.size() < 2)
            continue;
        const nlohmann::json& edit = actions[0]["edit"]["changes"]["file:///f.c"][0];
        const int character = edit["range"]["start"]["character"].get<int>();
        QStringList edited = lines;
        edited[n].insert(character, QString::fromStdString(edit["newText"].get<std::string>()));
        const QList<SourceLine> again = ReadSourceLines(edited);
        Check(again.size() == read.size());
        for (qsizetype k = 0; k < read.size(); ++k)
            if (k != n)
                Check(SameReading(read[k], again[k]));
        Check(again[n].end == read[n].end && again[n].hasCode == read[n].hasCode && !again[n].unterminated);
        Check(Code(edited[n], again[n]) == Code(lines[n], read[n]));
        bool named = false;
        for (const CommentPiece& piece : again[n].comments)
            for (const IgnoreDirective& d : IgnoreDirectivesIn(edited[n].mid(piece.start, piece.length)))
                named = named || (d.kind == IgnoreKind::Line && d.items == QList<int>{164});
        Check(named);
    }
    return 0;
}
