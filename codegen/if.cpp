#include "codegen/if.h"

#include "driver/errors.h"

// Not compiled yet: refused as a statement.
void CompileIf() {
    ReportError(22);
}
