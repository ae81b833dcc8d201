// CLEAR and PRESS at run time. Away from a terminal the emulated screen shows no trace of a clearing, so
// what CLEAR must keep is the rest of the program: its output and the loop count in CX.
#include "run.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char *name;
    std::string body; // statements between BEGIN and END.
    std::string keys;
    std::string screen;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const Case kCases[] = {
    {"PressEchoesTheKey", "PRESS;", "x", "x"},
    {"PressWaitsForOneKeyEach", "PRESS; WRITE('-'); PRESS;", "ab", "a-b"},
    {"PressTakesEnterAsAKey", "PRESS; WRITE('+');", "\n", "\r+"},
    {"ClearThenWrite", "CLEAR; WRITE('Hi');", "", "Hi"},
    {"ClearKeepsTheLoopCount", "FOR k := 1 TO 3 DO BEGIN CLEAR; WRITE(k); END;", "", "123"},
    {"PressInsideALoop", "FOR k := 1 TO 2 DO BEGIN PRESS; WRITE(k); END;", "xy", "x1y2"},
};

class ScreenRunCase : public testing::TestWithParam<Case> {};

TEST_P(ScreenRunCase, Runs) {
    const Case &c = GetParam();
    RunResult r = RunProgram("PROGRAM p; VAR k : INTEGER;\nBEGIN\n" + c.body + "\nEND.\n", c.keys);
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenRunCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
