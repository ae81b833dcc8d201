// The program body: one statement at a time, each handed to its generator by its first token.
#pragma once

// Creates "EndFil.asm", writes its head, the statements up to the final "." and its tail.
void CompileBody();

// Compiles one statement; returns with CurrentToken on the first token after it.
void CompileStatement();
