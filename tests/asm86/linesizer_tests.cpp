// The line sizer against the assembler: the sizer keeps the sizes of lines it has read by their text and
// those of jumps by their mnemonic, and must forget them where the state they were read in changes. Each
// case is a run of code lines in one frame, with the bytes each line counts; the whole text is then
// assembled, and each line's bytes there must be the same (save a near jmp the assembler makes short).
#include "tools/asm86/asm86.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct CodeLine {
    std::string text;
    uint32_t bytes;
    bool mayShrink = false; // a jmp to a label ahead: counted near, assembled short where it can be
    // The assembler refuses the line. Its bytes count as the longest instruction's, or as nothing where
    // only a label is refused and the rest of the line says nothing.
    bool refused = false;
};

struct SizerCase {
    const char *name;
    std::vector<CodeLine> code;
};

const char *const kHead[] = {"\tSTSG    SEGMENT PARA STACK",
                             "\t\tdw        128        dup(?)",
                             "\tSTSG    ENDS",
                             "\tDATASG  SEGMENT",
                             "\t\tx\tdw\t0",
                             "\t\ty\tdw\t0",
                             "\t\tb1\tdb\t0",
                             "\t\tb2\tdb\t0",
                             "\tDATASG  ENDS",
                             "\tCODESG  SEGMENT",
                             "\tMAIN    PROC      FAR",
                             "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG"};
const char *const kTail[] = {"\t\tRET", "\tMAIN    ENDP", "\tCODESG  ENDS", "\t\tEND  MAIN"};

// The same additions, with values that take a byte and values that take a word, twice: the second time
// every line is one the sizer has seen, among more lines than its table first has room for.
std::vector<CodeLine> ManyAdditions() {
    std::vector<CodeLine> code;
    for (int round = 0; round < 2; ++round)
        for (int k = 0; k < 1200; ++k) {
            const int v = round == 0 ? k : 1199 - k;
            code.push_back({"\t\tadd      bx," + std::to_string(v), v < 128 ? 3u : 4u});
        }
    return code;
}

const SizerCase kCases[] = {
    // The compiler moves each variable and literal with lines that differ in the name alone: a line
    // reads as another of its shape whose name is of the same kind, size and segment.
    {"LinesThatDifferInANameAloneReadAsTheirNameIs",
     {{"\t\tmov      ax,x", 3},
      {"\t\tmov      ax,y", 3},
      {"\t\tmov      ax,DATASG", 3},
      {"\t\tmov      ax,STSG", 3},
      {"\t\tmov      ax,CODESG", 3},
      {"\t\tmov      ax,back", 7, false, true},
      {"\t\tmov      ax,ahead", 7, false, true},
      {"\t\tmov      x,5", 6},
      {"\t\tmov      y,5", 6},
      {"\t\tmov      b1,5", 5},
      {"\t\tmov      B2,5", 5},
      {"\t\tmov      al,b1", 3},
      {"\t\tmov      al,x", 7, false, true},
      {"\t\tmov\tal,b2 ; a comment, with a comma", 3},
      {"\t\tlea      si,x", 4},
      {"\t\tlea      si,b1", 4},
      {"\t\tpush     x", 4},
      {"\t\tpush     b1", 7, false, true},
      {"\t\tmov      [di],byte ptr 'x',y", 7, false, true},
      {"\t\tmov      ax,x[bx]", 2},
      {"\t\tmov      ax,y[bx]", 3},
      {"\t\tASSUME    DS:NOTHING,ES:DATASG", 0},
      {"\t\tmov      ax,y", 4},
      {"\t\tmov      b2,5", 6},
      {"back:", 0},
      {"ahead:", 0}}},
    // ... and so does a line of a number alone, as another of its shape whose number takes the same
    // room: a byte, a byte sign-extended to a word, a word, or none.
    {"LinesThatDifferInANumberAloneReadAsItsValueIs",
     {{"\t\tmov      ax,5     ;a number", 3},
      {"\t\tmov      ax,300     ;a number", 3},
      {"\t\tmov      al,5", 2},
      {"\t\tmov      al,255", 2},
      {"\t\tmov      al,256", 7, false, true},
      {"\t\tadd      bx,5", 3},
      {"\t\tadd      bx,127", 3},
      {"\t\tadd      bx,128", 4},
      {"\t\tadd      bx,0ffh", 4},
      {"\t\tadd      bx,256", 4},
      {"\t\tadd      bx,0FF7Fh", 4},
      {"\t\tadd      bx,0FF80h", 3},
      {"\t\tadd      bx,65535", 3},
      {"\t\tadd      bx,65536", 7, false, true},
      {"\t\tadd      bx,12x", 7, false, true},
      {"\t\tadd      bx,0fah", 4},
      {"\t\tadd      bx,99999999999", 7, false, true},
      {"\t\tmov      x,200", 6},
      {"\t\tmov      y,300", 6},
      {"\t\tint      21h", 2},
      {"\t\tint      10h", 2}}},
    {"LinesThatSayNothingCountNothing",
     {{"\t\tmov      ax,x", 3},
      {";------ a comment of the compiler", 0},
      {"", 0},
      {" \t\f\v", 0},
      {"\f;", 0},
      {"\t\t; mov ax,x", 0},
      {";" + std::string(511, '-'), 0},
      {";------ a comment of the compiler", 0},
      {"\t\tmov      ax,x", 3},
      {";" + std::string(512, '-'), 7, false, true}}},
    {"ALineReadAgainAfterAssumeTakesItsNewOverride",
     {{"\t\tmov      ax,x", 3},
      {"\t\tASSUME    DS:NOTHING,ES:DATASG", 0},
      {"\t\tmov      ax,x", 4},
      {"\t\tmov      ax,x", 4},
      {"\t\tASSUME    DS:DATASG", 0},
      {"\t\tmov      ax,x", 3}}},
    {"JumpsAreToldApartByMnemonicAndShort",
     {{"back:", 0},
      {"\t\tjmp      short back", 2},
      {"\t\tjmp      back", 3, true},
      {"\t\tje       back", 2},
      {"\t\tJNZ      back", 2},
      {"\t\tloop     back", 2},
      {"\t\tcall     back", 3},
      {"\t\tjmp      ahead", 3, true},
      {"\t\tjmp      short ahead", 2},
      {"\t\tje       ahead", 2},
      {"\t\tcall     ahead", 3},
      {"ahead:", 0}}},
    {"ManyLinesReadAgainKeepTheirOwnSizes", ManyAdditions()},
    // Labels alone on their lines and jumps to them, the lines the compiler writes new each time, in the
    // forms that are read without tokens and in those that must be read in full.
    {"LabelsAloneInEveryWritingAreDefined",
     {{"@Dela5:", 0},
      {"  Lab_1:   ", 0},
      {"\tLAB2:\t; a comment", 0},
      {"x$y: ;", 0},
      {"_u:", 0},
      {"l3 :", 0},
      {"\t\tjmp      @DELA5", 3, true},
      {"\t\tje       lab_1", 2},
      {"\t\tcall     LAB_1", 3},
      {"\t\tjmp      short lab2", 2},
      {"\t\tloop\tX$Y ; back", 2},
      {"\t\tjne      _U", 2},
      {"\t\tjmp      L3", 3, true}}},
    {"LabelsThatCannotBeNewNamesAreRefused",
     {{"lab:", 0},
      {"LAB:", 0, false, true},
      {"mov:", 0, false, true},
      {"AX:", 7, false, true},
      {"eax:", 0, false, true},
      {"$:", 0, false, true},
      {"title:", 0, false, true},
      {"x:", 0, false, true},
      {"Codesg:", 0, false, true},
      {"main:", 0, false, true},
      {"lab2::", 7, false, true},
      {"Real4:", 0, false, true},
      {"pfrcpit1:", 0, false, true},
      {"NOTHING:", 0, false, true},
      {"ptr:", 0, false, true},
      {"loopne:", 0, false, true},
      {"Cs:", 7, false, true},
      {"real41:", 0},
      {"xmm8:", 0},
      {"nothings1:", 0},
      {"\t\tjmp      lab", 3, true},
      {"\t\tjmp      byte", 7, false, true},
      {"\t\tje       Ptr", 7, false, true},
      {"\t\tcall     ds", 7, false, true},
      {"\t\tjmp      ahead2", 3, true},
      {"\t\tjmp      subttls", 3, true},
      {"ahead2:", 0},
      {"subttls:", 0},
      {"\t\tjmp      eax", 7, false, true},
      {"\t\tjmp      x", 7, false, true},
      {"\t\tcall     codesg", 7, false, true}}},
    // A name of the longest length the assembler takes, in both cases of its letters, is read and lowered
    // to its last byte; one byte longer, the line is refused as the full reading refuses it.
    {"NamesAsLongAsTheAssemblerTakesAreReadToTheirEnd",
     {{std::string(200, 'L') + std::string(47, 'q') + ":", 0},
      {"\t\tjmp      " + std::string(200, 'l') + std::string(47, 'Q'), 3, true},
      {"\t\tje       " + std::string(200, 'l') + std::string(47, 'q'), 2},
      {std::string(248, 'm') + ":", 7, false, true},
      {"\t\tjmp      " + std::string(248, 'm'), 7, false, true}}},
    {"LinesThatSayMoreThanALabelAreReadInFull",
     {{"l1: mov ax,x", 3},
      {"l2:\tret", 1},
      {"\t\tjmp      l1", 3, true},
      {"\t\tcall     main", 7, false, true},
      {"\t\tjmp      MAIN", 7, false, true},
      {"\t\tjmp      x", 7, false, true},
      {"\t\tje       ahead ax", 7, false, true},
      {"\t\tmov      ax,x ; then:", 3},
      {"; a remark:", 0},
      {"\t\tjmp      ahead ; on to:", 3, true},
      {"\tl1:", 0, false, true},
      {"ahead:", 0}}},
};

// Each line's count, from Add alone or, as a writer of the same lines over and over counts them, from
// AddRepeat where the same text repeated in the state the sizer is in now; and the sum of them all.
struct Counts {
    std::vector<uint32_t> lines;
    uint64_t code = 0;
};

Counts CountLines(const std::vector<std::string> &lines, bool repeating) {
    struct Seen {
        uint64_t state;
        uint32_t bytes;
    };
    std::map<std::string, Seen> seen;
    asm86::LineSizer sizer;
    Counts counts;
    for (const std::string &line : lines) {
        const auto found = seen.find(line);
        if (repeating && found != seen.end() && found->second.state == sizer.State()) {
            sizer.AddRepeat(found->second.bytes);
            counts.lines.push_back(found->second.bytes);
            continue;
        }
        counts.lines.push_back(sizer.Add(line));
        if (sizer.LastRepeats()) seen[line] = {sizer.State(), counts.lines.back()};
    }
    counts.code = sizer.CodeBytes();
    return counts;
}

void PrintTo(const SizerCase &c, std::ostream *os) {
    *os << c.name;
}

class LineSizerCase : public ::testing::TestWithParam<SizerCase> {};

TEST_P(LineSizerCase, CountsWhatTheAssemblerWrites) {
    const SizerCase &c = GetParam();
    std::vector<std::string> lines(std::begin(kHead), std::end(kHead));
    const size_t first = lines.size();
    for (const CodeLine &l : c.code) lines.push_back(l.text);
    lines.insert(lines.end(), std::begin(kTail), std::end(kTail));

    const std::vector<uint32_t> counted = CountLines(lines, false).lines;
    const Counts repeated = CountLines(lines, true);
    EXPECT_EQ(repeated.lines, counted);
    uint64_t sum = 0;
    for (uint32_t bytes : counted) sum += bytes;
    EXPECT_EQ(repeated.code, sum);
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    const asm86::Assembly assembly = asm86::Assemble(text);
    std::vector<int> refused, errors;
    for (size_t k = 0; k < c.code.size(); ++k)
        if (c.code[k].refused) refused.push_back(static_cast<int>(first + k + 1));
    for (const asm86::Diagnostic &d : assembly.errors) errors.push_back(d.line);
    for (size_t k = 0; k < c.code.size(); ++k)
        EXPECT_EQ(counted[first + k], c.code[k].bytes) << "line " << first + k + 1 << ": " << c.code[k].text;
    if (!refused.empty()) {
        EXPECT_EQ(errors, refused) << asm86::FormatDiagnostic(c.name, assembly.errors.front());
        return;
    }
    ASSERT_TRUE(assembly.Ok()) << asm86::FormatDiagnostic(c.name, assembly.errors.front());
    for (size_t k = 0; k < c.code.size(); ++k) {
        const CodeLine &l = c.code[k];
        const asm86::LineInfo &info = assembly.lines[first + k];
        const size_t assembled = info.emits ? info.bytes.size() : 0;
        if (l.mayShrink)
            EXPECT_LE(assembled, l.bytes) << l.text;
        else
            EXPECT_EQ(assembled, l.bytes) << "line " << first + k + 1 << ": " << l.text;
    }
}

INSTANTIATE_TEST_SUITE_P(LineSizer, LineSizerCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SizerCase> &i) {
                             return std::string(i.param.name);
                         });

// Lines counted again move the offset of the data that follows them in the code segment: 70 moves of
// two bytes, then a data name at offset 142, whose displacement beside a register takes a word; a name
// of the code segment alone as an operand is read with the segment's override, unlike one of the data.
TEST(LineSizer, RepeatedLinesMoveTheDataThatFollowsThem) {
    std::vector<std::string> lines(std::begin(kHead), std::end(kHead));
    const size_t code = lines.size();
    lines.insert(lines.end(), 70, "\t\tmov      dx,ax");
    for (const char *line : {"\t\tmov      al,b1", "\t\tjmp      short over", "cdat\tdb\t0", "over:",
                             "\t\tmov      al,cdat[bx]", "\t\tmov      al,b2", "\t\tmov      al,cdat"})
        lines.push_back(line);
    const size_t tail = lines.size();
    lines.insert(lines.end(), std::begin(kTail), std::end(kTail));
    const Counts counted = CountLines(lines, false);
    EXPECT_EQ(CountLines(lines, true).lines, counted.lines);
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    const asm86::Assembly assembly = asm86::Assemble(text);
    ASSERT_TRUE(assembly.Ok()) << asm86::FormatDiagnostic("data", assembly.errors.front());
    for (size_t i = code; i < tail; ++i) {
        if (lines[i].starts_with("cdat")) continue; // data, which the count leaves out
        EXPECT_EQ(counted.lines[i], assembly.lines[i].bytes.size()) << lines[i];
    }
    EXPECT_EQ(counted.lines[tail - 3], 5u);
}

} // namespace
