#include "syntax/if.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"
#include "syntax/statements.h"

#include <string>
#include <string_view>

// Advanced by 4 by every IF; with c its new value the statement uses @(c+1) for the way on when the
// condition is false (and in its banners), @(c+2) for the end of the ELSE block and @(c+3) for the
// THEN block.
static int IfLabelCounter;

// The conditional jump into the THEN block for each relation: the line is `head`, the label number of
// the THEN block and `tail`. Pairs missing here (an operator after "=", ">>", "><", "<<") have no jump
// that could ever enter the block and are refused.
struct RelationJump {
    int first, second; // separator numbers; second 0 when the relation is one character
    const char *head, *tail;
};
static const RelationJump kRelationJumps[] = {
    {kSepGreater, 0, "\t\tjg       @", "      ;переход по >"},
    {kSepGreater, kSepEqual, "\t\tjge       @", "      ;переход по >="},
    {kSepLess, 0, "\t\tjl       @", "      ;переход по <"},
    {kSepLess, kSepEqual, "\t\tjle       @", "      ;переход по <="},
    {kSepLess, kSepGreater, "\t\tjne       @", "      ;переход по <>"},
    {kSepEqual, 0, "\t\tje      @", "      ;переход по ="},
};

static bool IsWordToken() {
    return TokenClass() == kKeywordClass || TokenClass() == kIdentClass;
}

// The parts of an IF below are written into CompileIf, each a few tests of a token or two, which a call
// of their own would cost about as much as.

// operand -- characters and elements of BYTE arrays are compared by their value, so one-byte operands
// are loaded when the operand begins with one of them
[[gnu::always_inline]] inline static void CompileConditionOperand() {
    const ProcedureScope scope("CompileConditionOperand");
    char tokenClass = TokenClass();
    if (tokenClass != kNumberClass && tokenClass != kIdentClass && tokenClass != kKeywordClass)
        ReportError(kErrorWrongExpression);
    const VarRecord &v = IdentRecord(TokenNumber());
    LoadByteOperands =
        tokenClass == kIdentClass &&
        (v.Type == VarType::kChar || v.ElemType == VarType::kChar || v.ElemType == VarType::kByte);
    CompileExpression();
}

// relation = ( "<" | ">" | "=" ) [ "<" | ">" | "=" ]
[[gnu::always_inline]] inline static void ReadRelation(int &first, int &second) {
    const ProcedureScope scope("ReadRelation");
    if (TokenClass() != kSeparatorClass) ReportError(kErrorSeparatorMissing);
    first = TokenNumber();
    if (first < kSepLess || first > kSepEqual) ReportError(kErrorWrongSeparator);
    NextToken();
    second = 0;
    if (TokenClass() == kSeparatorClass) {
        second = TokenNumber();
        if (second < kSepLess || second > kSepEqual) ReportError(kErrorWrongSeparator);
        NextToken();
    }
}

// The jump of the relation; the relation is refused when it has none.
static const RelationJump &FindRelationJump(int first, int second) {
    for (const RelationJump &j : kRelationJumps) {
        if (j.first == first && j.second == second) return j;
    }
    ReportError(kErrorWrongSeparator);
}

// The comparison of the two operands (the first on the stack, the second in AX) and the jumps to the THEN
// block and past it. The relation is refused after the comparison's first lines, where its jump would
// stand; all else only writes lines.
static void CompileComparison(int first, int second, std::string_view thenLabel,
                              std::string_view falseLabel) {
    if (ListingOn()) {
        Emit("\t\tpop      bx");
        Emit("\t\tsub      [@@SchPu],1");
        Emit("\t\tcmp      bx,ax");
    }
    const RelationJump &j = FindRelationJump(first, second);
    if (!ListingOn()) return;
    Emit({Cp866(j.head), thenLabel, Cp866(j.tail)});
    Emit({"\t\tjmp      @", falseLabel});
    Emit({"@", thenLabel, ":"});
}

// BEGIN -- after THEN or ELSE; the block's first token must be a word as well
[[gnu::always_inline]] inline static void CompileBlockBegin() {
    const ProcedureScope scope("CompileBlockBegin");
    if (!NextTokenIsKeyword(kKeyBegin))
        ReportError(IsWordToken() ? kErrorBeginMissing : kErrorIdentifierOrKeywordMissing);
    // BEGIN most often ends its source line, as the ";" after a statement does.
    NextTokenAfterStatement();
    if (!IsWordToken()) ReportError(kErrorIdentifierOrKeywordMissing);
}

// { statement } END ;
[[gnu::always_inline]] inline static void CompileBlockRest() {
    const ProcedureScope scope("CompileBlockRest");
    while (!AtKeyword(kKeyEnd) && !NoCurrentToken()) CompileStatement();
    if (NoCurrentToken()) ReportError(kErrorEndMissing);
    if (!NextTokenIsSeparator(kSepSemicolon))
        ReportError(TokenClass() != kSeparatorClass ? kErrorSeparatorMissing : kErrorSemicolonMissing);
}

// The lines between the THEN block and the ELSE block.
[[gnu::noinline]] static void EmitElseHead(std::string_view falseText, std::string_view endText) {
    Emit({Cp866("\t\tjmp      @"), endText, Cp866("           ;переход на после else")});
    Emit({"@", falseText, ":"});
    Emit({Cp866("; тело else ниже до @"), endText});
}

// IF operand relation operand THEN BEGIN { statement } END ; [ ELSE BEGIN { statement } END ; ]
void CompileIf() {
    const ProcedureScope scope("CompileIf");
    IfLabelCounter += 4;
    // Each label number is written several times: its text is made once.
    const LabelText falseText(IfLabelCounter + 1);
    const LabelText endText(IfLabelCounter + 2);
    const LabelText thenText(IfLabelCounter + 3);
    TargetType = VarType::kNone;
    NextToken();
    // The lines with a label's text are put together only while the listing runs.
    if (ListingOn()) Emit({";--------------- if ", falseText, "----------------"});

    InCondition = true;
    CompileConditionOperand();
    Emit("\t\tpush     ax");
    Emit("\t\tadd      [@@SchPu],1");
    int first, second;
    ReadRelation(first, second);
    CompileConditionOperand();
    InCondition = false;
    CompileComparison(first, second, thenText, falseText);

    if (!AtKeyword(kKeyThen)) ReportError(kErrorThenMissing);
    CompileBlockBegin();
    if (ListingOn()) Emit({Cp866("; тело then ниже до @"), falseText});
    CompileBlockRest();

    NextTokenAfterStatement();
    if (AtKeyword(kKeyElse)) {
        if (ListingOn()) EmitElseHead(falseText, endText);
        CompileBlockBegin();
        CompileBlockRest();
        if (ListingOn()) Emit({"@", endText, ":"});
        NextTokenAfterStatement();
    } else if (ListingOn()) {
        Emit({"@", falseText, ":"});
    }
    if (ListingOn()) Emit({";--------------- end if ", falseText, " ----------------"});
}
