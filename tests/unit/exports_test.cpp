// The plugin module exports plugMain and SetLogCallback and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Runs nm on the shared object and collects the name of each defined dynamic symbol; if the pipe
// cannot open, the set comes back empty and the comparison in the test fails.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::set<std::string> symbols;
    const std::string command = "nm -D --defined-only --format=posix '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // POSIX format puts the name first and then a space, so the text before the first space is
        // the symbol.
        symbols.insert(text.substr(0, text.find(' ')));
    }
    pclose(pipe);
    return symbols;
}

TEST(Exports, OnlyTheTwoEntryPoints) {
    const std::set<std::string> symbols = DefinedDynamicSymbols(ZELTO_PLUGIN_PATH);
    EXPECT_EQ(symbols, (std::set<std::string>{"SetLogCallback", "plugMain"}));
}

}  // namespace
