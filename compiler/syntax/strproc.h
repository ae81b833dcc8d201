// The string procedures DEL, COPY and INS: argument code, run-time checks and the call of the routine.
#pragma once

// Entered on the keyword; return on the first token after the ";".
void CompileDel();
void CompileCopy();
void CompileIns();
