// The token file read back by the syntax phase where it passes from one block of 64 KiB to the next: a
// token cut there, a one-digit token whose next byte begins the next block, line marks on both sides.
// The error on the program's last line shows both that every token was read as written and that every
// line mark was counted.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

constexpr size_t kBlockSize = 65536;
// Lines of "i := 1;" (13 bytes of tokens each, "I2R13R3H1R12#") that end the token file's first block
// 4 bytes short, after the program's head and its 25 bytes of tokens.
constexpr int kFillLines = 5039;

struct Case {
    const char *name;
    int emptyLines;     // the empty lines before the last statement
    const char *around; // the token file's 4 bytes around the end of its first block, 2 on each side
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The last statement lacks its operand: error 19 at its ";".
std::string Program(int emptyLines) {
    std::string text = "PROGRAM p;\nVAR i : INTEGER;\nBEGIN\n";
    for (int k = 0; k < kFillLines; ++k) text += "i := 1;\n";
    text += std::string(emptyLines, '\n') + "i := ;\nEND.\n";
    return text;
}

const Case kCases[] = {
    {"SeparatorCutAfterItsFirstDigit", 0, "R13R"}, {"SeparatorCutAfterItsLetter", 1, "2R13"},
    {"NextBlockBeginsAfterOneDigit", 2, "I2R1"},   {"IdentifierCutAfterItsLetter", 3, "#I2R"},
    {"LineMarksEndTheBlock", 4, "##I2"},           {"LineMarksOnBothSides", 5, "###I"},
};

class TokenFileBlocks : public testing::TestWithParam<Case> {};

TEST_P(TokenFileBlocks, ReadAsWritten) {
    const Case &c = GetParam();
    const CompileResult r = Compile(DosText(Program(c.emptyLines)));
    ASSERT_TRUE(r.tokens.has_value());
    ASSERT_GT(r.tokens->size(), kBlockSize + 2);
    EXPECT_EQ(r.tokens->substr(kBlockSize - 2, 4), c.around);
    const int errorLine = 3 + kFillLines + c.emptyLines + 1;
    EXPECT_EQ(r.console, SyntaxFailure(kError19 + std::to_string(errorLine)));
    EXPECT_EQ(r.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenFileBlocks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
