// Compile databases and lists of names read as the paths they hold, and nothing else.
#include "file_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shown as "display=path" for one comparison per case.
QStringList Shown(const QList<ListedFile>& files)
{
    QStringList shown;
    for (const ListedFile& file : files)
        shown << QString::fromLatin1(file.display + '=' + file.path);
    return shown;
}

TEST(CompileCommandsTest, EachCFileOnceAgainstItsEntrysFolder)
{
    struct Case {
        QByteArray json;
        QStringList files;  // with error empty
        const char* error;  // part of it, or nullptr
    };
    const Case cases[] = {
        // The usual CMake entry: relative to its build folder, shown below the current folder.
        {R"([{"directory": "/repo/build", "command": "cc -o x.o -c ../src/a.c", "file": "../src/a.c",
              "output": "x.o", "arguments": ["cc", "-c", {"odd": [1, 2.5e3, true, null]}]}])",
         {"src/a.c=/repo/build/../src/a.c"},
         nullptr},
        // Outside the current folder: absolute, as a path named on the command line.
        {R"([{"directory":"/x","file":"/elsewhere/b.c"},{"directory":"/x","file":"c.c"}])",
         {"/elsewhere/b.c=/elsewhere/b.c", "/x/c.c=/x/c.c"},
         nullptr},
        // One file spelt three ways is checked once; what is no .c file (".C" is C++) is not taken.
        {R"([{"directory":"/repo","file":"src/a.c"},{"directory":"/repo/build","file":"../src/a.c"},
             {"directory":"/repo//src/.","file":"a.c"},{"directory":"/repo","file":"b.cpp"},
             {"directory":"/repo","file":"h.h"},{"directory":"/repo","file":"U.C"},{"directory":"/repo","file":".c"}])",
         {"src/a.c=/repo/src/a.c"},
         nullptr},
        // Without a directory, or a relative one: from the database's folder.
        {R"([{"file":"gen.c"},{"directory":"","file":"g2.c"},{"directory":"sub","file":"s.c"}])",
         {"build/gen.c=/repo/build/gen.c", "build/g2.c=/repo/build/g2.c", "build/sub/s.c=/repo/build/sub/s.c"},
         nullptr},
        // Names stay bytes: escapes decoded to UTF-8, Shift_JIS as it stands (its 5C escaped).
        {"[{\"directory\":\"/repo\",\"file\":\"\\u00e9\\ud83d\\ude00.c\"},"
         "{\"directory\":\"/repo\",\"file\":\"\x83\\\\.c\"},{\"directory\":\"/repo\",\"file\":\"-o.c\"}]",
         {QString::fromLatin1("\xC3\xA9\xF0\x9F\x98\x80.c=/repo/\xC3\xA9\xF0\x9F\x98\x80.c"),
          QString::fromLatin1("\x83\x5C.c=/repo/\x83\x5C.c"), "-o.c=/repo/-o.c"},
         nullptr},
        {" [ ] ", {}, nullptr},
        {"{}", {}, "項目の配列ではありません"},
        {"[1]", {}, "項目 1 がオブジェクトではありません"},
        {R"([{"file":"a.c"},{"directory":"/a"}])", {}, "項目 2 に file がありません"},
        {R"([{"file":3}])", {}, "項目 1 の file が文字列ではありません"},
        {R"([{"file":"a.c","directory":["x"]}])", {}, "項目 1 の directory が文字列ではありません"},
        {R"([{"file":"a\u0000.c"}])", {}, "項目 1 の名前に NUL 文字があります"},
        {R"([{"file":"\ud800.c"}])", {}, "サロゲートの対がありません"},
        {R"([{"file":"\x.c"}])", {}, "文字列のエスケープが正しくありません"},
        {"[{\"file\":\"a\tb.c\"}]", {}, "文字列に制御文字があります"},
        {R"([{"file":"a.c"})", {}, "] がありません"},
        {R"([{"file":"a.c")", {}, "} がありません"},
        {R"([{"file" "a.c"}])", {}, ": がありません"},
        {R"([{"file":"a.c}])", {}, "文字列が閉じていません"},
        {R"([] [])", {}, "配列の後に余分なものがあります"},
        {R"([{"arguments":[nul]}])", {}, "値が正しくありません"},
        {"[{\"arguments\":" + QByteArray(100000, '[') + "]}]", {}, "入れ子が深すぎます"},
    };
    for (const Case& c : cases) {
        QList<ListedFile> files;
        QString error;
        const bool read = ParseCompileCommands(c.json, "/repo/build", "/repo", &files, &error);
        const std::string json = c.json.left(200).toStdString();
        if (c.error) {
            EXPECT_FALSE(read) << json;
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << json << ": " << error.toStdString();
        } else {
            EXPECT_TRUE(read) << json << ": " << error.toStdString();
            EXPECT_EQ(c.files, Shown(files)) << json;
        }
    }
}

TEST(FileListTest, NamesByLineOrByNul)
{
    struct Case {
        QByteArray bytes;
        bool nul;
        QList<QByteArray> names;
        const char* error;
    };
    const Case cases[] = {
        {"a.c\nsrc\r\n\n-o.c\n --x.c", false, {"a.c", "src", "-o.c", " --x.c"}, nullptr},
        {"a b.c\n\x83\x5C.c\n", false, {"a b.c", "\x83\x5C.c"}, nullptr},
        // With -0 a name may hold a line break or end in CR.
        {QByteArray("a\nb.c\0c.c\r\0\0", 12), true, {"a\nb.c", "c.c\r"}, nullptr},
        {"", false, {}, nullptr},
        {QByteArray("a.c\nb\0.c\n", 9), false, {}, "2 行目の名前に NUL 文字があります"},
    };
    for (const Case& c : cases) {
        QList<QByteArray> names;
        QString error;
        const bool split = SplitFileList(c.bytes, c.nul, &names, &error);
        const std::string bytes = c.bytes.toPercentEncoding().toStdString();
        EXPECT_EQ(c.error == nullptr, split) << bytes;
        if (c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << bytes << ": " << error.toStdString();
        } else {
            EXPECT_EQ(c.names, names) << bytes;
        }
    }
}

}  // namespace
