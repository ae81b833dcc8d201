// Programs that decide, count and read: IF with each relation, FOR with its pass count and range check,
// READ with good and wrong input for every kind of target.
#include "run.h"

#include <gtest/gtest.h>

namespace {

// Runs short Pascal programs and compares their screens with a table. A row gives only the
// variables, statements and typed keys; FlowCase puts them into a whole program, hands it to
// RunProgram and checks the screen and the exit code. Relation writes the statements for the six
// rows that compare integers, one digit for each order of the two values. A runtime error is
// expected as text on the screen, built from kError, with the exit code still 0.
struct Case {
    // Also the test's name, so it must be unique and hold only letters, digits and underscores.
    const char *name;
    std::string vars;   // the VAR section without VAR
    std::string body;   // the statements between BEGIN and END.
    std::string keys;   // keyboard input, "\n" for Enter
    std::string screen; // what the program prints, UTF-8, CR LF shown as "\n"
};

// GoogleTest calls this for its messages; otherwise it would print the struct as bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Prints 1 or 0 for `i relation j` with i below, equal to and above j, across the sign.
std::string Relation(const std::string &relation) {
    std::string body;
    // The first and last pair differ in sign: an unsigned comparison would take -1 as 65535 and
    // swap their answers. The order of the pairs fixes the order of the digits, so <= gives 110.
    for (const char *pair : {"i := -1; j := 1;", "i := 7; j := 7;", "i := 1; j := -1;"}) {
        body += std::string(pair) + " IF i " + relation +
                " j THEN BEGIN WRITE('1'); END; ELSE BEGIN WRITE('0'); END;\n";
    }
    return body;
}

// Parentheses matter: with braces this would be a string of the two characters 'd' (code 100) and
// 'a'. It must stay above kCases, whose rows copy it while the file's constants are initialised in
// order.
const std::string kHundred(100, 'a');
// Begins with the line break expected before the message. Rows with text in front of it make that
// text a std::string, since two character arrays cannot be added.
const char kError[] = "\nОшибка !!!";

// Some expected values need working out. PassCountIsFixedBeforeTheFirstPass keeps its three passes
// though n becomes 10: i prints as 1, goes to 11 and steps to 12, then to 22 and 23, so the screen
// is 1, 12, 23 without gaps. 70000 - 65536 gives 4464, and the low byte of 300 is 300 - 256 = 44.
// In HundredAndOneCharactersAreAnError the run ends on the 101st character, so the c and the Enter
// never show and no CR comes before the error. LongLinesInsideNestedLoops ends with 33, as both
// loop variables stand one beyond 2.
const Case kCases[] = {
    // IF: the six relations compare signed words.
    {"Less", "i, j : INTEGER;", Relation("<"), "", "100"},
    {"LessOrEqual", "i, j : INTEGER;", Relation("<="), "", "110"},
    {"Greater", "i, j : INTEGER;", Relation(">"), "", "001"},
    {"GreaterOrEqual", "i, j : INTEGER;", Relation(">="), "", "011"},
    {"Equal", "i, j : INTEGER;", Relation("="), "", "010"},
    {"NotEqual", "i, j : INTEGER;", Relation("<>"), "", "101"},
    {"WithoutElseTheStatementIsSkipped", "i : INTEGER;",
     "i := 3; IF i > 5 THEN BEGIN WRITE('big'); END; WRITE('.'); IF i < 5 THEN BEGIN WRITE('small'); END;",
     "", ".small"},
    {"CharactersCompareByTheirCodes", "c, d : CHAR;",
     "c := 'a'; d := 'b'; IF c < d THEN BEGIN WRITE('<'); END; IF c = c THEN BEGIN WRITE('='); END;\n"
     "IF d <= c THEN BEGIN WRITE('?'); END; ELSE BEGIN WRITE('>'); END;",
     "", "<=>"},
    {"ByteElementsCompareByTheirValues", "b : ARRAY[3] OF BYTE; i : INTEGER;",
     "b[2] := 5; i := 5; IF b[2] = i THEN BEGIN WRITE('T'); END; ELSE BEGIN WRITE('F'); END;\n"
     "IF i > b[1] THEN BEGIN WRITE('T'); END; ELSE BEGIN WRITE('F'); END;\n"
     "IF b[2] < b[1] THEN BEGIN WRITE('T'); END; ELSE BEGIN WRITE('F'); END;",
     "", "TTF"},
    {"CharElementsCompareByTheirCodes", "h : ARRAY[2] OF CHAR; c : CHAR;",
     "h[2] := 'x'; c := 'x'; IF h[2] = c THEN BEGIN WRITE('T'); END; ELSE BEGIN WRITE('F'); END;", "", "T"},
    {"NestedIfs", "i, j : INTEGER;",
     "i := 2; j := 3; IF i < j THEN BEGIN IF j < 3 THEN BEGIN WRITE('a'); END; ELSE BEGIN WRITE('b'); END;\n"
     "WRITE('c'); END; ELSE BEGIN WRITE('d'); END; WRITE('e');",
     "", "bce"},

    // FOR: the body runs limit - start + 1 times, the variable ends one step beyond the limit.
    {"CountsUp", "i : INTEGER;", "FOR i := 1 TO 5 DO BEGIN WRITE(i); END; WRITE(' ', i);", "", "12345 6"},
    {"CountsDown", "i : INTEGER;", "FOR i := 3 DOWNTO 0 DO BEGIN WRITE(i, ' '); END; WRITE(i);", "",
     "3 2 1 0 -1"},
    {"EqualStartAndLimitRunOnce", "i : INTEGER;",
     "FOR i := 5 TO 5 DO BEGIN WRITE('a'); END; FOR i := 5 DOWNTO 5 DO BEGIN WRITE('b'); END;", "", "ab"},
    {"LimitBelowStartIsAnError", "i : INTEGER;", "WRITE('x'); FOR i := 5 TO 4 DO BEGIN WRITE('a'); END;", "",
     std::string("x") + kError},
    {"LimitAboveStartCountingDownIsAnError", "i : INTEGER;",
     "FOR i := 4 DOWNTO 5 DO BEGIN WRITE('a'); END; WRITE('b');", "", kError},
    {"ByteVariable", "b : BYTE;", "FOR b := 1 TO 3 DO BEGIN WRITE(b); END;", "", "123"},
    {"CharVariableCountsThroughCodes", "c : CHAR;", "FOR c := 65 TO 67 DO BEGIN WRITE(c); END;", "", "ABC"},
    {"EmptyBodyStillCounts", "i : INTEGER;", "FOR i := 1 TO 3 DO BEGIN END; WRITE(i);", "", "4"},
    {"NestedLoopsMultiply", "i, j : INTEGER;",
     "FOR i := 1 TO 3 DO BEGIN FOR j := 1 TO i DO BEGIN WRITE('*'); END; WRITE(' '); END;", "", "* ** *** "},
    {"PassCountIsFixedBeforeTheFirstPass", "i, n : INTEGER;",
     "n := 3; FOR i := 1 TO n DO BEGIN n := 10; WRITE(i); i := i + 10; END;", "", "11223"},
    {"LimitFromAByteElement", "y : ARRAY[2] OF BYTE; i : INTEGER;",
     "y[2] := 3; FOR i := 1 TO y[2] DO BEGIN WRITE(i); END;", "", "123"},
    {"LoopAroundIf", "i : INTEGER;",
     "FOR i := 1 TO 4 DO BEGIN IF i // 2 = 0 THEN BEGIN WRITE('e'); END; ELSE BEGIN WRITE('o'); END; END;",
     "", "oeoe"},

    // READ into numbers: the echo, the Enter (a CR, then the line feed READ prints) and the value.
    {"IntegerWithSign", "n : INTEGER;", "READ(n); WRITE(n + 1);", "-12\n", "-12\r\n-11"},
    {"IntegerModulo65536", "n : INTEGER;", "READ(n); WRITE(n);", "70000\n", "70000\r\n4464"},
    {"MinusAloneIsZero", "n : INTEGER;", "READ(n); WRITE(n);", "-\n", "-\r\n0"},
    {"LetterInANumberIsAnError", "n : INTEGER;", "READ(n); WRITE('b');", "1x\n",
     std::string("1x\r") + kError},
    {"PlusSignIsAnError", "n : INTEGER;", "READ(n);", "+5\n", std::string("+5\r") + kError},
    {"BlankBeforeANumberIsAnError", "n : INTEGER;", "READ(n);", " 5\n", std::string(" 5\r") + kError},
    {"MinusAfterTheFirstPlaceIsAnError", "n : INTEGER;", "READ(n);", "5-\n", std::string("5-\r") + kError},
    {"EnterAloneForANumberIsAnError", "n : INTEGER;", "READ(n); WRITE('b');", "\n",
     std::string("\r") + kError},
    {"ByteKeepsTheLowByte", "b : BYTE; c : CHAR;", "c := 'k'; READ(b); WRITE(b, c);", "300\n", "300\r\n44k"},
    {"IntegerElement", "a : ARRAY[3] OF INTEGER; i : INTEGER;",
     "i := 2; a[1] := 1; a[3] := 3; READ(a[i]); WRITE(a[1], ' ', a[2], ' ', a[3]);", "-42\n",
     "-42\r\n1 -42 3"},
    {"ByteElement", "y : ARRAY[3] OF BYTE;",
     "y[1] := 1; y[3] := 3; READ(y[2]); WRITE(y[1], ' ', y[2], ' ', y[3]);", "99\n", "99\r\n1 99 3"},
    {"EnterAloneForAnElementIsAnError", "a : ARRAY[2] OF INTEGER;", "READ(a[1]);", "\n",
     std::string("\r") + kError},

    // READ into characters and strings.
    {"OneCharacter", "c : CHAR;", "READ(c); WRITE(c, c);", "z\n", "z\r\nzz"},
    {"EnterAloneForACharacterIsAnError", "c : CHAR;", "READ(c);", "\n", std::string("\r") + kError},
    {"TwoCharactersForACharacterAreAnError", "c : CHAR;", "READ(c);", "ab\n", std::string("ab\r") + kError},
    {"String", "s : STRING;", "READ(s); WRITE(s, ' ', LENGTH(s));", "hello world\n",
     "hello world\r\nhello world 11"},
    {"EmptyString", "s : STRING;", "s := 'old'; READ(s); WRITE('[', s, ']', LENGTH(s));", "\n", "\r\n[]0"},
    {"CharElementTakesOneCharacter", "h : ARRAY[3] OF CHAR;",
     "h[1] := 'a'; h[2] := 'b'; h[3] := 'c'; READ(h[2]); WRITE(h[1], h[2], h[3]);", "q\n", "q\r\naqc"},
    {"CharElementRefusesTwoCharacters", "h : ARRAY[3] OF CHAR;", "READ(h[1]);", "qq\n",
     std::string("qq\r") + kError},
    {"StringElementTakesTheLine", "t : ARRAY[3] OF STRING;",
     "t[1] := 'one'; t[3] := 'three'; READ(t[2]); WRITE(t[1], '-', t[2], '-', t[3], LENGTH(t[2]));", "abc\n",
     "abc\r\none-abc-three3"},

    // The typed line: 100 characters fit, the 101st ends the program; the stack and the variables after
    // the string stay intact, also inside loops.
    {"HundredCharactersFit", "s : STRING; c : CHAR;", "c := 'k'; READ(s); WRITE(LENGTH(s), c);",
     kHundred + "\n", kHundred + "\r\n100k"},
    {"HundredAndOneCharactersAreAnError", "s : STRING;", "READ(s); WRITE('b');", kHundred + "bc\n",
     kHundred + "b" + kError},
    {"LongLinesInsideNestedLoops", "s : STRING; i, j : INTEGER;",
     "FOR i := 1 TO 2 DO BEGIN FOR j := 1 TO 2 DO BEGIN READ(s); WRITE(LENGTH(s), ' '); END; END; WRITE(i, "
     "j);",
     kHundred + "\n" + kHundred + "\n" + kHundred + "\nx\n",
     kHundred + "\r\n100 " + kHundred + "\r\n100 " + kHundred + "\r\n100 x\r\n1 33"},
};

class FlowCase : public testing::TestWithParam<Case> {};

TEST_P(FlowCase, Runs) {
    const Case &c = GetParam();
    // A row with empty vars gets no VAR section at all.
    std::string vars = c.vars.empty() ? "" : "VAR " + c.vars + "\n";
    // The line break before END. lets a body finish without one.
    RunResult r = RunProgram("PROGRAM p;\n" + vars + "BEGIN\n" + c.body + "\nEND.\n", c.keys);
    // Compared whole, so text printed after the expected end, such as the 'b' after a failed READ,
    // fails the row.
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    // Holds for the error rows too: a program stopped by wrong input or a wrong range still ends
    // with 0.
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

// Gives names such as Table/FlowCase.Runs/Less in place of running numbers.
INSTANTIATE_TEST_SUITE_P(Table, FlowCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
