// Items 1 (function length) and 42 (recursion): how the walk finds definitions, names and
// bodies, and the exact lines each item writes.
#include <gtest/gtest.h>

#include "analysis_runner.h"

namespace {

// One run of item 1 or 42. lineLimit becomes Limits::functionLines, and count is the number of
// findings the item must report.
struct FunctionCase {
    const char* label;
    uint32_t item;
    std::string source;
    int32_t lineLimit;
    std::string lines;  // the item's lines between header and separator
    int32_t count;
};

// main named on line 5, "{" on line 6, "}" on line 6 + bodyLines + 1.
std::string MainWithBody(int bodyLines)
{
    return "\n\n\n\n int main(void)\n{\n" + Repeat("    x = 1;\n", bodyLines) + "}\n";
}

// The OK lines items 1 and 42 write when nothing is found, shared by many cases below.
const char* const LengthOk = "  関数の行数で異常は見つかりませんでした。:[OK]\n";
const char* const RecursionOk = "  関数の再起呼び出しは見つかりませんでした。:[OK]\n";

// Each case gets a fresh Limits, so only functionLines is set and every other limit keeps its
// default.
void RunCases(const std::vector<FunctionCase>& cases)
{
    for (const FunctionCase& c : cases) {
        Limits limits;
        limits.functionLines = c.lineLimit;
        ExpectItemBlock(c.label, c.item, c.source, c.lines, c.count, limits);
    }
}

}  // namespace

TEST(FunctionLength, BodiesLongerThanTheLimitAreReportedAtTheNameLine)
{
    RunCases({
        {"31 lines over a limit of 30", 1, MainWithBody(29), 30, "      5 行:  main 関数の行数は 31 行でした :[NG]\n",
         1},
        {"exactly the limit is accepted", 1, MainWithBody(28), 30, LengthOk, 0},
        {"a whole function on one line is 1 line", 1, "int f(void) { return 0; }\n", 0,
         "      1 行:  f 関数の行数は 1 行でした :[NG]\n", 1},
        {"inner braces do not end the body", 1, "int f(void)\n{\n if (a) {\n }\n}\n", 3,
         "      1 行:  f 関数の行数は 4 行でした :[NG]\n", 1},
        {"a prototype is not measured", 1, "int p(int);\n\nint g(void)\n{\n}\n", 1,
         "      3 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"old-style definitions are measured from the brace", 1, "int f(a)\nint a;\n{\n return a;\n}\n", 2,
         "      1 行:  f 関数の行数は 3 行でした :[NG]\n", 1},
        {"keywords and the pointer star are not names", 1,
         "static int *g(void) { return 0; }\nstruct s *h(void) { return 0; }\n", 0,
         "      1 行:  g 関数の行数は 1 行でした :[NG]\n"
         "      2 行:  h 関数の行数は 1 行でした :[NG]\n",
         2},
        {"comments inside the body still count as lines", 1, "int f(void)\n{\n/* a\n b */\n}\n", 3,
         "      1 行:  f 関数の行数は 4 行でした :[NG]\n", 1},
        {"a body cut off by the end of the file is not measured", 1, "int f(void)\n{\n\n\n", 0, LengthOk, 0},
        {"empty file", 1, "", 30, LengthOk, 0},
    });
}

TEST(Recursion, EveryUseOfTheNameInsideItsBodyIsAFinding)
{
    RunCases({
        {"fact on line 7", 42, "\n\n\n\n\n\nint fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }\n", 0,
         "      7 行:  fact 関数の再起呼び出しが     7 行で見つかりました :[NG]\n", 1},
        {"two calls on one line are two findings", 42,
         "\n\n\n\n\n\n\nint fib(int n)\n{ return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n", 0,
         "      8 行:  fib 関数の再起呼び出しが     9 行で見つかりました :[NG]\n"
         "      8 行:  fib 関数の再起呼び出しが     9 行で見つかりました :[NG]\n",
         2},
        {"a call split over lines is reported at the name", 42, "int f(int n)\n{\n return f\n  (n - 1);\n}\n", 0,
         "      1 行:  f 関数の再起呼び出しが     3 行で見つかりました :[NG]\n", 1},
        {"calls of other functions and mutual recursion do not count", 42,
         "int p(int);\nint a(void) { return b() + p(1); }\nint b(void) { return a(); }\n", 0, RecursionOk, 0},
        {"a use in a comment or in nested braces", 42, "int f(int n)\n{\n /* f */\n if (n) {\n  f(0);\n }\n}\n", 0,
         "      1 行:  f 関数の再起呼び出しが     5 行で見つかりました :[NG]\n", 1},
        {"old-style definition", 42, "int f(n)\nint n;\n{\n return f(n);\n}\n", 0,
         "      1 行:  f 関数の再起呼び出しが     4 行で見つかりました :[NG]\n", 1},
        {"a member named like the function is no call", 42,
         "int main(int argc, char **argv)\n{\n return applets[i].main(argc, argv) + p->main(0) + (*p).main(1);\n}\n", 0,
         RecursionOk, 0},
        {"a call after a member access still counts", 42, "int f(void)\n{\n return s.x + f();\n}\n", 0,
         "      1 行:  f 関数の再起呼び出しが     3 行で見つかりました :[NG]\n", 1},
        {"empty file", 42, "", 0, RecursionOk, 0},
    });
}

// Only an identifier directly before a group that a body follows (old-style declarations
// between them included) names a function; everything else at file scope is passed over.
TEST(FunctionLength, OnlyRealDefinitionsAreMeasured)
{
    // g starts on the line after the fixture, so its line in the expected text is the fixture's
    // line count plus one. Its two lines exceed the limit of 1 used below.
    const std::string g = "int g(void)\n{\n}\n";  // on the line after the fixture's last
    RunCases({
        {"a declarator group lends no name to the next body", 1, "void (*handler)(int);\nint k(void)\n{\n\n}\n", 1,
         "      2 行:  k 関数の行数は 3 行でした :[NG]\n", 1},
        {"a prototype list, then an old-style main", 1,
         "static void do_end (), open_pty ();\nmain (argc, argv)\nint argc;\nchar **argv;\n{\n}\n", 1,
         "      2 行:  main 関数の行数は 2 行でした :[NG]\n", 1},
        {"a table macro in an initializer", 1,
         "static const char names[] =\n MI_ENTRY(\"a\", 1, 2)\n MI_ENTRY(\"b\", 3, 4);\n" + g, 1,
         "      4 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"calls inside a brace initializer", 1,
         "static const Op ops[] = {\n { 1, (Proc)NULL },\n { 2, f(x) }\n};\n" + g, 1,
         "      5 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"a macro group in front of the name", 1, "static\nIF_DESKTOP(long long) int g(int a)\n{\n}\n", 1,
         "      2 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"a prototype with a trailing macro", 1, "int g(int argc, char **argv) VISIBLE;\n" + g, 1,
         "      2 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"operators and separators are no names", 1, "x = (a) {\n}\n, (b) {\n}\n* (c) {\n}\n", 0, LengthOk, 0},
        {"a brace a continued directive leaves open", 1, "#define S(a) \\\ntypedef struct a { \\\n int x;\n" + g, 1,
         "      4 行:  g 関数の行数は 2 行でした :[NG]\n", 1},
        {"inside extern \"C\"", 1, "extern \"C\" {\n" + g + "}\n", 1, "      2 行:  g 関数の行数は 2 行でした :[NG]\n",
         1},
    });
}

// A name counts only when it equals the function's name exactly and a parenthesis follows. handler
// passed to signal, ff, f_x, F and a local v are no calls. For _walk only _walk(n - 1) counts, not
// walk, __walk or s._walk.
TEST(Recursion, OnlyTheNameFollowedByAParenthesisIsACall)
{
    RunCases({
        {"the function passed as an argument", 42, "void handler(int sig)\n{\n signal(sig, handler);\n}\n", 0,
         RecursionOk, 0},
        {"a name that holds the function's name", 42, "int f(void)\n{\n return ff() + f_x(1) + F(2) + _f(3);\n}\n", 0,
         RecursionOk, 0},
        // The tokenizer hands _walk over as _ and walk.
        {"a name led by underscores", 42,
         "static int _walk(int n)\n{\n return n ? _walk(n - 1) + walk(0) + __walk(1) + s._walk(2) : 0;\n}\n", 0,
         "      1 行:  _walk 関数の再起呼び出しが     3 行で見つかりました :[NG]\n", 1},
        {"a local variable named like the function", 42, "int v(void)\n{\n int v = 0;\n return v;\n}\n", 0, RecursionOk,
         0},
        {"a macro group in front of the name is not the function", 42,
         "static\nIF_DESKTOP(long long) int w(int a)\n{\n IF_DESKTOP(a = 1;)\n return 0;\n}\n", 0, RecursionOk, 0},
        {"table macros at file scope", 42, "static const char t[] =\n MI_ENTRY(\"a\", 1)\n MI_ENTRY(\"b\", 2);\n", 0,
         RecursionOk, 0},
        {"a continued directive holds no function", 42, "#define L(l) {\\\n (l)[0] = 1;\\\n (l)[1] = 2;\\\n}\nint x;\n",
         0, RecursionOk, 0},
        {"old-style parameters with a function pointer", 42,
         "int apply(f, x)\nint (*f)();\nint x;\n{\n return x ? apply(f, x - 1) : f();\n}\n", 0,
         "      1 行:  apply 関数の再起呼び出しが     5 行で見つかりました :[NG]\n", 1},
    });
}
