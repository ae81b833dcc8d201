// The string procedures DEL, COPY and INS.
#pragma once

void CompileDel();
void CompileCopy();
void CompileIns();
