#include "codegen/assign.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileNumericAssignment() {
    ReportError(22);
}
