// Variables named with words of the assembler or of the listing, and the empty literal: what they compile
// to, and that the programs assemble and run.
#include "run.h"

#include "../compiler/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// The variables of the program below, one of every type, and their everyday names. The everyday names
// occur nowhere else in a listing, so the listing of a program with other names is this one's with each
// name replaced.
struct Names {
    const char *integer, *byte, *character, *string, *integers, *bytes, *characters, *strings, *counter;
};
const Names kEveryday = {"vint", "vbyte", "vchar", "vstr", "vints", "vbytes", "vchars", "vstrs", "vfor"};

// Every kind of statement on every type: numeric, character and string assignments, IF, FOR, WRITE and
// WRITELN, READ, DEL, COPY, INS and LENGTH.
std::string Program(const Names &n) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"{I}", n.integer},     {"{B}", n.byte},      {"{C}", n.character},
        {"{S}", n.string},      {"{AI}", n.integers}, {"{AB}", n.bytes},
        {"{AC}", n.characters}, {"{AS}", n.strings},  {"{F}", n.counter}};
    std::string text =
        "PROGRAM p;\n"
        "VAR {I} : INTEGER; {B} : BYTE; {C} : CHAR; {S} : STRING;\n"
        "    {AI} : ARRAY[3] OF INTEGER; {AB} : ARRAY[3] OF BYTE;\n"
        "    {AC} : ARRAY[3] OF CHAR; {AS} : ARRAY[3] OF STRING; {F} : INTEGER;\n"
        "BEGIN\n"
        "READ({I}); READ({B}); READ({S}); READ({C}); READ({AI}[1]); READ({AC}[2]); READ({AS}[3]);\n"
        "{I} := {I} + 2; {AI}[2] := {I} * {AI}[1] - 3; {AB}[1] := {B} // 4; {AB}[2] := {B} + {AB}[1];\n"
        "{AC}[1] := {C}; {AS}[1] := {S}; {AS}[2] := 'ab'; {AC}[3] := {S}[2];\n"
        "IF {AI}[2] > {I} THEN BEGIN WRITE('gt '); END; ELSE BEGIN WRITE('le '); END;\n"
        "IF {AC}[1] = {C} THEN BEGIN WRITE('eq '); END;\n"
        "FOR {F} := 3 DOWNTO 1 DO BEGIN {AB}[{F}] := {AB}[{F}] + 1; WRITE({AI}[{F}], ' '); END;\n"
        "WRITELN;\n"
        "WRITE({I}, ' ', {B}, ' ', {C}, ' ', {S}, ' ', {AI}[2], ' ', {AB}[3], ' ', {AC}[3],\n"
        "      ' ', {AS}[1], ' ', {AC}[2], ' ', {AS}[3], ' ', LENGTH({S}), ' ', LENGTH({AS}[2]));\n"
        "WRITELN;\n"
        "DEL({S}, 1, 1); COPY({AS}[3], {AS}[1], 2, {AB}[1]); INS({AS}[2], {S}, {I} - 5);\n"
        "{C} := {AS}[1][3]; {AS}[1] := {S};\n"
        "WRITE({S}, ' ', {AS}[3], ' ', {C}, ' ', LENGTH({AS}[1]));\n"
        "END.\n";
    for (const auto &[placeholder, name] : names)
        for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at))
            text.replace(at, placeholder.size(), name);
    return text;
}

const char kKeys[] = "5\n9\nhello\nq\n7\nz\nworld\n";
// The keys are echoed, each Enter as CR; WRITELN ends a line with CR LF.
const char kScreen[] = "5\r\r\n9\r\r\nhello\r\r\nq\r\r\n7\r\r\nz\r\r\nworld\r\r\n"
                       "gt eq 0 46 7 \r\n"
                       "7 9 q hello 46 1 e hello z world 5 2\r\n"
                       "eabllo el l 6";

// Names that the assembler takes for its own words, and words of the listing, in several cases of
// letters: an everyday program in every other respect.
const Names kColliding[] = {
    {"test", "low", "c", "st", "size", "mod", "str", "record", "in"},
    {"AX", "Cl", "Main", "EnCik", "STSG", "datasg", "Endo1", "codesg", "next12"},
    {"NoTeRr3", "vvod7", "DALSHE1", "Mov", "LOOP", "ptr", "Dup", "segment", "eax"},
    {"ThiS", "HIGH", "Not", "wait", "LOCK", "Align", "Even", "ORG", "echo"},
    {"Name", "cbw", "C", "ST", "dword", "dd", "Out", "Local", "jz"},
};

void PrintTo(const Names &n, std::ostream *os) {
    *os << n.integer << ", " << n.character << ", " << n.string;
}

class CollidingNames : public testing::TestWithParam<Names> {};

// The listing is the everyday listing with each name replaced by the colliding one with "_" appended,
// in every data item and every operand; the program assembles and runs just the same.
TEST_P(CollidingNames, CompileWithUnderscoreAndRunAsEverydayNames) {
    const Names &n = GetParam();
    CompileResult everyday = RunPas86({"--run", "prog.pas"}, DosText(Program(kEveryday)), kKeys);
    ASSERT_EQ(everyday.exitCode, 0) << everyday.errors;
    ASSERT_EQ(everyday.console, kScreen);
    ASSERT_TRUE(everyday.asmText.has_value());

    CompileResult colliding = RunPas86({"--run", "prog.pas"}, DosText(Program(n)), kKeys);
    EXPECT_EQ(colliding.exitCode, 0) << colliding.errors;
    EXPECT_EQ(colliding.console, kScreen);
    ASSERT_TRUE(colliding.asmText.has_value());

    std::string expected = *everyday.asmText;
    const char *const from[] = {kEveryday.integer,    kEveryday.byte,     kEveryday.character,
                                kEveryday.string,     kEveryday.integers, kEveryday.bytes,
                                kEveryday.characters, kEveryday.strings,  kEveryday.counter};
    const char *const to[] = {n.integer, n.byte,       n.character, n.string, n.integers,
                              n.bytes,   n.characters, n.strings,   n.counter};
    for (size_t i = 0; i < std::size(from); ++i)
        expected = std::regex_replace(expected, std::regex(std::string("\\b") + from[i] + "\\b"),
                                      std::string(to[i]) + "_");
    EXPECT_EQ(AsmAsUtf8(*colliding.asmText), AsmAsUtf8(expected));
}

INSTANTIATE_TEST_SUITE_P(Table, CollidingNames, testing::ValuesIn(kColliding));

// Everyday names are written as they stand.
TEST(CollidingNames, EverydayNamesAreWrittenAsTheyStand) {
    CompileResult r = RunPas86({"prog.pas"}, DosText(Program(kEveryday)), "");
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_EQ(AsmBlock(*r.asmText, "\t\tvint\tdw\t?", "\t\tvfor\tdw\t?"),
              "\t\tvint\tdw\t?\n\t\tvbyte\tdb\t?\n\t\tvchar\tdb\t?\n\t\tvstr\tdb\t256\tdup(?)\n"
              "\t\tvints\tdw\t3\tdup(0)\n\t\tvbytes\tdb\t3\tdup(0)\n\t\tvchars\tdb\t3\tdup(0)\n"
              "\t\tvstrs\tdb\t3\tdup ( 256 dup(0) )\n\t\tvfor\tdw\t?\n");
}

// The empty literal: its item holds only the "$", so it prints nothing, gives a STRING the length 0 and a
// CHAR the "$" (a CHAR takes the first byte of the literal's item).
struct EmptyLiteralCase {
    const char *name;
    const char *body;
    const char *screen;
    const char *keys = "";
};

const EmptyLiteralCase kEmptyLiteralCases[] = {
    {"WritePrintsNothing", "WRITE('<', '', '>'); WRITELN(''); WRITE('');", "<>\n"},
    {"StringHasLengthZero", "s := 'abc'; s := ''; n := LENGTH(s); WRITE(n, '[', s, ']');", "0[]"},
    {"StringElementHasLengthZero", "a[2] := 'abc'; a[2] := ''; WRITE(LENGTH(a[2]), '[', a[2], ']');", "0[]"},
    {"CharTakesTheDollar",
     "ch1 := 'x'; ch1 := ''; c2[1] := ''; READ(c2[2]); s := ch1;\n"
     "IF ch1 = c2[2] THEN BEGIN WRITE('D'); END; IF c2[1] = c2[2] THEN BEGIN WRITE('E'); END;\n"
     "WRITE(LENGTH(s), ' ', ch1, s, '.');",
     "$\r\nDE1 .", "$\n"},
    {"InsertingItChangesNothing", "s := 'ab'; a[1] := ''; INS(a[1], s, 2); WRITE(s, LENGTH(s));", "ab2", ""},
};

void PrintTo(const EmptyLiteralCase &c, std::ostream *os) {
    *os << c.name;
}

class EmptyLiteral : public testing::TestWithParam<EmptyLiteralCase> {};

TEST_P(EmptyLiteral, Runs) {
    const EmptyLiteralCase &c = GetParam();
    RunResult r = RunProgram(std::string("PROGRAM p; VAR s : STRING; n : INTEGER; ch1 : CHAR;\n"
                                         "a : ARRAY[3] OF STRING; c2 : ARRAY[2] OF CHAR;\nBEGIN\n") +
                                 c.body + "\nEND.\n",
                             c.keys);
    EXPECT_EQ(r.screen, c.screen) << r.errors;
    EXPECT_EQ(r.exitCode, 0) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(Table, EmptyLiteral, testing::ValuesIn(kEmptyLiteralCases),
                         [](const testing::TestParamInfo<EmptyLiteralCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace {

// Every word that the assembler reserves is a variable like any other: in batches within the 99 names a
// program holds, in lower and in upper case, each assigned and printed.
TEST(CollidingNames, EveryReservedWordIsAVariable) {
    std::ifstream list(RESERVED_WORDS_FILE);
    ASSERT_TRUE(list.is_open()) << RESERVED_WORDS_FILE;
    std::vector<std::string> words;
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') words.push_back(line);
    ASSERT_FALSE(words.empty());
    const size_t kBatch = 90;
    for (size_t first = 0; first < words.size(); first += kBatch) {
        std::string declarations, body, screen;
        for (size_t i = first; i < std::min(words.size(), first + kBatch); ++i) {
            std::string name = words[i];
            if (i % 2 == 0)
                for (char &c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            declarations += (i == first ? "" : ",\n") + name;
            body += name + " := " + std::to_string(i % 10) + "; WRITE(" + name + ");\n";
            screen += std::to_string(i % 10);
        }
        RunResult r = RunProgram("PROGRAM p; VAR " + declarations + " : INTEGER;\nBEGIN\n" + body + "END.\n");
        EXPECT_EQ(r.exitCode, 0) << words[first] << "\n" << r.errors;
        EXPECT_EQ(r.screen, screen) << words[first];
    }
}

} // namespace
