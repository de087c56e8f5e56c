// Which lines a compiler given one configuration would not read as code: directive lines,
// their continuations, and the alternatives of a conditional that are not taken.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "preparation.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line without its break; a final backslash that is the trail byte of a double-byte
// character continues nothing.
bool EndsInBackslash(const std::string& line)
{
    bool backslash = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        backslash = c == '\\';
        if (IsLeadByte(c) && i + 1 < line.size() && IsTrailByte(static_cast<unsigned char>(line[i + 1])))
            ++i;
    }
    return backslash;
}

// Whether a condition is the literal 0, maybe in parentheses, comments and blanks aside.
bool IsZero(std::string condition)
{
    const size_t line = condition.find("//");
    if (line != std::string::npos)
        condition.erase(line);
    for (size_t open; (open = condition.find("/*")) != std::string::npos;) {
        const size_t close = condition.find("*/", open + 2);
        condition.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
    }
    std::string bare;
    for (char c : condition)
        if (!IsBlank(c) && c != '\r')
            bare += c;
    while (bare.size() >= 2 && bare.front() == '(' && bare.back() == ')')
        bare = bare.substr(1, bare.size() - 2);
    return bare == "0";
}

// One open conditional: whether the code around it is read, whether one of its
// alternatives has been taken, and whether the current one is read.
struct Conditional {
    bool outerLive;
    bool taken;
    bool live;
};

// Where a line leaves the text that a "#" could start a directive in: a block comment or a
// continued literal carries over to the next line.
enum Context { CODE, BLOCK_COMMENT, STRING, CHARACTER };

Context AfterLine(const std::string& line, Context context)
{
    for (size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (IsLeadByte(c) && i + 1 < line.size() && IsTrailByte(static_cast<unsigned char>(next))) {
            ++i;
            continue;
        }
        switch (context) {
        case CODE:
            if (c == '"') {
                context = STRING;
            } else if (c == '\'') {
                context = CHARACTER;
            } else if (c == '/' && next == '*') {
                context = BLOCK_COMMENT;
                ++i;
            } else if (c == '/' && next == '/') {
                return CODE;
            }
            break;
        case BLOCK_COMMENT:
            if (c == '*' && next == '/') {
                context = CODE;
                ++i;
            }
            break;
        case STRING:
        case CHARACTER:
            if (c == '\\') {
                if (i + 1 == line.size())
                    return context;  // continued on the next line
                ++i;
            } else if (c == (context == STRING ? '"' : '\'')) {
                context = CODE;
            }
            break;
        }
    }
    // A literal open at the line's end without a backslash ends there.
    return context == BLOCK_COMMENT ? BLOCK_COMMENT : CODE;
}

struct Marker {
    std::vector<Conditional> open;
    bool Live() const { return open.empty() || open.back().live; }

    // Follows the directive that starts at text (just after its "#").
    void Directive(const std::string& text)
    {
        size_t p = 0;
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        size_t end = p;
        while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) != 0))
            ++end;
        const std::string name = text.substr(p, end - p);
        const std::string rest = text.substr(end);
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            const bool dead = name == "if" && IsZero(rest);
            const bool outer = Live();
            open.push_back(Conditional{outer, !dead, outer && !dead});
        } else if (open.empty()) {
            // An #elif, #else or #endif without its #if changes nothing.
        } else if (name == "elif") {
            Conditional& c = open.back();
            const bool take = !c.taken && !IsZero(rest);
            c.live = c.outerLive && take;
            c.taken = c.taken || take;
        } else if (name == "else") {
            Conditional& c = open.back();
            c.live = c.outerLive && !c.taken;
            c.taken = true;
        } else if (name == "endif") {
            open.pop_back();
        }
    }
};

}  // namespace

bool MarkNotCodeLines(const char* source, NotCodeLines* lines)
{
    lines->of.clear();
    std::FILE* file = std::fopen(source, "rb");
    if (file == nullptr)
        return false;
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);

    Marker marker;
    lines->of.push_back(0);  // line 0 is none
    bool continued = false;  // the line before ended a directive line with a backslash
    Context context = CODE;  // at the line's start
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = next;

        // As the second pass has it: "#" after blanks alone starts a directive, after a tab
        // it is code.
        size_t p = 0;
        while (p < line.size() && line[p] == ' ')
            ++p;
        const bool directive = continued || (context == CODE && p < line.size() && line[p] == '#');
        context = AfterLine(line, context);
        if (directive && !continued)
            marker.Directive(line.substr(p + 1));
        lines->of.push_back(directive || !marker.Live() ? 1 : 0);
        continued = directive && EndsInBackslash(line);
    }
    return true;
}
