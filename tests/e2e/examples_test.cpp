// The bundled examples: each runs with its .in file as the keyboard and prints exactly its .out file.
#include "../compiler/harness.h"
#include "platform/cp866.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string ReadFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Example : public testing::TestWithParam<const char *> {};

TEST_P(Example, PrintsItsOutput) {
    std::filesystem::path base = std::filesystem::path(EXAMPLES_DIR) / GetParam();
    CompileResult r =
        RunPas86({"--run", "prog.pas"}, ReadFile(base.string() + ".pas"), ReadFile(base.string() + ".in"));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // The program's screen, compared as raw bytes (RunPas86 shows it as UTF-8, like the expectation).
    EXPECT_EQ(r.console, Cp866ToUtf8(ReadFile(base.string() + ".out")));
}

INSTANTIATE_TEST_SUITE_P(Examples, Example,
                         testing::Values("hello", "multiply", "sum", "strings", "menu", "privet"));

} // namespace
