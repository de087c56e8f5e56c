// The library's surface: only the entry and item 62 may be visible.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

TEST(Exports, OnlyTheEntryPointsAreVisible)
{
    const std::string command = std::string("nm -D --defined-only '") + VELTRO_SHARED_LIBRARY + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> functions;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char type = 0;
        char name[900] = {0};
        if (std::sscanf(line, "%*s %c %899s", &type, name) == 2 && (type == 'T' || type == 'W'))
            functions.insert(name);
    }
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(functions, (std::set<std::string>{"VeltroProc", "Analysis_No62"}));
}
