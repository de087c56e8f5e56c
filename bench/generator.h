// Generated C for the drivers that run the library: functions with declarations, loops,
// switches, if chains, comments and preprocessor lines, in the proportions of ordinary C.
// A seed gives the same file on every machine.
#ifndef VELTRO_BENCH_GENERATOR_H
#define VELTRO_BENCH_GENERATOR_H

#include <random>
#include <string>

// Builds a pseudo-random C source text line by line into out_, with lines_ counting what has been
// written. File clears both and writes a fixed header, then appends numbered functions until
// within 60 lines of the target, then pads with end comments. Function writes a define, a comment,
// a fixed prologue and a run of statements; Statement picks one of ten shapes and recurses for
// bodies. Every choice draws from the one mt19937 seeded in the constructor, so the same seed and
// line count give the same text.
class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string File(int lines)
    {
        out_.clear();
        lines_ = 0;
        Line("/*");
        Line(" * Generated for the benchmark: realistic shapes, no meaning.");
        Line(" */");
        Line("#include <stdio.h>");
        Line("#include <stdlib.h>");
        Line("#include <string.h>");
        Line("");
        for (int n = 0; lines_ < lines - 60; ++n)
            Function(n);
        while (lines_ < lines)
            Line("/* end */");
        return out_;
    }

private:
    std::mt19937 random_;
    std::string out_;
    int lines_ = 0;

    // Returns 0 to n - 1 by taking the generator's output modulo n, so n must be positive.
    int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    std::string Var()
    {
        static const char* const v[] = {"i", "j", "count", "total", "p->len", "buf[i]", "flags", "n"};
        return v[Pick(8)];
    }
    std::string Num() { return std::to_string(Pick(200)); }

    void Line(const std::string& text)
    {
        out_ += text;
        // Each line ends in CR LF and counts as one line.
        out_ += "\r\n";
        ++lines_;
    }

    void Statement(const std::string& indent, int depth)
    {
        // Past depth 2 only shapes 0 to 3 are drawn, which have no body, so recursion stops at
        // depth 3.
        switch (depth > 2 ? Pick(4) : Pick(10)) {
        case 0: Line(indent + Var() + " = " + Var() + " + " + Num() + ";"); break;
        case 1: Line(indent + "printf(\"value %d\\n\", " + Var() + ");"); break;
        case 2: Line(indent + "// " + (Pick(2) ? "keep the running total in range" : "TODO: check the bounds")); break;
        case 3:
            Line(indent + "total += compute_" + std::to_string(Pick(50)) + "(" + Var() + ", " + Num() + ");");
            break;
        case 4:
            Line(indent + "for (i = 0; i < " + Num() + "; i++) {");
            Statement(indent + "    ", depth + 1);
            Statement(indent + "    ", depth + 1);
            Line(indent + "}");
            break;
        case 5:
            Line(indent + "if (" + Var() + " == " + Num() + ") {");
            Statement(indent + "    ", depth + 1);
            Line(indent + "} else if (" + Var() + " > " + Num() + ") {");
            Statement(indent + "    ", depth + 1);
            Line(indent + "} else {");
            Statement(indent + "    ", depth + 1);
            Line(indent + "}");
            break;
        case 6:
            Line(indent + "switch (" + Var() + ") {");
            // Writes 2 to 5 numbered cases, each ending in break, before default.
            for (int c = 0, cases = 2 + Pick(4); c < cases; ++c) {
                Line(indent + "case " + std::to_string(c) + ":");
                Statement(indent + "    ", depth + 1);
                Line(indent + "    break;");
            }
            Line(indent + "default:");
            Line(indent + "    break;");
            Line(indent + "}");
            break;
        case 7:
            Line(indent + "while (" + Var() + " < " + Num() + ") {");
            Statement(indent + "    ", depth + 1);
            Line(indent + "    " + Var() + "++;");
            Line(indent + "}");
            break;
        case 8:
            Line(indent + "/* " +
                 (Pick(2) ? "Copy the name; the buffer is large enough." : "Look the entry up in the table.") + " */");
            Line(indent + "strncpy(name, \"entry\", sizeof name - 1);");
            break;
        default:
            Line(indent + "do {");
            Statement(indent + "    ", depth + 1);
            Line(indent + "} while (--" + Var() + " > 0);");
            break;
        }
    }

    void Function(int n)
    {
        const std::string name = "compute_" + std::to_string(n);
        Line("#define LIMIT_" + std::to_string(n) + " " + Num());
        Line("/* " + name + ": combines the counters of one record. */");
        Line("static int " + name + "(int count, int flags)");
        Line("{");
        Line("    int i, j = 0, n = count, total = 0;");
        Line("    char name[32], buf[64];");
        Line("    struct rec *p = NULL;");
        // Each function gets 3 to 10 top-level statements.
        for (int s = 0, statements = 3 + Pick(8); s < statements; ++s)
            Statement("    ", 0);
        Line("    return total;");
        Line("}");
        Line("");
    }
};

#endif
