#include "syntax/statements.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/assign.h"
#include "syntax/charstring.h"
#include "syntax/expression.h"
#include "syntax/for.h"
#include "syntax/if.h"
#include "syntax/read.h"
#include "syntax/screen.h"
#include "syntax/strproc.h"
#include "syntax/write.h"

// BEGIN statement { statement } "."
void CompileBody() {
    const ProcedureScope scope("CompileBody");
    if (!CreateAsmFile()) ReportError(kErrorFileOpen);
    WriteAsmHead();
    NextToken();
    if (NoCurrentToken()) ReportError(kErrorEndOfFileMissing);
    while (!AtSeparator(kSepPeriod)) CompileStatement();
    WriteAsmTail();
    CloseAsmFile();
    // The 8086 runs the code from one segment of 64 KiB: a longer program does not pass for compiled.
    if (!CodeFitsSegment()) ReportError(kErrorCodeSegmentFull);
}

// variable ... ; -- by the variable's type, to the numeric or the character/string assignment
static void CompileIdentifierStatement() {
    const ProcedureScope scope("CompileIdentifierStatement");
    int n = TokenNumber();
    if (n == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    const VarRecord &v = IdentRecord(n);
    if (v.Type == VarType::kChar || v.Type == VarType::kString) {
        TargetType = v.Type;
        CompileCharStringAssignment();
    } else if (v.Type == VarType::kInteger || v.Type == VarType::kByte) {
        TargetType = v.Type;
        CompileNumericAssignment();
    } else if (v.Type == VarType::kArray &&
               (v.ElemType == VarType::kInteger || v.ElemType == VarType::kByte)) {
        TargetType = v.Type;
        TargetElementType = v.ElemType;
        CompileNumericAssignment();
    } else if (v.Type == VarType::kArray &&
               (v.ElemType == VarType::kChar || v.ElemType == VarType::kString)) {
        TargetType = v.Type;
        TargetElementType = v.ElemType;
        CompileCharStringAssignment();
    } else {
        // No statement handles this type (nor the empty record of a number without a variable); without a
        // refusal the statement would never be consumed.
        ReportError(kErrorWrongType);
    }
    TargetType = VarType::kNone;
}

// END "." -- the final END of the program
static void CompileFinalEnd() {
    const ProcedureScope scope("CompileFinalEnd");
    NextToken();
    if (TokenClass() != kSeparatorClass) ReportError(kErrorSeparatorMissing);
    if (!AtSeparator(kSepPeriod)) ReportError(kErrorWrongSeparator);
}

void CompileStatement() {
    const ProcedureScope scope("CompileStatement");
    char tokenClass = TokenClass();
    if (tokenClass != kKeywordClass && tokenClass != kIdentClass) ReportError(kErrorSeparatorPresent);
    if (tokenClass == kIdentClass) {
        CompileIdentifierStatement();
        return;
    }
    switch (StripTokenClass()) {
    case kKeyDel:
        CompileDel();
        break;
    case kKeyIns:
        CompileIns();
        break;
    case kKeyCopy:
        CompileCopy();
        break;
    case kKeyEnd:
        CompileFinalEnd();
        break;
    case kKeyFor:
        CompileFor();
        break;
    case kKeyIf:
        CompileIf();
        break;
    case kKeyWrite:
    case kKeyWriteln:
        CompileWrite();
        break;
    case kKeyRead:
        CompileRead();
        break;
    case kKeyPress:
        CompilePress();
        break;
    case kKeyClear:
        CompileClear();
        break;
    default:
        ReportError(kErrorIdentifierOrKeywordMissing);
    }
}
