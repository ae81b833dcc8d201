// The size of the code, which decides error 42: the compiler counts the bytes of each line it writes as
// the assembler encodes them, and stops the listing at the line whose code passes the one code segment.
#include "harness.h"
#include "messages.h"
#include "tools/asm86/asm86.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ListingLines(const std::string &asmText) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = asmText.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(asmText.substr(start, end - start));
    return lines;
}

// Every statement, every type of variable and element, every relation and every run-time routine.
const char kEveryForm[] = R"(PROGRAM forms;
VAR i, j : INTEGER; b : BYTE; c : CHAR; s, t : STRING;
  ia : ARRAY[5] OF INTEGER; ba : ARRAY[5] OF BYTE; ca : ARRAY[5] OF CHAR; sa : ARRAY[3] OF STRING;
BEGIN
  READ(i); READ(b); READ(c); READ(s); READ(ia[2]); READ(ba[1]); READ(ca[3]); READ(sa[1]);
  i := -j + 3 * (b - 2) / 2 // 3; b := b + ba[i]; ia[j + 1] := ia[2] - LENGTH(s);
  c := 'x'; c := s[2]; c := ca[1]; ca[2] := c; s := 'text'; s := t; sa[2] := s; s := sa[3]; t := c;
  IF i = j THEN BEGIN WRITE(i); END; ELSE BEGIN WRITELN(b); END;
  IF i <> 1 THEN BEGIN WRITE(c, s, 'a', ia[1], ba[2], ca[3], sa[1], LENGTH(t)); END;
  IF i < 1 THEN BEGIN WRITELN; END;
  IF i > b THEN BEGIN CLEAR; END;
  IF b <= 9 THEN BEGIN PRESS; END;
  IF j >= i THEN BEGIN WRITE(i); END;
  FOR i := 1 TO 3 DO BEGIN j := j + i; END;
  FOR b := 3 DOWNTO 1 DO BEGIN DEL(s, 1, 2); INS(s, t, 2); COPY(s, t, 1, 2); END;
END.
)";

// The count of each line the compiler writes is the assembler's own bytes for it; only a jmp, whose label
// may lie ahead, counts at its near size where the assembler may make it short.
TEST(CodeSize, EachListingLineCountsTheBytesTheAssemblerWrites) {
    CompileResult r = Compile(DosText(kEveryForm));
    ASSERT_EQ(r.exitCode, 0) << r.console;
    ASSERT_TRUE(r.asmText.has_value());
    const asm86::Assembly assembly = asm86::Assemble(*r.asmText);
    ASSERT_TRUE(assembly.Ok()) << asm86::FormatDiagnostic("EndFil.asm", assembly.errors.front());
    const std::vector<std::string> lines = ListingLines(*r.asmText);
    ASSERT_EQ(lines.size(), assembly.lines.size());
    asm86::LineSizer sizer;
    const int code = 2; // the stack, the data and the code segment
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint32_t counted = sizer.Add(lines[i]);
        const asm86::LineInfo &l = assembly.lines[i];
        const size_t assembled = l.segment == code && l.emits ? l.bytes.size() : 0;
        if (lines[i].starts_with("\t\tjmp")) {
            EXPECT_EQ(counted, 3u) << lines[i];
            EXPECT_GE(assembled, 2u) << lines[i];
        } else {
            EXPECT_EQ(counted, assembled) << lines[i];
        }
    }
    EXPECT_GE(sizer.CodeBytes(), assembly.segments[code].size);
}

// Programs far beyond the segment, one statement written some thousands of times: error 42, and the
// listing ends with the line whose code passes the segment, some hundreds of kilobytes instead of tens
// of megabytes. The statements write their lines in each way the compiler has (fixed lines, lines of
// pieces, lines of its literals), most of them over and over.
struct PastSegmentCase {
    const char *name;
    std::string statement;
    int times;
};

void PrintTo(const PastSegmentCase &c, std::ostream *os) {
    *os << c.name;
}

const PastSegmentCase kPastSegment[] = {
    {"Writes", "WRITE(A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A);\n", 2000},
    {"Conditions", "IF A = B THEN BEGIN A := B; END; ELSE BEGIN B := A - 1; END;\n", 3000},
    {"Loops", "FOR A := 1 TO 9 DO BEGIN B := B + A; END;\n", 3000},
    {"Strings", "S := T; DEL(S, 1, 2); INS(S, T, 2); COPY(S, T, 1, 2);\n", 3000},
};

class ListingPastSegment : public ::testing::TestWithParam<PastSegmentCase> {};

TEST_P(ListingPastSegment, StopsAtTheLineThatPassesTheSegment) {
    std::string body;
    for (int i = 0; i < GetParam().times; ++i) body += GetParam().statement;
    CompileResult r =
        Compile(DosText("PROGRAM p; VAR A, B : INTEGER; S, T : STRING;\nBEGIN\n" + body + "END.\n"));
    EXPECT_EQ(r.console, SyntaxFailure(kError42));
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_LT(r.asmText->size(), size_t{2} << 20);
    const std::vector<std::string> lines = ListingLines(*r.asmText);
    ASSERT_FALSE(lines.empty());
    asm86::LineSizer sizer;
    for (size_t i = 0; i + 1 < lines.size(); ++i) sizer.Add(lines[i]);
    EXPECT_LE(sizer.CodeBytes(), asm86::kMaxSegmentSize);
    sizer.Add(lines.back());
    EXPECT_GT(sizer.CodeBytes(), asm86::kMaxSegmentSize);
}

INSTANTIATE_TEST_SUITE_P(CodeSize, ListingPastSegment, ::testing::ValuesIn(kPastSegment),
                         [](const ::testing::TestParamInfo<PastSegmentCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
