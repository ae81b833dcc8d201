/*
 * Handles two statements that are only a keyword and a ";": each sets its own flag in RoutineFlags
 * and writes a single call, with no operands to load.
 */
#include "syntax/screen.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"

// CLEAR ";"
void CompileClear() {
    const ProcedureScope scope("CompileClear");
    Emit(";----------- Clear ---------------");
    NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    RoutineFlags.Clear = true;
    Emit("\t\tcall    $Clear");
    NextToken();
    Emit(";----------- End Clear ---------------");
}

// PRESS ";"
void CompilePress() {
    const ProcedureScope scope("CompilePress");
    RoutineFlags.Press = true;
    NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    // Steps past the ";" so that the loop in CompileBody can test the next token for the final
    // ".".
    NextToken();
    Emit("\t\tcall     $Press");
}
