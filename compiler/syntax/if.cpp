#include "syntax/if.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"
#include "syntax/statements.h"

#include <string>

// Advanced by 4 by every IF; with c its new value the statement uses @(c+1) for the way on when the
// condition is false (and in its banners), @(c+2) for the end of the ELSE block and @(c+3) for the
// THEN block.
static int IfLabelCounter;

// Separator numbers of the characters a relation is made of.
enum : int { kLess = 1, kGreater = 2, kEqual = 3 };

// The conditional jump into the THEN block for each relation: the line is `head`, the label number of
// the THEN block and `tail`. Pairs missing here (an operator after "=", ">>", "><", "<<") have no jump
// that could ever enter the block and are refused.
struct RelationJump {
    int first, second; // separator numbers; second 0 when the relation is one character
    const char *head, *tail;
};
static const RelationJump kRelationJumps[] = {
    {kGreater, 0, "\t\tjg       @", "      ;переход по >"},
    {kGreater, kEqual, "\t\tjge       @", "      ;переход по >="},
    {kLess, 0, "\t\tjl       @", "      ;переход по <"},
    {kLess, kEqual, "\t\tjle       @", "      ;переход по <="},
    {kLess, kGreater, "\t\tjne       @", "      ;переход по <>"},
    {kEqual, 0, "\t\tje      @", "      ;переход по ="},
};

static bool IsWordToken() {
    return TokenClass() == 'S' || TokenClass() == 'I';
}

// operand -- characters and elements of BYTE arrays are compared by their value, so one-byte operands
// are loaded when the operand begins with one of them
static void CompileConditionOperand() {
    char tokenClass = TokenClass();
    if (tokenClass != 'H' && tokenClass != 'I' && tokenClass != 'S') ReportError(20);
    const VarRecord &v = IdentRecord(TokenNumber());
    LoadByteOperands =
        tokenClass == 'I' && (v.TypeName == "CHAR" || v.ElemTypeName == "CHAR" || v.ElemTypeName == "BYTE");
    CompileExpression();
}

// relation = ( "<" | ">" | "=" ) [ "<" | ">" | "=" ]
static void ReadRelation(int &first, int &second) {
    if (TokenClass() != 'R') ReportError(4);
    first = TokenNumber();
    if (first < kLess || first > kEqual) ReportError(3);
    NextToken();
    second = 0;
    if (TokenClass() == 'R') {
        second = TokenNumber();
        if (second < kLess || second > kEqual) ReportError(3);
        NextToken();
    }
}

static void EmitRelationJump(int first, int second, int thenLabel) {
    for (const RelationJump &j : kRelationJumps) {
        if (j.first == first && j.second == second) {
            Emit({Cp866(j.head), std::to_string(thenLabel), Cp866(j.tail)});
            return;
        }
    }
    ReportError(3);
}

// BEGIN -- after THEN or ELSE; the block's first token must be a word as well
static void CompileBlockBegin() {
    NextToken();
    if (!IsWordToken()) ReportError(22);
    if (CurrentToken != "S24") ReportError(23);
    NextToken();
    if (!IsWordToken()) ReportError(22);
}

// { statement } END ;
static void CompileBlockRest() {
    while (CurrentToken != "S25" && !CurrentToken.empty()) CompileStatement();
    if (CurrentToken.empty()) ReportError(24);
    NextToken();
    if (TokenClass() != 'R') ReportError(4);
    if (CurrentToken != "R12") ReportError(26);
}

// IF operand relation operand THEN BEGIN { statement } END ; [ ELSE BEGIN { statement } END ; ]
void CompileIf() {
    IfLabelCounter += 4;
    const int falseLabel = IfLabelCounter + 1;
    const int endLabel = IfLabelCounter + 2;
    const int thenLabel = IfLabelCounter + 3;
    TargetType.clear();
    NextToken();
    Emit({";--------------- if ", std::to_string(falseLabel), "----------------"});

    InCondition = true;
    CompileConditionOperand();
    Emit("\t\tpush     ax");
    Emit("\t\tadd      [@@SchPu],1");
    int first, second;
    ReadRelation(first, second);
    CompileConditionOperand();
    InCondition = false;
    Emit("\t\tpop      bx");
    Emit("\t\tsub      [@@SchPu],1");
    Emit("\t\tcmp      bx,ax");
    EmitRelationJump(first, second, thenLabel);
    Emit({"\t\tjmp      @", std::to_string(falseLabel)});
    Emit({"@", std::to_string(thenLabel), ":"});

    if (CurrentToken != "S31") ReportError(21);
    CompileBlockBegin();
    Emit({Cp866("; тело then ниже до @"), std::to_string(falseLabel)});
    CompileBlockRest();

    NextToken();
    if (CurrentToken == "S32") {
        Emit({Cp866("\t\tjmp      @"), std::to_string(endLabel), Cp866("           ;переход на после else")});
        Emit({"@", std::to_string(falseLabel), ":"});
        Emit({Cp866("; тело else ниже до @"), std::to_string(endLabel)});
        CompileBlockBegin();
        CompileBlockRest();
        Emit({"@", std::to_string(endLabel), ":"});
        NextToken();
    } else {
        Emit({"@", std::to_string(falseLabel), ":"});
    }
    Emit({";--------------- end if ", std::to_string(falseLabel), " ----------------"});
}
