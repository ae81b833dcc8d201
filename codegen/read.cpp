#include "codegen/read.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileRead() {
    ReportError(22);
}
