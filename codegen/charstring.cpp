#include "codegen/charstring.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileCharStringAssignment() {
    ReportError(22);
}
