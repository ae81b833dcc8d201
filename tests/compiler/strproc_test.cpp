// DEL, COPY and INS: the argument code, the run-time checks, the registers at the call, the label numbers
// and every error at its line.
#include "harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const char kDecl[] = "PROGRAM p;\n"
                     "VAR s, d : STRING; t : ARRAY[3] OF STRING; n : INTEGER; b : BYTE; c : CHAR;\n"
                     "    a : ARRAY[3] OF INTEGER; y : ARRAY[3] OF BYTE;\n"
                     "BEGIN\n";

// Builds the one line expected for a numeric literal: Number("2") gives "mov ax,2" with its two
// tabs, fixed spacing, comment and newline. The text is pasted in unchanged. It does not fit
// variables, whose load lines carry a different comment, as the row with n + 1 shows.
std::string Number(const std::string &text) {
    return "\t\tmov      ax," + text + "     ;заносим в ах число\n";
}

// DEL(s, 2, 3): BX = s, AX = 2, CX = 3 at the call. Refused at run time: an empty string, a position below
// 1, a count below 0, and fewer characters from the position to the end than the count.
const std::string kDelBlock = ";---------------- удаление -------------------\n"
                              "\t\tpush    cx\n"
                              "\t\tadd      [@@SchPu],1\n"
                              "\t\tlea    si,s\n"
                              "\t\txor     ax,ax\n"
                              "\t\tmov     al,byte ptr [si]\n"
                              "\t\tcmp     ax,0\n"
                              "\t\tjg     @Dela7        ;>\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Dela7:\n"
                              "\t\tpush     si\n"
                              "\t\tadd      [@@SchPu],1\n" +
                              Number("2") +
                              "\t\tpush     ax\n"
                              "\t\tadd      [@@SchPu],1\n" +
                              Number("3") +
                              "\t\tmov     cx,ax      ;сколько удалять\n"
                              "\t\tpop     ax         ;c какого номера\n"
                              "\t\tsub      [@@SchPu],1\n"
                              "\t\tpop     bx         ;где\n"
                              "\t\tsub      [@@SchPu],1\n"
                              "\t\tcmp     ax,0\n"
                              "\t\tjg     @Dela5        ;>\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Dela5:\n"
                              "\t\tcmp     cx,0\n"
                              "\t\tjge     @Dela8        ;>=\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Dela8:\n"
                              "\t\tmov     bp,ax   ;c какого номера\n"
                              "\t\tsub     bp,1    ;1-я буква в строке - индекс 1,а не 0\n"
                              "\t\txor     dx,dx\n"
                              "\t\tmov     dl,byte ptr [bx] ;истинная длина строки\n"
                              "\t\tsub     dx,bp\n"
                              "\t\tcmp     dx,cx   ;символов до конца не меньше, чем удалять\n"
                              "\t\tjge     @Dela6        ;>=\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Dela6:\n"
                              "\t\tcall    $Del       ;процедура удаления\n"
                              "\t\tpop     cx\n"
                              "\t\tsub      [@@SchPu],1\n"
                              ";---------------- конец удаления -------------------\n";

// COPY(d, s, 2, 3): DI = d, SI = s, AX = 2, CX = 3 at the call; the checks are those of DEL on s.
const std::string kCopyBlock = ";---------------- копи -------------------\n"
                               "\t\tpush    cx\n"
                               "\t\tadd      [@@SchPu],1\n"
                               "\t\tlea    si,d\n"
                               "\t\tpush     si        ;сохраняем куда\n"
                               "\t\tadd      [@@SchPu],1\n"
                               "\t\tlea    si,s\n"
                               "\t\txor     ax,ax\n"
                               "\t\tmov     al,byte ptr [si]\n"
                               "\t\tcmp     ax,0\n"
                               "\t\tjg     @Copya7        ;>\n"
                               "\t\tmov     ax,1\n"
                               "\t\tjmp     endo\n"
                               "@Copya7:\n"
                               "\t\tpush     si        ;сохраняем куда\n"
                               "\t\tadd      [@@SchPu],1\n" +
                               Number("2") +
                               "\t\tpush     ax\n"
                               "\t\tadd      [@@SchPu],1\n" +
                               Number("3") +
                               "\t\tmov     cx,ax      ;сколько \n"
                               "\t\tpop     ax         ;c какого номера\n"
                               "\t\tsub      [@@SchPu],1\n"
                               "\t\tpop     si         ;откуда\n"
                               "\t\tsub      [@@SchPu],1\n"
                               "\t\tpop     di         ;куда\n"
                               "\t\tsub      [@@SchPu],1\n"
                               "\t\tcmp     ax,0\n"
                               "\t\tjg     @Copya5        ;>\n"
                               "\t\tmov     ax,1\n"
                               "\t\tjmp     endo\n"
                               "@Copya5:\n"
                               "\t\tcmp     cx,0\n"
                               "\t\tjge     @Copya8        ;>=\n"
                               "\t\tmov     ax,1\n"
                               "\t\tjmp     endo\n"
                               "@Copya8:\n"
                               "\t\tmov     bp,ax   ;c какого номера\n"
                               "\t\tsub     bp,1    ;1-я буква в строке имеет индекс 1,а не 0\n"
                               "\t\txor     dx,dx\n"
                               "\t\tmov     dl,byte ptr [si] ;истинная длина строки\n"
                               "\t\tsub     dx,bp\n"
                               "\t\tcmp     dx,cx   ;символов до конца не меньше, чем копировать\n"
                               "\t\tjge     @Copya6        ;>=\n"
                               "\t\tmov     ax,1\n"
                               "\t\tjmp     endo\n"
                               "@Copya6:\n"
                               "\t\tcall    $Copy       ;процедура удаления\n"
                               "\t\tpop     cx\n"
                               "\t\tsub      [@@SchPu],1\n"
                               ";---------------- конец копи -------------------\n";

// INS(s, d, 1): DI = d, SI = s, AX = 1, BX = length(d) + length(s) at the call.
const std::string kInsBlock = ";---------------- вставка -------------------\n"
                              "\t\tpush    cx\n"
                              "\t\tadd      [@@SchPu],1\n"
                              "\t\tlea    si,s\n"
                              "\t\tpush     si        ;сохраняем откуда\n"
                              "\t\tadd      [@@SchPu],1\n"
                              "\t\tlea    si,d\n"
                              "\t\tpush     si        ;сохраняем куда\n"
                              "\t\tadd      [@@SchPu],1\n" +
                              Number("1") +
                              "\t\tpop     di         ;куда\n"
                              "\t\tsub      [@@SchPu],1\n"
                              "\t\tpop     si         ;откуда, т е что\n"
                              "\t\tsub      [@@SchPu],1\n"
                              "\t\txor     bx,bx\n"
                              "\t\txor     dx,dx\n"
                              "\t\tmov     bl,byte ptr [di]\n"
                              "\t\tpush    bx\n"
                              "\t\tadd     [@@SchPu],1\n"
                              "\t\tmov     dl,byte ptr [si]\n"
                              "\t\tadd     bx,dx     ;длина, кот получится после Ins \n"
                              "\t\tcmp     bx,254    ;тк размер + $ - два байта\n"
                              "\t\tjle     @Insa5        ;<=\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Insa5:\n"
                              "\t\tcmp     ax,0\n"
                              "\t\tjg     @Insa6        ;>\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Insa6:\n"
                              "\t\tpop     cx\n"
                              "\t\tsub     [@@SchPu],1\n"
                              "\t\tadd     cx,1\n"
                              "\t\tcmp     ax,cx\n"
                              "\t\tjle     @Insa7        ;<=\n"
                              "\t\tmov     ax,1\n"
                              "\t\tjmp     endo\n"
                              "@Insa7:\n"
                              "\t\tcall    $Ins       ;процедура удаления\n"
                              "\t\tpop     cx\n"
                              "\t\tsub      [@@SchPu],1\n"
                              ";---------------- конец вставки -------------------\n";

// The address of element 2 of t in SI: the element's offset, then the array's address added.
const std::string kElementAddress = Number("2") + "\t\tmov      bx,256   ;заносим в bх размер типа\n"
                                                  "\t\tmul      bx       ;получаем в ах смещение\n"
                                                  "\t\tsub      ax,256   ;т к начинается с 0\n"
                                                  "\t\tmov      si,ax     ;заносим в si смещение\n"
                                                  "\t\tlea     bx,t\n"
                                                  "\t\tadd     si,bx\n";

// The first lines of each statement, up to and including the string argument's address.
std::string DelStart(const std::string &address) {
    // The code passed in must leave the string's address in si, because the lines added after it
    // clear ax and read the length byte through [si]. With kElementAddress, si holds the address
    // of t plus 256 at that point. The text stops at the length load, which is the closing marker
    // of the row that uses it, so the two must change together.
    return ";---------------- удаление -------------------\n"
           "\t\tpush    cx\n"
           "\t\tadd      [@@SchPu],1\n" +
           address +
           "\t\txor     ax,ax\n"
           "\t\tmov     al,byte ptr [si]\n";
}

// One row of the generated-code table. The row picks the stretch of output to compare, so it can
// cover a whole statement or just the few lines that differ from a case already checked in full.
struct Case {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // characters GoogleTest accepts there; letters and digits are enough.
    const char *name;
    std::string body;               // statements after the declarations and BEGIN (lines 1 to 4)
    // The two markers are whole lines without their newline, while the block has a newline after
    // each line, the last included. The block contains both markers: a row ending at "lea    si,s"
    // has that line as its own last line.
    std::string first, last, block; // the expected lines from `first` to `last`
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Case. A failing test then shows the row's name instead of a dump of the object's bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// The heading and closing lines are without newlines because they serve as markers; the expected
// blocks repeat the same text with one. These strings must be defined above the tables: objects at
// namespace scope in one source file are initialized in order of definition, and a table built
// earlier would copy strings that do not exist yet.
const std::string kDelFirst = ";---------------- удаление -------------------";
const std::string kDelLast = ";---------------- конец удаления -------------------";
const std::string kCopyFirst = ";---------------- копи -------------------";
const std::string kCopyLast = ";---------------- конец копи -------------------";
const std::string kInsFirst = ";---------------- вставка -------------------";
const std::string kInsLast = ";---------------- конец вставки -------------------";

// The first three rows compare a complete statement; the later ones compare just the part that an
// array element or an expression changes. For t[2] the offset is 2 * 256 - 256 = 256, the start of
// the second 256-byte string. For n + 1, n is pushed, 1 is loaded into ax, n is popped into bx and
// the sum is left in ax, then pushed as the position. For b, ax is cleared before al is loaded, so
// the high byte is zero. For y[2], the offset is 2 - 1 = 1, and the byte at y + 1 is what gets
// pushed.
const Case kBlocks[] = {
    {"DelOfAStringVariable", "DEL(s, 2, 3);", kDelFirst, kDelLast, kDelBlock},
    {"CopyOfStringVariables", "COPY(d, s, 2, 3);", kCopyFirst, kCopyLast, kCopyBlock},
    {"InsOfStringVariables", "INS(s, d, 1);", kInsFirst, kInsLast, kInsBlock},
    {"DelOfAnElementOfAStringArray", "DEL(t[2], 1, 1);", kDelFirst, "\t\tmov     al,byte ptr [si]",
     DelStart(kElementAddress)},
    {"CopyIntoAnElement", "COPY(t[2], s, 1, 1);", kCopyFirst, "\t\tlea    si,s",
     ";---------------- копи -------------------\n"
     "\t\tpush    cx\n"
     "\t\tadd      [@@SchPu],1\n" +
         kElementAddress +
         "\t\tpush     si        ;сохраняем куда\n"
         "\t\tadd      [@@SchPu],1\n"
         "\t\tlea    si,s\n"},
    {"InsIntoAnElement", "INS(s, t[2], 1);", "\t\tlea    si,s", "\t\tpush     si        ;сохраняем куда",
     "\t\tlea    si,s\n"
     "\t\tpush     si        ;сохраняем откуда\n"
     "\t\tadd      [@@SchPu],1\n" +
         kElementAddress + "\t\tpush     si        ;сохраняем куда\n"},
    // Position and count are expressions of any kind; their code stands where the number's line stood.
    {"PositionAndCountAreExpressions", "DEL(s, n + 1, b);", "\t\tpush     si",
     "\t\tmov     cx,ax      ;сколько удалять",
     "\t\tpush     si\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,n     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpush     ax      ; встретили э+э - сохраняем ах\n"
     "\t\tadd      [@@SchPu],1\n" +
         Number("1") +
         "\t\tpop      bx\n"
         "\t\tsub      [@@SchPu],1\n"
         "\t\tadd      ax,bx\n"
         "\t\tpush     ax\n"
         "\t\tadd      [@@SchPu],1\n"
         "\t\txor      ax,ax\n"
         "\t\tmov      al, b     ;заносим в аl идентиф-р или смещение\n"
         "\t\tmov     cx,ax      ;сколько удалять\n"},
    // An element of a BYTE array counts by its value, not by its offset in the array.
    {"ByteElementAsPositionIsLoaded", "DEL(s, y[2], 1);", "\t\tpush     si", "\t\tpush     ax",
     "\t\tpush     si\n"
     "\t\tadd      [@@SchPu],1\n" +
         Number("2") +
         "\t\tsub      ax,1     ;т к начинается с 0\n"
         "\t\tmov      si,ax     ;заносим в si смещение\n"
         "\t\tmov      ax,0\n"
         "\t\tlea      bx,y      ;массив\n"
         "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n"
         "\t\tpush     ax\n"},
};

// Ties the suite name to the row type. The class has no members because a test needs nothing but
// its row, and GoogleTest builds a fresh instance for each one.
class StringProcBlock : public testing::TestWithParam<Case> {};

// Runs once per row of kBlocks. The comparison is exact, so a changed space, tab or assembler
// comment fails the test just as a changed instruction does.
TEST_P(StringProcBlock, Writes) {
    const Case &c = GetParam();
    CompileResult r = Compile(DosText(kDecl + c.body + "\nEND.\n"));
    // A program that failed to compile ends the test here with the compiler's message in the
    // report, which says more than a mismatch in the assembler text would.
    ASSERT_EQ(r.console, Success());
    // Guards the dereference below: reading an empty optional is undefined, and an ASSERT leaves
    // the test body at once where an EXPECT would carry on.
    ASSERT_TRUE(r.asmText.has_value());
    EXPECT_EQ(AsmBlock(*r.asmText, c.first, c.last), c.block);
}

// TEST_P only defines the body; this line produces a test for each row. A row added to kBlocks is
// picked up without further change.
INSTANTIATE_TEST_SUITE_P(Table, StringProcBlock, testing::ValuesIn(kBlocks),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Replaces the default numeric suffix with the row's name, so
                             // inserting a row does not rename the tests after it and one row can
                             // be selected by a filter.
                             return std::string(info.param.name);
                         });

// Label numbers: each statement kind counts on its own, by 4 per statement.
struct LabelCase {
    const char *name;
    std::string body;
    // Labels are separated by single spaces and stand without their colon, the form in which the
    // test joins what it finds. The numbers are not ascending, because the order is that of the
    // lines in the output.
    std::string labels; // the label lines of the string procedures, in the order written
};

// Same purpose as the overload for Case: a failure report names the row.
void PrintTo(const LabelCase &c, std::ostream *os) {
    *os << c.name;
}

// The n-th DEL or COPY, counting from 0, uses 4n + 5 to 4n + 8, written as 4n + 7, 4n + 5, 4n + 8,
// 4n + 6. For the third DEL, n = 2 gives 15, 13, 16, 14. INS has three checks and so three labels,
// yet still advances by 4: 5, 6, 7 are followed by 9, 10, 11, and 8 stays unused. In the mixed row
// the DEL starts at 7 although a COPY came first, and the second COPY goes on at 11, which shows
// that the counters are separate.
const LabelCase kLabels[] = {
    {"FirstDel", "DEL(s, 2, 3);", "@Dela7 @Dela5 @Dela8 @Dela6"},
    {"TwoCopiesWithADelBetween", "COPY(d, s, 1, 1); DEL(s, 1, 1); COPY(d, s, 1, 1);",
     "@Copya7 @Copya5 @Copya8 @Copya6 @Dela7 @Dela5 @Dela8 @Dela6 @Copya11 @Copya9 @Copya12 @Copya10"},
    {"TwoInsertions", "INS(s, d, 1); INS(d, s, 1);", "@Insa5 @Insa6 @Insa7 @Insa9 @Insa10 @Insa11"},
    {"ThirdDel", "DEL(s, 1, 1); DEL(s, 1, 1); DEL(s, 1, 1);",
     "@Dela7 @Dela5 @Dela8 @Dela6 @Dela11 @Dela9 @Dela12 @Dela10 @Dela15 @Dela13 @Dela16 @Dela14"},
};

// "@Dela", "@Copya" or "@Insa", digits and ":".
bool IsStringProcLabel(const std::string &line) {
    for (const std::string stem : {"@Dela", "@Copya", "@Insa"}) {
        // Calling rfind with position 0 tests for a prefix without searching the rest of the line.
        // The length must allow one digit and the colon: "@Dela:" has 6 characters where 7 are
        // needed, and without this test its empty digit part would pass as a number. The length is
        // tested before back(), so that call cannot meet an empty line. Text after the colon also
        // rules a line out.
        if (line.rfind(stem, 0) != 0 || line.size() < stem.size() + 2 || line.back() != ':') continue;
        // Takes what lies between the stem and the colon: for "@Copya11:" that is 9 - 6 - 1 = 2
        // characters from index 6, giving "11".
        std::string digits = line.substr(stem.size(), line.size() - stem.size() - 1);
        // The result is final at the first matching stem, since no stem is a prefix of another. A
        // stray character among the digits, as in "@Dela7x:", gives false.
        return digits.find_first_not_of("0123456789") == std::string::npos;
    }
    return false;
}

// A separate fixture is needed because the parameter type is part of the base class, and these
// rows are of type LabelCase.
class StringProcLabels : public testing::TestWithParam<LabelCase> {};

// Scans the whole assembler file instead of one block, so a missing label, an extra one and a
// changed order all make the joined list differ.
TEST_P(StringProcLabels, AreNumbered) {
    const LabelCase &c = GetParam();
    CompileResult r = Compile(DosText(kDecl + c.body + "\nEND.\n"));
    ASSERT_EQ(r.console, Success());
    ASSERT_TRUE(r.asmText.has_value());
    std::istringstream in(AsmAsUtf8(*r.asmText));
    std::string line, labels;
    while (std::getline(in, line)) {
        // Drops the colon and puts a space before each label except the first, so the list has no
        // leading or trailing space and can equal the row's text. A file without such labels
        // yields an empty list, which matches no row.
        if (IsStringProcLabel(line)) labels += (labels.empty() ? "" : " ") + line.substr(0, line.size() - 1);
    }
    EXPECT_EQ(labels, c.labels);
}

// Creates one numbering test per row of kLabels, named after the row.
INSTANTIATE_TEST_SUITE_P(Table, StringProcLabels, testing::ValuesIn(kLabels),
                         [](const testing::TestParamInfo<LabelCase> &info) {
                             return std::string(info.param.name);
                         });

// Errors, each on line 5 of the source (the line after BEGIN), with what the file holds of the statement.
struct ErrorCase {
    const char *name;
    std::string body;
    std::string message; // the message line, without its line number
    // An empty string switches the check of the assembler file off; it does not state that the
    // statement wrote nothing.
    std::string written; // the statement's lines in EndFil.asm when it stopped
};

// Lets a failure report name the row, as for the other two row types.
void PrintTo(const ErrorCase &c, std::ostream *os) {
    *os << c.name;
}

// The messages are compared character for character, including the two spaces after the 8 that
// align it with the two-digit numbers. Each ends in a space because the test appends the line
// number directly to it.
const std::string kE8 = "Ошибка 8  ! Отсутствует идентификатор ! ";
const std::string kE26 = "Ошибка 26 ! \";\" отсутствует ! ";
const std::string kE32 = "Ошибка 32 ! \"(\" отсутствует ! ";
const std::string kE33 = "Ошибка 33 ! \")\" отсутствует ! ";
const std::string kE35 = "Ошибка 35 ! \"[\" отсутствует ! ";
// Here the exclamation mark follows STRING without the space that the other messages have before
// theirs.
const std::string kE37 = "Ошибка 37 ! Отсутствует идентификатор типа STRING! ";
const std::string kE40 = "Ошибка 40 ! \",\" oтсутствует ! "; // the "o" of the message is Latin

// The two lines that follow a statement's heading. In the expected blocks each push is paired with
// adding 1 to [@@SchPu] and each pop with subtracting 1, so the counter is back at its starting
// value when a statement runs through to its end.
const std::string kPushCx = "\t\tpush    cx\n"
                            "\t\tadd      [@@SchPu],1\n";

// Rows go statement by statement and, within each, along the argument list from the opening
// parenthesis to the semicolon. Error 8 is for something that cannot stand as the argument at all,
// such as the number 5 for a string. Error 37 is for a known name of the wrong type, so even the
// program name p gives 37. An array name must be followed by a bracket: "t 1" gives 35, whereas "s
// 1" gives 40 for the missing comma. A surplus argument gives 33, because only the closing
// parenthesis is accepted after the last one; INS takes no count, so its fourth argument is
// already surplus.
const ErrorCase kErrors[] = {
    {"DelWithoutParenthesisIs32", "DEL s, 1, 1;", kE32, ""},
    {"DelOfANumberIs8", "DEL(5, 1, 1);", kE8, ""},
    // The type test comes after the statement's first lines.
    {"DelOfAnIntegerIs37", "DEL(n, 1, 1);", kE37, kDelFirst + "\n" + kPushCx},
    {"DelOfACharIs37", "DEL(c, 1, 1);", kE37, kDelFirst + "\n" + kPushCx},
    {"DelOfAnIntegerElementIs37", "DEL(a[1], 1, 1);", kE37, kDelFirst + "\n" + kPushCx},
    {"DelOfTheProgramNameIs37", "DEL(p, 1, 1);", kE37, kDelFirst + "\n" + kPushCx},
    {"DelElementWithoutBracketIs35", "DEL(t 1, 1, 1);", kE35, ""},
    {"DelWithoutCommaAfterTheStringIs40", "DEL(s 1, 1);", kE40, ""},
    {"DelWithoutCommaAfterThePositionIs40", "DEL(s, 1 1);", kE40, ""},
    {"DelPositionInParenthesesIs8", "DEL(s, (1), 1);", kE8, ""},
    {"DelCountThatIsALiteralIs8", "DEL(s, 1, 'x');", kE8, ""},
    {"DelPositionThatIsLengthIs8", "DEL(s, LENGTH(s), 1);", kE8, ""},
    {"DelWithoutClosingParenthesisIs33", "DEL(s, 1, 1;", kE33, ""},
    {"DelWithAFourthArgumentIs33", "DEL(s, 1, 1, 1);", kE33, ""},
    {"DelWithoutSemicolonIs26", "DEL(s, 1, 1) DEL(s, 1, 1);", kE26, ""},
    {"CopyWithoutParenthesisIs32", "COPY d, s, 1, 1;", kE32, ""},
    {"CopyIntoANumberIs8", "COPY(1, s, 1, 1);", kE8, ""},
    {"CopyIntoAnIntegerIs37", "COPY(n, s, 1, 1);", kE37, kCopyFirst + "\n" + kPushCx},
    {"CopyWithoutCommaAfterTheDestinationIs40", "COPY(d s, 1, 1);", kE40, ""},
    {"CopyFromANumberIs8", "COPY(d, 1, 1, 1);", kE8, ""},
    {"CopyFromAByteIs37", "COPY(d, b, 1, 1);", kE37, ""},
    {"CopyWithoutCommaAfterTheSourceIs40", "COPY(d, s 1, 1);", kE40, ""},
    {"CopyWithoutCommaAfterThePositionIs40", "COPY(d, s, 1 1);", kE40, ""},
    {"CopyCountMissingIs8", "COPY(d, s, 1, );", kE8, ""},
    {"CopyWithoutClosingParenthesisIs33", "COPY(d, s, 1, 1;", kE33, ""},
    {"CopyWithoutSemicolonIs26", "COPY(d, s, 1, 1) CLEAR;", kE26, ""},
    {"InsWithoutParenthesisIs32", "INS s, d, 1;", kE32, ""},
    {"InsOfANumberIs8", "INS(1, d, 1);", kE8, ""},
    {"InsOfAnIntegerIs37", "INS(n, d, 1);", kE37, kInsFirst + "\n" + kPushCx},
    {"InsWithoutCommaAfterTheInsertedIs40", "INS(s d, 1);", kE40, ""},
    {"InsIntoAByteArrayElementIs37", "INS(s, y[1], 1);", kE37, ""},
    {"InsWithoutCommaAfterTheTargetIs40", "INS(s, d 1);", kE40, ""},
    {"InsPositionThatIsALiteralIs8", "INS(s, d, 'a');", kE8, ""},
    {"InsWithACountIs33", "INS(s, d, 1, 1);", kE33, ""},
    {"InsWithoutSemicolonIs26", "INS(s, d, 1) PRESS;", kE26, ""},
};

// The third fixture, bound to ErrorCase; like the others it holds no state.
class StringProcError : public testing::TestWithParam<ErrorCase> {};

// Checks the message with its line number, the exit code and, for rows that ask for it, what had
// been written when compilation stopped.
TEST_P(StringProcError, StopsAtItsLine) {
    const ErrorCase &c = GetParam();
    CompileResult r = Compile(DosText(kDecl + c.body + "\nEND.\n"));
    // EXPECT rather than ASSERT, so a wrong message does not hide the results for the exit code
    // and the assembler file.
    EXPECT_EQ(r.console, SyntaxFailure(c.message + "5"));
    EXPECT_EQ(r.exitCode, 1);
    // The optional is examined only for rows with expected text, so the other rows pass whether or
    // not an assembler file is present.
    if (!c.written.empty()) {
        ASSERT_TRUE(r.asmText.has_value());
        std::string text = AsmAsUtf8(*r.asmText);
        // Must come before the subtraction below. The sizes are unsigned, so a file shorter than
        // the expected text would wrap to a huge start index and substr would throw instead of
        // giving a readable failure.
        ASSERT_GE(text.size(), c.written.size());
        // Compares the end of the file, so the expected lines must also be the last ones written.
        // For DEL(n, 1, 1) the file has to stop after the heading, the push of cx and the counter
        // line; an address load for n after them would fail the test.
        EXPECT_EQ(text.substr(text.size() - c.written.size()), c.written);
    }
}

// Creates one error test per row of kErrors, named after the row.
INSTANTIATE_TEST_SUITE_P(Table, StringProcError, testing::ValuesIn(kErrors),
                         [](const testing::TestParamInfo<ErrorCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
