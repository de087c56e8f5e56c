#include "core_test_support.h"
#include "source_reading.h"

namespace {

// One line as read: "code" when it holds any, each comment's body in [], "#" for a
// preprocessor line, and where the line ends when not in code: ">comment", ">literal@N"
// (N: where that literal opens).
std::string Described(const QString& text, const SourceLine& line)
{
    QStringList parts;
    if (line.directive)
        parts << QStringLiteral("#");
    else if (line.hasCode)
        parts << QStringLiteral("code");
    for (const CommentPiece& piece : line.comments)
        parts << QLatin1Char('[') + text.mid(piece.start, piece.length) + QLatin1Char(']');
    if (line.end == LineEnd::Comment)
        parts << QStringLiteral(">comment");
    if (line.end == LineEnd::Literal)
        parts << QStringLiteral(">literal@%1").arg(line.literalStart);
    if (line.unterminated)
        parts << QStringLiteral("unterminated");
    return parts.join(QLatin1Char(' ')).toStdString();
}

TEST(SourceReadingTest, CommentsLiteralsAndPreprocessorLinesAreReadAsTheAnalysisReadsThem)
{
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        // The reproduction: the /* inside the continued literal opens no comment.
        {"continued literal",
         "const char *g = \"src\\\n/*.c\";\ngets(b); /* c */",
         {"code >literal@16", "code", "code [ c ]"}},
        {"continued twice", "x = \"a\\\nb\\\n// c\"; // d", {"code >literal@4", "code >literal@-1", "code [ d]"}},
        {"continued character", "c = '\\\n/'; /* e */", {"code >literal@4", "code [ e ]"}},
        // A literal not continued ends with its line (the analysis refuses the file).
        {"unterminated", "x = \"a /* b\n/* c */", {"code unterminated", "[ c ]"}},
        {"escaped quote", "s = \"\\\"/*\"; // f", {"code [ f]"}},
        {"quote in a comment", "/* it's */ x; // \"g\"\nh;", {"code [ it's ] [ \"g\"]", "code"}},
        {"block over lines", "a; /* x\ny\nz */ b;", {"code [ x] >comment", "[y] >comment", "code [z ]"}},
        {"comments do not nest", "/* a /* b */ c */", {"code [ a /* b ]"}},
        {"no close in /*/", "/*/ x */", {"[/ x ]"}},
        // A // comment ends with its line, backslash or not, as the analysis reads it.
        {"line comment and backslash", "// a \\\nb;", {"[ a \\]", "code"}},
        {"directive continued", "#define X a \\\n  b; // c\nd;", {"#", "# [ c]", "code"}},
        {"preprocessor", "  #include \"a/*b.h\" // h\n\t#x", {"# [ h]", "code"}},
        // A comment a preprocessor line leaves open runs on, and its lines are no code.
        {"comment opened by a directive",
         "#define X 1 /* i\nstill\nthere */ y;\nz;",
         {"# [ i] >comment", "# [still] >comment", "# [there ]", "code"}},
        {"blank lines", "\n  \t\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        const QStringList lines = SplitSourceLines(QString::fromUtf8(c.text));
        const QList<SourceLine> read = ReadSourceLines(lines);
        ASSERT_EQ(c.lines.size(), static_cast<size_t>(read.size())) << c.name;
        for (qsizetype n = 0; n < read.size(); ++n)
            EXPECT_EQ(c.lines[static_cast<size_t>(n)], Described(lines[n], read[n])) << c.name << " line " << n + 1;
    }
}

TEST(SourceReadingTest, LinesEndAtLfCrLfAndALoneCr)
{
    const QStringList expected{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(""), QStringLiteral("c"),
                               QString()};
    for (const char* text : {"a\nb\n\nc\n", "a\r\nb\r\n\r\nc\r\n", "a\rb\r\rc\r", "a\rb\r\n\nc\r"})
        EXPECT_EQ(expected, SplitSourceLines(QString::fromLatin1(text))) << text;
}

TEST(SourceReadingTest, DirectivesAreReadAndWrittenInOneSpelling)
{
    const struct {
        const char* comment;
        std::vector<std::string> found;  // each as written
    } cases[] = {
        {" veltro-ignore 164 ", {"veltro-ignore 164"}},
        {"確認 veltro-ignore: 62, 164 veltro-ignore-file *", {"veltro-ignore: 62, 164", "veltro-ignore-file *"}},
        {"veltro-ignore-begin 1 veltro-ignore-end 1", {"veltro-ignore-begin 1", "veltro-ignore-end 1"}},
        {"veltro-ignore", {}},
        {"veltro-ignorex 1", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        for (const IgnoreDirective& d : IgnoreDirectivesIn(QString::fromUtf8(c.comment))) {
            found.push_back(d.text.toStdString());
            // What the edits write reads back as the same directive.
            const QList<IgnoreDirective> again = IgnoreDirectivesIn(IgnoreDirectiveText(d.kind, d.items));
            ASSERT_EQ(1, again.size()) << c.comment;
            EXPECT_EQ(d.kind, again[0].kind);
            EXPECT_EQ(d.items, again[0].items);
        }
        EXPECT_EQ(c.found, found) << c.comment;
    }
}

}  // namespace
