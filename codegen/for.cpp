#include "codegen/for.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileFor() {
    ReportError(22);
}
