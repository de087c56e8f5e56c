/*
 * Reads source lines the way the analysis does, recording each line's comment pieces, whether it
 * holds code, whether it belongs to a preprocessor line and how it ends, and finds or writes
 * suppression directives in comment text. SplitSourceLines produces the lines ReadSourceLines
 * expects. ReadSourceLines carries its scanner state from line to line, so lines must come in
 * order from the file's start. IgnoreDirectivesIn parses comment bodies, and IgnoreDirectiveText
 * writes a spelling that this parser accepts.
 */
#include "source_reading.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The word, an optional suffix, an optional colon between blanks, then "*" or a comma list of
// numbers: "veltro-ignore-begin: 3, 12" captures "-begin" and "3, 12".
const QString& IgnorePattern()
{
    static const QString pattern =
        QString::fromLatin1(kIgnoreWord) +
        QStringLiteral("(-begin|-end|-file)?[ \\t]*:?[ \\t]*(\\*|\\d+(?:[ \\t]*,[ \\t]*\\d+)*)");
    return pattern;
}

}  // namespace

QList<IgnoreDirective> IgnoreDirectivesIn(const QString& comment)
{
    static const QRegularExpression form(IgnorePattern());
    QList<IgnoreDirective> found;
    // A plain substring check lets most comments skip the regular expression.
    if (!comment.contains(QLatin1String(kIgnoreWord)))
        return found;
    for (auto it = form.globalMatch(comment); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(1);
        // No suffix means Line; the text is the whole match with blank runs folded to single
        // spaces.
        IgnoreDirective d{kind.isEmpty()      ? IgnoreKind::Line
                          : kind == u"-begin" ? IgnoreKind::Begin
                          : kind == u"-end"   ? IgnoreKind::End
                                              : IgnoreKind::File,
                          {},
                          m.captured(0).simplified()};
        // "*" leaves items empty, meaning every item; otherwise each comma part is trimmed and
        // read as a number.
        if (m.captured(2) != u"*")
            for (const QString& n : m.captured(2).split(QLatin1Char(',')))
                d.items.append(n.trimmed().toInt());
        found.append(d);
    }
    return found;
}

QString IgnoreDirectiveText(IgnoreKind kind, const QList<int>& items)
{
    // Indexed by the IgnoreKind order (Line, Begin, End, File); (File, {164}) gives
    // "veltro-ignore-file 164", and no items give "*".
    static const char* const kSuffix[] = {"", "-begin", "-end", "-file"};
    QStringList numbers;
    for (int item : items)
        numbers.append(QString::number(item));
    return QString::fromLatin1(kIgnoreWord) + QLatin1String(kSuffix[static_cast<int>(kind)]) + QLatin1Char(' ') +
           (items.isEmpty() ? QStringLiteral("*") : numbers.join(QLatin1Char(',')));
}

QList<SourceLine> ReadSourceLines(const QStringList& lines)
{
    // The state outlives each line, so an open comment or literal carries into the next one.
    enum class State { Code, Comment, Literal } state = State::Code;
    QChar quote;
    bool continued = false;           // the line before ended a preprocessor line with a backslash
    bool inDirectiveComment = false;  // a /* */ comment a preprocessor line opened runs on
    QList<SourceLine> read;
    read.reserve(lines.size());
    for (const QString& s : lines) {
        SourceLine line;
        const qsizetype size = s.size();
        // A preprocessor line runs on over its backslashes, and so does a /* */ comment it opens,
        // up to the line that ends it: none of those lines is code.
        bool hash = false;
        // A '#' counts only when the line starts outside a comment or literal, after spaces only
        // (not tabs).
        if (state == State::Code) {
            qsizetype i = 0;
            while (i < size && s[i] == QLatin1Char(' '))
                ++i;
            hash = i < size && s[i] == QLatin1Char('#');
        }
        const bool directiveLine = continued || hash;
        line.directive = directiveLine || inDirectiveComment;
        // Where the comment's body or the literal under way starts; -1: before this line.
        qsizetype start = state == State::Code ? 0 : -1;
        bool literalContinued = false;
        for (qsizetype i = 0; i < size; ++i) {
            const QChar c = s[i];
            const QChar next = i + 1 < size ? s[i + 1] : QChar();
            switch (state) {
            case State::Comment:
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    line.comments.append(
                        {std::max<qsizetype>(start, 0), i - std::max<qsizetype>(start, 0), true, start >= 0});
                    state = State::Code;
                    ++i;
                }
                break;
            case State::Literal:
                line.hasCode = true;
                // An escaped quote does not close the literal; a backslash as the line's last
                // character continues it.
                if (c == QLatin1Char('\\')) {
                    literalContinued = i + 1 == size;
                    ++i;
                } else if (c == quote) {
                    state = State::Code;
                }
                break;
            case State::Code:
                // A "//" comment takes the rest of the line, with its body starting after the two
                // slashes.
                if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                    line.comments.append({i + 2, size - i - 2, false, true});
                    i = size;
                } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                    state = State::Comment;
                    start = i + 2;
                    ++i;
                } else if (c == QLatin1Char('\\')) {
                    line.hasCode = true;
                    ++i;  // the analysis passes over the character a backslash escapes
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    line.hasCode = true;
                    state = State::Literal;
                    quote = c;
                    start = i;
                } else if (!c.isSpace()) {
                    line.hasCode = true;
                }
                break;
            }
        }
        // An unclosed block comment runs to the line's end and stays open for the next line.
        if (state == State::Comment) {
            line.comments.append(
                {std::max<qsizetype>(start, 0), size - std::max<qsizetype>(start, 0), true, start >= 0});
            line.end = LineEnd::Comment;
        } else if (state == State::Literal) {
            if (literalContinued) {
                line.end = LineEnd::Literal;
                line.literalStart = start;
            } else {
                line.unterminated = true;
                state = State::Code;
            }
        }
        if (line.directive)
            line.hasCode = true;
        // A block comment opened on a directive line keeps the lines it spans marked as directive
        // until it closes.
        inDirectiveComment = line.directive && state == State::Comment;
        // Only a directive line continues over a trailing backslash; elsewhere a trailing
        // backslash has no effect on the next line.
        continued = directiveLine && size > 0 && s[size - 1] == QLatin1Char('\\');
        read.append(line);
    }
    return read;
}

QStringList SplitSourceLines(const QString& text)
{
    QStringList lines;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "a\r\nb\rc\n" gives "a", "b", "c" and a final empty line, because the text after the
        // last line end is always appended.
        if (text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')) {
            lines.append(text.mid(from, i - from));
            if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            from = i + 1;
        }
    }
    lines.append(text.mid(from));
    return lines;
}
