// CLEAR and PRESS: the lines each writes and the semicolon each requires.
#include "harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char kClearLines[] = ";----------- Clear ---------------\n"
                           "\t\tcall    $Clear\n"
                           ";----------- End Clear ---------------\n";
const char kPressLine[] = "\t\tcall     $Press\n";

struct Case {
    const char *name;
    std::string body;    // source lines after "PROGRAM p;\nBEGIN\n"
    std::string console; // the whole expected console
    int exitCode;
    std::string code; // the statement code after the prologue, up to the tail or the end of the file
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

std::string Err26(int line) {
    return SyntaxFailure("Ошибка 26 ! \";\" отсутствует ! " + std::to_string(line), true);
}

const Case kCases[] = {
    {"Clear", "CLEAR;\nEND.\n", Success(true), 0, kClearLines},
    {"ClearTwiceWritesItsLinesTwice", "CLEAR; CLEAR;\nEND.\n", Success(true), 0,
     std::string(kClearLines) + kClearLines},
    {"Press", "PRESS;\nEND.\n", Success(true), 0, kPressLine},
    {"PressAndClearInSourceOrder", "PRESS;\nCLEAR;\nPRESS;\nEND.\n", Success(true), 0,
     std::string(kPressLine) + kClearLines + kPressLine},

    // A missing ";" is found after CLEAR has written its first banner; PRESS has written nothing.
    {"ClearFollowedByAStatementIsError26", "CLEAR PRESS;\nEND.\n", Err26(3), 1,
     ";----------- Clear ---------------\n"},
    {"ClearWithParenthesesIsError26", "CLEAR ( );\nEND.\n", Err26(3), 1,
     ";----------- Clear ---------------\n"},
    {"ClearAtTheEndOfTheFileIsError26", "CLEAR", Err26(4), 1, ";----------- Clear ---------------\n"},
    {"PressFollowedByANumberIsError26", "PRESS 5;\nEND.\n", Err26(3), 1, ""},
    {"PressWithoutSemicolonIsReportedOnTheNextLine", "PRESS\nEND.\n", Err26(4), 1, ""},
    {"PressWithColonIsError26", "PRESS:\nEND.\n", Err26(3), 1, ""},
};

class ScreenCase : public testing::TestWithParam<Case> {};

TEST_P(ScreenCase, Compiles) {
    const Case &c = GetParam();
    CompileResult r = Compile(DosText("PROGRAM p;\nBEGIN\n" + c.body));
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_EQ(StatementCode(*r.asmText), c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
