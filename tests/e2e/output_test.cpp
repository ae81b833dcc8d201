// Programs that compute and print: numbers in both forms, arithmetic, the division check, characters,
// strings and array elements.
#include "run.h"

#include <gtest/gtest.h>

namespace {

// Holds no exit code, because the test expects 0 for each row, the ones that end in the error
// message included. Other test files define a Case with different members, and the unnamed
// namespace keeps these types apart when the tests are linked together.
struct Case {
    const char *name;
    // Carries its own closing semicolon, since only a line end is added after it; empty for a
    // program without variables.
    std::string vars;   // the VAR section without VAR
    std::string body;   // the statements between BEGIN and END.
    std::string screen; // what the program prints, UTF-8, CR LF shown as "\n"
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The expected numbers follow from 16-bit and 8-bit wrap-around: 300 * 300 is 90000, less 65536
// gives 24464; a BYTE of 200 prints as 200 - 256 = -56, and adding 100 to it gives 44. Division
// takes its operands as unsigned, so -6 is 65530 and half of it is 32765. In the rows that divide
// by zero the message starts on a new line and the 'b' after the division never appears.
const Case kCases[] = {
    // Numbers in the word form: every digit, the sign, the limits of INTEGER.
    {"IntegerLimitsAndZero", "i : INTEGER;",
     "i := 32767; WRITE(i, ' '); i := -32768; WRITE(i, ' '); i := 0; WRITE(i, ' ');\n"
     "i := -32767; WRITE(i, ' '); i := -1; WRITE(i, ' '); i := 10000; WRITE(i, ' '); i := -10200; WRITE(i);",
     "32767 -32768 0 -32767 -1 10000 -10200"},
    {"NumbersOverflowInSixteenBits", "i : INTEGER;",
     "i := 32767 + 1; WRITE(i, ' '); i := 300 * 300; WRITE(i);", "-32768 24464"},
    // Numbers in the byte form are signed.
    {"ByteValuesPrintSigned", "b : BYTE;",
     "b := 200; WRITE(b, ' '); b := 127; WRITE(b, ' '); b := 128; WRITE(b, ' '); b := 255; WRITE(b, ' ');\n"
     "b := 0; WRITE(b);",
     "-56 127 -128 -1 0"},
    {"ByteIntoIntegerIsSignExtended", "b : BYTE; i : INTEGER;",
     "b := 200; i := b; WRITE(i, ' '); i := b + 100; WRITE(i);", "-56 44"},
    // Arithmetic.
    {"ProductsBindTighterThanSums", "i : INTEGER;",
     "i := 2 + 3 * 4 - 10 / 2; WRITE(i, ' '); i := (2 + 3) * 4; WRITE(i, ' '); i := 10 - 4 - 3; WRITE(i, ' "
     "');\n"
     "i := 100 / 5 * 2; WRITE(i);",
     "9 20 3 40"},
    {"QuotientAndRemainder", "i, j : INTEGER;",
     "i := 17; j := 5; WRITE(i / j, ' ', i // j, ' ', i / / j, ' '); i := 20 // 5; WRITE(i);", "3 2 2 0"},
    {"DivisionIsUnsigned", "i : INTEGER;", "i := -6 / 2; WRITE(i);", "32765"},
    {"MinusBeforeOperands", "i, j : INTEGER;",
     "j := 7; i := -j; WRITE(i, ' '); i := -(j + 1); WRITE(i, ' ');\n"
     "i := 3 - -2; WRITE(i);",
     "-7 -8 5"},
    {"DivisionByZeroLeavesThroughTheErrorExit", "i, j : INTEGER;",
     "WRITE('a'); j := 0; i := 5 / j; WRITE('b');", "a\nОшибка !!!"},
    {"RemainderByZeroLeavesThroughTheErrorExit", "i, j : INTEGER;", "j := 0; i := 5 // j; WRITE('b');",
     "\nОшибка !!!"},
    // Array elements.
    {"IntegerArrayElements", "a : ARRAY[3] OF INTEGER; i : INTEGER;",
     "i := 2; a[1] := 10; a[i] := -20; a[i + 1] := a[1] * 3; WRITE(a[1], ' ', a[2], ' ', a[3], ' ', a[a[1] / "
     "5]);",
     "10 -20 30 -20"},
    {"ByteArrayElementsPrintTheirValues", "b : ARRAY[3] OF BYTE; x : BYTE;",
     "b[1] := 5; b[2] := 200; x := 7; b[3] := x; WRITE(b[1], ' ', b[2], ' ', b[3]);", "5 -56 7"},
    // Characters and strings.
    {"LiteralsAndLineEnds", "", "WRITE('Привет'); WRITELN; WRITELN('a', 'b'); WRITE('c');", "Привет\nab\nc"},
    {"StringsAndCharacters", "s, t : STRING; c, d : CHAR;",
     "s := 'Hello'; c := 'W'; d := c; t := s; WRITELN(s, ' ', t, c, d); c := s[2]; t := s[5]; WRITE(c, t);\n"
     "t := c; WRITE(t);",
     "Hello HelloWW\neoe"},
    {"LiteralIntoCharStoresItsFirstCharacter", "c : CHAR;", "c := 'xyz'; WRITE(c);", "x"},
    {"LengthOfStrings", "s : STRING; a : ARRAY[2] OF STRING; i : INTEGER;",
     "s := 'abcd'; a[2] := 'xy'; i := LENGTH(s) + LENGTH(a[2]); WRITE(LENGTH(s), ' ', i);\n"
     "s := 'q'; WRITE(' ', LENGTH(s));",
     "4 6 1"},
    {"StringAndCharArrays", "sa : ARRAY[3] OF STRING; ca : ARRAY[3] OF CHAR; s : STRING; c : CHAR;",
     "s := 'pqr'; c := 'z'; sa[1] := 'one'; sa[2] := s; sa[3] := c; ca[1] := 'k'; ca[2] := s[3]; ca[3] := "
     "c;\n"
     "WRITE(sa[1], sa[2], sa[3], ca[1], ca[2], ca[3]); sa[1] := sa[2][2]; s := sa[3]; c := ca[1];\n"
     "WRITE(' ', sa[1], s, c); sa[2] := ca[2]; s := ca[3]; WRITE(' ', sa[2], s);",
     "onepqrzkrz qzk rz"},
};

class OutputCase : public testing::TestWithParam<Case> {};

TEST_P(OutputCase, Prints) {
    const Case &c = GetParam();
    // Without variables the word VAR is left out as well, so the program goes straight from its
    // heading to BEGIN.
    std::string vars = c.vars.empty() ? "" : "VAR " + c.vars + "\n";
    RunResult r = RunProgram("PROGRAM p;\n" + vars + "BEGIN\n" + c.body + "\nEND.\n");
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique within the table.
                             return std::string(info.param.name);
                         });

// Whole ranges, counted with nested loops: each value on its own line.
std::string Lines(int from, int count, int wrapAt, int wrapTo) {
    std::string out;
    // The count n ends the loop, not the value, which may wrap. After wrapAt - 1 comes wrapTo:
    // Lines(0, 256, 128, -128) gives 0 to 127, then -128 to -1.
    for (int v = from, n = 0; n < count; ++n, v = v + 1 == wrapAt ? wrapTo : v + 1)
        out += std::to_string(v) + "\n";
    return out;
}

// The loops are nested because 65536 passes are more than an INTEGER can count; 256 times 256
// gives the same number. The last value printed is 32767, and the addition after it wraps j
// without being shown.
TEST(OutputRange, EveryIntegerPrintsAllItsDigits) {
    RunResult r =
        RunProgram("PROGRAM p;\nVAR i, k, j : INTEGER;\nBEGIN\nj := -32768;\n"
                   "FOR i := 1 TO 256 DO BEGIN FOR k := 1 TO 256 DO BEGIN WRITELN(j); j := j + 1; END; END;\n"
                   "END.\n");
    // Compared inside EXPECT_TRUE, so a mismatch reports only the error text and does not print
    // two screens of 65536 lines.
    EXPECT_TRUE(r.screen == Lines(-32768, 65536, 32768, -32768)) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// The counter i is an INTEGER, as 256 does not fit in a BYTE, while b itself runs through its 256
// values and is back at 0 after the last pass.
TEST(OutputRange, EveryByteValuePrintsSigned) {
    RunResult r = RunProgram("PROGRAM p;\nVAR i : INTEGER; b : BYTE;\nBEGIN\nb := 0;\n"
                             "FOR i := 1 TO 256 DO BEGIN WRITELN(b); b := b + 1; END;\nEND.\n");
    EXPECT_EQ(r.screen, Lines(0, 256, 128, -128)) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

} // namespace
