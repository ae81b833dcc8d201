#include "syntax/screen.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"

// CLEAR ";"
void CompileClear() {
    Emit(";----------- Clear ---------------");
    NextToken();
    if (CurrentToken != "R12") ReportError(26);
    RoutineFlags.Clear = true;
    Emit("\t\tcall    $Clear");
    NextToken();
    Emit(";----------- End Clear ---------------");
}

// PRESS ";"
void CompilePress() {
    RoutineFlags.Press = true;
    NextToken();
    if (CurrentToken != "R12") ReportError(26);
    NextToken();
    Emit("\t\tcall     $Press");
}
