// The run-time routines in the tail: their texts byte for byte, their order, and each one only once.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// BX points at the string's length byte, AX is the position and CX the number of characters to
// delete. For "abcdef" with AX = 2 and CX = 3 the new length is 3, and 3 - 2 + 1 + 1 = 3 bytes,
// "e", "f" and "$", move down to position 2, giving "aef". The length is stored first, while BX
// still points at it. The push and the later pop just copy BX to DI.
const std::string kDel = "$Del    proc     near\n"
                         "\t\txor     dx,dx\n"
                         "\t\tmov     dl,byte ptr [bx]      ;помещаем исходный размер\n"
                         "\t\tsub     dx,cx        ;получаем новый размер\n"
                         "\t\tmov     [bx],dl      ;помещаем в 1-й байт\n"
                         "\t\tadd     bx,ax        ;указ на 1-й удал-мый символ\n"
                         "\t\tpush    bx\n"
                         "\t\tadd     bx,cx        \n"
                         "\t\tmov     si,bx        ;указ на 1-й символ кот переписывать\n"
                         "\t\tpop     di        ;куда писать  \n"
                         "\t\tmov     cx,dx     ;сколько переписывать\n"
                         "\t\tsub     cx,ax     ;только символы после удаляемых:\n"
                         "\t\tadd     cx,1      ;новый размер - позиция + 1\n"
                         "\t\tadd     cx,1      ; $ тоже прихватим\n"
                         "\t\trep     movsb     ;\n"
                         "\t\tret\n"
                         "$Del    endp\n";

// DI is the target, SI the source, AX the position and CX the count. For "hello" with AX = 2 and
// CX = 3 the target becomes the length 3, then "ell" and "$". The length must be stored before REP
// MOVSB, which counts CX down to zero. A count of 0 leaves an empty string with its "$".
const std::string kCopy = "$Copy    proc    near\n"
                          "\t\tmov     [di],cl      ;помещаем в 1-й байт\n"
                          "\t\tinc     di           ;пишем со 2-го байта\n"
                          "\t\tadd     si,ax        ;откуда писать  \n"
                          "\t\trep     movsb     ;\n"
                          "\t\tmov     [di],byte ptr '$'\n"
                          "\t\tret\n"
                          "$Copy    endp\n";

// DI is the string that grows, SI the inserted one, AX the position and BX the new length. For
// "abef", "cd", AX = 3 and BX = 6, the tail of 4 - 3 + 1 = 2 characters moves up by 2, then "cd"
// fills positions 3 and 4. The tail is copied backwards, under STD, because source and target may
// overlap; CLD must follow before the forward copy. The new length is written last, since the old
// one is needed to find the tail.
const std::string kIns = "$Ins    proc    near\n"
                         "\t\tpush    di\n"
                         "\t\tpush    bx       ;новый размер\n"
                         "\t\tpush    di\n"
                         "\t\tpush    si\n"
                         "\t\tmov     cx,0\n"
                         "\t\tmov     cl,[di]    ; размер строки \n"
                         "\t\tsub     cx,ax      ;на сколько сдвинуть\n"
                         "\t\tadd     cx,1\n"
                         "\t\txor     bx,bx\n"
                         "\t\tmov     bl,byte ptr [si]\n"
                         "\t\tmov     si,di    ;si на куда\n"
                         "\t\tadd     si,ax    ;с какого эл смещать\n"
                         "\t\tadd     si,cx\n"
                         "\t\tsub     si,1\n"
                         "\t\txor     dx,dx\n"
                         "\t\tmov     dl,byte ptr [di]\n"
                         "\t\tadd     di,dx\n"
                         "\t\tadd     di,bx   ;адрес переписи\n"
                         "\t\tstd\n"
                         "\t\trep     movsb     ;\n"
                         "\t\tpop     si\n"
                         "\t\tpop     di\n"
                         "\t\tadd     di,ax\n"
                         "\t\tcld\n"
                         "\t\txor     cx,cx\n"
                         "\t\tmov     cl,[si]    ;байт размера не пишем\n"
                         "\t\tadd     si,1    ;байт размера не пишем\n"
                         "\t\trep     movsb     ;\n"
                         "\t\tpop     bx         ;новый размер\n"
                         "\t\tpop     di\n"
                         "\t\tmov     byte ptr [di],bl  ;новый размер\n"
                         "\t\tadd     di,bx ;+длина строки(чистая)\n"
                         "\t\tmov     [di+1],byte ptr '$'\n"
                         "\t\tret\n"
                         "$Ins    endp\n";

// BIOS function 06h with AL = 0 blanks the window from row 0, column 0 to row 24, column 79 (18h
// and 4Fh); function 02h then puts the cursor in the top left corner. CX is saved because it
// carries a corner of the window, and [@@SchPu] is level again on return.
const std::string kClear = "$Clear    proc    near\n"
                           "\t\tpush     cx\n"
                           "\t\tadd      [@@SchPu],1\n"
                           "\t\tmov     ax,0600h         ;06 - прокр 00 - весь экр\n"
                           "\t\tmov     bh,07h\n"
                           "\t\tmov     cx,0000h         ;верхний левый\n"
                           "\t\tmov     dx,184Fh         ;нижний правый\n"
                           "\t\tint     10h\n"
                           "\t\tmov     ah,02h           ;установка курсора\n"
                           "\t\tmov     bh,00h           ;экран\n"
                           "\t\tmov     dx,00h           ;dh=str\n"
                           "\t\tint     10h\n"
                           "\t\tsub      [@@SchPu],1\n"
                           "\t\tpop     cx\n"
                           "\t\tret\n"
                           "$Clear   endp\n";

// DOS function 01h waits for a key and returns it in AL, so a call to this routine changes AX.
const std::string kPress = "$Press    proc    near\n"
                           "\t\tmov\tah,01h\t\t;функция чтения с клавиатуры и эхо\n"
                           "\t\tint\t21h\t\t;передача управления в BIOS\n"
                           "\t\tret\n"
                           "$Press   endp\n";

// The routines have to stand before these lines: ENDS closes the code segment they share with
// MAIN, and the assembler stops reading at END, which also names the entry point.
const std::string kTailEnd = "\tCODESG  ENDS\n"
                             "\t\tEND  MAIN\n";

struct Case {
    const char *name;
    std::string body;     // the statements between BEGIN and END.
    std::string routines; // the expected routine texts after "\tMAIN    ENDP"
};

// GoogleTest finds this by the type of its argument and prints the case's name in place of its raw
// bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The strings above are joined at program start in the order of the file, so the routine texts
// must be defined before this table.
const Case kCases[] = {
    {"NoCallsNoRoutines", "", ""},
    {"DelAlone", "DEL(s, 2, 3);", kDel},
    {"CopyAlone", "COPY(d, s, 1, 1);", kCopy},
    {"InsAlone", "INS(s, d, 1);", kIns},
    {"ClearAlone", "CLEAR;", kClear},
    {"PressAlone", "PRESS;", kPress},
    {"FixedOrderWhateverTheOrderOfUse", "PRESS; CLEAR; INS(s, d, 1); COPY(d, s, 1, 1); DEL(s, 1, 1);",
     kDel + kCopy + kIns + kClear + kPress},
    {"DelAndClearInOrder", "CLEAR; DEL(s, 1, 1); CLEAR;", kDel + kClear},
    {"FiveCopiesOneRoutine",
     "COPY(d, s, 1, 1); COPY(d, s, 1, 1); COPY(d, s, 1, 1); COPY(d, s, 1, 1); "
     "COPY(d, s, 1, 1);",
     kCopy},
};

class RoutineCase : public testing::TestWithParam<Case> {};

// Everything after "\tMAIN    ENDP", compared as the bytes of the file: CR LF lines in code page 866.
TEST_P(RoutineCase, TailCarriesTheRoutinesUsed) {
    const Case &c = GetParam();
    CompileResult r =
        Compile(DosText("PROGRAM p; VAR s, d : STRING; n : INTEGER;\nBEGIN\n" + c.body + "\nEND.\n"));
    // Stops here when compilation failed, as the tail would then say nothing about the routines.
    ASSERT_EQ(r.console, Success());
    ASSERT_TRUE(r.asmText.has_value());
    // The marker is converted too, because the file has CR LF where this literal has LF.
    const std::string endOfMain = DosText("\tMAIN    ENDP\n");
    size_t at = r.asmText->find(endOfMain);
    // Without this stop, npos plus the marker's length would wrap round to a small offset and the
    // wrong text would be compared.
    ASSERT_NE(at, std::string::npos);
    // Compares up to the end of the file, so a second copy of a routine, or anything after END,
    // fails the case.
    EXPECT_EQ(r.asmText->substr(at + endOfMain.size()), DosText(c.routines + kTailEnd));
}

INSTANTIATE_TEST_SUITE_P(Table, RoutineCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

// Whole files: the worked example of the frame, where CLEAR brings "$Clear" into the tail, and PRESS alone.
struct ListingCase {
    const char *name;
    std::string source;
    std::string listing; // the whole EndFil.asm
};

void PrintTo(const ListingCase &c, std::ostream *os) {
    *os << c.name;
}

// FullListing takes the data lines, the statement code and the routines. The one-byte $2 is
// expected in both programs, even in the one that declares no variable, and literals come before
// it.
const ListingCase kListings[] = {
    {"WorkedExampleOfTheFrame",
     "PROGRAM demo; VAR c : CHAR; n : INTEGER; s : STRING; a : ARRAY[10] OF INTEGER; BEGIN CLEAR; "
     "WRITE('Hi'); END.",
     FullListing("\t\t$1\tdb\t'Hi','$'\n"
                 "\t\t$2\tdb\t?\n"
                 "\t\tc_\tdb\t?\n"
                 "\t\tn\tdw\t?\n"
                 "\t\ts\tdb\t256\tdup(?)\n"
                 "\t\ta\tdw\t10\tdup(0)\n",
                 ";----------- Clear ---------------\n"
                 "\t\tcall    $Clear\n"
                 ";----------- End Clear ---------------\n"
                 ";----------- Write ---------------\n"
                 "\t\tpush     cx\n"
                 "\t\tadd      [@@SchPu],1\n"
                 "\n"
                 "\t\tmov     ah,09\n"
                 "\t\tlea     dx,$1\n"
                 "\t\tint     21h\n"
                 "\n"
                 "\t\tpop     cx\n"
                 "\t\tsub      [@@SchPu],1\n"
                 ";----------- End Write ---------------\n",
                 kClear)},
    {"PressAloneInABody", "PROGRAM p; BEGIN PRESS; END.",
     FullListing("\t\t$2\tdb\t?\n", "\t\tcall     $Press\n", kPress)},
};

class RoutineListing : public testing::TestWithParam<ListingCase> {};

TEST_P(RoutineListing, WholeFile) {
    const ListingCase &c = GetParam();
    CompileResult r = Compile(DosText(c.source));
    // Only an EXPECT, so that a wrong exit code does not hide a difference in the listing.
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_EQ(*r.asmText, DosText(c.listing));
}

INSTANTIATE_TEST_SUITE_P(Table, RoutineListing, testing::ValuesIn(kListings),
                         [](const testing::TestParamInfo<ListingCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
