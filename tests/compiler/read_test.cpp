// READ: the input loop with its bound, the number conversion and the store for each kind of target,
// label numbering and the errors.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

using Case = BlockCase;

// Identifiers: p 1, n 2, k 3, b 4, c 5, s 6, w 7, a 8, y 9, h 10, t 11, v 12. The body begins on line 3.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR n, k : INTEGER; b : BYTE; c : CHAR; s : STRING; w : WORD; a : ARRAY[3] OF INTEGER;"
           " y : ARRAY[3] OF BYTE; h : ARRAY[3] OF CHAR; t : ARRAY[2] OF STRING; v : ARRAY[2] OF WORD;\n"
           "BEGIN " +
           body + "\nEND.\n";
}

// Calls SyntaxFailure without its second argument; `message` must already end in the line number.
std::string Error(const std::string &message) {
    return SyntaxFailure(message);
}

// Gives the decimal text of a label number: for counter 7, "dalshe" + N(c + 3) becomes "dalshe10".
std::string N(int number) {
    return std::to_string(number);
}

// The push of CX is matched by the pop in kTail. [@@SchPu] goes up with this push and down with
// that pop, so it still counts the saved word when a check in between jumps to endo.
const char kBegin[] = ";------------- начало ввода ------------\n"
                      "\t\tpush     cx\n"
                      "\t\tadd      [@@SchPu],1\n";

// The element's offset is in SI at this point, and the input loop sets SI to 1, so the offset has
// to be saved before the loop starts.
const char kKeepOffset[] = "\t\tpush     si\n"
                           "\t\tadd      [@@SchPu],1\n";

// DOS function 09h prints the text at DS:DX up to its "$", so DS must point at the data segment
// again by now. Popping CX here is right only once a saved offset has been taken off the stack.
const char kTail[] = "\t\tmov     ah,09           ;перевод строки\n"
                     "\t\tlea     dx,$ln\n"
                     "\t\tint     21h\n"
                     "\t\tpop     cx\n"
                     "\t\tsub      [@@SchPu],1\n"
                     ";------------- конец ввода ------------\n";

// Must come after the input and any conversion, which use SI and BX, and before the address of the
// element is formed. For a STRING element it also comes before kStackAsData: that pushes DS on top
// of the offset and sets SI to 1.
const char kOffsetBack[] = "\t\tpop     si   ;вынимаем смещение\n"
                           "\t\tsub      [@@SchPu],1\n";

// The input loop of the READ whose counter value is c. The five lines after the Enter test refuse the
// 101st character: the line is kept in the stack segment below the live stack.
std::string InputLoop(int c) {
    // SI is where the next character goes, starting at 1, and BX counts the characters. Typing
    // "12" and Enter fills ss:[1] and ss:[2], leaves BX = 2 and puts "$" at ss:[3]. Enter is
    // tested before the bound, so a line of exactly 100 characters is accepted, with its "$" at
    // ss:[101].
    return "\t\tmov      si,1h\n"
           "\t\tmov      bx,0h\n"
           "vvod" +
           N(c) +
           ":\n"
           "\t\tmov\tah,01h\t\t;функция чтения с клавиатуры и эхо\n"
           "\t\tint\t21h\t\t;передача управления в BIOS\n"
           "\t\tcmp\tal,0dh\t\t;сравнивание с Enter\n"
           "\t\tje\tshort\tdalshe" +
           N(c) +
           "\n"
           "\t\tcmp\tbx,100          ;есть место для символа ?\n"
           "\t\tjl\tdalshe" +
           N(c + 2) +
           "\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "dalshe" +
           N(c + 2) +
           ":\n"
           "\t\tmov\tss:[si],al\n"
           "\t\tinc\tsi\n"
           "\t\tinc\tbx              ;длина вводимого\n"
           "\t\tjmp\tvvod" +
           N(c) +
           "\n"
           "dalshe" +
           N(c) +
           ":\n"
           "\t\tmov   ss:[si],byte ptr '$'\n";
}

// The number conversion of the READ whose counter value is c. The five lines before its banner refuse
// Enter alone.
std::string Conversion(int c, bool byteTarget) {
    // Works from the last character to the first: BX is the index, DX the weight of the digit and
    // BP the sum. For "-12", 2*1 gives BP = 2, 1*10 gives 12, and the "-" at index 1 negates it to
    // -12; a "-" at a higher index, as in "1-2", goes to endo. MUL overwrites DX, hence the push
    // and pop around it. With BX = 0 the first pass would read ss:[0], which the input loop never
    // fills. byteTarget adds one line for a BYTE variable; a BYTE element is expected without it.
    return "\t\tcmp\tbx,0            ;введено ли число ?\n"
           "\t\tjne\tdalshe" +
           N(c + 3) +
           "\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "dalshe" +
           N(c + 3) +
           ":\n"
           ";-----------16-е преобразование------------\n"
           "\t\tmov\tcx,10\n"
           "\t\tlea\tsi,ss:[0]       ;число начин-ся с [1]\n"
           "\t\t;bx=длина числа\n"
           "\t\tmov\tdx,1h\n"
           "\t\tmov\tbp,0\n"
           "@@@" +
           N(c + 1) + ":\n" + (byteTarget ? "\t\tmov    ax,0\n" : "") +
           "\t\tmov    al,ss:[si+bx]\n"
           "\t\tcmp    al,2Dh          ; это \"-\" ?\n"
           "\t\tjne\t@@@" +
           N(c + 4) +
           ";<>\n"
           "\t\tcmp    bx,1h          ; это последн знак\n"
           "\t\tje\t@@@" +
           N(c + 5) +
           ";=\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "@@@" +
           N(c + 5) +
           ":\n"
           "\t\tneg\tbp\n"
           "\t\tjmp\t@@@" +
           N(c + 6) +
           "\n"
           "@@@" +
           N(c + 4) +
           ":\n"
           "\n"
           "\t\tcmp\tal,30h\n"
           "\t\tjge\t@@@" +
           N(c + 2) +
           ";>=\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "@@@" +
           N(c + 2) +
           ":\n"
           "\t\tcmp\tal,39h\n"
           "\t\tjle\t@@@" +
           N(c + 3) +
           ";<=\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "@@@" +
           N(c + 3) +
           ":\n"
           "\n"
           "\t\tand\tax,000Fh         \n"
           "\t\tpush\tdx\n"
           "\t\tmul\tdx\n"
           "\t\tpop\tdx\n"
           "\t\tadd\tbp,ax           ;результат 16-й\n"
           "\t\tmov\tax,dx\n"
           "\t\tmul\tcx\n"
           "\t\tmov\tdx,ax\n"
           "\t\tdec\tbx\n"
           "\t\tjnz     @@@" +
           N(c + 1) +
           "\n"
           ";-----------конец 16-го преобразования------------\n"
           "@@@" +
           N(c + 6) + ":\n";
}

// Exactly one character typed, checked by the READ whose counter value is c; AL holds it.
std::string OneCharacter(int c) {
    // Enter alone leaves BX = 0 and "ab" leaves BX = 2, and both go to endo with AX = 1. SI is set
    // back to 1 because the loop left it one past the character. The label dalshe(c+1) does not
    // meet the @@@(c+1) of the conversion, as the prefixes differ.
    return "\t\tcmp\tbx,1        ;введден один символ ?\n"
           "\t\tje\tdalshe" +
           N(c + 1) +
           "\n"
           "\t\tmov    ax,1\n"
           "\t\tjmp    endo\n"
           "dalshe" +
           N(c + 1) +
           ":\n"
           "\t\tmov    si,1h\n"
           "\t\tmov    al,byte ptr ss:[si]\n";
}

// MOVSB reads from DS:SI and the typed line lies in the stack segment, so DS takes the value of SS
// for the copy. The old DS waits on the stack until kStringCopy pops it, so the two texts must be
// used together. This push is not counted in [@@SchPu]; no jump to endo lies between it and its
// pop.
const char kStackAsData[] = "\t\tmov      ax,ds\n"
                            "\t\tpush     ax           ;сохр сегм данн\n"
                            "\t\tmov      ax,ss\n"
                            "\t\tmov      ds,ax        ;сегм данн на стек\n"
                            "\t\tmov     si,01h\n";

// The first MOV stores a whole word: the length, then a zero that the first character overwrites.
// For "Hi", BX = 2 and three bytes follow the length: "H", "i" and "$". An empty line gives length
// 0 and just the "$". DS is restored at the end, since kTail addresses the data segment.
const char kStringCopy[] = "\t\tmov     es:[di],bx           ;первый байт строки - длина\n"
                           "\t\tinc     di\n"
                           "\t\tmov     cx,bx\n"
                           "\t\tinc     cx      ;длина передаваемой строки +\"$\"\n"
                           "\t\trep     movsb\n"
                           "\t\tpop      ax\n"
                           "\t\tmov      ds,ax         ;восст сегм данн\n"
                           "\n";

// These two banners bound the code of one READ; the expected text includes both lines.
const char kFirst[] = ";------------- начало ввода ------------";
const char kLast[] = ";------------- конец ввода ------------";

// The first READ here has counter 7, so the next ones have 14 and 21. The colon in the bound
// "dalshe21:" picks the label itself, not the jump to it that comes earlier. Indexes start at 1
// and become byte offsets as index * size - size: t[2] gives 2*256 - 256 = 256, and y[2], whose
// size is 1, needs only 2 - 1 = 1. The CHAR variable c appears as c_ in the assembly text.
const Case kCases[] = {
    // The worked example, with the checks of the line's length and of an empty number.
    {"IntegerVariable", Program("READ(n);"), Success(), 0, kFirst, kLast,
     kBegin + InputLoop(7) + Conversion(7, false) + "\t\tmov\tn,bp    ;занесение результата\n" + kTail},
    {"ByteVariableKeepsTheLowByte", Program("READ(b);"), Success(), 0, kFirst, kLast,
     kBegin + InputLoop(7) + Conversion(7, true) +
         "\t\tmov     ax,bp\n"
         "\t\tmov     b,al    ;занесение результата\n" +
         kTail},
    {"CharVariableTakesOneCharacter", Program("READ(c);"), Success(), 0, kFirst, kLast,
     kBegin + InputLoop(7) + OneCharacter(7) + "\t\tmov\tc_,al    ;занесение результата\n" + kTail},
    {"StringVariableTakesTheLine", Program("READ(s);"), Success(), 0, kFirst, kLast,
     kBegin + InputLoop(7) + kStackAsData + "\t\tlea     di,s      ;адрес куда\n" + kStringCopy + kTail},
    {"WordVariableIsReadButNotStored", Program("READ(w);"), Success(), 0, kFirst, kLast,
     kBegin + InputLoop(7) + kTail},
    {"IntegerElement", Program("READ(a[k]);"), Success(), 0, kFirst, kLast,
     kBegin +
         std::string("\t\tmov      ax,k     ;заносим в ах идентиф-р или смещение\n"
                     "\t\tmov      bx,2     ;заносим в bх размер типа\n"
                     "\t\tmul      bx       ;получаем в ах смещение\n"
                     "\t\tsub      ax,2     ;т к начинается с 0\n"
                     "\t\tmov      si,ax     ;заносим в si смещение\n"
                     "\t\tlea      bx,a      ;массив\n"
                     "\t\tmov      ax,[bx+si]       ;возвращ значение\n") +
         kKeepOffset + InputLoop(7) + Conversion(7, false) + kOffsetBack +
         "\t\tlea     bx,a    ;куда выводить\n"
         "\t\tmov     [bx+si],bp    ;занесение результата\n" +
         kTail},
    {"ByteElement", Program("READ(y[2]);"), Success(), 0, kFirst, kLast,
     kBegin +
         std::string("\t\tmov      ax,2     ;заносим в ах число\n"
                     "\t\tsub      ax,1     ;т к начинается с 0\n"
                     "\t\tmov      si,ax     ;заносим в si смещение\n") +
         kKeepOffset + InputLoop(7) + Conversion(7, false) + kOffsetBack +
         "\t\tlea     bx,y    ;куда выводить\n"
         "\t\tmov     ax,bp\n"
         "\t\tmov     [bx+si],al    ;занесение результата\n" +
         kTail},
    // Elements of CHAR and STRING arrays take what a CHAR or STRING variable takes.
    {"CharElementTakesOneCharacter", Program("READ(h[2]);"), Success(), 0, kFirst, kLast,
     kBegin +
         std::string("\t\tmov      ax,2     ;заносим в ах число\n"
                     "\t\tsub      ax,1     ;т к начинается с 0\n"
                     "\t\tmov      si,ax     ;заносим в si смещение\n") +
         kKeepOffset + InputLoop(7) + OneCharacter(7) + kOffsetBack +
         "\t\tlea     bx,h    ;куда выводить\n"
         "\t\tmov     [bx+si],al    ;занесение результата\n" +
         kTail},
    {"StringElementTakesTheLine", Program("READ(t[2]);"), Success(), 0, kFirst, kLast,
     kBegin +
         std::string("\t\tmov      ax,2     ;заносим в ах число\n"
                     "\t\tmov      bx,256   ;заносим в bх размер типа\n"
                     "\t\tmul      bx       ;получаем в ах смещение\n"
                     "\t\tsub      ax,256   ;т к начинается с 0\n"
                     "\t\tmov      si,ax     ;заносим в si смещение\n") +
         kKeepOffset + InputLoop(7) + kOffsetBack +
         "\t\tlea     di,t      ;адрес куда\n"
         "\t\tadd     di,si        ;адрес элемента\n" +
         kStackAsData + kStringCopy + kTail},

    // Label numbering: every READ takes seven numbers.
    {"SecondReadTakesTheNextSeven", Program("READ(n);\nREAD(c);"), Success(), 0,
     ";-----------конец 16-го преобразования------------", "\t\tmov\tc_,al    ;занесение результата",
     ";-----------конец 16-го преобразования------------\n"
     "@@@13:\n"
     "\t\tmov\tn,bp    ;занесение результата\n" +
         std::string(kTail) + kBegin + InputLoop(14) + OneCharacter(14) +
         "\t\tmov\tc_,al    ;занесение результата\n"},
    {"ThirdReadConvertsWithItsOwnLabels", Program("READ(c); READ(s); READ(n);"), Success(), 0,
     "dalshe21:", "@@@27:", "dalshe21:\n\t\tmov   ss:[si],byte ptr '$'\n" + Conversion(21, false)},

    // Errors, each at the line of the token that raises it
    {"NoParenthesisIsError32", Program("READ n;"), Error(std::string(kError32) + "3"), 1, "", "", ""},
    {"LiteralIsError31", Program("READ(\n'x');"), Error(std::string(kError31) + "4"), 1, "", "", ""},
    {"NumberIsError31", Program("READ(5);"), Error(std::string(kError31) + "3"), 1, "", "", ""},
    {"SecondVariableIsError33", Program("READ(n, b);"), Error(std::string(kError33) + "3"), 1, "", "", ""},
    {"EndOfFileAfterTheVariableIsError33", "PROGRAM p; VAR n : INTEGER;\nBEGIN READ(n\n",
     Error(std::string(kError33) + "3"), 1, "", "", ""},
    {"NoSemicolonIsError26", Program("READ(n)\nREAD(b);"), Error(std::string(kError26) + "4"), 1, "", "", ""},
    {"ArrayWithoutBracketIsError35", Program("READ(a 1);"), Error(std::string(kError35) + "3"), 1, "", "",
     ""},
    {"IndexWithoutBracketIsError36", Program("READ(a[1);"), Error(std::string(kError36) + "3"), 1, "", "",
     ""},
    {"CharIndexIsError38", Program("READ(a[c]);"), Error(std::string(kError38) + "3"), 1, "", "", ""},
    {"ElementOfAWordArrayIsError1", Program("READ(\nv[1]);"), Error(std::string(kError1) + "4"), 1, "", "",
     ""},
    {"ElementWithoutParenthesisIsError33", Program("READ(a[1];"), Error(std::string(kError33) + "3"), 1, "",
     "", ""},
};

// Needs no members, since the harness does the work and a case carries all its data.
class ReadCase : public testing::TestWithParam<Case> {};

TEST_P(ReadCase, Compiles) {
    CheckBlockCase(GetParam());
}

// ValuesIn copies the table, whose strings are built at program start, so this must stay below
// kCases in the file.
INSTANTIATE_TEST_SUITE_P(Table, ReadCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // The case name becomes part of the test's name; GoogleTest requires
                             // it to be unique here and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
