// The eleven token-match items: one algorithm, one table of names and texts.
#include <gtest/gtest.h>

#include "analysis_runner.h"

TEST(TokenMatch, EachItemReportsItsNameWithLineNumbers)
{
    ExpectItemBlocks({
        {"malloc on line 12", 13, "\n\n\n\n\n\n\n\n\n\n\np = (char *)malloc(10);\n",
         "     12 行: malloc 関数が見つかりました :[NG]\n", 1},
        {"calloc in kana", 14, "p = calloc(1, 2);\n", "      1 行: calloc 関数がみつかりました :[NG]\n", 1},
        {"realloc", 15, "q = realloc(p, 4);\n", "      1 行: realloc 関数が見つかりました :[NG]\n", 1},
        {"float twice", 18, "float f;\nfloat g;\ndouble d;\n",
         "      1 行: float型が見つかりました :[NG]\n      2 行: float型が見つかりました :[NG]\n", 2},
        {"strcpy", 36, "strcpy(a, b);\n", "      1 行: strcpy 関数が見つかりました :[NG]\n", 1},
        {"mktemp", 38, "mktemp(t);\n", "      1 行: mktemp 関数が見つかりました :[NG]\n", 1},
        {"vfprintf wording", 103, "vfprintf(fp, f, ap);\n", "      1 行: vfprintf 関数が使用されています :[NG]\n", 1},
        {"two gets on one line", 164, "\n\ngets(a); gets(b);\n",
         "      3 行: gets 関数が見つかりました :[NG]\n      3 行: gets 関数が見つかりました :[NG]\n", 2},
        {"scanf", 165, "scanf(\"%d\", &x);\n", "      1 行: scanf 関数が見つかりました :[NG]\n", 1},
        {"strcat", 168, "strcat(a, b);\n", "      1 行: strcat 関数が見つかりました :[NG]\n", 1},
        {"strcmp", 169, "if (strcmp(a, b) == 0) {}\n", "      1 行: strcmp 関数が見つかりました :[NG]\n", 1},
        {"fgets is not gets", 164, "fgets(buf, n, fp);\n", "  gets 関数は見つかりませんでした :[OK]\n", 0},
        {"comments and directives never count", 164,
         "/* do not use gets */\n// gets is unsafe\n#define USE_GETS gets\n",
         "  gets 関数は見つかりませんでした :[OK]\n", 0},
        {"a literal never counts", 164, "printf(\"gets\");\n", "  gets 関数は見つかりませんでした :[OK]\n", 0},
        {"empty source", 13, "", "  malloc 関数は見つかりませんでした :[OK]\n", 0},
        {"OK lines", 14, "int x;\n", "  calloc 関数はみつかりませんでした :[OK]\n", 0},
        {"OK line of item 103", 103, "int x;\n", "  vfprintf 関数は使用されていません :[OK]\n", 0},
    });
}
