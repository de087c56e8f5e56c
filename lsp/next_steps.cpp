#include "next_steps.h"

#include "advice.h"
#include "source_reading.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

using nlohmann::json;

namespace {

QString Entities(QString text)
{
    static const QRegularExpression numeric(QStringLiteral("&#(\\d+);"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    QString out;
    qsizetype at = 0;
    for (auto it = numeric.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        const uint code = m.captured(1).toUInt();
        out +=
            code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1) : QString();
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Prose of the help page as Markdown: paragraphs, code and the examples' labels.
QString Prose(QString html)
{
    static const QRegularExpression label(QStringLiteral("<span class=\"(?:bad|good)\">(.*?)</span>"));
    static const QRegularExpression code(QStringLiteral("<code>(.*?)</code>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    html.replace(label, QStringLiteral("\n\n**\\1**\n\n"));
    html.replace(code, QStringLiteral("`\\1`"));
    html.replace(QLatin1String("</p>"), QLatin1String("\n\n"));
    html.replace(tag, QString());
    return Entities(html);
}

QString SectionMarkdown(const QString& html)
{
    static const QRegularExpression pre(QStringLiteral("<pre>(.*?)</pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n(\\s*\\n)+"));
    QString out;
    qsizetype at = 0;
    for (auto it = pre.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += Prose(html.mid(at, m.capturedStart() - at));
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        out += QStringLiteral("\n```c\n") + Entities(m.captured(1).remove(tag)) + QStringLiteral("\n```\n");
        at = m.capturedEnd();
    }
    out += Prose(html.mid(at));
    return out.replace(blankLines, QStringLiteral("\n\n")).trimmed();
}

// Our findings among published diagnostics, with the line each names (0: the whole file).
struct Published {
    int item;
    int line;
    int shownLine;  // 0-based
    json diagnostic;
};

QList<Published> FindingsOf(const json& published)
{
    QList<Published> found;
    for (const json& d : published)
        if (d.is_object() && d.value("code", json()).is_number_integer() && d.contains("data") &&
            d["data"].is_object() && d["data"].value("line", json()).is_number_integer())
            found.append(
                {d["code"].get<int>(), d["data"]["line"].get<int>(), d["range"]["start"]["line"].get<int>(), d});
    return found;
}

struct TextLines {
    QStringList lines;          // without their line ends
    QList<SourceLine> read;     // each as the analysis reads it
    bool lineComments = false;  // the document writes its comments with //
    QString lineEnd;
};

// The document's lines and its own comment style: // when most of its comments are so
// written, /* */ otherwise (every C compiler reads those).
TextLines Scan(const std::string& text)
{
    TextLines scan;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    scan.lineEnd = all.contains(QLatin1String("\r\n"))                                   ? QStringLiteral("\r\n")
                   : all.contains(QLatin1Char('\r')) && !all.contains(QLatin1Char('\n')) ? QStringLiteral("\r")
                                                                                         : QStringLiteral("\n");
    scan.lines = SplitSourceLines(all);
    scan.read = ReadSourceLines(scan.lines);
    int slashes = 0;
    int blocks = 0;
    for (const SourceLine& line : scan.read)
        for (const CommentPiece& piece : line.comments)
            if (piece.opens)
                ++(piece.block ? blocks : slashes);
    scan.lineComments = slashes > blocks;
    return scan;
}

json Position(int line, qsizetype character)
{
    return {{"line", line}, {"character", static_cast<int>(character)}};
}

json Insert(int line, qsizetype character, const QString& text)
{
    return {{"range", {{"start", Position(line, character)}, {"end", Position(line, character)}}},
            {"newText", text.toStdString()}};
}

// The directive for line `index` where it leaves the line the same C plus a comment: inside
// the comment the line leaves open, before the literal a backslash continues, before the
// backslash that continues the line, else as a comment at its end. Null where there is no
// such place (the line ends inside a literal that began before it, or a compiler and the
// analysis read the line differently).
json LineEdit(const TextLines& scan, int index, const QList<int>& items)
{
    const QString directive = IgnoreDirectiveText(IgnoreKind::Line, items);
    const QString& line = scan.lines[index];
    const SourceLine& read = scan.read[index];
    const QString comment = QStringLiteral("/* ") + directive + QStringLiteral(" */");
    if (read.unterminated)
        return nullptr;
    if (read.end == LineEnd::Comment) {
        // A backslash that ends the line continues a preprocessor line: the words go before it.
        if (line.endsWith(QLatin1Char('\\')))
            return Insert(index, line.size() - 1, QLatin1Char(' ') + directive + QLatin1Char(' '));
        return Insert(index, line.size(), QLatin1Char(' ') + directive);
    }
    if (read.end == LineEnd::Literal)
        return read.literalStart < 0 ? json(nullptr) : Insert(index, read.literalStart, comment + QLatin1Char(' '));
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    // A blank first, so that a backslash before that one escapes no part of the comment.
    if (end > 0 && line[end - 1] == QLatin1Char('\\'))
        return Insert(index, end - 1, QLatin1Char(' ') + comment + QLatin1Char(' '));
    return Insert(index, line.size(),
                  scan.lineComments ? QStringLiteral(" // ") + directive : QLatin1Char(' ') + comment);
}

json Action(const char* title, const std::string& uri, const json& edits, const json& diagnostics)
{
    return {
        {"title", title}, {"kind", "quickfix"}, {"diagnostics", diagnostics}, {"edit", {{"changes", {{uri, edits}}}}}};
}

}  // namespace

QHash<int, QString> HelpSections(const QByteArray& html)
{
    static const QRegularExpression heading(QStringLiteral("<h4 id=\"item-(\\d+)\">.*?</h4>"));
    static const QRegularExpression nextHeading(QStringLiteral("<h[1-4][ >]"));
    const QString page = QString::fromUtf8(html);
    QHash<int, QString> sections;
    for (auto it = heading.globalMatch(page); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        qsizetype end = page.indexOf(nextHeading, m.capturedEnd());
        if (end < 0)
            end = page.size();
        sections.insert(m.captured(1).toInt(), SectionMarkdown(page.mid(m.capturedEnd(), end - m.capturedEnd())));
    }
    return sections;
}

json HoverAt(const json& published, const std::string& text, int line, const std::function<QString(int)>& itemName,
             const QHash<int, QString>& helpSections)
{
    QStringList parts;
    for (const Published& f : FindingsOf(published)) {
        if (f.shownLine != line)
            continue;
        QString name = itemName(f.item);
        QString part = QStringLiteral("**%1：%2**\n\n%3")
                           .arg(f.item)
                           .arg(name.isEmpty() ? QStringLiteral("veltro") : name,
                                QString::fromStdString(f.diagnostic.value("message", "")));
        const QString advice = AdviceText(f.item);
        if (!advice.isEmpty())
            part += QStringLiteral("\n\n") + advice;
        const QString help = helpSections.value(f.item);
        if (!help.isEmpty())
            part += QStringLiteral("\n\n") + help;
        if (!parts.contains(part))
            parts.append(part);
    }
    if (parts.isEmpty())
        return nullptr;
    const TextLines scan = Scan(text);
    const qsizetype length = line >= 0 && line < scan.lines.size() ? scan.lines[line].size() : 0;
    return {{"contents", {{"kind", "markdown"}, {"value", parts.join(QStringLiteral("\n\n---\n\n")).toStdString()}}},
            {"range", {{"start", Position(line, 0)}, {"end", Position(line, length)}}}};
}

json SuppressionActions(const std::string& uri, const std::string& text, const json& published, int first, int last)
{
    const TextLines scan = Scan(text);
    QList<int> fileItems;
    QList<int> lines;  // 1-based, in order
    QHash<int, QList<int>> lineItems;
    json covered = json::array();
    json lineCovered = json::array();
    for (const Published& f : FindingsOf(published)) {
        if (f.shownLine < first || f.shownLine > last)
            continue;
        covered.push_back(f.diagnostic);
        if (!fileItems.contains(f.item))
            fileItems.append(f.item);
        // A whole-file finding is covered only by the file's suppression.
        if (f.line <= 0 || f.line > scan.lines.size())
            continue;
        lineCovered.push_back(f.diagnostic);
        if (!lines.contains(f.line))
            lines.append(f.line);
        if (!lineItems[f.line].contains(f.item))
            lineItems[f.line].append(f.item);
    }
    json actions = json::array();
    json edits = json::array();
    json editCovered = json::array();
    for (int line : lines) {
        json edit = LineEdit(scan, line - 1, lineItems[line]);
        if (edit.is_null())
            continue;
        edits.push_back(std::move(edit));
        for (const json& d : lineCovered)
            if (d["data"]["line"].get<int>() == line)
                editCovered.push_back(d);
    }
    if (!edits.empty())
        actions.push_back(Action("この行の指摘を抑止", uri, edits, editCovered));
    if (!fileItems.isEmpty()) {
        const QString directive = IgnoreDirectiveText(IgnoreKind::File, fileItems);
        const QString comment = scan.lineComments ? QStringLiteral("// ") + directive
                                                  : QStringLiteral("/* ") + directive + QStringLiteral(" */");
        actions.push_back(
            Action("このファイルで抑止", uri, json::array({Insert(0, 0, comment + scan.lineEnd)}), covered));
    }
    return actions;
}
