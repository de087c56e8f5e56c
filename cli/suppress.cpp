#include "suppress.h"

#include <QRegularExpression>

namespace {

enum class Kind { Line, Begin, End, File };

struct Directive {
    Kind kind;
    int line;
    QList<int> items;  // empty: every item ("*")
    QString text;
    int first = 0, last = 0;  // the lines covered (Line and Begin); File: all
    bool used = false;
};

struct Comment {
    int line;
    QString text;
};

// Comment text per line, outside string and character literals, and whether a line holds
// anything but comments and blanks.
void ScanComments(const QStringList& lines, QList<Comment>* comments, QList<bool>* hasCode)
{
    bool inBlock = false;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& s = lines[n];
        bool code = false;
        QChar quote;
        qsizetype start = inBlock ? 0 : -1;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (inBlock) {
                if (c == QLatin1Char('*') && i + 1 < s.size() && s[i + 1] == QLatin1Char('/')) {
                    comments->append({n + 1, s.mid(start, i - start)});
                    inBlock = false;
                    ++i;
                }
            } else if (!quote.isNull()) {
                if (c == QLatin1Char('\\'))
                    ++i;
                else if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('/')) {
                comments->append({n + 1, s.mid(i + 2)});
                break;
            } else if (c == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
                inBlock = true;
                start = i + 2;
                ++i;
            } else if (!c.isSpace()) {
                code = true;
                if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                    quote = c;
            }
        }
        if (inBlock)
            comments->append({n + 1, s.mid(start)});
        hasCode->append(code);
    }
}

QList<Directive> ReadDirectives(const QStringList& lines)
{
    static const QRegularExpression form(
        QStringLiteral("veltro-ignore(-begin|-end|-file)?[ \\t]*:?[ \\t]*(\\*|\\d+(?:[ \\t]*,[ \\t]*\\d+)*)"));
    QList<Comment> comments;
    QList<bool> hasCode;
    ScanComments(lines, &comments, &hasCode);
    QList<Directive> directives;
    for (const Comment& comment : comments) {
        auto it = form.globalMatch(comment.text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString kind = m.captured(1);
            Directive d{kind.isEmpty()      ? Kind::Line
                        : kind == u"-begin" ? Kind::Begin
                        : kind == u"-end"   ? Kind::End
                                            : Kind::File,
                        comment.line,
                        {},
                        m.captured(0).simplified()};
            if (m.captured(2) != u"*")
                for (const QString& n : m.captured(2).split(QLatin1Char(',')))
                    d.items.append(n.trimmed().toInt());
            d.first = d.line;
            // A comment alone on its line speaks for the line after it.
            d.last = d.line + (d.kind == Kind::Line && !hasCode.value(d.line - 1) ? 1 : 0);
            directives.append(d);
        }
    }
    // Each end closes, item by item, the latest open begin naming the same items.
    for (qsizetype e = 0; e < directives.size(); ++e) {
        Directive& end = directives[e];
        if (end.kind != Kind::End)
            continue;
        for (qsizetype b = e - 1; b >= 0; --b) {
            Directive& begin = directives[b];
            if (begin.kind == Kind::Begin && begin.items == end.items && begin.last == begin.line) {
                begin.last = end.line;
                end.used = true;  // an end that closes a range is no stale suppression
                break;
            }
        }
    }
    for (Directive& d : directives)
        if (d.kind == Kind::Begin && d.last == d.line)
            d.last = static_cast<int>(lines.size());  // never closed: to the end of the file
    return directives;
}

bool Covers(const Directive& d, const PlainFinding& f)
{
    if (!d.items.isEmpty() && !d.items.contains(f.item))
        return false;
    switch (d.kind) {
    case Kind::File: return true;
    case Kind::Line:
    case Kind::Begin: return f.line >= d.first && f.line <= d.last;
    case Kind::End: break;
    }
    return false;
}

}  // namespace

QList<Suppression> ApplySuppressions(const QStringList& lines, QList<PlainFinding>* findings)
{
    QList<Directive> directives = ReadDirectives(lines);
    for (PlainFinding& f : *findings)
        for (Directive& d : directives)
            if (Covers(d, f)) {
                d.used = true;
                if (f.hidden == Hidden::No)
                    f.hidden = Hidden::InSource;
            }
    QList<Suppression> unmatched;
    for (const Directive& d : directives)
        if (!d.used)
            unmatched.append({d.line, d.text});
    return unmatched;
}
