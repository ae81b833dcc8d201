// The program body: one statement at a time, each handed by its first token to the procedure that parses
// it and writes its code.
#pragma once

// Creates "EndFil.asm", writes its head, the statements up to the final "." and its tail.
void CompileBody();

// Compiles one statement; returns with the current token the first one after it.
void CompileStatement();
