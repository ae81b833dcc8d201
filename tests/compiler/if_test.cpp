// IF: the condition, its six relations, the THEN and ELSE blocks, label numbering and the errors.
#include "harness.h"
#include "messages.h"

#include <gtest/gtest.h>

namespace {

using Case = BlockCase;

// Identifiers: p 1, i 2, j 3, c 4, d 5, b 6, x 7, w 8. The body begins on line 3.
std::string Program(const std::string &body) {
    return "PROGRAM p;\n"
           "VAR i, j : INTEGER; c, d : CHAR; b : ARRAY[3] OF BYTE; x : ARRAY[3] OF INTEGER; w : BYTE;\n"
           "BEGIN " +
           body + "\nEND.\n";
}

std::string Error(const std::string &message) {
    // The second argument stays at its default of false because each source in the table declares
    // variables. A case without a VAR section would have to call SyntaxFailure with true, or the
    // expected console would lack the notice line.
    return SyntaxFailure(message);
}

// The comparison of i with j when the IF is the first one in the program, hence the 5 in its
// heading. The first operand waits on the stack while the second is loaded, then returns in bx, so
// cmp sees the operands in source order. With i = 2 and j = 3 it compares 2 with 3, and jl is
// taken for "<"; swapped registers would need the opposite jump. @@SchPu goes up after the push
// and down after the pop, ending where it began. The text stops at cmp so that each case can
// append its own jump.
const char kIfI[] = ";--------------- if 5----------------\n"
                    "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
                    "\t\tpush     ax\n"
                    "\t\tadd      [@@SchPu],1\n"
                    "\t\tmov      ax,j     ;заносим в ах идентиф-р или смещение\n"
                    "\t\tpop      bx\n"
                    "\t\tsub      [@@SchPu],1\n"
                    "\t\tcmp      bx,ax\n";

// Each entry gives name, source, console, exit code, first and last line of the block, and the
// block. Refused programs expect exit code 1 and leave the last three empty, which skips the
// listing. An IF numbered n uses @n for the false branch, @n+1 for the end after ELSE and @n+2 for
// the THEN block. The next IF, nested or following, has n+4: 5, 6, 7 and then 9, 10, 11. Without
// ELSE, @n+1 does not appear. The conditional jump only hops over a jmp, because on the 8086 it
// reaches no further than 127 bytes ahead.
const Case kCases[] = {
    // The worked example, with one statement in each block.
    {"ThenAndElse", Program("IF i < j THEN BEGIN i := 1; END; ELSE BEGIN j := 2; END;"), Success(), 0,
     ";--------------- if 5----------------", ";--------------- end if 5 ----------------",
     std::string(kIfI) + "\t\tjl       @7      ;переход по <\n"
                         "\t\tjmp      @5\n"
                         "@7:\n"
                         "; тело then ниже до @5\n"
                         ";------ начало присваивания ------------\n"
                         "\t\tmov      ax,1     ;заносим в ах число\n"
                         "\t\tmov\t i,ax\n"
                         ";------ конец присваивания ------------\n"
                         "\t\tjmp      @6           ;переход на после else\n"
                         "@5:\n"
                         "; тело else ниже до @6\n"
                         ";------ начало присваивания ------------\n"
                         "\t\tmov      ax,2     ;заносим в ах число\n"
                         "\t\tmov\t j,ax\n"
                         ";------ конец присваивания ------------\n"
                         "@6:\n"
                         ";--------------- end if 5 ----------------\n"},
    {"WithoutElseTheFalseLabelEndsTheStatement", Program("IF i < j THEN BEGIN i := 1; END;"), Success(), 0,
     ";--------------- if 5----------------", ";--------------- end if 5 ----------------",
     std::string(kIfI) + "\t\tjl       @7      ;переход по <\n"
                         "\t\tjmp      @5\n"
                         "@7:\n"
                         "; тело then ниже до @5\n"
                         ";------ начало присваивания ------------\n"
                         "\t\tmov      ax,1     ;заносим в ах число\n"
                         "\t\tmov\t i,ax\n"
                         ";------ конец присваивания ------------\n"
                         "@5:\n"
                         ";--------------- end if 5 ----------------\n"},
    {"EmptyBlocks", Program("IF i = 0 THEN BEGIN END; ELSE BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     ";--------------- end if 5 ----------------",
     "\t\tcmp      bx,ax\n"
     "\t\tje      @7      ;переход по =\n"
     "\t\tjmp      @5\n"
     "@7:\n"
     "; тело then ниже до @5\n"
     "\t\tjmp      @6           ;переход на после else\n"
     "@5:\n"
     "; тело else ниже до @6\n"
     "@6:\n"
     ";--------------- end if 5 ----------------\n"},

    // The six relations
    {"Greater", Program("IF i > j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tjg       @7      ;переход по >\n\t\tjmp      @5\n@7:\n"},
    {"GreaterOrEqual", Program("IF i >= j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tjge       @7      ;переход по >=\n\t\tjmp      @5\n@7:\n"},
    {"Less", Program("IF i < j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tjl       @7      ;переход по <\n\t\tjmp      @5\n@7:\n"},
    {"LessOrEqual", Program("IF i <= j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tjle       @7      ;переход по <=\n\t\tjmp      @5\n@7:\n"},
    {"NotEqual", Program("IF i <> j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tjne       @7      ;переход по <>\n\t\tjmp      @5\n@7:\n"},
    {"Equal", Program("IF i = j THEN BEGIN END;"), Success(), 0, "\t\tcmp      bx,ax",
     "@7:", "\t\tcmp      bx,ax\n\t\tje      @7      ;переход по =\n\t\tjmp      @5\n@7:\n"},
    // Pairs that no jump could enter the block with are refused, after the second operand.
    {"EqualThenGreaterIsError3", Program("IF i => j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1,
     "", "", ""},
    {"EqualThenLessIsError3", Program("IF i =< j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1, "",
     "", ""},
    {"EqualTwiceIsError3", Program("IF i == j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1, "", "",
     ""},
    {"GreaterTwiceIsError3", Program("IF i >> j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1, "",
     "", ""},
    {"GreaterThenLessIsError3", Program("IF i >< j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1,
     "", "", ""},
    {"LessTwiceIsError3", Program("IF i << j THEN BEGIN END;"), Error(std::string(kError3) + "3"), 1, "", "",
     ""},
    {"RefusedPairReportedAtTheTokenAfterTheOperand", Program("IF i\n=<\nj\nTHEN BEGIN END;"),
     Error(std::string(kError3) + "6"), 1, "", "", ""},

    // What an operand compares
    {"CharOperandsCompareTheirCodes", Program("IF c = d THEN BEGIN END;"), Success(), 0,
     ";--------------- if 5----------------", "\t\tcmp      bx,ax",
     ";--------------- if 5----------------\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al, c_     ;заносим в аl идентиф-р или смещение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al, d     ;заносим в аl идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"},
    {"ByteElementIsComparedByItsValue", Program("IF b[2] > w THEN BEGIN END;"), Success(), 0,
     ";--------------- if 5----------------", "\t\tcmp      bx,ax",
     ";--------------- if 5----------------\n"
     "\t\tmov      ax,2     ;заносим в ах число\n"
     "\t\tsub      ax,1     ;т к начинается с 0\n"
     "\t\tmov      si,ax     ;заносим в si смещение\n"
     "\t\tmov      ax,0\n"
     "\t\tlea      bx,b      ;массив\n"
     "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al, w     ;заносим в аl идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"},
    {"ByteElementAsSecondOperandToo", Program("IF i < b[1] THEN BEGIN END;"), Success(), 0,
     "\t\tadd      [@@SchPu],1", "\t\tcmp      bx,ax",
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,1     ;заносим в ах число\n"
     "\t\tsub      ax,1     ;т к начинается с 0\n"
     "\t\tmov      si,ax     ;заносим в si смещение\n"
     "\t\tmov      ax,0\n"
     "\t\tlea      bx,b      ;массив\n"
     "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"},

    // Label numbering
    {"NestedIfInThen", Program("IF i < j THEN BEGIN IF c = d THEN BEGIN END; END; ELSE BEGIN END;"),
     Success(), 0, "@7:", ";--------------- end if 5 ----------------",
     "@7:\n"
     "; тело then ниже до @5\n"
     ";--------------- if 9----------------\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al, c_     ;заносим в аl идентиф-р или смещение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\txor      ax,ax\n"
     "\t\tmov      al, d     ;заносим в аl идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"
     "\t\tje      @11      ;переход по =\n"
     "\t\tjmp      @9\n"
     "@11:\n"
     "; тело then ниже до @9\n"
     "@9:\n"
     ";--------------- end if 9 ----------------\n"
     "\t\tjmp      @6           ;переход на после else\n"
     "@5:\n"
     "; тело else ниже до @6\n"
     "@6:\n"
     ";--------------- end if 5 ----------------\n"},
    {"NestedIfInElseWithoutElse",
     Program("IF i < j THEN BEGIN END; ELSE BEGIN IF i > j THEN BEGIN END; END;"), Success(), 0,
     "; тело else ниже до @6", ";--------------- end if 5 ----------------",
     "; тело else ниже до @6\n"
     ";--------------- if 9----------------\n"
     "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,j     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"
     "\t\tjg       @11      ;переход по >\n"
     "\t\tjmp      @9\n"
     "@11:\n"
     "; тело then ниже до @9\n"
     "@9:\n"
     ";--------------- end if 9 ----------------\n"
     "@6:\n"
     ";--------------- end if 5 ----------------\n"},
    {"SecondIfTakesTheNextNumbers",
     Program("IF i < j THEN BEGIN END;\nIF i > j THEN BEGIN END; ELSE BEGIN END;"), Success(), 0,
     ";--------------- end if 5 ----------------", ";--------------- end if 9 ----------------",
     ";--------------- end if 5 ----------------\n"
     ";--------------- if 9----------------\n"
     "\t\tmov      ax,i     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpush     ax\n"
     "\t\tadd      [@@SchPu],1\n"
     "\t\tmov      ax,j     ;заносим в ах идентиф-р или смещение\n"
     "\t\tpop      bx\n"
     "\t\tsub      [@@SchPu],1\n"
     "\t\tcmp      bx,ax\n"
     "\t\tjg       @11      ;переход по >\n"
     "\t\tjmp      @9\n"
     "@11:\n"
     "; тело then ниже до @9\n"
     "\t\tjmp      @10           ;переход на после else\n"
     "@9:\n"
     "; тело else ниже до @10\n"
     "@10:\n"
     ";--------------- end if 9 ----------------\n"},

    // Errors, each at the line of the token that raises it
    {"LiteralOperandIsError20", Program("IF 'a' = c THEN BEGIN END;"), Error(std::string(kError20) + "3"), 1,
     "", "", ""},
    {"ParenthesisOperandIsError20", Program("IF (i) < j THEN BEGIN END;"), Error(std::string(kError20) + "3"),
     1, "", "", ""},
    {"MinusOperandIsError20", Program("IF -i < j THEN BEGIN END;"), Error(std::string(kError20) + "3"), 1, "",
     "", ""},
    {"LiteralSecondOperandIsError20", Program("IF c =\n'a' THEN BEGIN END;"),
     Error(std::string(kError20) + "4"), 1, "", "", ""},
    {"NoRelationIsError4", Program("IF i THEN BEGIN END;"), Error(std::string(kError4) + "3"), 1, "", "", ""},
    {"OtherSeparatorAsRelationIsError3", Program("IF i , j THEN BEGIN END;"),
     Error(std::string(kError3) + "3"), 1, "", "", ""},
    {"SecondOperandWithMinusIsError3", Program("IF i < -j THEN BEGIN END;"),
     Error(std::string(kError3) + "3"), 1, "", "", ""},
    {"SecondOperandInParenthesesIsError3", Program("IF i <\n(j) THEN BEGIN END;"),
     Error(std::string(kError3) + "4"), 1, "", "", ""},
    {"ThenMissingIsError21", Program("IF i < j\nBEGIN END;"), Error(std::string(kError21) + "4"), 1, "", "",
     ""},
    {"StatementWithoutBlockIsError23", Program("IF i < j THEN i := 1;"), Error(std::string(kError23) + "3"),
     1, "", "", ""},
    {"NumberAfterThenIsError22", Program("IF i < j THEN\n5"), Error(std::string(kError22) + "4"), 1, "", "",
     ""},
    {"BlockBeginningWithASeparatorIsError22", Program("IF i < j THEN BEGIN\n; END;"),
     Error(std::string(kError22) + "4"), 1, "", "", ""},
    {"EndWithoutSemicolonBeforeElseIsError4", Program("IF i < j THEN BEGIN END\nELSE BEGIN END;"),
     Error(std::string(kError4) + "4"), 1, "", "", ""},
    {"EndFollowedByFullStopIsError26", Program("IF i < j THEN BEGIN END."),
     Error(std::string(kError26) + "3"), 1, "", "", ""},
    {"ElseBlockBeginningWithALiteralIsError22", Program("IF i < j THEN BEGIN END; ELSE BEGIN\n'x' END;"),
     Error(std::string(kError22) + "4"), 1, "", "", ""},
    {"ElseBlockEndFollowedByCommaIsError26", Program("IF i < j THEN BEGIN END; ELSE BEGIN END\n, END."),
     Error(std::string(kError26) + "4"), 1, "", "", ""},
    {"ElseWithoutBlockIsError23", Program("IF i < j THEN BEGIN END; ELSE\ni := 1;"),
     Error(std::string(kError23) + "4"), 1, "", "", ""},
    {"LiteralAfterElseIsError22", Program("IF i < j THEN BEGIN END; ELSE 'x'"),
     Error(std::string(kError22) + "3"), 1, "", "", ""},
    {"EndOfFileInThenIsError24", "PROGRAM p; VAR i : INTEGER;\nBEGIN IF i < 1 THEN BEGIN\ni := 1;\n",
     Error(std::string(kError24) + "4"), 1, "", "", ""},
    {"EndOfFileInElseIsError24",
     "PROGRAM p; VAR i : INTEGER;\nBEGIN IF i < 1 THEN BEGIN END; ELSE BEGIN\ni := 1;\n",
     Error(std::string(kError24) + "4"), 1, "", "", ""},
    // The first token of a block is tested apart: the end of the file there is no word.
    {"EndOfFileRightAfterBeginIsError22", "PROGRAM p; VAR i : INTEGER;\nBEGIN IF i < 1 THEN BEGIN\n\n",
     Error(std::string(kError22) + "4"), 1, "", "", ""},
    {"ElseBlockNeedsItsSemicolonToo", Program("IF i < j THEN BEGIN END; ELSE BEGIN END\nEND."),
     Error(std::string(kError4) + "4"), 1, "", "", ""},
    {"StatementErrorsInsideABlock", Program("IF i < j THEN BEGIN\nWHILE END;"),
     Error(std::string(kError22) + "4"), 1, "", "", ""},
};

// The fixture adds nothing of its own; it carries the table entry as the test parameter and ties
// the test body to the instantiation below, which both refer to it by name. No state passes
// between cases, since each one compiles in its own scratch folder, so they can run in any order
// or alone.
class IfCase : public testing::TestWithParam<Case> {};

// Runs once for each entry of kCases, as a separate test with a name such as
// Table/IfCase.Compiles/ThenAndElse. A new case therefore needs only a new entry in the table.
// Cases with exit code 0 are checked twice: the helper compares the chosen block with the expected
// text, and the compile behind it also sends the whole listing through the fasm comparison, which
// covers the lines outside that block.
TEST_P(IfCase, Compiles) {
    // Failures are reported at lines of harness.cpp, so the test name and the printed parameter
    // are what identify the case. A fatal failure in the helper ends only the helper, not this
    // body. Any step added after the call would still run, and would have to test HasFatalFailure
    // first if it relied on the listing being there.
    CheckBlockCase(GetParam());
}

// The table is copied into the parameters, and the function passed last builds the final part of
// each test name. Without it GoogleTest would number the cases from 0, and inserting an entry in
// the middle would rename all those after it.
INSTANTIATE_TEST_SUITE_P(Table, IfCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // The name becomes part of a test name, so it must be unique within
                             // the table and made of letters and digits, without spaces or
                             // punctuation. GoogleTest stops the whole test program on a duplicate
                             // or an invalid name, not just the one case. It also expects a
                             // std::string from this function, while the field is a plain
                             // character pointer.
                             return std::string(info.param.name);
                         });

} // namespace
