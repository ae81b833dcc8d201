// FOR: counting up and down, the range check, word and byte loop variables, nesting and the errors.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

using Case = BlockCase;

// Identifiers: p 1, i 2, j 3, b 4, c 5, a 6, w 7, s 8, x 9. The body begins on line 3.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR i, j : INTEGER; b : BYTE; c : CHAR; a : ARRAY[3] OF BYTE; w : WORD; s : STRING;"
           " x : ARRAY[2] OF INTEGER;\n"
           "BEGIN " +
           body + "\nEND.\n";
}

// Callers pass a message constant with the line number added as text, such as kError28 + "4" for
// an UNTIL that follows one line break in the body. The constant is made a std::string first, so
// that + joins texts. The second argument of SyntaxFailure stays at its default here, as does that
// of Success() in the table, because the sources have a VAR section. The foundation tests pass
// true for sources that reach BEGIN without one, and a row of that kind added here would need the
// flag too.
std::string Error(const std::string &message) {
    return SyntaxFailure(message);
}

// The lines after the start value of an INTEGER loop i counting up from 1 to 10, up to the loop head.
const char kUpToTen[] = "\t\tmov\t i,ax\n"
                        "\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла\n"
                        "\t\tadd      [@@SchPu],1\n"
                        "\t\tmov      ax,10     ;заносим в ах число\n"
                        "\t\tpop      bx      ;извлекаем нач знач\n"
                        "\t\tsub      [@@SchPu],1\n"
                        "\t\tsub      ax,bx\n"
                        "\t\tcmp      ax,0\n"
                        "\t\tjge      @@noterr1       ; \n"
                        "\t\tjmp      endo   ; ошибка, т к д б >0\n"
                        "@@noterr1:\n"
                        "\t\tmov      cx,ax\n"
                        "\t\tadd      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 \n"
                        "@@1:\n"
                        "\t\tpush     cx\n"
                        "\t\tadd      [@@SchPu],1\n";

// After the console and exit code a row gives the first and last line of a piece of the listing,
// then the piece. Passes are the distance plus one: 1 TO 10 gives ax = 10 - 1 = 9 and cx = 10, and
// 10 DOWNTO 1 does the same in bx. 1 TO 0 would give -1, so jge is not taken and control goes to
// endo. cx is pushed at the loop head and popped after the body, which lets an inner loop use it.
// A loop takes two numbers, n for its head and n + 1 for its exit, so the next one is 3.
const Case kCases[] = {
    // The worked example, with one statement in the body.
    {"UpFromOneToTen", Program("FOR i := 1 TO 10 DO BEGIN j := i; END;"), Success(), 0,
     ";----------- for begin 1 ---------------", ";----------- for end 1---------------",
     ";----------- for begin 1 ---------------\n"
     "\t\tmov      ax,1     ;заносим в ах число\n" +
         std::string(kUpToTen) +
         ";------ начало присваивания ------------\n"
         "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
         "\t\tmov\t j,ax\n"
         ";------ конец присваивания ------------\n"
         "\t\tmov      ax,i\n"
         "\t\tinc      ax     ;увеличиваем перем цикла\n"
         "\t\tmov      i,ax\n"
         "\t\tpop      cx           ;восстанавливаем сх\n"
         "\t\tsub      [@@SchPu],1\n"
         "\t\tdec      cx\n"
         "\t\tcmp      cx,0\n"
         "\t\tje       @@2\n"
         "\t\tjmp      @@1\n"
         "@@2:\n"
         ";----------- for end 1---------------\n"},
    {"DownCountsTheStartMinusTheLimit", Program("FOR i := 10 DOWNTO 1 DO BEGIN END;"), Success(), 0,
     ";----------- for begin 1 ---------------", ";----------- for end 1---------------",
     ";----------- for begin 1 ---------------\n"
     "\t\tmov      ax,10     ;заносим в ах число\n"
     "\t\tmov\t i,ax\n"
     "\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tpop      bx      ;извлекаем нач знач\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tsub      bx,ax\n"
     "\t\tcmp      bx,0\n"
     "\t\tjge      @@noterr1       ; \n"
     "\t\tmov    ax,1\n"
     "\t\tjmp      endo   ; ошибка, т к д б >0\n"
     "@@noterr1:\n"
     "\t\tmov      cx,bx\n"
     "\t\tadd      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 \n"
     "@@1:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,i\n"
     "\t\tdec      ax     ;уменьшаем переменную цикла\n"
     "\t\tmov      i,ax\n"
     "\t\tpop      cx           ;восстанавливаем сх\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tdec      cx\n"
     "\t\tcmp      cx,0\n"
     "\t\tje       @@2\n"
     "\t\tjmp      @@1\n"
     "@@2:\n"
     ";----------- for end 1---------------\n"},
    {"ByteVariableMovesThroughAl", Program("FOR b := 1 TO 3 DO BEGIN END;"), Success(), 0,
     "\t\tmov      ax,1     ;заносим в ах число", "\t\tmov      b,al",
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tmov\t b,al\n"
     "\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,3     ;заносим в ах число\n"
     "\t\tpop      bx      ;извлекаем нач знач\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tsub      ax,bx\n"
     "\t\tcmp      ax,0\n"
     "\t\tjge      @@noterr1       ; \n"
     "\t\tjmp      endo   ; ошибка, т к д б >0\n"
     "@@noterr1:\n"
     "\t\tmov      cx,ax\n"
     "\t\tadd      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 \n"
     "@@1:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al,b\n"
     "\t\tinc      ax     ;увеличиваем перем цикла\n"
     "\t\tmov      b,al\n"},
    {"CharVariableMovesThroughAlToo", Program("FOR c := 1 DOWNTO 1 DO BEGIN END;"), Success(), 0,
     "@@1:", "\t\tmov      c_,al",
     "@@1:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al,c_\n"
     "\t\tdec      ax     ;уменьшаем переменную цикла\n"
     "\t\tmov      c_,al\n"},
    {"LimitFromAByteElementIsItsValue", Program("FOR i := 1 TO a[2] DO BEGIN END;"), Success(), 0,
     "\t\tadd      [@@SchPu],1", "\t\tpop      bx      ;извлекаем нач знач",
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,2     ;заносим в ах число\n"
     "\t\tsub      ax,1     ;т к начинается с 0\n"
     "\t\tmov      si,ax     ;заносим в si смещение\n"
     "\t\tmov      ax,0\n"
     "\t\tlea      bx,a      ;массив\n"
     "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n"
     "\t\tpop      bx      ;извлекаем нач знач\n"},
    {"StartFromAByteElementIsItsValue", Program("FOR i := a[1] TO 3 DO BEGIN END;"), Success(), 0,
     ";----------- for begin 1 ---------------", "\t\tmov\t i,ax",
     ";----------- for begin 1 ---------------\n"
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tsub      ax,1     ;т к начинается с 0\n"
     "\t\tmov      si,ax     ;заносим в si смещение\n"
     "\t\tmov      ax,0\n"
     "\t\tlea      bx,a      ;массив\n"
     "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n"
     "\t\tmov\t i,ax\n"},
    {"EmptyBodyStillWritesTheWholeLoop", Program("FOR i := 1 TO 10 DO BEGIN END;"), Success(), 0,
     "\t\tmov\t i,ax", "\t\tmov      ax,i", std::string(kUpToTen) + "\t\tmov      ax,i\n"},

    // Label numbering
    {"NestedLoops", Program("FOR i := 1 TO 10 DO BEGIN FOR j := 1 TO 3 DO BEGIN END; END;"), Success(), 0,
     "@@1:", ";----------- for end 1---------------",
     "@@1:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     ";----------- for begin 3 ---------------\n"
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tmov\t j,ax\n"
     "\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,3     ;заносим в ах число\n"
     "\t\tpop      bx      ;извлекаем нач знач\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tsub      ax,bx\n"
     "\t\tcmp      ax,0\n"
     "\t\tjge      @@noterr3       ; \n"
     "\t\tjmp      endo   ; ошибка, т к д б >0\n"
     "@@noterr3:\n"
     "\t\tmov      cx,ax\n"
     "\t\tadd      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 \n"
     "@@3:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,j\n"
     "\t\tinc      ax     ;увеличиваем перем цикла\n"
     "\t\tmov      j,ax\n"
     "\t\tpop      cx           ;восстанавливаем сх\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tdec      cx\n"
     "\t\tcmp      cx,0\n"
     "\t\tje       @@4\n"
     "\t\tjmp      @@3\n"
     "@@4:\n"
     ";----------- for end 3---------------\n"
     "\t\tmov      ax,i\n"
     "\t\tinc      ax     ;увеличиваем перем цикла\n"
     "\t\tmov      i,ax\n"
     "\t\tpop      cx           ;восстанавливаем сх\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tdec      cx\n"
     "\t\tcmp      cx,0\n"
     "\t\tje       @@2\n"
     "\t\tjmp      @@1\n"
     "@@2:\n"
     ";----------- for end 1---------------\n"},
    {"SecondLoopTakesTheNextNumbers",
     Program("FOR i := 1 TO 10 DO BEGIN END;\nFOR j := 10 DOWNTO 1 DO BEGIN END;"), Success(), 0,
     ";----------- for begin 3 ---------------", "@@noterr3:",
     ";----------- for begin 3 ---------------\n"
     "\t\tmov      ax,10     ;заносим в ах число\n"
     "\t\tmov\t j,ax\n"
     "\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tpop      bx      ;извлекаем нач знач\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tsub      bx,ax\n"
     "\t\tcmp      bx,0\n"
     "\t\tjge      @@noterr3       ; \n"
     "\t\tmov    ax,1\n"
     "\t\tjmp      endo   ; ошибка, т к д б >0\n"
     "@@noterr3:\n"},
    {"LoopInsideIfAndIfInsideLoop",
     Program("IF i < j THEN BEGIN FOR i := 1 TO 10 DO BEGIN IF i = j THEN BEGIN END; END; END;"), Success(),
     0, "@@1:", "@@2:",
     "@@1:\n"
     "\t\tpush     cx\n"
     "\t\tadd      [@@SchPu],1\n"
     ";--------------- if 9----------------\n"
     "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,j     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"
     "\t\tje      @11      ;переход по =\n"
     "\t\tjmp      @9\n"
     "@11:\n"
     "; тело then ниже до @9\n"
     "@9:\n"
     ";--------------- end if 9 ----------------\n"
     "\t\tmov      ax,i\n"
     "\t\tinc      ax     ;увеличиваем перем цикла\n"
     "\t\tmov      i,ax\n"
     "\t\tpop      cx           ;восстанавливаем сх\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tdec      cx\n"
     "\t\tcmp      cx,0\n"
     "\t\tje       @@2\n"
     "\t\tjmp      @@1\n"
     "@@2:\n"},

    // Errors, each at the line of the token that raises it
    {"NumberAsLoopVariableIsError27", Program("FOR 5 := 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError27) + "3"), 1, "", "", ""},
    {"ProgramNameAsLoopVariableIsError16", Program("FOR\np := 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError16) + "4"), 1, "", "", ""},
    // Only INTEGER, BYTE and CHAR variables can count.
    {"WordLoopVariableIsError1", Program("FOR w := 1 TO 2 DO BEGIN END;"), Error(std::string(kError1) + "3"),
     1, "", "", ""},
    {"StringLoopVariableIsError1", Program("FOR s := 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError1) + "3"), 1, "", "", ""},
    {"ArrayLoopVariableIsError1", Program("FOR\nx := 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError1) + "4"), 1, "", "", ""},
    {"EqualsWithoutColonIsError18", Program("FOR i = 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError18) + "3"), 1, "", "", ""},
    {"NoSeparatorAfterTheVariableIsError4", Program("FOR i 1 TO 2 DO BEGIN END;"),
     Error(std::string(kError4) + "3"), 1, "", "", ""},
    {"ColonWithoutEqualsIsError4", Program("FOR i : 1 TO 2 DO BEGIN END;"), Error(std::string(kError4) + "3"),
     1, "", "", ""},
    {"ColonAndPlusIsError18", Program("FOR i :+ 1 TO 2 DO BEGIN END;"), Error(std::string(kError18) + "3"), 1,
     "", "", ""},
    {"StartWithMinusIsError22", Program("FOR i := -1 TO 2 DO BEGIN END;"), Error(std::string(kError22) + "3"),
     1, "", "", ""},
    {"StartInParenthesesIsError22", Program("FOR i := (1) TO 2 DO BEGIN END;"),
     Error(std::string(kError22) + "3"), 1, "", "", ""},
    {"UntilInsteadOfToIsError28", Program("FOR i := 1\nUNTIL 2 DO BEGIN END;"),
     Error(std::string(kError28) + "4"), 1, "", "", ""},
    {"LiteralLimitIsError29", Program("FOR i := 1 TO 'a' DO BEGIN END;"), Error(std::string(kError29) + "3"),
     1, "", "", ""},
    {"LimitWithMinusIsError29", Program("FOR i := 1 TO\n-2 DO BEGIN END;"),
     Error(std::string(kError29) + "4"), 1, "", "", ""},
    {"DoMissingIsError30", Program("FOR i := 1 TO 2\nBEGIN END;"), Error(std::string(kError30) + "4"), 1, "",
     "", ""},
    {"StatementWithoutBlockIsError23", Program("FOR i := 1 TO 2 DO j := 1;"),
     Error(std::string(kError23) + "3"), 1, "", "", ""},
    {"EndOfFileInTheBodyIsError24", "PROGRAM p; VAR i : INTEGER;\nBEGIN FOR i := 1 TO 2 DO BEGIN\n\n",
     Error(std::string(kError24) + "4"), 1, "", "", ""},
    {"EndFollowedByFullStopIsError26", Program("FOR i := 1 TO 2 DO BEGIN END."),
     Error(std::string(kError26) + "3"), 1, "", "", ""},
    {"EndFollowedByAWordIsError4", Program("FOR i := 1 TO 2 DO BEGIN END\nEND."),
     Error(std::string(kError4) + "4"), 1, "", "", ""},
    {"BodyStatementIsCheckedByTheDispatcher", Program("FOR i := 1 TO 2 DO BEGIN\n5 END;"),
     Error(std::string(kError17) + "4"), 1, "", "", ""},
};

// The fixture holds no state of its own: a row carries everything its test needs, so rows can be
// added, removed or run alone. TEST_P and the instantiation below find their table through this
// class name, and GoogleTest requires one suite name to stand for one fixture class in a test
// program. The table and the alias Case may share their names with those of other test sources
// because they sit in an unnamed namespace.
class ForCase : public testing::TestWithParam<Case> {};

// Runs once per row, and the rows count on a fresh start: their first loop is expected as number 1
// with the labels @@1, @@noterr1 and @@2, whatever was compiled before. A label counter kept from
// one compilation to the next would break them, or make them pass or fail by their order. FOR and
// IF labels count apart: in LoopInsideIfAndIfInsideLoop the loop is number 1 although an IF begins
// before it, while the IF inside the loop is number 9.
TEST_P(ForCase, Compiles) {
    // The two marker lines must tell similar instructions apart. In the byte row the start value
    // is stored by "mov", a tab and "b,al", and the stepped value by "mov", several blanks and
    // "b,al"; the marker with blanks therefore ends the piece after the step and not at its second
    // line. Blanks and tabs in the expected text matter for this reason. Error rows hand over
    // three empty texts, since their result is the message and exit code 1.
    CheckBlockCase(GetParam());
}

// ValuesIn copies the rows out of the array, so the tests do not share or change kCases. The array
// must be defined above this point. Its strings are built at run time, before main, in the order
// of definition within the source file, which is also why kUpToTen and the helpers stand above the
// table that uses them.
INSTANTIATE_TEST_SUITE_P(Table, ForCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // The row's name becomes the last part of the test's name, so the
                             // first row runs as Table/ForCase.Compiles/UpFromOneToTen and can be
                             // picked by a filter. GoogleTest accepts only letters, digits and
                             // underscores here and wants the names to differ within the suite, so
                             // a new row needs a name of its own without blanks or hyphens.
                             // Without this function the tests would be numbered, and inserting a
                             // row would rename those after it.
                             return std::string(info.param.name);
                         });

} // namespace
