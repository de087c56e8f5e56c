// A physical source line is one line everywhere, however long: in the token file, in the
// items that read it as text and in item 99. Each case once failed tokenisation, lost a
// finding or reported it on a later line.
#include <gtest/gtest.h>

#include <string>

#include "analysis_runner.h"

namespace {

const std::vector<ItemTexts> Texts = {
    {16, "  %5d 行: goto 文が見つかりました : [NG]\n", "  goto 文は見つかりませんでした : [OK]\n"},
    {99, "  %5d 行:  1行の文字(バイト)数が 100 を超えています :[NG]\n",
     "  1行の文字(バイト)数に異常は見つかりませんでした :[OK]\n"},
    {164, "  %5d 行: gets 関数が見つかりました :[NG]\n", "  gets 関数は見つかりませんでした :[OK]\n"},
};

}  // namespace

TEST(LongLines, FindingsStayOnTheirLines)
{
    // 512 bytes of initialiser become a token line of 2.5 KB.
    const std::string table = "int t[] = {" + Repeat("1,", 250) + "0};\n";
    // "//" and 1020 bytes put the lead byte of 漢 last in the tokenizer's old 1023-byte read.
    const std::string comment = "//" + std::string(1020, 'c') + "漢字\n";
    const std::string literal = "s = \"" + std::string(1100, 'q') + "\";\n";
    ExpectLineCases(Texts, {
                               {"a dense table initialiser", 16, table + "int x;\ngoto out;\n", {3}},
                               {"after a dense table initialiser", 164, table + "int x;\ngets(b);\n", {3}},
                               {"a double-byte character where a read used to end", 164, comment + "gets(b);\n", {2}},
                               {"a 1100-byte literal", 164, literal + "gets(b);\n", {2}},
                               // "(goto)" begins 995 bytes into its token line, across the old 999-byte read.
                               {"a pattern across a read's end", 16, Repeat("a ", 199) + "goto x;\n", {1}},
                               {"one finding for each over-long line",
                                99,
                                std::string(100000, 'x') + "\nint y;\n" + std::string(150, 'z') + "\n",
                                {1, 3}},
                           });
}
