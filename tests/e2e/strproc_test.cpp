// DEL, COPY and INS at run time: the strings they give, the checks that take the error exit, and the
// variables next to the string, which they never change.
#include "run.h"

#include <gtest/gtest.h>

namespace {

// a, s and b lie one after the other, so a move that runs past s shows in b.
const char kStart[] =
    "PROGRAM p;\n"
    "VAR a, s, b, e : STRING; t : ARRAY[3] OF STRING; n, k : INTEGER; y : ARRAY[3] OF BYTE;\n"
    "BEGIN\n"
    "a := 'AAA'; s := 'abcdef'; b := 'BBB'; e := '';\n"
    "t[1] := 'one'; t[2] := 'two'; t[3] := 'six';\n";
// The leading line end separates it from the body, and the END. closes the program that kStart
// opens. A body that takes the error exit never reaches these lines.
const char kShow[] = "\nWRITELN(a); WRITELN(s); WRITELN(b);\nEND.\n";

// s of 250 characters, "0123456789" 25 times, built by insertions at the front.
const char kLong[] = "e := '0123456789'; s := ''; FOR k := 1 TO 25 DO BEGIN INS(e, s, 1); END;\n";

// Digits(25) is the 250-character text that kLong builds in s.
std::string Digits(int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += "0123456789";
    return text;
}

// Rows expecting this have no Shown part after it: the program ends at the failed check, before a,
// s and b are printed.
const char kError[] = "\nОшибка !!!";

struct Case {
    const char *name;
    std::string body;   // statements between the start and the lines that show a, s and b
    // Includes what the body itself writes, which comes before the three lines for a, s and b.
    std::string screen; // everything the program prints
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The third line is fixed at BBB, so every row that uses this also checks that b is untouched.
// Pass a only where the body changes it, as COPY(a, ...) does.
std::string Shown(const std::string &s, const std::string &a = "AAA") {
    return a + "\n" + s + "\nBBB\n";
}

// For the six characters of s, DEL and COPY accept position 7 with count 0 but refuse 8, and
// DEL(s, 5, 3) fails because it would need a character 7. An empty string is refused even at
// position 1 with count 0, whereas INS accepts it there. Two values of 30000 add up to 60000,
// which is -5536 in signed 16 bits, so a check on the signed sum alone would let them pass. INS
// may fill a string up to 254: 250 + 4 is accepted, 250 + 5 is not.
const Case kCases[] = {
    // DEL
    {"DelFromTheMiddle", "DEL(s, 2, 3);", Shown("aef")},
    {"DelTheWholeString", "DEL(s, 1, 6);", Shown("")},
    {"DelTheLastCharacter", "DEL(s, 6, 1);", Shown("abcde")},
    {"DelNothingAfterTheEnd", "DEL(s, 7, 0);", Shown("abcdef")},
    {"DelWithExpressions", "n := 2; DEL(s, n * 2 - 1, n + LENGTH(s) - 7);", Shown("abdef")},
    {"DelPositionFromAByteElement", "y[2] := 3; DEL(s, y[2], 2);", Shown("abef")},
    {"DelOfAnElement", "DEL(t[2], 2, 1); WRITELN(t[1], t[2], t[3]);", "onetosix\n" + Shown("abcdef")},
    {"DelInALoopKeepsTheLoopCount", "FOR k := 1 TO 3 DO BEGIN DEL(s, 1, 1); WRITE(s, ' '); END;",
     "bcdef cdef def " + Shown("def")},
    {"DelNearTheEndOfALongStringLeavesTheNextVariable",
     std::string(kLong) + "DEL(s, 200, 1); WRITELN(LENGTH(s)); DEL(s, 1, 240);",
     "249\n" + Shown("123456789")},
    {"DelPositionZeroIsAnError", "DEL(s, 0, 1);", kError},
    {"DelNegativePositionIsAnError", "n := -1; DEL(s, n, 1);", kError},
    {"DelNegativeCountIsAnError", "n := -1; DEL(s, 2, n);", kError},
    {"DelPastTheEndIsAnError", "DEL(s, 5, 3);", kError},
    {"DelStartingPastTheEndIsAnError", "DEL(s, 8, 0);", kError},
    {"DelOfHugePositionAndCountIsAnError", "n := 30000; DEL(s, n, n);", kError},
    {"DelOfLargestPositionAndCountIsAnError", "n := 32767; DEL(s, n, n);", kError},
    {"DelFromAnEmptyStringIsAnError", "DEL(e, 1, 0);", kError},
    {"DelErrorInsideALoopEndsTheProgram", "FOR k := 1 TO 9 DO BEGIN DEL(s, 1, 2); WRITE(k); END;",
     std::string("123") + kError},

    // COPY
    {"CopyFromTheMiddle", "COPY(a, s, 2, 3);", Shown("abcdef", "bcd")},
    {"CopyTheWholeString", "COPY(a, s, 1, 6);", Shown("abcdef", "abcdef")},
    {"CopyNothing", "COPY(a, s, 1, 0);", Shown("abcdef", "")},
    {"CopyNothingAfterTheEnd", "COPY(a, s, 7, 0);", Shown("abcdef", "")},
    {"CopyIntoItsOwnSource", "COPY(s, s, 3, 2);", Shown("cd")},
    {"CopyIntoAnElement", "COPY(t[3], s, 4, 3); WRITELN(t[1], t[2], t[3]);", "onetwodef\n" + Shown("abcdef")},
    {"CopyFromAnElement", "COPY(a, t[1], 2, 2);", Shown("abcdef", "ne")},
    {"CopyTheEndOfALongString", std::string(kLong) + "COPY(a, s, 241, 10);", Shown(Digits(25), "0123456789")},
    {"CopyPositionZeroIsAnError", "COPY(a, s, 0, 1);", kError},
    {"CopyNegativeCountIsAnError", "n := -2; COPY(a, s, 1, n);", kError},
    {"CopyPastTheEndIsAnError", "COPY(a, s, 6, 2);", kError},
    {"CopyOfHugePositionAndCountIsAnError", "n := 30000; COPY(a, s, n, n);", kError},
    {"CopyFromAnEmptyStringIsAnError", "COPY(a, e, 1, 0);", kError},

    // INS
    {"InsAtTheStart", "INS(a, s, 1);", Shown("AAAabcdef")},
    {"InsInTheMiddle", "INS(a, s, 4);", Shown("abcAAAdef")},
    {"InsAtTheEnd", "INS(a, s, 7);", Shown("abcdefAAA")},
    {"InsIntoAnEmptyString", "INS(a, e, 1); WRITELN(e);", "AAA\n" + Shown("abcdef")},
    {"InsOfAnEmptyString", "INS(e, s, 3);", Shown("abcdef")},
    {"InsIntoAnElement", "INS(b, t[2], 2); WRITELN(t[1], t[2], t[3]);", "onetBBBwosix\n" + Shown("abcdef")},
    {"InsUpTo254Characters", std::string(kLong) + "e := 'WXYZ'; INS(e, s, 251); WRITELN(LENGTH(s));",
     "254\n" + Shown(Digits(25) + "WXYZ")},
    {"InsPositionZeroIsAnError", "INS(a, s, 0);", kError},
    {"InsPositionPastTheEndIsAnError", "INS(a, s, 8);", kError},
    {"InsBeyond254CharactersIsAnError", std::string(kLong) + "e := 'VWXYZ'; INS(e, s, 251);", kError},
};

class StringRunCase : public testing::TestWithParam<Case> {};

// Each row is a fresh program, so the variables begin with the values from kStart and no row
// depends on another.
TEST_P(StringRunCase, Runs) {
    const Case &c = GetParam();
    // The body stands between the two fixed parts and must end its last statement with a
    // semicolon, as kShow goes on with further statements.
    RunResult r = RunProgram(kStart + c.body + kShow);
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    // The error exit also ends with code 0, so only the screen text tells a refused call from an
    // accepted one.
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, StringRunCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
