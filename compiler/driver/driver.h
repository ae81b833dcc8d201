// The main flow of the compiler: start values, the console dialogue, the two phases, success.
#pragma once
#include <string>

// How a compilation is run: the dialogue asks for the file name and waits for keys; batch use takes the
// name from the command line; quiet use shows only an error message.
enum class DialogueMode { Interactive, Batch, Quiet };

// Gives the shared state of the compiler its start values; called once, before anything else.
void InitState();

// Compiles one program. In the interactive mode the name is asked for. Returns only on success; every
// error ends the process.
void CompileProgram(DialogueMode mode, const std::string &sourceName);
