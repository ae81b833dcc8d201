#include "syntax/statements.h"

#include "emit/asmfile.h"
#include "emit/codesize.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"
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
    if (!CreateAsmFile()) ReportError(13);
    WriteAsmHead();
    NextToken();
    if (CurrentToken.empty()) ReportError(25);
    while (CurrentToken != "R9") CompileStatement();
    WriteAsmTail();
    CloseAsmFile();
    // The 8086 runs the code from one segment of 64 KiB: a longer program does not pass for compiled.
    if (!CodeFitsSegment(CodeSegmentStart, AsmFileSize())) ReportError(42);
}

// variable ... ; -- by the variable's type, to the numeric or the character/string assignment
static void CompileIdentifierStatement() {
    int n = TokenNumber();
    if (n == 1) ReportError(16);
    const VarRecord &v = IdentRecord(n);
    if (v.TypeName == "CHAR" || v.TypeName == "STRING") {
        TargetType = v.TypeName;
        CompileCharStringAssignment();
    } else if (v.TypeName == "INTEGER" || v.TypeName == "BYTE") {
        TargetType = v.TypeName;
        CompileNumericAssignment();
    } else if (v.TypeName == "@@arr@@" && (v.ElemTypeName == "INTEGER" || v.ElemTypeName == "BYTE")) {
        TargetType = v.TypeName;
        TargetElementType = v.ElemTypeName;
        CompileNumericAssignment();
    } else if (v.TypeName == "@@arr@@" && (v.ElemTypeName == "CHAR" || v.ElemTypeName == "STRING")) {
        TargetType = v.TypeName;
        TargetElementType = v.ElemTypeName;
        CompileCharStringAssignment();
    } else {
        // No generator handles this type (nor the empty record of a number without a variable); without a
        // refusal the statement would never be consumed.
        ReportError(1);
    }
    TargetType.clear();
}

// END "." -- the final END of the program
static void CompileFinalEnd() {
    NextToken();
    if (TokenClass() != 'R') ReportError(4);
    if (CurrentToken != "R9") ReportError(3);
}

void CompileStatement() {
    char tokenClass = TokenClass();
    if (tokenClass != 'S' && tokenClass != 'I') ReportError(17);
    if (tokenClass == 'I') {
        CompileIdentifierStatement();
        return;
    }
    switch (StripTokenClass()) {
    case 15:
        CompileDel();
        break;
    case 16:
        CompileIns();
        break;
    case 17:
        CompileCopy();
        break;
    case 25:
        CompileFinalEnd();
        break;
    case 26:
        CompileFor();
        break;
    case 30:
        CompileIf();
        break;
    case 39:
    case 40:
        CompileWrite();
        break;
    case 41:
        CompileRead();
        break;
    case 50:
        CompilePress();
        break;
    case 51:
        CompileClear();
        break;
    default:
        ReportError(22);
    }
}
