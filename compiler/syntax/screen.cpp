#include "syntax/screen.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"

// CLEAR ";"
void CompileClear() {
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
    RoutineFlags.Press = true;
    NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    NextToken();
    Emit("\t\tcall     $Press");
}
