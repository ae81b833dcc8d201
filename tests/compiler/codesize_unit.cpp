// The bytes each line form of the code segment assembles to, as the assembler encodes them.
#include "emit/codesize.h"

#include <gtest/gtest.h>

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
    {"\tMAIN    PROC      FAR", 0},
    {"$Del\tproc", 0},
    {"$Del\tendp", 0},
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
    // jumps and calls (a near jump is counted long)
    {"\t\tjge       @Bz5;     >0", 2},
    {"\t\tjmp      endo", 3},
    {"\t\tcall    $Del       ;процедура удаления", 3},
    {"\t\tint     21h", 2},
    {"\t\trep     movsb", 2},
    {"\t\tret", 1},
    {"\t\tRET", 1},
};

TEST(CodeBytesBound, CountsEachLineFormAsEncoded) {
    for (const Form &f : kForms) EXPECT_EQ(CodeBytesBound(f.line), f.bytes) << f.line;
}

// What the compiler does not write is counted as the longest instruction, never as less.
TEST(CodeBytesBound, UnknownInstructionsCountTheMost) {
    EXPECT_EQ(CodeBytesBound("\t\txchg    ax,[bx+si+1000]"), 7u);
    EXPECT_EQ(CodeBytesBound("\t\tmov     ax,bx,cx"), 7u);
}

} // namespace
