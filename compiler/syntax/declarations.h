// The syntax phase: the program header and the VAR section, read into the variable table, then the
// program body.
#pragma once

void RunSyntaxPhase();
