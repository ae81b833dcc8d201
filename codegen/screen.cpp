#include "codegen/screen.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileClear() {
    ReportError(22);
}

// Not compiled yet: refused as a statement.
void CompilePress() {
    ReportError(22);
}
