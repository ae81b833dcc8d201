// WRITE and WRITELN: the frame, the line feed, items of every kind in their word, byte and keyword forms,
// the "next" labels and the errors.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

// One row gives a statement list and what must come of it. Console and exit code are compared in
// every row, the code only where it is given, so the error rows leave it empty.
struct Case {
    const char *name;
    std::string body;    // the statements, from line 4 of the program
    std::string console; // the whole expected console, UTF-8
    int exitCode;
    std::string code; // the expected statement code; not compared when empty
};

// GoogleTest finds this overload by the type of its argument and shows a failing row by its name
// instead of as a dump of the struct's bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Identifiers: p 1, i 2, j 3, b 4, c 5, s 6, ba 7, ca 8, sa 9, ia 10, w 11.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR i, j : INTEGER; b : BYTE; c : CHAR; s : STRING; ba : ARRAY[3] OF BYTE; ca : ARRAY[3] OF "
           "CHAR;\n"
           "sa : ARRAY[3] OF STRING; ia : ARRAY[3] OF INTEGER; w : WORD; BEGIN\n" +
           body + "\nEND.\n";
}

// The line number follows the message directly, as the last thing handed to SyntaxFailure. The
// line is counted in the whole program, not in the body.
std::string Error(const std::string &message, int line) {
    return SyntaxFailure(message + std::to_string(line));
}

// The frame saves cx, which the digit loop overwrites with 10, and counts that push in [@@SchPu].
// The blank line that follows when there are items is not part of it: those rows add "\n"
// themselves, and the rows for WRITE and WRITELN without items do not.
const std::string kStart = ";----------- Write ---------------\n"
                           "\t\tpush     cx\n"
                           "\t\tadd      [@@SchPu],1\n";
// Undoes kStart in reverse: cx comes back and the counter drops by one. The comparison is exact,
// so the uneven column widths here and in the other pieces are part of the expected text.
const std::string kEnd = "\t\tpop     cx\n"
                         "\t\tsub      [@@SchPu],1\n"
                         ";----------- End Write ---------------\n";
// This form, with its closing blank line, is for a WRITELN that has items. WRITELN alone emits the
// same three instructions without the blank line, so its row spells them out.
const std::string kLineFeed = "\t\tmov     ah,09       ;перевод строки\n"
                              "\t\tlea     dx,$ln\n"
                              "\t\tint     21h\n"
                              "\n";

// DOS function 9 prints from DS:DX up to a '$', but the text was built in the stack segment. DS is
// therefore pointed at SS for the call and restored afterwards, since later items address the data
// segment through it.
const std::string kPrintBlock = "\t\tmov      ax,ds\n"
                                "\t\tpush     ax           ;сохр сегм данн\n"
                                "\t\tmov      ax,ss\n"
                                "\t\tmov      ds,ax        ;сегм данн на стек\n"
                                "\t\tlea      dx,ss:[di]\n"
                                "\t\tmov      ah,09h\n"
                                "\t\tint      21h\n"
                                "\t\tpop      ax\n"
                                "\t\tmov      ds,ax         ;восст сегм данн\n"
                                "\n";
// Text is built backwards in the scratch area: the '$' goes to offset 12 first, then di steps down
// to 11, where the last digit or the single character is stored.
const std::string kScratch = "\t\tmov      di,0Ch\n"
                             "\t\tmov      ss:[di],byte ptr '$'\n"
                             "\t\tdec      di\n";

// Divides ax by 10 until nothing is left, storing each remainder as a character from right to
// left. For 305 it stores '5' at 11, '0' at 10 and '3' at 9, and leaves di at 8. The test comes
// after the store, so 0 still prints one digit. dx must be cleared in every round because div
// takes dx:ax as the dividend.
std::string Digits(int k) {
    std::string n = std::to_string(k);
    return "\t\tmov      cx,10\n"
           "next" +
           n +
           ":\n"
           "\t\tmov      dx,0\n"
           "\t\tdiv      cx\n"
           "\t\t or      dl,30h\n"
           "\t\tmov      ss:[di],dl\n"
           "\t\tdec      di\n"
           "\t\tcmp      ax,0\n"
           "\t\tjne      next" +
           n + "\n\n";
}

// A numeric item: the expression, then the sign test and the digits, in the word (ax, bx) or byte (al, bl)
// form.
std::string NumericItem(const std::string &expression, int k, bool byteForm) {
    // Only the sign handling changes with the form: Digits still divides the whole of ax, so a
    // byte expression has to leave ah zero.
    std::string a = byteForm ? "al" : "ax";
    std::string b = byteForm ? "bl" : "bx";
    // The value is copied to b because the digit loop uses up ax, and the sign is needed again
    // afterwards. An item takes three labels, which do not appear in numeric order: with k = 3,
    // next5 skips the negation, next3 is the digit loop and next4 skips the minus sign. The last
    // inc di steps back onto the first character, as each store is followed by a dec.
    return kScratch + expression + "\t\tmov      " + b + "," + a + "        ;ниже будет проверка на знак\n" +
           "\t\tcmp      " + a + ",0\n" + "\t\tjge       next" + std::to_string(k + 2) + "    ;>\n" +
           "\t\tneg      " + a + "        ;перевод в положительн\n" + "next" + std::to_string(k + 2) + ":\n" +
           Digits(k) + "\t\tcmp      " + b + ",0\n" + "\t\tjge       next" + std::to_string(k + 1) + "\n" +
           "\t\tneg      " + a + "\n" + "\t\tmov      ss:[di],byte ptr 2Dh  ;помещаем \"-\"\n" +
           "\t\tdec      di\n" + "next" + std::to_string(k + 1) + ":\n" + "\t\tinc      di\n" + kPrintBlock;
}
std::string KeywordItem(const std::string &expression, int k) {
    // No sign test, so just one label is written, yet the item still uses up three numbers: in
    // LabelsCountAcrossStatements LENGTH(s) has next6 and the item after it starts at 9.
    return kScratch + expression + Digits(k) + "\t\tinc      di\n" + kPrintBlock;
}

// Loads a word variable into ax. It serves both as a whole expression and as an index, as in
// ca[i], where a scaling piece has to follow.
std::string Word(const std::string &name) {
    return "\t\tmov      ax," + name + "     ;заносим в ах идентиф-р или смещение\n";
}
// The same load for a constant. Only the trailing comment differs, and it is compared too.
std::string Number(const std::string &text) {
    return "\t\tmov      ax," + text + "     ;заносим в ах число\n";
}
// Turns the 1-based index in ax into a byte offset in si for elements of one byte, BYTE and CHAR
// alike: index 2 gives offset 1.
const std::string kScaleByte = "\t\tsub      ax,1     ;т к начинается с 0\n"
                               "\t\tmov      si,ax     ;заносим в si смещение\n";
// Elements of two bytes: the index is multiplied first and one element size subtracted after, so
// index 3 gives 3 * 2 - 2 = 4.
const std::string kScaleInteger = "\t\tmov      bx,2     ;заносим в bх размер типа\n"
                                  "\t\tmul      bx       ;получаем в ах смещение\n"
                                  "\t\tsub      ax,2     ;т к начинается с 0\n"
                                  "\t\tmov      si,ax     ;заносим в si смещение\n";
// The same steps for strings, which take 256 bytes each: sa[2] lies at 2 * 256 - 256 = 256.
const std::string kScaleString = "\t\tmov      bx,256   ;заносим в bх размер типа\n"
                                 "\t\tmul      bx       ;получаем в ах смещение\n"
                                 "\t\tsub      ax,256   ;т к начинается с 0\n"
                                 "\t\tmov      si,ax     ;заносим в si смещение\n";
// Stands between the two operands of a sum: the left value goes on the stack because the right
// operand is computed in ax as well. As in kStart, the push is counted in [@@SchPu].
const std::string kPlus = "\t\tpush     ax      ; встретили э+э - сохраняем ах\n"
                          "\t\tadd      [@@SchPu],1\n";
// Follows the right operand: takes the left value back into bx, uncounts the push and leaves the
// sum in ax, where the next piece expects it.
const std::string kAdd = "\t\tpop      bx\n"
                         "\t\tsub      [@@SchPu],1\n"
                         "\t\tadd      ax,bx\n";
// Belongs after kScaleByte, since it clears ax and the index must already have moved to si. The
// clearing makes ah zero, so the loaded byte can be used as a word.
std::string LoadedByteElement(const std::string &name) {
    return "\t\tmov      ax,0\n\t\tlea      bx," + name +
           "      ;массив\n\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n";
}

// A literal is printed straight from the data segment, with no scratch area and no switch of DS.
// Its number n is separate from the "next" labels: in the row that prints 'a' as $1, the integer
// after it still starts at label 3.
std::string Literal(int n) {
    return "\t\tmov     ah,09\n\t\tlea     dx,$" + std::to_string(n) + "\n\t\tint     21h\n\n";
}

const Case kCases[] = {
    {"WorkedExample", "WRITELN('i=', i);", Success(), 0,
     ";----------- Write ---------------\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     "\n"
     "\t\tmov     ah,09\n"
     "\t\tlea     dx,$1\n"
     "\t\tint     21h\n"
     "\n"
     "\t\tmov      di,0Ch\n"
     "\t\tmov      ss:[di],byte ptr '$'\n"
     "\t\tdec      di\n"
     "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
     "\t\tmov      bx,ax        ;ниже будет проверка на знак\n"
     "\t\tcmp      ax,0\n"
     "\t\tjge       next5    ;>\n"
     "\t\tneg      ax        ;перевод в положительн\n"
     "next5:\n"
     "\t\tmov      cx,10\n"
     "next3:\n"
     "\t\tmov      dx,0\n"
     "\t\tdiv      cx\n"
     "\t\t or      dl,30h\n"
     "\t\tmov      ss:[di],dl\n"
     "\t\tdec      di\n"
     "\t\tcmp      ax,0\n"
     "\t\tjne      next3\n"
     "\n"
     "\t\tcmp      bx,0\n"
     "\t\tjge       next4\n"
     "\t\tneg      ax\n"
     "\t\tmov      ss:[di],byte ptr 2Dh  ;помещаем \"-\"\n"
     "\t\tdec      di\n"
     "next4:\n"
     "\t\tinc      di\n"
     "\t\tmov      ax,ds\n"
     "\t\tpush     ax           ;сохр сегм данн\n"
     "\t\tmov      ax,ss\n"
     "\t\tmov      ds,ax        ;сегм данн на стек\n"
     "\t\tlea      dx,ss:[di]\n"
     "\t\tmov      ah,09h\n"
     "\t\tint      21h\n"
     "\t\tpop      ax\n"
     "\t\tmov      ds,ax         ;восст сегм данн\n"
     "\n"
     "\t\tmov     ah,09       ;перевод строки\n"
     "\t\tlea     dx,$ln\n"
     "\t\tint     21h\n"
     "\n"
     "\t\tpop     cx\n"
     "\t\tsub      [@@SchPu],1\n"
     ";----------- End Write ---------------\n"},
    {"WriteWithoutItemsIsTheFrameAlone", "WRITE;", Success(), 0, kStart + kEnd},
    {"WritelnWithoutItemsEndsTheLine", "WRITELN;", Success(), 0,
     kStart + "\t\tmov     ah,09\n\t\tlea     dx,$ln\n\t\tint     21h\n" + kEnd},
    {"TwoIntegersTakeLabelsThreeToEight", "WRITE(i, j);", Success(), 0,
     kStart + "\n" + NumericItem(Word("i"), 3, false) + NumericItem(Word("j"), 6, false) + kEnd},
    {"ByteVariableInTheByteForm", "WRITE(b);", Success(), 0,
     kStart + "\n" +
         NumericItem("\t\txor      ax,ax\n\t\tmov      al, b     ;заносим в аl идентиф-р или смещение\n", 3,
                     true) +
         kEnd},
    {"ByteElementIsPrintedByItsValue", "WRITE(ba[2]);", Success(), 0,
     kStart + "\n" + NumericItem(Number("2") + kScaleByte + LoadedByteElement("ba"), 3, true) + kEnd},
    {"OnlyTheFirstByteElementIsLoaded", "WRITE(ba[1] + ba[2]);", Success(), 0,
     kStart + "\n" +
         NumericItem(Number("1") + kScaleByte + LoadedByteElement("ba") + kPlus + Number("2") + kScaleByte +
                         kAdd,
                     3, true) +
         kEnd},
    {"IntegerElementInAnExpression", "WRITE(ia[i] + 1);", Success(), 0,
     kStart + "\n" +
         NumericItem(
             Word("i") + kScaleInteger +
                 "\t\tlea      bx,ia      ;массив\n\t\tmov      ax,[bx+si]       ;возвращ значение\n" +
                 kPlus + Number("1") + kAdd,
             3, false) +
         kEnd},
    {"LengthIsPrintedWithoutASign", "WRITE(LENGTH(s));", Success(), 0,
     kStart + "\n" +
         KeywordItem("\t\tmov      ax,0\n\t\tlea      bx,s      ;массив\n"
                     "\t\tmov      al,byte ptr [bx]       ;это LENGTH\n",
                     3) +
         kEnd},
    {"CharacterVariableAndElement", "WRITE(c, ca[i]);", Success(), 0,
     kStart + "\n" + kScratch + "\t\tmov      al,c_\n\t\tmov      byte ptr ss:[di],al\n\n" + kPrintBlock +
         Word("i") + kScaleByte + "\t\tlea      bx,ca\n\t\tadd      bx,si        ;+смещение в массиве\n" +
         kScratch + "\t\tmov      al,byte ptr [bx]\n\t\tmov      byte ptr ss:[di],al\n\n" + kPrintBlock +
         kEnd},
    {"StringVariableAndElement", "WRITE(s, sa[2]);", Success(), 0,
     kStart + "\n" + "\t\tlea      dx,s\n\t\tinc      dx       ;первый байт - длина\n\t\tmov      ah,09h\n" +
         "\t\tint      21h\n\n" + Number("2") + kScaleString +
         "\t\tlea      dx,sa\n\t\tadd      dx,si        ;+смещение в массиве\n"
         "\t\tinc      dx       ;первый байт - длина\n\t\tmov      ah,09h\n\t\tint      21h\n\n" +
         kEnd},
    {"LiteralsCharactersAndStringsTakeNoLabels", "WRITE('a', c, s, i);", Success(), 0,
     kStart + "\n" + Literal(1) + kScratch + "\t\tmov      al,c_\n\t\tmov      byte ptr ss:[di],al\n\n" +
         kPrintBlock +
         "\t\tlea      dx,s\n\t\tinc      dx       ;первый байт - длина\n\t\tmov      ah,09h\n\t\tint      "
         "21h\n\n" +
         NumericItem(Word("i"), 3, false) + kEnd},
    {"LabelsCountAcrossStatements", "WRITE(i);\nWRITELN(LENGTH(s), b);", Success(), 0,
     kStart + "\n" + NumericItem(Word("i"), 3, false) + kEnd + kStart + "\n" +
         KeywordItem("\t\tmov      ax,0\n\t\tlea      bx,s      ;массив\n"
                     "\t\tmov      al,byte ptr [bx]       ;это LENGTH\n",
                     6) +
         NumericItem("\t\txor      ax,ax\n\t\tmov      al, b     ;заносим в аl идентиф-р или смещение\n", 9,
                     true) +
         kLineFeed + kEnd},

    // Errors, with the line of the token that raised them.
    {"NumberAfterTheKeywordIsError4", "\nWRITE 5;", Error(kError4, 5), 1, ""},
    {"BracketAfterTheKeywordIsError32", "\nWRITE[i];", Error(kError32, 5), 1, ""},
    {"EmptyParenthesesAreError31", "\nWRITE();", Error(kError31, 5), 1, ""},
    {"NumberAsFirstItemIsError31", "\nWRITE(5);", Error(kError31, 5), 1, ""},
    {"MinusAsFirstItemIsError31", "\nWRITE(-i);", Error(kError31, 5), 1, ""},
    {"NumberAsLaterItemIsError31", "\nWRITE(i,\n5);", Error(kError31, 6), 1, ""},
    {"ParenthesisAfterACommaIsError31", "\nWRITE(i,);", Error(kError31, 5), 1, ""},
    {"ItemsWithoutACommaAreError33", "\nWRITE(i j);", Error(kError33, 5), 1, ""},
    {"UnclosedItemListIsError33", "\nWRITE('a'\n;", Error(kError33, 6), 1, ""},
    {"WordVariableIsLeftForError33", "\nWRITE(w);", Error(kError33, 5), 1, ""},
    {"MissingSemicolonIsError26", "\nWRITE(i)\nWRITE;", Error(kError26, 6), 1, ""},
    {"LiteralInsideANumericItemIsError19", "\nWRITE(i + 'a');", Error(kError19, 5), 1, ""},
    {"ArrayWithoutBracketIsError35", "\nWRITE(ia 1);", Error(kError35, 5), 1, ""},
};

// Empty, but needed: TEST_P takes its Case from a fixture class of this kind.
class WriteCase : public testing::TestWithParam<Case> {};

// Compiles the row's program and checks the results from the outside in: console, exit code, then
// the generated statements.
TEST_P(WriteCase, Compiles) {
    const Case &c = GetParam();
    CompileResult r = Compile(DosText(Program(c.body)));
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    // Rows without code end here, so a successful row that left its code empty would have only
    // console and exit code checked.
    if (c.code.empty()) return;
    // Has to stop the test, because the next line dereferences the optional.
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_EQ(StatementCode(*r.asmText), c.code);
}

// The row's name becomes the last part of the test's name, as in
// Table/WriteCase.Compiles/WorkedExample, so names must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, WriteCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
