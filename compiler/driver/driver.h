// The main flow of the compiler: start values, the console dialogue, the two phases, success.
#pragma once
#include <string>

// True once the syntax phase has begun; errors found by both phases take their line number by it.
extern bool InSyntaxPhase;

// How a compilation is run: the dialogue asks for the file name and waits for keys; batch use takes the
// name from the command line; quiet use shows only an error message.
enum class DialogueMode { Interactive, Batch, Quiet };

// Gives the shared state of the compiler its start values; called once, before anything else.
void InitState();

// Writes one line of the dialogue (a fixed text in UTF-8), unless the compile is quiet.
void Say(const char *text);

// Compiles one program. In the interactive mode the name is asked for. Returns only on success; every
// error ends the process.
void CompileProgram(DialogueMode mode, const std::string &sourceName);
