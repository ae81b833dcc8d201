#include "codegen/write.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileWrite() {
    ReportError(22);
}
