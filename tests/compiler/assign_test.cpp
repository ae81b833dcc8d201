// Assignments: numeric targets with expressions, and CHAR and STRING targets with every kind of source:
// the store lines, the string, character and literal moves, and the errors of both.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

// In every row the exit code is 0 with Success() and 1 with an error. The error rows leave the
// code empty, so only their console and exit code are checked.
struct Case {
    const char *name;
    std::string body;    // the statements, from line 4 of the program
    std::string console; // the whole expected console, UTF-8
    int exitCode;
    std::string code; // the expected statement code; not compared when empty
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. It
// makes a failure show the row's name instead of the bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Identifiers: p 1, A 2, B 3, C 4, X 5, V 6, BA 7, CV 8, D 9, S 10, T 11, CA 12, SA 13.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR A, B, C : INTEGER; X : BYTE; V : ARRAY[5] OF INTEGER; BA : ARRAY[5] OF BYTE; CV, D : CHAR;\n"
           "S, T : STRING; CA : ARRAY[3] OF CHAR; SA : ARRAY[3] OF STRING; BEGIN\n" +
           body + "\nEND.\n";
}

std::string Error(const std::string &message, int line) {
    return SyntaxFailure(message + std::to_string(line));
}

const std::string kStart = ";------ начало присваивания ------------\n";
// Numeric targets close with this line and CHAR and STRING targets with kEnd. The two differ only
// in spaces and dashes, but the comparison is exact, so they can't be swapped.
const std::string kNumericEnd = ";------ конец присваивания ------------\n";
const std::string kEnd = ";------  конец присваивания -------\n";

// Loads a 16-bit variable. The name is the one used in the assembly text, not always that of the
// source: the row that reads C passes C_. The Russian remark is part of the compared line.
std::string Word(const std::string &name) {
    return "\t\tmov      ax," + name + "     ;заносим в ах идентиф-р или смещение\n";
}
// Differs from Word only in the remark. It serves array indexes as well as right sides, and a BYTE
// target afterwards stores just al, as in X := 200.
std::string Number(const std::string &text) {
    return "\t\tmov      ax," + text + "     ;заносим в ах число\n";
}
// Only al is loaded, so ax is cleared first to leave no old value in ah. Extend relies on that
// zero.
std::string Byte(const std::string &name) {
    return "\t\txor      ax,ax\n"
           "\t\tmov      al, " +
           name + "     ;заносим в аl идентиф-р или смещение\n";
}
// Widens the signed byte in al to ax, after Byte. For al = 0FEh the jump is not taken and ax
// becomes 0FFFEh, which is -2; for al = 5 it is taken and ah keeps the zero from Byte. The number
// k ties the jump to its label: the rows pass 5 for A := X and 11 for V[1] := X.
std::string Extend(int k) {
    return "\t\tcmp      al,0\n"
           "\t\tjge       @Bz" +
           std::to_string(k) + ";     >0\n\t\tmov      ah,0ffh\n@Bz" + std::to_string(k) + ": \n";
}

// Turns the index in ax, counted from 1, into a byte offset in si for two-byte elements: index 3
// gives 3 * 2 - 2 = 4. The multiplication also overwrites bx and dx.
const std::string kScaleInteger = "\t\tmov      bx,2     ;заносим в bх размер типа\n"
                                  "\t\tmul      bx       ;получаем в ах смещение\n"
                                  "\t\tsub      ax,2     ;т к начинается с 0\n"
                                  "\t\tmov      si,ax     ;заносим в si смещение\n";
// The same for one-byte elements, BYTE and CHAR alike, where no multiplication is needed: index 3
// gives offset 2.
const std::string kScaleByte = "\t\tsub      ax,1     ;т к начинается с 0\n"
                               "\t\tmov      si,ax     ;заносим в si смещение\n";
// A STRING element takes 256 bytes, so index 2 gives 2 * 256 - 256 = 256, the start of the second
// string.
const std::string kScaleString = "\t\tmov      bx,256   ;заносим в bх размер типа\n"
                                 "\t\tmul      bx       ;получаем в ах смещение\n"
                                 "\t\tsub      ax,256   ;т к начинается с 0\n"
                                 "\t\tmov      si,ax     ;заносим в si смещение\n";

// Keeps an element's offset on the stack while the next index or the right side is computed, since
// that code may use si itself. The counter [@@SchPu] goes up with each push and down with each
// pop, so a row has to hold both in equal number.
const std::string kPushSi = "\t\tpush     si\n\t\tadd      [@@SchPu],1\n";
const std::string kPopSi = "\t\tpop      si\n\t\tsub      [@@SchPu],1\n";
// Takes back the offset saved by kPushSi, but into di, because si may by now hold the offset of
// the source element. It changes only di and bx besides the counter, so a character index waiting
// in ax survives, as in CA[1] := S[2].
std::string TargetAddress(const std::string &t) {
    return "\t\tpop      di\n\t\tsub      [@@SchPu],1\n\t\tlea      bx," + t +
           "\n\t\tadd      di,bx     ;смещение +ем\n";
}

// Pieces of the moves into strings.
const std::string kSaveCx = "\t\tpush    cx\n\t\tadd      [@@SchPu],1\n";
// The same two instructions as kUncountCx in the other order. The effect is equal, but the text is
// not: this order closes the moves of a CHAR into any string, and the moves of strings and their
// characters into a STRING element.
const std::string kRestoreCx = "\t\tpop     cx\n\t\tsub      [@@SchPu],1\n";
// This order closes the moves of strings and their characters into a STRING variable, and the
// literal moves into both kinds of target.
const std::string kUncountCx = "\t\tsub      [@@SchPu],1\n\t\tpop     cx\n";
// Copies cx bytes from si to di. The copy leaves di just past the last byte, so the closing $ can
// be written there without computing an address.
const std::string kCopy = "\t\trep     movsb\n\t\tmov     [di],byte ptr '$'\n";
// Needs si at the length byte of the source. That byte is copied along with the text, so no
// separate store of the length follows: for 'AB' cl is 2, cx becomes 3, and the bytes 2, A, B are
// moved. Clearing cx first matters because only its low half is loaded.
const std::string kWholeCount = "\t\tmov     cx,0\n"
                                "\t\tmov     cl,[si]   ;размер строки\n"
                                "\t\tadd     cx,1      ;т к байт размера тоже передаем\n";
// Stores a whole word but moves di on by one byte, so the high half of cx lands where the text
// begins. The first character, or the $ of an empty text, then overwrites it.
const std::string kLengthWord = "\t\tmov     [di],cx      ;записываем размер строки\n\t\tinc     di\n";
const std::string kStringMove = ";------  пересылка строки из одной переменной в другую-------\n";
const std::string kCharMove = ";------  пересылка символа в строку -------\n";
const std::string kLiteralMove = ";------  пересылка литерала в строку-------\n";
const std::string kMoveEnd = ";------  конец пересылки-------\n";
const std::string kLiteralMoveEnd = ";------  конец пересылки литерала в строку-------\n";
// Follows the store of a single character, which leaves di on that character; hence the step
// before the $. The store itself stays in the rows, because its spacing differs between a STRING
// variable and a STRING element.
const std::string kCharAndClose = "\t\tinc     di\n\t\tmov     [di],byte ptr '$'\n";

// (f), the literal move into a STRING variable.
std::string LiteralIntoVariable(int m, const std::string &t) {
    // The length is the distance between the literal's label and the next one, less one for the $.
    // For 'AB' the bytes A, B, $ put $2 three past $1, so 2 goes into cx. Here di serves first as
    // a scratch register and gets the target's address only after that. A literal that occurs
    // again keeps its first number, so the third statement of LiteralNumbersAcrossStatements
    // passes 1 once more.
    return kLiteralMove + kSaveCx + "\t\tlea     si,$" + std::to_string(m) + "\n\t\tlea     di,$" +
           std::to_string(m + 1) +
           "\n"
           "\t\tsub     di,si     ;в di размер литерала\n"
           "\t\tsub     di,1      ;т к $ не передаем\n"
           "\t\tmov     cx,di\n"
           "\t\tlea     di," +
           t +
           "\n"
           "\t\tmov     [di],cl        ;первый бай - размер\n"
           "\t\tinc     di             ;пишем со второго байта\n" +
           kCopy + kUncountCx + kLiteralMoveEnd;
}

// Rows follow the order of the generated code. An element target computes its offset and pushes it
// before the right side is evaluated, and takes it back only for the store. In the first row B and
// then C are pushed and 2 is loaded; the pops return C for the multiplication and then B for the
// addition, so B = 3 and C = 4 give 2 * 4 + 3 = 11. A second index, as in SA[2][3], stays in ax as
// the position within the string: position 0 is the length byte, so characters count from 1 with
// no subtraction.
const Case kCases[] = {
    // Numeric targets.
    {"NumericWorkedExample", "A := B + C * 2;", Success(), 0,
     kStart + Word("B") + "\t\tpush     ax      ; встретили э+э - сохраняем ах\n\t\tadd      [@@SchPu],1\n" +
         Word("C_") + "\t\tpush     ax\n\t\tadd      [@@SchPu],1\n" + Number("2") +
         "\t\tpop      bx\n\t\tsub      [@@SchPu],1\n\t\tmul      bx\n"
         "\t\tpop      bx\n\t\tsub      [@@SchPu],1\n\t\tadd      ax,bx\n"
         "\t\tmov\t A,ax\n" +
         kNumericEnd},
    {"IntegerElementWorkedExample", "V[B] := 5;", Success(), 0,
     kStart + Word("B") + kScaleInteger +
         "\t\tlea      bx,V      ;массив\n\t\tmov      ax,[bx+si]       ;возвращ значение\n" + kPushSi +
         Number("5") + kPopSi + "\t\tlea      bx,V\n\t\tmov      [bx+si],ax\n" + kNumericEnd},
    {"ByteElementTarget", "BA[2] := X;", Success(), 0,
     kStart + Number("2") + kScaleByte + kPushSi + Byte("X") + kPopSi +
         "\t\tlea      bx,BA\n\t\tmov      byte ptr [bx+si],al\n" + kNumericEnd},
    {"IntegerElementTargetExtendsAByte", "V[1] := X;", Success(), 0,
     kStart + Number("1") + kScaleInteger +
         "\t\tlea      bx,V      ;массив\n\t\tmov      ax,[bx+si]       ;возвращ значение\n" + kPushSi +
         Byte("X") + Extend(11) + kPopSi + "\t\tlea      bx,V\n\t\tmov      [bx+si],ax\n" + kNumericEnd},
    {"ByteTargetTakesANumber", "X := 200;", Success(), 0,
     kStart + Number("200") + "\t\tmov\t X,al\n" + kNumericEnd},
    {"IntegerTargetExtendsAByte", "A := X;", Success(), 0,
     kStart + Byte("X") + Extend(5) + "\t\tmov\t A,ax\n" + kNumericEnd},
    {"NoColonIsError18", "\nA = 5;", Error(kError18, 5), 1, ""},
    {"ColonAloneIsError4", "\nA : 5;", Error(kError4, 5), 1, ""},
    {"ColonAndPlusIsError18", "\nA :+ 5;", Error(kError18, 5), 1, ""},
    {"ElementWithoutColonIsError18", "\nV[1] = 5;", Error(kError18, 5), 1, ""},
    {"ElementWithoutBracketIsError35", "\nV 1] := 5;", Error(kError35, 5), 1, ""},
    {"RightSideFollowedByANameIsError4", "\nA := 5\nB;", Error(kError4, 6), 1, ""},
    {"RightSideFollowedByAParenthesisIsError3", "\nA := 5);", Error(kError3, 5), 1, ""},

    // CHAR targets.
    {"CharFromChar", "CV := D;", Success(), 0, kStart + "\t\tmov\tal,D\n\t\tmov\tCV,al\n" + kEnd},
    {"CharFromCharElement", "CV := CA[B];", Success(), 0,
     kStart + Word("B") + kScaleByte +
         "\t\tmov      bp,si\n\t\tlea      si,CA\n\t\tadd      si,bp     ;смещение +ем\n"
         "\t\tmov      al,byte ptr [si]\n\t\tmov\tCV,al\n" +
         kEnd},
    {"CharFromLiteral", "CV := 'xy';", Success(), 0, kStart + "\t\tmov     al,$1\n\t\tmov\tCV,al\n" + kEnd},
    {"CharFromCharacterOfString", "CV := S[2];", Success(), 0,
     kStart + kPushSi + Number("2") + kPopSi +
         "\t\tlea     si,S\n\t\tadd     si,ax\n\t\tmov      al,byte ptr [si]\n\t\tmov      CV,al\n" + kEnd},
    {"CharFromCharacterOfStringElement", "CV := SA[1][B];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + Word("B") + kPopSi +
         "\t\tmov      bp,si\n\t\tlea      si,SA\n\t\tadd      si,bp     ;смещение +ем\n\t\tadd     si,ax\n"
         "\t\tmov      al,byte ptr [si]\n\t\tmov      CV,al\n" +
         kEnd},
    {"CharFromWholeStringWritesNothing", "CV := S;", Success(), 0, kStart + kEnd},

    // STRING targets.
    {"LiteralIntoStringWorkedExample", "S := 'AB';", Success(), 0,
     kStart + LiteralIntoVariable(1, "S") + kEnd},
    {"LiteralNumbersAcrossStatements", "S := 'a';\nT := 'bc';\nS := 'a';", Success(), 0,
     kStart + LiteralIntoVariable(1, "S") + kEnd + kStart + LiteralIntoVariable(2, "T") + kEnd + kStart +
         LiteralIntoVariable(1, "S") + kEnd},
    {"StringFromString", "S := T;", Success(), 0,
     kStart + kStringMove + kSaveCx + "\t\tlea     di,S\n\t\tlea     si,T\n" + kWholeCount + kCopy +
         kUncountCx + kMoveEnd + kEnd},
    {"StringFromCharacterOfString", "S := T[2];", Success(), 0,
     kStart + kPushSi + Number("2") + kPopSi + kStringMove + kSaveCx +
         "\t\tlea     di,S\n\t\tlea     si,T\n\t\tadd     si,ax       ;+ смещени внутри строки\n"
         "\t\tmov     cx,0\n\t\tmov     cl,1   ;размер строки\n" +
         kLengthWord + kCopy + kUncountCx + kMoveEnd + kEnd},
    {"StringFromStringElement", "S := SA[B];", Success(), 0,
     kStart + Word("B") + kScaleString + kStringMove + kSaveCx +
         "\t\tlea     di,S\n\t\tlea     bx,SA\n\t\tadd     si,bx      ;+ смещени внутри строки\n" +
         kWholeCount + kCopy + kUncountCx + kMoveEnd + kEnd},
    {"StringFromCharacterOfStringElement", "S := SA[1][2];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + Number("2") + kPopSi + kStringMove + kSaveCx +
         "\t\tlea     di,S\n\t\tlea     bx,SA\n\t\tadd     si,bx      ;+ смещени внутри строки\n"
         "\t\tadd     si,ax       ;+ смещени внутри строки\n"
         "\t\tmov     cx,0\n\t\tmov     cl,1   ;размер строки\n" +
         kLengthWord + kCopy + kUncountCx + kMoveEnd + kEnd},
    {"StringFromChar", "S := CV;", Success(), 0,
     kStart + kCharMove + kSaveCx + "\t\tlea     di,S\n\t\tmov     al,CV\n\t\tmov     cx,1\n" + kLengthWord +
         "\t\tmov    [di],al\n" + kCharAndClose + kRestoreCx + kMoveEnd + kEnd},
    {"StringFromCharElement", "S := CA[2];", Success(), 0,
     kStart + Number("2") + kScaleByte + kCharMove + kSaveCx +
         "\t\tlea     di,S\n\t\tlea     bx,CA\n\t\tadd     si,bx\n\t\tmov     cx,1\n" + kLengthWord +
         "\t\tmov     al,byte ptr [si]\n\t\tmov    [di],al\n" + kCharAndClose + kRestoreCx + kMoveEnd + kEnd},

    // Elements of arrays of CHAR as targets.
    {"CharElementFromChar", "CA[B] := D;", Success(), 0,
     kStart + Word("B") + kScaleByte + kPushSi + TargetAddress("CA") +
         "\t\tmov      al,D\n\t\tmov      [di],al\n" + kEnd},
    {"CharElementFromCharElement", "CA[1] := CA[2];", Success(), 0,
     kStart + Number("1") + kScaleByte + kPushSi + Number("2") + kScaleByte + TargetAddress("CA") +
         "\t\tmov      bp,si\n\t\tlea      si,CA\n\t\tadd      si,bp     ;смещение +ем\n"
         "\t\tmov      al,byte ptr [si]\n\t\tmov      [di],al\n" +
         kEnd},
    {"CharElementFromLiteral", "CA[1] := 'z';", Success(), 0,
     kStart + Number("1") + kScaleByte + kPushSi + TargetAddress("CA") +
         "\t\tmov     al,$1\n\t\tmov     [di],al\n" + kEnd},
    {"CharElementFromCharacterOfString", "CA[1] := S[2];", Success(), 0,
     kStart + Number("1") + kScaleByte + kPushSi + kPushSi + Number("2") + kPopSi + TargetAddress("CA") +
         "\t\tlea     si,S\n\t\tadd     si,ax\n\t\tmov      al,byte ptr [si]\n\t\tmov      [di],al\n" + kEnd},
    {"CharElementFromCharacterOfStringElement", "CA[1] := SA[2][3];", Success(), 0,
     kStart + Number("1") + kScaleByte + kPushSi + Number("2") + kScaleString + kPushSi + Number("3") +
         kPopSi + TargetAddress("CA") +
         "\t\tmov      bp,si\n\t\tlea      si,SA\n\t\tadd      si,bp     ;смещение +ем\n"
         "\t\tadd      si,ax     ;смещение +ем\n\t\tmov      al,byte ptr [si]\n\t\tmov      [di],al\n" +
         kEnd},
    {"CharElementFromWholeStringHasOnlyItsAddress", "CA[2] := S;", Success(), 0,
     kStart + Number("2") + kScaleByte + kPushSi + TargetAddress("CA") + kEnd},

    // Elements of arrays of STRING as targets.
    {"StringElementFromString", "SA[1] := S;", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + TargetAddress("SA") + kStringMove + kSaveCx +
         "\t\tlea     si,S\n" + kWholeCount + kCopy + kRestoreCx + kMoveEnd + kEnd},
    {"StringElementFromCharacterOfString", "SA[1] := S[2];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + kPushSi + Number("2") + kPopSi + TargetAddress("SA") +
         kStringMove + kSaveCx +
         "\t\tlea     si,S\n\t\tmov     bx,si\n\t\tadd     si,ax      ;+ смещение внутри строки\n"
         "\t\tmov     cx,0\n\t\tmov     cl,1   ;один символ\n" +
         kLengthWord + kCopy + kRestoreCx + kMoveEnd + kEnd},
    {"StringElementFromStringElement", "SA[1] := SA[2];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + Number("2") + kScaleString + TargetAddress("SA") +
         kStringMove + kSaveCx + "\t\tlea     bx,SA\n\t\tadd     si,bx\n" + kWholeCount + kCopy + kRestoreCx +
         kMoveEnd + kEnd},
    {"StringElementFromCharacterOfStringElement", "SA[1] := SA[2][3];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + Number("2") + kScaleString + kPushSi + Number("3") +
         kPopSi + TargetAddress("SA") + kStringMove + kSaveCx +
         "\t\tlea     bx,SA\n\t\tadd     si,bx\n\t\tadd     si,ax      ;+ смещение внутри строки\n"
         "\t\tmov     cx,0\n\t\tmov     cl,1   ;один символ\n" +
         kLengthWord + kCopy + kRestoreCx + kMoveEnd + kEnd},
    {"StringElementFromChar", "SA[1] := CV;", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + TargetAddress("SA") + kCharMove + kSaveCx +
         "\t\tmov     al,CV\n\t\tmov     cx,1\n" + kLengthWord + "\t\tmov     [di],al\n" + kCharAndClose +
         kRestoreCx + kMoveEnd + kEnd},
    {"StringElementFromCharElement", "SA[1] := CA[2];", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + Number("2") + kScaleByte + TargetAddress("SA") +
         kCharMove + kSaveCx + "\t\tlea     bx,CA\n\t\tadd     si,bx\n\t\tmov     cx,1\n" + kLengthWord +
         "\t\tmov     al,byte ptr [si]\n\t\tmov     [di],al\n" + kCharAndClose + kRestoreCx + kMoveEnd +
         kEnd},
    {"StringElementFromLiteral", "SA[1] := 'AB';", Success(), 0,
     kStart + Number("1") + kScaleString + kPushSi + TargetAddress("SA") + kLiteralMove + kSaveCx +
         "\t\tlea     si,$1\n\t\tlea     bx,$2\n"
         "\t\tsub     bx,si     ;в bx размер литерала\n"
         "\t\tsub     bx,1      ;т к литерал оканч-ся на $\n"
         "\t\tmov     cx,bx\n" +
         kLengthWord + kCopy + kUncountCx + kLiteralMoveEnd + kEnd},

    // Errors of character and string assignments.
    {"NumberIntoCharIsError31", "\nCV := 5;", Error(kError31, 5), 1, ""},
    {"NothingIntoCharIsError31", "\nCV := ;", Error(kError31, 5), 1, ""},
    {"NumberIntoCharElementIsError31", "\nCA[1] := 5;", Error(kError31, 5), 1, ""},
    {"IntegerIntoCharIsLeftForError26", "\nCV := A;", Error(kError26, 5), 1, ""},
    {"TwoLiteralsAreError26", "\nS := 'a' 'b';", Error(kError26, 5), 1, ""},
    {"CharWithoutColonIsError18", "\nCV = D;", Error(kError18, 5), 1, ""},
    {"CharWithColonAndPlusIsError18", "\nCV :+ D;", Error(kError18, 5), 1, ""},
    {"CharWithColonAloneIsError4", "\nCV : D;", Error(kError4, 5), 1, ""},
    {"CharFollowedByANameIsError4", "\nCV D;", Error(kError4, 5), 1, ""},
    {"ProgramNameAsSourceIsError16", "\nCV := p;", Error(kError16, 5), 1, ""},
    {"IntegerElementIntoCharIsError34", "\nCV := V[1];", Error(kError34, 5), 1, ""},
    {"ByteElementIntoStringIsError34", "\nS := BA[1];", Error(kError34, 5), 1, ""},
    {"ByteElementInsideACharIndexIsError34", "\nCV := CA[BA[1]];", Error(kError34, 5), 1, ""},
    {"CharacterIndexUnderACharElementTargetIsError34", "\nCA[1] := S[A];", Error(kError34, 5), 1, ""},
    {"CharacterIndexNotClosedIsError36", "\nCV := S[2\n;", Error(kError36, 6), 1, ""},
    {"LengthInACharacterIndexIsLeftForError36", "\nCV := S[LENGTH(S)];", Error(kError36, 5), 1, ""},
};

class AssignCase : public testing::TestWithParam<Case> {};

TEST_P(AssignCase, Compiles) {
    const Case &c = GetParam();
    CompileResult r = Compile(DosText(Program(c.body)));
    // These two checks do not stop the test, so a wrong console and a wrong exit code are reported
    // together, and the console text helps to explain a missing assembly text below.
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // Rows for programs that fail to compile end here, before an assembly text is demanded.
    if (c.code.empty()) return;
    // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
    // when it is empty.
    ASSERT_TRUE(r.asmText.has_value());
    // Only the part returned by StatementCode is compared, so rows hold no declarations or data.
    // Within it each space, tab and remark counts.
    EXPECT_EQ(StatementCode(*r.asmText), c.code);
}

// The row's name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores; GoogleTest rejects others when it registers the tests.
INSTANTIATE_TEST_SUITE_P(Table, AssignCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
