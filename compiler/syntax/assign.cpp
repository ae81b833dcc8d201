/*
 * Compiles a numeric assignment in one pass, writing assembly lines as the tokens are read. An
 * array target's offset is pushed before the right side is compiled, and the value then arrives in
 * AX. The target globals and LoadByteOperands steer the checks and loads in the expression code,
 * so they must be set between these steps.
 */
#include "syntax/assign.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"

#include <string>

const char kAssignmentStartLine[] = ";------ начало присваивания ------------";
static const char kAssignmentEndLine[] = ";------ конец присваивания ------------";

// Pushes are counted in [@@SchPu]; kPopOffset must undo both lines.
static const char *const kPushOffset[] = {
    "\t\tpush     si",
    "\t\tadd      [@@SchPu],1",
};
static const char *const kPopOffset[] = {
    "\t\tpop      si",
    "\t\tsub      [@@SchPu],1",
};
static const char kArrayBase[] = "\t\tlea      bx,";
static const char kStoreWordElement[] = "\t\tmov      [bx+si],ax";
static const char kStoreByteElement[] = "\t\tmov      byte ptr [bx+si],al";
static const char kStoreVariable[] = "\t\tmov\t ";
static const char kFromAx[] = ",ax";
static const char kFromAl[] = ",al";

// The lines that store the value in the target, identifier n, and end the assignment: put together only
// while the listing runs.
[[gnu::noinline]] static void EmitStore(const VarRecord &target, int n) {
    const std::string &name = IdentName(n);
    // The right side may overwrite SI and BX, so both are set again here; AX keeps the value.
    if (target.Type == VarType::kArray) {
        for (const char *line : kPopOffset) EmitText(line);
        Emit({kArrayBase, name});
        EmitText(target.ElemType == VarType::kInteger ? kStoreWordElement : kStoreByteElement);
    } else {
        Emit({kStoreVariable, name, (target.Type == VarType::kInteger ? kFromAx : kFromAl)});
    }
    EmitText(kAssignmentEndLine);
}

// target [ "[" index "]" ] ":" "=" expression ";"
void CompileNumericAssignment() {
    const ProcedureScope scope("CompileNumericAssignment");
    int n = TokenNumber();
    EmitText(kAssignmentStartLine);
    // A BYTE target left from an earlier assignment would make an INTEGER array target fail its
    // type check.
    TargetType = VarType::kNone;
    TargetElementType = VarType::kNone;
    if (n == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    const VarRecord &target = IdentRecord(n);
    bool element = target.Type == VarType::kArray;
    if (element) {
        // The index is compiled with no target; the element's offset waits on the stack.
        LoadByteOperands = false;
        // Reads through "]" and leaves the byte offset in SI: index 3 of an INTEGER array gives 3
        // * 2 - 2 = 4.
        CompileOperand();
        for (const char *line : kPushOffset) EmitText(line);
    } else {
        NextToken();
    }
    if (!AtSeparator(kSepColon)) ReportError(kErrorAssignMissing);
    if (!NextTokenIsSeparator(kSepEqual)) {
        if (TokenClass() != kSeparatorClass) ReportError(kErrorSeparatorMissing);
        if (!AtSeparator(kSepEqual)) ReportError(kErrorAssignMissing);
    }
    TargetType = target.Type;
    TargetElementType = target.ElemType;
    NextToken();
    // Without this, BYTE elements on the right would not be loaded into AL.
    LoadByteOperands = true;
    CompileRightSide();
    LoadByteOperands = false;
    if (ListingOn()) EmitStore(target, n);
    NextTokenAfterStatement();
}
