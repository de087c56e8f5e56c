// What is a comment, a literal and a preprocessor line in a source, read as the analysis reads
// them, for every reader of comments (the runner's suppressions, the language server's edits),
// and the one spelling of the suppression comment.
#ifndef VELTRO_SOURCE_READING_H
#define VELTRO_SOURCE_READING_H

#include <QList>
#include <QString>
#include <QStringList>

// The word that accepts findings in a comment; also a cheap look for it before any decoding.
inline constexpr char kIgnoreWord[] = "veltro-ignore";

enum class IgnoreKind { Line, Begin, End, File };

struct IgnoreDirective {
    IgnoreKind kind;
    QList<int> items;  // empty: every item ("*")
    QString text;      // as written, blanks folded: "veltro-ignore 1,7"
};

// The directives a comment's text holds, in order.
QList<IgnoreDirective> IgnoreDirectivesIn(const QString& comment);
// "veltro-ignore 1,7", "veltro-ignore-file 164": what the edits write.
QString IgnoreDirectiveText(IgnoreKind kind, const QList<int>& items);

// Where a line ends up: in code, inside a /* */ comment, or inside a literal that a backslash
// continues on the next line.
enum class LineEnd { Code, Comment, Literal };

struct CommentPiece {
    qsizetype start;  // the body, without "//", "/*" or "*/"
    qsizetype length;
    bool block;  // a /* */ comment (or its part on this line)
    bool opens;  // its opening is on this line
};

struct SourceLine {
    QList<CommentPiece> comments;
    bool hasCode = false;  // anything but comments and blanks (a preprocessor line counts)
    // A preprocessor line, one its backslash continues, or one a /* */ comment opened on a
    // preprocessor line runs over: the analysis reads none of it as code.
    bool directive = false;
    LineEnd end = LineEnd::Code;
    qsizetype literalStart = -1;  // end == Literal: where that literal opens, -1 before the line
    // A literal runs into the line's end without a backslash: the analysis refuses the file,
    // and nothing added at the line's end would be outside that literal.
    bool unterminated = false;
};

// Each line (given without its line end) as the analysis reads it: literals run to their
// quote or the line's end unless a backslash continues them, comments do not nest, a "//"
// comment ends with its line, a line whose first byte past spaces is "#" is a comment.
// Linear in the text.
QList<SourceLine> ReadSourceLines(const QStringList& lines);

// A text's lines, ended by LF, CR LF or a lone CR as compilers read them, without their ends.
QStringList SplitSourceLines(const QString& text);

#endif
