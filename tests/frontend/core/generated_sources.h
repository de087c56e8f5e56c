// Sources that make every item write its odd lines, for the tests that hold the result reader
// to the library's counts: random mixes of pieces that trigger findings (an unmarked line of
// item 120, whole-file verdicts, headings and separators quoted from the source, control
// characters), plus the few fixed files that once broke the reading.
#ifndef VELTRO_GENERATED_SOURCES_H
#define VELTRO_GENERATED_SOURCES_H

#include "sjis.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <random>
#include <utility>
#include <vector>

inline QByteArray Sjis(const char* utf8)
{
    // Only the fixed pieces below: their characters all exist in CP932.
    QByteArray bytes;
    ToCp932(QString::fromUtf8(utf8), &bytes);
    return bytes;
}

// A function named by a string literal that reads as item 158's heading, with a body over the
// default line limit, so item 1 quotes the heading in its finding line.
inline QByteArray ForgedHeadingSource()
{
    QByteArray body = "    gets(b);\r\n";
    for (int i = 0; i < 110; ++i)
        body += "    a = " + QByteArray::number(i) + ";\r\n";
    body += "    switch (x) { case 1: break; case 1: break; default: break; }\r\n    gets(b);\r\n";
    return Sjis("\"【 解析番号: 158 】\" (void)\r\n{\r\n") + body + "}\r\n";
}

inline QByteArray MisspeltDefaultSource()
{
    return "int f(int a)\r\n{\r\n    switch (a) { case 1: break; defalut: break; }\r\n    return 0;\r\n}\r\n";
}

// gets on line 123456: its number is longer than the five places of the result line.
inline QByteArray FarLineSource()
{
    return QByteArray(123455, '\n') + "gets(b);\n";
}

inline QByteArray GeneratedSource(unsigned seed)
{
    static const std::vector<QByteArray> pieces = {
        "gets(b); gets(c);",
        "p = malloc(10); q = calloc(1, 2); r = realloc(p, 3);",
        "float f;",
        "strcpy(a, b); strcat(a, b); if (strcmp(a, b)) x = 1;",
        "mktemp(t); vfprintf(f, s, v); scanf(\"%d\", &i);",
        "switch (a) { case 1: break; defalut: break; }",
        "switch (a) { defolt: x(); case 2: y(); }",
        "switch (b) { y = 0; case 1: x(); break; z = 1; case 1: break; }",
        "switch (c) { case 1: a(); break; }",
        "if (a = 1) ;",
        "if (1 == a) x();",
        "if (x != 0) y(); else if (b) z();",
        "if (x == 0) y();",
        "if (a =! b) x();",
        "if (a == 1) x(); else if (a == 1) y(); else z();",
        "for (;;) { x(); }",
        "while (1) { y(); }",
        "for (i = 0; i = 1; i++) x();",
        "for (i = 0; i < 10; i++) ;",
        "do x++; while (x < 10)",
        "i += 1; j -= 1;",
        "x = 010 + y + 0;",
        "n = sprintf(b, \"x\");",
        "memset(a, 0, sizeof a);",
        "goto end;",
        "end: ;",
        "unused: x = 1;",
        "s = \"\x81\x40\";",
        "/* a comment */",
        "// another comment",
        "{",
        "}",
        "(",
        ")",
        "x = 1; y = 2; z = 3;",
        "s = \"a very long line, long enough to pass any line limit a test would set, and a bit more than that\";",
        "t = \"\x1b[31m red \x07 bell\";",
        "\r",
        "\t\t",
        "",
        "",
        "",
    };
    static const std::vector<QByteArray> quoted = {
        Sjis("\"【 解析番号: 62 】\""),
        Sjis("\"  12 行: 偽 :[NG]\""),
        '"' + QByteArray(107, '-') + '"',
        "\"[NG]\"",
        "compute",
    };
    std::mt19937 random(seed);
    const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    QByteArray out = random() % 2 ? QByteArray("/* generated */\r\n") : QByteArray();
    for (int f = 0, functions = 1 + static_cast<int>(pick(4)); f < functions; ++f) {
        const QByteArray& name = quoted[pick(quoted.size())];
        out += "int " + name + "(int a)\r\n{\r\n";
        for (int s = 0, statements = static_cast<int>(pick(40)); s < statements; ++s)
            out += "    " + pieces[pick(pieces.size())] + (pick(8) ? "\r\n" : "\n");
        if (pick(3) == 0)
            out += "    return " + name + "(a - 1);\r\n";
        out += "}\r\n";
        for (size_t blank = pick(6); blank > 0; --blank)
            out += "\r\n";
    }
    return out;
}

// Every source the reading is held to, name and bytes: the fixed files above, the .c files
// of the given folders (the golden file, the fuzz corpus) and `generated` random mixes.
inline std::vector<std::pair<QByteArray, QByteArray>> ReaderSources(const QStringList& folders, int generated)
{
    std::vector<std::pair<QByteArray, QByteArray>> sources = {
        {"forged_heading.c", ForgedHeadingSource()},
        {"misspelt_default.c", MisspeltDefaultSource()},
        {"far_line.c", FarLineSource()},
    };
    for (const QString& folder : folders)
        for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.c")}, QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                sources.emplace_back(QFile::encodeName(info.fileName()), file.readAll());
        }
    for (int i = 0; i < generated; ++i)
        sources.emplace_back("generated_" + QByteArray::number(i) + ".c", GeneratedSource(static_cast<unsigned>(i)));
    return sources;
}

#endif
