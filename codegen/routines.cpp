#include "codegen/routines.h"

#include "codegen/asmfile.h"

// The routine texts arrive with the statements that call them.
void WriteDelRoutine() {}
void WriteCopyRoutine() {}
void WriteInsRoutine() {}
void WriteClearRoutine() {}
void WritePressRoutine() {}
