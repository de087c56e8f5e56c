#include "suppress.h"

#include "source_reading.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using Kind = IgnoreKind;

struct Directive {
    Kind kind;
    int line;
    QList<int> items;  // empty: every item ("*")
    QString text;
    int first = 0, last = 0;  // the lines covered (Line and Begin); File: all
    bool used = false;
    bool unclosed = false;  // a begin without its end: covers to the end of the file
};

QList<Directive> ReadDirectives(const QStringList& lines)
{
    const QList<SourceLine> read = ReadSourceLines(lines);
    QList<Directive> directives;
    for (qsizetype n = 0; n < read.size(); ++n) {
        for (const CommentPiece& piece : read[n].comments) {
            for (const IgnoreDirective& found : IgnoreDirectivesIn(lines[n].mid(piece.start, piece.length))) {
                Directive d{found.kind, static_cast<int>(n + 1), found.items, found.text};
                d.first = d.line;
                // A comment alone on its line speaks for the line after it.
                d.last = d.line + (d.kind == Kind::Line && !read[n].hasCode ? 1 : 0);
                directives.append(d);
            }
        }
    }
    // Each end closes the latest begin still open that names the same items; one stack per
    // list of items keeps this linear.
    QHash<QList<int>, QList<qsizetype>> open;
    for (qsizetype i = 0; i < directives.size(); ++i) {
        Directive& d = directives[i];
        if (d.kind == Kind::Begin) {
            open[d.items].append(i);
        } else if (d.kind == Kind::End) {
            QList<qsizetype>& begins = open[d.items];
            if (!begins.isEmpty()) {
                directives[begins.takeLast()].last = d.line;
                d.used = true;  // an end that closes a range is no stale suppression
            }
        }
    }
    for (const QList<qsizetype>& begins : open)
        for (qsizetype b : begins) {
            directives[b].last = static_cast<int>(lines.size());  // never closed: to the end of the file
            directives[b].unclosed = true;
        }
    return directives;
}

// The ranges of lines directives cover, for one item (or for every item), sorted by their first
// line, with the furthest last line of each prefix: whether a line is covered is one search.
class Ranges {
public:
    void Add(int first, int last) { ranges_.push_back({first, last}); }
    void Seal()
    {
        std::sort(ranges_.begin(), ranges_.end());
        int furthest = INT_MIN;
        for (auto& range : ranges_)
            range.second = furthest = std::max(furthest, range.second);
    }
    bool Covers(int line) const
    {
        auto after = std::upper_bound(ranges_.begin(), ranges_.end(), std::make_pair(line, INT_MAX));
        return after != ranges_.begin() && std::prev(after)->second >= line;
    }

private:
    std::vector<std::pair<int, int>> ranges_;
};

// The lines of the findings, sorted: whether a range holds one is one search.
bool AnyIn(const std::vector<int>& sortedLines, int first, int last)
{
    auto at = std::lower_bound(sortedLines.begin(), sortedLines.end(), first);
    return at != sortedLines.end() && *at <= last;
}

// The lines a directive covers; a whole-file finding (line 0) only by veltro-ignore-file.
std::pair<int, int> Span(const Directive& d)
{
    return d.kind == Kind::File ? std::make_pair(0, INT_MAX) : std::make_pair(d.first, d.last);
}

}  // namespace

QList<Suppression> ApplySuppressions(const QStringList& lines, QList<PlainFinding>* findings,
                                     QList<Suppression>* unclosed)
{
    QList<Directive> directives = ReadDirectives(lines);
    const int kEveryItem = -1;
    QHash<int, std::vector<int>> linesOf;  // by item, and every finding's under kEveryItem
    for (const PlainFinding& f : *findings) {
        linesOf[f.item].push_back(f.line);
        linesOf[kEveryItem].push_back(f.line);
    }
    for (std::vector<int>& sorted : linesOf)
        std::sort(sorted.begin(), sorted.end());
    QHash<int, Ranges> ranges;
    for (Directive& d : directives) {
        if (d.kind == Kind::End)
            continue;
        const auto [first, last] = Span(d);
        for (int item : d.items.isEmpty() ? QList<int>{kEveryItem} : d.items) {
            ranges[item].Add(first, last);
            const auto found = linesOf.constFind(item);
            d.used = d.used || (found != linesOf.constEnd() && AnyIn(*found, first, last));
        }
    }
    for (Ranges& r : ranges)
        r.Seal();
    const auto covers = [&ranges](int item, int line) {
        const auto found = ranges.constFind(item);
        return found != ranges.constEnd() && found->Covers(line);
    };
    for (PlainFinding& f : *findings)
        if (f.hidden == Hidden::No && (covers(f.item, f.line) || covers(kEveryItem, f.line)))
            f.hidden = Hidden::InSource;
    QList<Suppression> unmatched;
    for (const Directive& d : directives) {
        if (!d.used)
            unmatched.append({d.line, d.text});
        if (d.unclosed && unclosed)
            unclosed->append({d.line, d.text});
    }
    return unmatched;
}

QString StaleSuppressionText(const Suppression& suppression)
{
    return QStringLiteral("\"%1\" が抑止する指摘はありません").arg(suppression.text);
}

QString UnclosedSuppressionNotice(const Suppression& suppression)
{
    return QStringLiteral("%1 行の \"%2\" に対応する veltro-ignore-end がありません。ファイルの終わりまで抑止します。")
        .arg(suppression.line)
        .arg(suppression.text);
}
