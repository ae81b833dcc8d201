// Expressions: the operators and their order, operands of every kind, the minus, the type checks
// against the assignment target, the label numbering and the flags that carry over.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

namespace {

struct Case {
    // Becomes the gtest case name, so it has to be unique in the table and made of letters, digits
    // and underscores.
    const char *name;
    std::string body;    // the statements, from line 4 of the program
    std::string console; // the whole expected console, UTF-8
    int exitCode;
    // When empty, the test compares only the console and the exit code and leaves the listing
    // alone, which is what the error cases want.
    std::string code;       // the expected statement code (all of it, or the block from `first` to `last`)
    // Given without a line ending, unlike the strings the expected code is built from. The lines
    // named by `first` and `last` belong to the block, so the expected code must contain both.
    std::string first = ""; // when set, the block compared begins at the first line equal to this
    std::string last = "";  // and ends at the first later line equal to this
};

// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failure
// would show a dump of the whole object instead of the case's name.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Identifiers: p 1, A 2, B 3, C 4, X 5, Y 6, V 7, BA 8, CV 9, S 10, CA 11, SA 12, W 13.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR A, B, C : INTEGER; X, Y : BYTE; V : ARRAY[5] OF INTEGER; BA : ARRAY[5] OF BYTE; CV : CHAR;\n"
           "S : STRING; CA : ARRAY[3] OF CHAR; SA : ARRAY[3] OF STRING; W : WORD; BEGIN\n" +
           body + "\nEND.\n";
}

// The code of the statements: the lines between the prologue and the error exit, or after the prologue
// to the end of the file when the compile stopped.

std::string Error(const std::string &message, int line) {
    // The line number is appended directly to the message text, so Error(kError34, 5) is the text
    // of kError34 followed by 5. Errors told without a line, such as kError42, go to SyntaxFailure
    // directly.
    return SyntaxFailure(message + std::to_string(line));
}

// Each assignment to a plain variable is bracketed by its own pair of these lines, so a body of
// three assignments expects three pairs in a row.
const std::string kStart = ";------ начало присваивания ------------\n";
const std::string kEnd = ";------ конец присваивания ------------\n";

// Loads a 16-bit variable. The argument is the name as the listing spells it, not as the source
// does: the variable C is expected as C_, while a lower-case b is expected as B.
std::string Word(const std::string &name) {
    return "\t\tmov      ax," + name + "     ;заносим в ах идентиф-р или смещение\n";
}
std::string Number(const std::string &text) {
    return "\t\tmov      ax," + text + "     ;заносим в ах число\n";
}
// Clearing ax first leaves ah at zero, so a byte from 0 to 127 is already a correct word and only
// a negative one needs Extend after it. The space after "al," is part of the compared text, and
// Word has none there.
std::string Byte(const std::string &name) {
    return "\t\txor      ax,ax\n"
           "\t\tmov      al, " +
           name + "     ;заносим в аl идентиф-р или смещение\n";
}
// Widens the signed byte in al to ax: for -2, al is 0FEh, the jump is not taken and ah becomes
// 0FFh, giving 0FFFEh. The label k counts operands over the whole program. In these cases the
// first operand takes 5 and each later one 3 more, so X in "A := B + X * 2" gets 8. An array
// element takes its number before its index does: in "A := V[X] + Y" V has 5, X has 8 and Y has
// 11.
std::string Extend(int k) {
    return "\t\tcmp      al,0\n"
           "\t\tjge       @Bz" +
           std::to_string(k) + ";     >0\n\t\tmov      ah,0ffh\n@Bz" + std::to_string(k) + ": \n";
}

// Saves the left operand while the right one is computed. The instructions are those of kPush, but
// a plus carries a remark in the listing and the comparison is by text, so the two are not
// interchangeable. [@@SchPu] goes up by one with each push here and down by one with each kPop.
const std::string kPlus = "\t\tpush     ax      ; встретили э+э - сохраняем ах\n"
                          "\t\tadd      [@@SchPu],1\n";
// The form without a remark, expected before the right operand of a minus or a multiplication.
const std::string kPush = "\t\tpush     ax\n"
                          "\t\tadd      [@@SchPu],1\n";
// Brings the left operand back into bx while the right one stays in ax; the operators below rely
// on that placement. This string must stay above those built from it: namespace-scope strings are
// constructed in the order they are defined, and a later one would be read before it exists.
const std::string kPop = "\t\tpop      bx\n"
                         "\t\tsub      [@@SchPu],1\n";
const std::string kAdd = kPop + "\t\tadd      ax,bx\n";
// The difference is formed in bx because the left operand is there, then moved to ax, where every
// expression leaves its result. For 7 - 2, bx goes from 7 to 5 and ax ends as 5.
const std::string kSubtract = kPop + "\t\tsub      bx,ax\n"
                                     "\t\tmov      ax,bx\n";
// mul leaves a 32-bit product in dx:ax and the expression goes on with ax alone, so 300 * 300 =
// 90000 continues as 24464.
const std::string kMultiply = kPop + "\t\tmul      bx\n";
// The push before a divisor, again with a remark of its own. Both / and // start with it, since
// they differ only in what follows the division.
const std::string kDividend = "\t\tpush     ax      ; деление - сохраняем ах\n"
                              "\t\tadd      [@@SchPu],1\n";
// After the pop the dividend is in bx and the divisor in ax, so they are swapped through dx. dx is
// then zeroed because div bx divides dx:ax. For 7 / 2 this leaves 3 in ax and 1 in dx. A zero
// divisor skips the div: ax is set to 1 and control jumps to endo. The label k counts divisions
// separately from operands, from 1 and on across statements.
std::string Divide(int k) {
    std::string n = std::to_string(k);
    return kPop +
           "\t\tmov      dx,ax   ; меняем  \n"
           "\t\tmov      ax,bx   ; ах и bx \n"
           "\t\tmov      bx,dx   ; местами \n"
           "\t\tmov      dx,0\n"
           "\t\tcmp      bx,0    ;проверка деления на 0\n"
           "\t\tjne      noterr" +
           n + "\n\t\tmov    ax,1\n\t\tjmp      endo\nnoterr" + n + ":\n\t\tdiv      bx\n";
}
// Follows Divide for the remainder operator, written // or / /: the remainder that div left in dx
// replaces the quotient, so 7 // 2 continues with 1.
const std::string kRemainder = "\t\tmov      ax,dx  ;возвращ остаток\n";

// Turns the 1-based index in ax into a byte offset in si for two-byte elements: index 3 gives 3 *
// 2 - 2 = 4. bx is used for the factor, so the array's address can be loaded into bx only after
// this.
const std::string kScaleInteger = "\t\tmov      bx,2     ;заносим в bх размер типа\n"
                                  "\t\tmul      bx       ;получаем в ах смещение\n"
                                  "\t\tsub      ax,2     ;т к начинается с 0\n"
                                  "\t\tmov      si,ax     ;заносим в si смещение\n";
// One-byte elements need no multiplication: index 1 gives offset 0. In "BA[V[1]]" this directly
// follows the load of V[1], whose value in ax serves as the index.
const std::string kScaleByte = "\t\tsub      ax,1     ;т к начинается с 0\n"
                               "\t\tmov      si,ax     ;заносим в si смещение\n";
// A string element occupies 256 bytes, so index 2 gives 2 * 256 - 256 = 256. The cases use it for
// LENGTH of an element of SA, whose length byte is then read at that offset.
const std::string kScaleString = "\t\tmov      bx,256   ;заносим в bх размер типа\n"
                                 "\t\tmul      bx       ;получаем в ах смещение\n"
                                 "\t\tsub      ax,256   ;т к начинается с 0\n"
                                 "\t\tmov      si,ax     ;заносим в si смещение\n";
// Expects the offset in si from kScaleInteger and loads the array's address into bx. Both
// registers are overwritten, which is why a pending left operand waits on the stack and not in bx.
std::string IntegerElement(const std::string &name) {
    return "\t\tlea      bx," + name + "      ;массив\n\t\tmov      ax,[bx+si]       ;возвращ значение\n";
}
// ax is cleared before the byte is loaded, so ah is zero unless ExtendElement follows. Several
// cases expect the index to be scaled but this load to be absent, because an earlier operand or
// statement cleared the flag it depends on.
std::string ByteElement(const std::string &name) {
    return "\t\tmov      ax,0\n\t\tlea      bx," + name +
           "      ;массив\n\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n";
}
// The same widening as Extend, but its jge line has no remark, so the two texts cannot be merged.
// The number is that of the element and not of its index: "A := BA[2]" expects 5, the number taken
// before the index was read.
std::string ExtendElement(int k) {
    return "\t\tcmp      al,0\n"
           "\t\tjge       @Bz" +
           std::to_string(k) + "\n\t\tmov      ah,0ffh\n@Bz" + std::to_string(k) + ": \n";
}
// Expected for a minus in an assignment to an integer, and before a number even in WRITE. In
// "WRITE(A * -B - -7)" the minus before B produces no code, while the one before 7 does.
const std::string kNegateWord = "\t\tneg      ax\n";
// For a byte target only al is negated, since StoreByte writes nothing else. "X := -(X + Y)"
// therefore also expects its operands without Extend.
const std::string kNegateByte = "\t\tneg      al\n";
// Stores to a plain variable only. The cases that assign to an element of V compare a block around
// the index and stop short of the store.
std::string StoreWord(const std::string &name) {
    return "\t\tmov\t " + name + ",ax\n";
}
// Writes the low half of ax, so whatever a sum carried into ah is dropped.
std::string StoreByte(const std::string &name) {
    return "\t\tmov\t " + name + ",al\n";
}

// The expression of a WRITE item stands between these two lines.
const char kItemStart[] = "\t\tmov      ss:[di],byte ptr '$'";
// The closing line of a WRITE item's block, without its line ending because it is matched against
// single lines; kItemTail is the same line as expected text.
const char kItemEnd[] = "\t\tmov      bx,ax        ;ниже будет проверка на знак";
// Begins with the line of kItemStart, this time with its line ending, since the block returned
// includes its first line.
const std::string kItemFrame = "\t\tmov      ss:[di],byte ptr '$'\n\t\tdec      di\n";
const std::string kItemTail = "\t\tmov      bx,ax        ;ниже будет проверка на знак\n";

const Case kCases[] = {
    // Operators, their order and their grouping.
    {"ProductBeforeSumWithAByteOperand", "A := B + X * 2;", Success(), 0,
     kStart + Word("B") + kPlus + Byte("X") + Extend(8) + kPush + Number("2") + kMultiply + kAdd +
         StoreWord("A") + kEnd},
    {"SubtractionGroupsToTheLeft", "A := A - B - C;", Success(), 0,
     kStart + Word("A") + kPush + Word("B") + kSubtract + kPush + Word("C_") + kSubtract + StoreWord("A") +
         kEnd},
    {"DivisionGroupsToTheLeftOfAProduct", "A := A / B * C;", Success(), 0,
     kStart + Word("A") + kDividend + Word("B") + Divide(1) + kPush + Word("C_") + kMultiply +
         StoreWord("A") + kEnd},
    {"RemainderWithEitherSpellingAndDivisionLabelsAcrossStatements",
     "A := B // C;\nA := B / / 3;\nA := B / C;", Success(), 0,
     kStart + Word("B") + kDividend + Word("C_") + Divide(1) + kRemainder + StoreWord("A") + kEnd + kStart +
         Word("B") + kDividend + Number("3") + Divide(2) + kRemainder + StoreWord("A") + kEnd + kStart +
         Word("B") + kDividend + Word("C_") + Divide(3) + StoreWord("A") + kEnd},
    {"OperandLabelsCountAcrossStatements", "A := 1;\nA := X;\nA := 2 + Y;", Success(), 0,
     kStart + Number("1") + StoreWord("A") + kEnd + kStart + Byte("X") + Extend(8) + StoreWord("A") + kEnd +
         kStart + Number("2") + kPlus + Byte("Y") + Extend(14) + kAdd + StoreWord("A") + kEnd},
    {"ParenthesesGroup", "A := (B + 1) * 2;", Success(), 0,
     kStart + Word("B") + kPlus + Number("1") + kAdd + kPush + Number("2") + kMultiply + StoreWord("A") +
         kEnd},
    {"NamesAsDeclared", "a := b + x;", Success(), 0,
     kStart + Word("B") + kPlus + Byte("X") + Extend(8) + kAdd + StoreWord("A") + kEnd},

    // The minus: by the target's width, and before a number always.
    {"MinusByTheTargetWidth", "A := -(B + C);\nX := -(X + Y);\nA := -5;\nA := -B;", Success(), 0,
     kStart + Word("B") + kPlus + Word("C_") + kAdd + kNegateWord + StoreWord("A") + kEnd + kStart +
         Byte("X") + kPlus + Byte("Y") + kAdd + kNegateByte + StoreByte("X") + kEnd + kStart + Number("5") +
         kNegateWord + StoreWord("A") + kEnd + kStart + Word("B") + kNegateWord + StoreWord("A") + kEnd},
    {"MinusOutsideAnAssignmentNegatesOnlyNumbers", "WRITE(A * -B - -7);", Success(), 0,
     kItemFrame + Word("A") + kPush + Word("B") + kMultiply + kPush + Number("7") + kNegateWord + kSubtract +
         kItemTail,
     kItemStart, kItemEnd},

    // Array elements.
    {"IntegerElement", "A := V[B];", Success(), 0,
     kStart + Word("B") + kScaleInteger + IntegerElement("V") + StoreWord("A") + kEnd},
    {"IndexIsAnExpression", "A := -V[B * 2 - 1] + 1;", Success(), 0,
     kStart + Word("B") + kPush + Number("2") + kMultiply + kPush + Number("1") + kSubtract + kScaleInteger +
         IntegerElement("V") + kNegateWord + kPlus + Number("1") + kAdd + StoreWord("A") + kEnd},
    {"ByteElementIsSignExtendedForAnIntegerTarget", "A := BA[2];", Success(), 0,
     kStart + Number("2") + kScaleByte + ByteElement("BA") + ExtendElement(5) + StoreWord("A") + kEnd},
    {"ByteElementNegatedForAByteTarget", "X := -BA[1];", Success(), 0,
     kStart + Number("1") + kScaleByte + ByteElement("BA") + kNegateByte + StoreByte("X") + kEnd},
    {"IntegerElementInsideAnIndexPassesTheTargetCheck", "X := BA[V[1]];", Success(), 0,
     kStart + Number("1") + kScaleInteger + IntegerElement("V") + kScaleByte + ByteElement("BA") +
         StoreByte("X") + kEnd},
    // An index of one number or one variable before "]" counts its operand's labels and leaves the flags
    // as a longer index does.
    {"ByteVariableIndexCountsItsLabelAndIsSignExtended", "A := V[X] + Y;", Success(), 0,
     kStart + Byte("X") + Extend(8) + kScaleInteger + IntegerElement("V") + kPlus + Byte("Y") + Extend(11) +
         kAdd + StoreWord("A") + kEnd},
    {"ByteVariableIndexOfAnElementOfAnIntegerArrayTargetIsSignExtended", "V[1] := BA[X];", Success(), 0,
     "\t\tpush     si\n\t\tadd      [@@SchPu],1\n" + Byte("X") + Extend(14) + kScaleByte + ByteElement("BA") +
         ExtendElement(11) + "\t\tpop      si\n",
     "\t\tpush     si", "\t\tpop      si"},
    {"ByteVariableIndexAfterAnIndexIsSignExtendedForAnIntegerArrayTarget", "V[1] := V[2] + BA[X];", Success(),
     0, kPlus + Byte("X") + Extend(20) + kScaleByte + "\t\tpop      bx\n", kPlus.substr(0, kPlus.find('\n')),
     "\t\tpop      bx"},
    {"AfterAVariableIndexByteElementsAreNotLoaded", "A := V[X] + BA[2];", Success(), 0,
     kStart + Byte("X") + Extend(8) + kScaleInteger + IntegerElement("V") + kPlus + Number("2") + kScaleByte +
         kAdd + StoreWord("A") + kEnd},

    // LENGTH.
    {"LengthOfAString", "A := LENGTH(S);", Success(), 0,
     kStart +
         "\t\tmov      ax,0\n\t\tlea      bx,S      ;массив\n\t\tmov      al,byte ptr [bx]       ;это "
         "LENGTH\n" +
         StoreWord("A") + kEnd},
    {"LengthOfAStringElement", "A := LENGTH(SA[B]) + 1;", Success(), 0,
     kStart + Word("B") + kScaleString +
         "\t\tmov      ax,0\n\t\tlea      bx,SA      ;массив\n"
         "\t\tmov      al,byte ptr [bx+si]       ;это LENGTH\n" +
         kPlus + Number("1") + kAdd + StoreWord("A") + kEnd},

    // The flags that an operand leaves behind: cleared, not restored.
    {"AfterAnIndexByteElementsAreNotLoaded", "A := V[1] + BA[2];", Success(), 0,
     kStart + Number("1") + kScaleInteger + IntegerElement("V") + kPlus + Number("2") + kScaleByte + kAdd +
         StoreWord("A") + kEnd},
    {"AfterAnAssignmentWriteLeavesByteElementsAndCharactersUnloaded", "A := 1;\nWRITE(A + BA[2] + CV);",
     Success(), 0,
     kItemFrame + Word("A") + kPlus + Number("2") + kScaleByte + kAdd + kPlus + kAdd + kItemTail, kItemStart,
     kItemEnd},
    {"AfterAConditionOnCharactersByteElementsAreLoaded", "IF CV = CV THEN BEGIN WRITE(A + BA[2]); END;",
     Success(), 0,
     kItemFrame + Word("A") + kPlus + Number("2") + kScaleByte + ByteElement("BA") + kAdd + kItemTail,
     kItemStart, kItemEnd},
    {"InnerParenthesesEndTheCheckOfTheOuterOnes", "WRITE(A + (B + (C) + S));", Success(), 0,
     kItemFrame + Word("A") + kPlus + Word("B") + kPlus + Word("C_") + kAdd + kPlus + "\t\tlea      si,S\n" +
         kAdd + kAdd + kItemTail,
     kItemStart, kItemEnd},
    {"StringInsideParenthesesIsError34", "WRITE(A + (B + S));", Error(kError34, 4), 1, ""},
    {"CharacterInsideParenthesesIsError34", "WRITE(A + (CV));", Error(kError34, 4), 1, ""},
    // The error is told once the token after the variable is read, at that token's line.
    {"StringInsideParenthesesIsToldAtTheTokenAfterIt", "WRITE(A + (B + S\n));", Error(kError34, 5), 1, ""},

    // Type checks against the target.
    {"ByteTargetTakesNoInteger", "\nX := A;", Error(kError34, 5), 1, ""},
    {"IntegerTargetTakesNoCharacter", "\nA := B + CV;", Error(kError34, 5), 1, ""},
    {"IntegerTargetTakesNoString", "\nA := S;", Error(kError34, 5), 1, ""},
    {"IntegerTargetTakesNoWord", "\nA := W;", Error(kError34, 5), 1, ""},
    {"ByteElementTargetTakesNoInteger", "\nBA[1] := A;", Error(kError34, 5), 1, ""},
    {"IntegerElementTargetTakesNoCharacter", "\nV[1] := CV;", Error(kError34, 5), 1, ""},
    {"ByteTargetTakesNoIntegerElement", "\nX := V[1];", Error(kError34, 5), 1, ""},
    {"IntegerTargetTakesNoCharElement", "\nA := CA[1];", Error(kError34, 5), 1, ""},
    {"IntegerTargetTakesNoStringElement", "\nA := SA[1];", Error(kError34, 5), 1, ""},
    {"CharacterLaterInAnIndexIsError34", "\nA := V[1 + CV];", Error(kError34, 5), 1, ""},
    {"CharacterFirstInAnIndexIsError38", "\nA := V[CV];", Error(kError38, 5), 1, ""},
    {"StringFirstInAnIndexIsError38", "\nA := V[S + 1];", Error(kError38, 5), 1, ""},
    {"CharElementFirstInAnIndexIsError38", "\nA := V[CA[1]];", Error(kError38, 5), 1, ""},

    // Operands of no accepted kind.
    {"LiteralOperandIsError19", "\nA := 'x';", Error(kError19, 5), 1, ""},
    {"SecondMinusIsError19", "\nA := --B;", Error(kError19, 5), 1, ""},
    {"MissingOperandIsError19", "\nA := B +\n;", Error(kError19, 6), 1, ""},
    {"UnclosedParenthesisIsError19", "\nA := (B + 1\n;", Error(kError19, 6), 1, ""},
    {"DivIsNoOperatorError4", "\nA := B DIV C;", Error(kError4, 5), 1, ""},
    {"KeywordOperandIsError20", "\nA := DIV;", Error(kError20, 5), 1, ""},
    {"KeywordOtherThanLengthIsError20", "\nA := B + ORD;", Error(kError20, 5), 1, ""},
    {"NumberBeyond16BitsIsError20", "\nA := 65536;", Error(kError20, 5), 1, ""},
    {"LargestNumberFitsAndTheNextIsError20", "A := 65535;\nB := 2 * 65536;", Error(kError20, 5), 1, ""},
    {"ArrayWithoutBracketIsError35", "\nA := V + 1;", Error(kError35, 5), 1, ""},
    {"IndexWithoutBracketIsError36", "\nA := V[1;", Error(kError36, 5), 1, ""},
    {"IndexBeginningWithParenthesisIsError36", "\nA := V[(1)];", Error(kError36, 5), 1, ""},
    {"IndexBeginningWithMinusIsError36", "\nA := V[-1];", Error(kError36, 5), 1, ""},
    {"IndexBeginningWithLiteralIsError36", "\nA := V['a'];", Error(kError36, 5), 1, ""},
    {"IndexBeyond16BitsIsError20", "\nA := V[65536];", Error(kError20, 5), 1, ""},
    {"IndexClosedOnTheNextLineKeepsItsLines", "\nA := V[1\n] + CV;", Error(kError34, 6), 1, ""},
    {"LengthWithoutParenthesisIsError32", "\nA := LENGTH S;", Error(kError32, 5), 1, ""},
    {"LengthOfANumberIsError8", "\nA := LENGTH(5);", Error(kError8, 5), 1, ""},
    {"LengthOfAnIntegerIsError39", "\nA := LENGTH(B);", Error(kError39, 5), 1, ""},
    {"LengthOfAByteElementIsError39", "\nA := LENGTH(BA[1]);", Error(kError39, 5), 1, ""},
    {"LengthOfACharacterIsError33", "\nA := LENGTH(CV);", Error(kError33, 5), 1, ""},
    {"LengthNotClosedIsError33", "\nA := LENGTH(S;", Error(kError33, 5), 1, ""},
    {"RightSideEndingInAnotherSeparatorIsError3", "\nA := B,", Error(kError3, 5), 1, ""},
    {"RightSideEndingInANameIsError4", "\nA := B\nC;", Error(kError4, 6), 1, ""},
};

class ExpressionCase : public testing::TestWithParam<Case> {};

// Every case is compiled on its own, so label numbers and carried flags start afresh and a case
// sees only what its own body leaves behind.
TEST_P(ExpressionCase, Compiles) {
    const Case &c = GetParam();
    CompileResult r = Compile(DosText(Program(c.body)));
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // An error case has no expected code and is finished once its console and exit code are
    // compared.
    if (c.code.empty()) return;
    // Stops the case when no listing was written, because the comparisons below dereference the
    // optional.
    ASSERT_TRUE(r.asmText.has_value());
    // Without `first` the code of all the statements is compared. With it only the named block is,
    // which keeps the surrounding code of WRITE, IF or an element target out of the expected text.
    if (c.first.empty())
        EXPECT_EQ(StatementCode(*r.asmText), c.code);
    else
        EXPECT_EQ(AsmBlock(*r.asmText, c.first, c.last), c.code);
}

INSTANTIATE_TEST_SUITE_P(Table, ExpressionCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Names each test after its case instead of its index, so inserting a
                             // case does not rename those after it.
                             return std::string(info.param.name);
                         });

// Past the segment no line is written, but every operand is still checked: the error of a faulty last
// statement is told at its line, not error 42, for each kind of operand and for the assignment around it.
struct LateError {
    // Used as the gtest case name, under the same limits as the names in kCases.
    const char *name;
    // Has to stay on one line: the test expects every error at the line on which the statement
    // begins, including errors told only at a later token.
    const char *statement;
    // The message without its line number, which the test appends.
    const char *error;
};

// Each statement must be faulty by itself. A valid one would end in error 42, as the filling alone
// does.
const LateError kLateErrors[] = {
    {"PlainVariableAgainstItsTarget", "X := A;", kError34},
    {"ElementAgainstItsTarget", "A := CA[1];", kError34},
    {"CharacterInAnIndex", "A := V[1 + CV];", kError34},
    {"NumberBeyond16Bits", "A := 70000;", kError20},
    {"DivisorOfTheWrongType", "A := B / S;", kError34},
    {"StringInsideParentheses", "A := (S);", kError34},
    {"IndexWithoutItsBracket", "A := V[1;", kError36},
    {"AssignmentWithoutItsSign", "A = 1;", kError18},
    // The tokens that always follow the one before them, each where another token stands.
    {"StringAssignmentWithoutItsEqualSign", "S : 'a';", kError4},
    {"StringAssignmentWithAnotherSign", "S :+ 'a';", kError18},
    {"LoopWithoutItsEqualSign", "FOR A : 1 TO 2 DO BEGIN END;", kError4},
    {"LoopWithoutItsBegin", "FOR A := 1 TO 2 DO A := 1; END;", kError23},
    {"LoopEndWithoutItsSemicolon", "FOR A := 1 TO 2 DO BEGIN A := 1; END ,", kError26},
    {"LoopEndBeforeAStatement", "FOR A := 1 TO 2 DO BEGIN END A := 1;", kError4},
    {"ConditionWithoutItsBegin", "IF A = 1 THEN A := 1;", kError23},
    {"ConditionEndWithoutItsSemicolon", "IF A = 1 THEN BEGIN END ,", kError26},
    {"LengthWithoutItsParenthesis", "A := LENGTH S;", kError32},
    {"ElementWithoutItsOpeningBracket", "A := V 1];", kError35},
    {"DelWithoutItsParenthesis", "DEL S, 1, 1);", kError32},
    {"ReadWithoutItsParenthesis", "READ A;", kError32},
};

// Shows the case's name in failures, as the overload for Case does.
void PrintTo(const LateError &c, std::ostream *os) {
    *os << c.name;
}

class LateErrorCase : public testing::TestWithParam<LateError> {};

// Statements whose code passes the segment, from line 4 to line 3 + kFillLines.
constexpr int kFillLines = 2500;
// Each line holds a division, an array element and a sum, so it yields many instructions for
// little source. Each also ends its line, so a statement appended to the result starts on a new
// one.
std::string Fill() {
    std::string body;
    for (int i = 0; i < kFillLines; ++i) body += "A := B / 2 + V[C];\n";
    return body;
}

// Shows that the filling alone passes the segment and is otherwise valid. If generated code became
// short enough to fit, this test would fail and tell that kFillLines is too small for the cases
// below to test what they claim.
TEST(LateErrors, FollowCodeThatPassesTheSegment) {
    CompileResult r = Compile(DosText(Program(Fill())));
    // Error 42 is expected without a line number, unlike the errors found in a statement.
    EXPECT_EQ(r.console, SyntaxFailure(kError42));
}

// The statement's own error has to win over error 42, so checking must go on to the end of the
// source even though the listing has already stopped.
TEST_P(LateErrorCase, IsFoundAfterTheListingStopped) {
    const LateError &c = GetParam();
    CompileResult r = Compile(DosText(Program(Fill() + c.statement)));
    EXPECT_EQ(r.console, Error(c.error, 4 + kFillLines));
    EXPECT_EQ(r.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, LateErrorCase, testing::ValuesIn(kLateErrors),
                         [](const testing::TestParamInfo<LateError> &info) {
                             return std::string(info.param.name);
                         });

// Operands, divisions and WRITE items number their labels on through a long program: the numbers do not
// turn negative, and no label is defined twice. (Numbers past 65535 belong to code far beyond the one
// code segment, whose listing stops where the code passes the segment: they are never written.)
TEST(LabelNumbers, KeepCountingWithoutRepeats) {
    // X takes an operand label and the division a label of its own, and WRITE adds its own, so the
    // different numberings run side by side and a clash between them would show as well.
    std::string body;
    for (int i = 0; i < 12000; ++i) body += "A := X / 2; WRITE(A);\n";
    // Too long for the one code segment: the listing stops where the code passes it, then error 42.
    CompileResult r = Compile(DosText(Program(body)));
    // The exact console proves that the compile failed for length alone; the listing up to the cut
    // is still there to be examined.
    ASSERT_EQ(r.console, SyntaxFailure(std::string(kError42)));
    ASSERT_TRUE(r.asmText.has_value());
    std::set<std::string> labels;
    long highest = 0;
    std::istringstream text(*r.asmText);
    for (std::string line; std::getline(text, line);) {
        // Keeps only lines that define a label in the first column. Instructions begin with a tab
        // and remarks with a semicolon, and either could contain a colon without defining
        // anything.
        if (line.empty() || line[0] == '\t' || line[0] == ';' || line.find(':') == std::string::npos)
            continue;
        std::string label = line.substr(0, line.find(':'));
        // insert reports false for a name already in the set, so a repeated label is found at its
        // second definition. Whole names are compared: noterr8 and @Bz8 may both exist.
        EXPECT_TRUE(labels.insert(label).second) << label << " is defined twice";
        // The minus sign is searched for along with the digits, so a number that wrapped below
        // zero is seen with its sign instead of passing as a positive one.
        size_t digits = label.find_first_of("0123456789-");
        if (digits == std::string::npos) continue; // a label of the frame
        EXPECT_NE(label[digits], '-') << label;
        // Reads the number from its first character to the end of the label, so @Bz14 counts as
        // 14.
        highest = std::max(highest, std::stol(label.substr(digits)));
    }
    // Guards against an empty pass: if the filter above matched no numbered labels, or the listing
    // stopped very early, the checks in the loop would have nothing to fail on.
    EXPECT_GT(highest, 1000);
}

} // namespace
