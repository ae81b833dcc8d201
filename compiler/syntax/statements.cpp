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

// variable ... ; -- by the variable's type (an array's by its element type), to the numeric or the
// character/string assignment, each of which sets the target's types itself
static void CompileIdentifierStatement() {
    const ProcedureScope scope("CompileIdentifierStatement");
    int n = TokenNumber();
    if (n == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    const VarRecord &v = IdentRecord(n);
    switch (v.Type == VarType::kArray ? v.ElemType : v.Type) {
    case VarType::kInteger:
    case VarType::kByte:
        CompileNumericAssignment();
        break;
    case VarType::kChar:
    case VarType::kString:
        CompileCharStringAssignment();
        break;
    default:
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

// A statement begins with a variable, most often, or with its keyword, whose number picks the statement
// (a keyword written with a leading zero counts by its number as well).
void CompileStatement() {
    const ProcedureScope scope("CompileStatement");
    char tokenClass = TokenClass();
    if (tokenClass == kIdentClass) {
        CompileIdentifierStatement();
        return;
    }
    if (tokenClass != kKeywordClass) ReportError(kErrorSeparatorPresent);
    switch (TokenNumber()) {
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
        // A keyword that begins no statement is refused with its class letter taken off: the token at
        // which the compile stops (the explorer page marks it) reads as its digits alone.
        StripTokenClass();
        ReportError(kErrorIdentifierOrKeywordMissing);
    }
}
