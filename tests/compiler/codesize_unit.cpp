// The bytes the assembler's line-by-line count gives each line form of the code segment, against the
// bytes the assembler writes for the same line when it assembles the whole text.
#include "tools/asm86/asm86.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Form {
    const char *line;
    uint32_t bytes;
};

const Form kForms[] = {
    // nothing: labels, comments, directives, the procedure and segment lines
    {"@Bz5: ", 0},
    {"noterr3:", 0},
    {";------ начало присваивания ------------", 0},
    {"\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG", 0},
    {"", 0},
    // registers
    {"\t\tpush    ds          ;сохраняем вход PSP", 1},
    {"\t\tpop      bx", 1},
    {"\t\tmov      dx,ax   ; меняем  ", 2},
    {"\t\tmov     ds,ax       ;установка сегмента данных", 2},
    {"\t\txor      ax,ax", 2},
    {"\t\tdec     di", 1},
    {"\t\tinc\tbx              ;длина вводимого", 1},
    {"\t\tmul      bx", 2},
    {"\t\tneg      al", 2},
    // immediates
    {"\t\tmov      ax,5     ;заносим в ах число", 3},
    {"\t\tmov     ah,09h", 2},
    {"\t\tcmp      ax,0", 3},
    {"\t\tcmp\tbx,1000", 4},
    {"\t\tcmp\tax,1000", 3},
    {"\t\tcmp     al,0dh", 2},
    {"\t\tor      dl,30h", 3},
    {"\t\tand     ax,000Fh", 3},
    {"\t\tmov      ah,0ffh", 2},
    {"\t\tmov     ax,DATASG", 3},
    // memory
    {"\t\tadd      [@@SchPu],1", 5},
    {"\t\tmov      ax,A     ;заносим в ах идентиф-р или смещение", 3},
    {"\t\tmov      bx,A", 4},
    {"\t\tmov\tA,ax", 3},
    {"\t\tmov      al, X     ;заносим в аl идентиф-р", 3},
    {"\t\tlea      bx,V      ;массив", 4},
    {"\t\tmov      ax,[bx+si]       ;возвращ значение", 2},
    {"\t\tmov      al,byte ptr [si]", 2},
    {"\t\tmov     ss:[di],byte ptr '$'", 4},
    {"\t\tmov     ss:[di],dl", 3},
    {"\t\tlea     dx,ss:[di]", 3},
    {"\t\tlea\tsi,ss:[0]       ;число начин-ся с [1]", 5},
    {"\t\tmov    al,ss:[si+bx]", 3},
    {"\t\tmov     [bx+si],bp    ;занесение результата", 2},
    // a data name beside a register: its displacement as long as its offset needs (F at 0, X at 1, V at
    // 2, W at 258)
    {"\t\tmov      al,X[bx]", 3},
    {"\t\tmov      al,V[bx]", 3},
    {"\t\tmov      al,W[bx]", 4},
    {"\t\tmov      al,F[bx]", 2},
    // jumps and calls; the jmp lies far enough from its label for the near form
    {"\t\tjge       @Bz5;     >0", 2},
    {"\t\tjmp      endo", 3},
    {"\t\tcall    $Del       ;процедура удаления", 3},
    {"\t\tint     21h", 2},
    {"\t\trep     movsb", 2},
    {"\t\tret", 1},
    {"\t\tRET", 1},
};

// A whole program around the lines of the code segment: the names the forms use, and the label of the
// jmp beyond the reach of a short jump.
std::vector<std::string> Program(const std::vector<std::string> &code) {
    std::vector<std::string> lines = {"\tSTSG    SEGMENT PARA STACK",
                                      "\t\tdw        128        dup(?)",
                                      "\tSTSG    ENDS",
                                      "\tDATASG  SEGMENT",
                                      "\t\tF\tdb\t?",
                                      "\t\tX\tdb\t?",
                                      "\t\tV\tdb\t256\tdup(?)",
                                      "\t\tW\tdb\t?",
                                      "\t\tA\tdw\t?",
                                      "\t\t@@SchPu dw     0",
                                      "\tDATASG  ENDS",
                                      "\tCODESG  SEGMENT",
                                      "\tMAIN    PROC      FAR",
                                      "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG"};
    lines.insert(lines.end(), code.begin(), code.end());
    for (int i = 0; i < 100; ++i) lines.push_back("\t\tmov      dx,ax");
    for (const char *tail : {"endo:", "\t\tRET", "\tMAIN    ENDP", "$Del\tproc", "\t\tret", "$Del\tendp",
                             "\tCODESG  ENDS", "\t\tEND  MAIN"})
        lines.push_back(tail);
    return lines;
}

// Each line's count, and each line's bytes as the assembler writes them.
struct Counted {
    std::vector<uint32_t> counted;
    asm86::Assembly assembly;
};

Counted CountAndAssemble(const std::vector<std::string> &lines) {
    Counted c;
    asm86::LineSizer sizer;
    std::string text;
    for (const std::string &line : lines) {
        c.counted.push_back(sizer.Add(line));
        text += line + "\r\n";
    }
    c.assembly = asm86::Assemble(text);
    return c;
}

TEST(LineSizer, CountsEachLineFormAsTheAssemblerEncodesIt) {
    std::vector<std::string> code;
    for (const Form &f : kForms) code.push_back(f.line);
    const std::vector<std::string> lines = Program(code);
    const Counted c = CountAndAssemble(lines);
    ASSERT_TRUE(c.assembly.Ok()) << asm86::FormatDiagnostic("forms", c.assembly.errors.front());
    uint64_t code_bytes = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        code_bytes += c.counted[i];
        if (c.assembly.lines[i].segment != 2) continue; // the stack and data segments count nothing
        EXPECT_EQ(c.counted[i], c.assembly.lines[i].bytes.size()) << lines[i];
    }
    const size_t first = lines.size() - code.size() - 108;
    for (size_t k = 0; k < std::size(kForms); ++k)
        EXPECT_EQ(c.counted[first + k], kForms[k].bytes) << kForms[k].line;
    EXPECT_EQ(code_bytes, c.assembly.segments[2].size);
}

// The label of a jmp is not known when the jmp is read: it counts at its near size, which is never less
// than what it assembles to, though the assembler makes a jmp short where its label lies near.
TEST(LineSizer, CountsAJmpAtItsNearSize) {
    const std::vector<std::string> lines = {"\tSTSG    SEGMENT PARA STACK",
                                            "\t\tdw        128        dup(?)",
                                            "\tSTSG    ENDS",
                                            "\tCODESG  SEGMENT",
                                            "\tMAIN    PROC      FAR",
                                            "\t\tASSUME    CS:CODESG,SS:STSG",
                                            "back:",
                                            "\t\tjmp      ahead",
                                            "\t\tjmp      back",
                                            "ahead:",
                                            "\t\tRET",
                                            "\tMAIN    ENDP",
                                            "\tCODESG  ENDS",
                                            "\t\tEND  MAIN"};
    const Counted c = CountAndAssemble(lines);
    ASSERT_TRUE(c.assembly.Ok());
    for (size_t i : {size_t{7}, size_t{8}}) {
        EXPECT_EQ(c.counted[i], 3u) << lines[i];
        EXPECT_EQ(c.assembly.lines[i].bytes.size(), 2u) << lines[i];
    }
}

// A line the assembler refuses counts as the longest instruction, never as less; so does a jump whose
// operand is no code label, also after a jump of the same mnemonic to a label.
TEST(LineSizer, RefusedLinesCountTheMost) {
    asm86::LineSizer sizer;
    for (const std::string &line : Program({})) {
        sizer.Add(line);
        if (line.find("ASSUME") != std::string::npos) break;
    }
    const Form jumps[] = {{"\t\tjmp      endo", 3}, {"\t\tje       endo", 2}, {"\t\tcall    $Del", 3}};
    for (const Form &jump : jumps) EXPECT_EQ(sizer.Add(jump.line), jump.bytes) << jump.line;
    for (const char *line : {"\t\txchg    ax,[bx+si+1000]", "\t\tmov     ax,bx,cx",
                             "\t\tmov      ax,Nowhere[bx]", "\t\tjmp      A", "\t\tjmp      ax",
                             "\t\tcall\tshort\tendo", "\t\tje       DATASG", "\t\tjmp      MAIN"})
        EXPECT_EQ(sizer.Add(line), 7u) << line;
}

} // namespace
