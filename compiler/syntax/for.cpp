#include "syntax/for.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"
#include "syntax/statements.h"

#include <string>
#include <string_view>

// Advanced by 2 by every FOR; the loop takes the two numbers it passes over: with c its value before the
// advance, @@(c+1) names the loop head, the range check's @@noterr(c+1) and the banners, @@(c+2) the exit.
static int ForLabelCounter;

// The lines in which counting up and counting down differ. The pass count is the limit minus the start
// (up) or the start minus the limit (down), plus one; a negative difference ends the program through the
// error exit, which needs a non-zero AX: up it holds the difference, down it is set to 1.
struct Direction {
    const char *difference, *test, *errorCode, *count, *step;
};
static const Direction kUp = {
    "\t\tsub      ax,bx",
    "\t\tcmp      ax,0",
    nullptr,
    "\t\tmov      cx,ax",
    "\t\tinc      ax     ;увеличиваем перем цикла",
};
static const Direction kDown = {
    "\t\tsub      bx,ax",
    "\t\tcmp      bx,0",
    "\t\tmov    ax,1",
    "\t\tmov      cx,bx",
    "\t\tdec      ax     ;уменьшаем переменную цикла",
};

// ":" or "=" of ":=": error 4 when no separator stands there, 18 when another one does. Written into
// CompileFor, where it is one test of a token: a call would cost as much.
[[gnu::always_inline]] inline static void ExpectAssignmentPart(SeparatorNumber part) {
    const ProcedureScope scope("ExpectAssignmentPart");
    if (!NextTokenIsSeparator(part))
        ReportError(TokenClass() != kSeparatorClass ? kErrorSeparatorMissing : kErrorAssignMissing);
}

// The lines between the limit's value in AX and the loop's body: the pass count into CX, or the error exit
// for a negative one, and the head of the loop. They only write lines, and are skipped as a whole once
// the listing has stopped.
static void EmitLoopHead(const Direction &d, std::string_view head) {
    if (!ListingOn()) return;
    EmitText("\t\tpop      bx      ;извлекаем нач знач");
    Emit("\t\tsub      [@@SchPu],1");

    Emit(d.difference);
    Emit(d.test);
    Emit({"\t\tjge      @@noterr", head, "       ; "});
    if (d.errorCode) Emit(d.errorCode);
    EmitText("\t\tjmp      endo   ; ошибка, т к д б >0");
    Emit({"@@noterr", head, ":"});
    Emit(d.count);
    EmitText("\t\tadd      cx,1       ;когда цикл от 1 до 1 то 1раз а не 0 ");
    Emit({"@@", head, ":"});
    Emit("\t\tpush     cx");
    Emit("\t\tadd      [@@SchPu],1");
}

// The lines after the loop's body: the step of the variable (whose data item's name is looked up only
// here, when the lines are written), the count of passes left and the jump back.
static void EmitLoopEnd(const Direction &d, int variable, bool word, std::string_view head,
                        std::string_view exit) {
    if (!ListingOn()) return;
    const std::string &name = IdentName(variable);
    if (word) {
        Emit({"\t\tmov      ax,", name});
    } else {
        Emit("\t\txor      ax,ax");
        Emit({"\t\tmov      al,", name});
    }
    Emit(Cp866(d.step));
    Emit({"\t\tmov      ", name, (word ? ",ax" : ",al")});
    EmitText("\t\tpop      cx           ;восстанавливаем сх");
    Emit("\t\tsub      [@@SchPu],1");
    Emit("\t\tdec      cx");
    Emit("\t\tcmp      cx,0");
    Emit({"\t\tje       @@", exit});
    Emit({"\t\tjmp      @@", head});
    Emit({"@@", exit, ":"});
    Emit({";----------- for end ", head, "---------------"});
}

// FOR identifier := start ( TO | DOWNTO ) limit DO BEGIN { statement } END ;
void CompileFor() {
    const ProcedureScope scope("CompileFor");
    const LabelText head(ForLabelCounter + 1);
    const LabelText exit(ForLabelCounter + 2);
    ForLabelCounter += 2;
    if (ListingOn()) Emit({";----------- for begin ", head, " ---------------"});

    NextToken();
    if (TokenClass() != kIdentClass) ReportError(kErrorLoopVariableMissing);
    const int variable = TokenNumber();
    if (variable == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    // The loop variable moves as a word when it is an INTEGER and as a byte when it is a BYTE or a CHAR.
    // Nothing else can count: a WORD or an INTEGER array would be moved by its low byte, which no
    // assembler accepts, a REAL has no item at all, a STRING or another array would count in its first byte.
    const VarType type = IdentRecord(variable).Type;
    if (type != VarType::kInteger && type != VarType::kByte && type != VarType::kChar)
        ReportError(kErrorWrongType);
    const bool word = type == VarType::kInteger;
    ExpectAssignmentPart(kSepColon);
    ExpectAssignmentPart(kSepEqual);

    NextToken();
    if (TokenClass() == kSeparatorClass) ReportError(kErrorIdentifierOrKeywordMissing);
    LoadByteOperands = true;
    CompileExpression();
    if (ListingOn()) {
        Emit({"\t\tmov\t ", IdentName(variable), (word ? ",ax" : ",al")});
        EmitText("\t\tpush     ax      ;помещаем в стек начальн. зн-е перем цикла");
        Emit("\t\tadd      [@@SchPu],1");
    }

    if (!AtKeyword(kKeyTo) && !AtKeyword(kKeyDownto)) ReportError(kErrorToMissing);
    const Direction &d = AtKeyword(kKeyTo) ? kUp : kDown;
    NextToken();
    char limitClass = TokenClass();
    if (limitClass != kNumberClass && limitClass != kIdentClass && limitClass != kKeywordClass)
        ReportError(kErrorLimitMissing);
    TargetType = VarType::kNone;
    // A limit that begins with an element of a BYTE array is used by the element's value.
    LoadByteOperands = limitClass == kIdentClass && IdentRecord(TokenNumber()).ElemType == VarType::kByte;
    CompileExpression();
    EmitLoopHead(d, head);

    if (!AtKeyword(kKeyDo)) ReportError(kErrorDoMissing);
    if (!NextTokenIsKeyword(kKeyBegin)) ReportError(kErrorBeginMissing);
    // BEGIN most often ends its source line, as the ";" after a statement does.
    NextTokenAfterStatement();
    while (!AtKeyword(kKeyEnd) && !NoCurrentToken()) CompileStatement();
    if (NoCurrentToken()) ReportError(kErrorEndMissing);
    if (!NextTokenIsSeparator(kSepSemicolon))
        ReportError(TokenClass() != kSeparatorClass ? kErrorSeparatorMissing : kErrorSemicolonMissing);

    EmitLoopEnd(d, variable, word, head, exit);
    NextTokenAfterStatement();
}
