#include "codegen/strproc.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileDel() {
    ReportError(22);
}

// Not compiled yet: refused as a statement.
void CompileCopy() {
    ReportError(22);
}

// Not compiled yet: refused as a statement.
void CompileIns() {
    ReportError(22);
}
