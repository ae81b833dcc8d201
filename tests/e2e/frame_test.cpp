// Programs that run: the frame, the error exit and the run-time behaviour of each statement.
#include "run.h"

#include "../compiler/harness.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    std::string source; // UTF-8, "\n" line ends
    std::string keys;   // keyboard input, "\n" for Enter
    std::string screen; // what the program prints, UTF-8, CR LF shown as "\n"
    int exitCode;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const Case kCases[] = {
    {"EmptyProgramEndsNormally", "PROGRAM p; BEGIN END.\n", "", "", 0},
    {"ProgramWithVariablesEndsNormally",
     "PROGRAM p; VAR c : CHAR; n : INTEGER; s : STRING; a : ARRAY[10] OF INTEGER; BEGIN END.\n", "", "", 0},
    {"CompileErrorDoesNotRun", "PROGRAM p; BEGIN WHILE", "",
     "Ошибка 22 ! Отсутствует идентификатор или служебное слово! 1\n", 1},
};

class RunCase : public testing::TestWithParam<Case> {};

TEST_P(RunCase, Runs) {
    const Case &c = GetParam();
    RunResult r = RunProgram(c.source, c.keys);
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, RunCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// A NUL inside a literal is written as a number in its data item, so the listing assembles and the
// program prints the very bytes.
TEST(LiteralBytes, NulIsPrinted) {
    const std::string source("PROGRAM p; BEGIN WRITE('a// b', 'c\0d', '\0'); END.\r\n", 51);
    CompileResult r = RunPas86({"--run", "prog.pas"}, source, "");
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.console, std::string("a// bc\0d\0", 9));
}

// Names that only resemble words of the listing are variables like any other (and so are the words of the
// assembler among them, "name", "size", "offset", whose data items carry a "_"): they assemble and run.
TEST(ListingNames, NearMissesAreVariables) {
    for (const char *name : {"axe", "cha", "next", "nextA", "noterr", "vvod1a", "stack", "para", "name",
                             "size", "offset", "mains", "di2"}) {
        RunResult r = RunProgram(std::string("PROGRAM p; VAR ") + name + " : INTEGER;\nBEGIN " + name +
                                 " := 7; WRITE(" + name + "); END.\n");
        EXPECT_EQ(r.screen, "7") << name << "\n" << r.errors;
        EXPECT_EQ(r.exitCode, 0) << name;
    }
}

// The code segment holds 64 KiB. The compiler refuses a program whose code does not fit (error 42, at the
// end, without a line number), and the longest program it accepts assembles and runs.
TEST(CodeSegment, LongestAcceptedProgramAssemblesAndRuns) {
    auto program = [](int statements) {
        std::string body;
        for (int i = 0; i < statements; ++i) body += "A := B + 1;\n";
        return "PROGRAM p; VAR A, B : INTEGER;\nBEGIN\n" + body + "END.\n";
    };
    auto accepted = [&](int statements) {
        return RunPas86({"prog.pas"}, DosText(program(statements)), "").exitCode == 0;
    };
    int low = 1, high = 10000; // accepted, refused
    ASSERT_TRUE(accepted(low));
    ASSERT_FALSE(accepted(high));
    while (high - low > 1) {
        int middle = (low + high) / 2;
        (accepted(middle) ? low : high) = middle;
    }
    CompileResult refused = RunPas86({"prog.pas"}, DosText(program(high)), "");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.console.find("Ошибка 42 ! Программа не помещается в сегмент кода ! \n"),
              std::string::npos)
        << refused.console;
    RunResult longest = RunProgram(program(low));
    EXPECT_EQ(longest.exitCode, 0) << longest.errors;
    EXPECT_EQ(longest.screen, "");
}

} // namespace
