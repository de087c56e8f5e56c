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

// What a condition says on its face: the literal 0, a nonzero number, or anything else
// (comments, blanks and outer parentheses aside).
enum Condition { ZERO, NONZERO, OTHER };

Condition ConditionOf(std::string condition)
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
        if (!IsBlank(c) && c != '\r' && c != '\\')
            bare += c;
    while (bare.size() >= 2 && bare.front() == '(' && bare.back() == ')')
        bare = bare.substr(1, bare.size() - 2);
    if (bare.empty() || bare.find_first_not_of("0123456789") != std::string::npos)
        return OTHER;
    return bare.find_first_not_of('0') == std::string::npos ? ZERO : NONZERO;
}

// One alternative of a conditional: its condition and the lines of its body, from first
// up to (not including) the directive that ends it.
struct Alternative {
    Condition condition;
    int32_t first;
    int32_t end;
};

// The alternative read: the first whose condition is a nonzero number; else of those not
// the literal 0, the one with the most lines (the first of equals), which holds most of the
// code whatever the configuration is; none when all are 0.
int Chosen(const std::vector<Alternative>& alternatives)
{
    int chosen = -1;
    for (size_t i = 0; i < alternatives.size(); ++i) {
        const Alternative& a = alternatives[i];
        if (a.condition == NONZERO)
            return static_cast<int>(i);
        if (a.condition == OTHER &&
            (chosen < 0 || a.end - a.first > alternatives[chosen].end - alternatives[chosen].first))
            chosen = static_cast<int>(i);
    }
    return chosen;
}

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
            } else if (c == static_cast<unsigned char>(context == STRING ? '"' : '\'')) {
                context = CODE;
            }
            break;
        }
    }
    // A literal open at the line's end without a backslash ends there.
    return context == BLOCK_COMMENT ? BLOCK_COMMENT : CODE;
}

// Follows the conditionals; each one, once closed, marks the lines of the alternatives not
// read. An alternative inside one not read is marked with it.
struct Marker {
    std::vector<std::vector<Alternative>> open;
    NotCodeLines* lines;

    void Close(int32_t line)
    {
        std::vector<Alternative>& alternatives = open.back();
        alternatives.back().end = line;
        const int chosen = Chosen(alternatives);
        for (size_t i = 0; i < alternatives.size(); ++i)
            if (static_cast<int>(i) != chosen)
                for (int32_t n = alternatives[i].first; n < alternatives[i].end; ++n)
                    lines->of[static_cast<size_t>(n)] = 1;
        open.pop_back();
    }

    // Follows the directive on line (text starts just after its "#").
    void Directive(const std::string& text, int32_t line)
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
            open.push_back({Alternative{name == "if" ? ConditionOf(rest) : OTHER, line + 1, line + 1}});
        } else if (open.empty()) {
            // An #elif, #else or #endif without its #if changes nothing.
        } else if (name == "elif" || name == "else") {
            open.back().back().end = line;
            open.back().push_back(Alternative{name == "elif" ? ConditionOf(rest) : OTHER, line + 1, line + 1});
        } else if (name == "endif") {
            Close(line);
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

    Marker marker{{}, lines};
    lines->of.push_back(0);  // line 0 is none
    int32_t lineNo = 0;
    bool continued = false;  // the line before ended a directive line with a backslash
    Context context = CODE;  // at the line's start
    bool inDirectiveComment = false;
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
        ++lineNo;
        // A block comment opened on a directive line is hidden from the reader with the
        // line: the lines it goes on over are no code either, up to the one that ends it.
        lines->of.push_back(directive || inDirectiveComment ? 1 : 0);
        inDirectiveComment = (directive || inDirectiveComment) && context == BLOCK_COMMENT;
        if (directive && !continued)
            marker.Directive(line.substr(p + 1), lineNo);
        continued = directive && EndsInBackslash(line);
    }
    // A conditional left open ends with the file.
    while (!marker.open.empty())
        marker.Close(lineNo + 1);
    return true;
}
