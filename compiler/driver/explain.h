// pas86 --explain: the compile replayed from its recorded events, as a text for a terminal or as JSON
// Lines for other tools.
#pragma once
#include <string>

enum class ExplainForm { kText, kJson };

// Compiles the file quietly with the recorder on and prints the replay (after an error too: the error is
// its last event). Every way ends the process, with the exit code of the compile.
[[noreturn]] void ExplainProgram(const std::string &sourceName, ExplainForm form);
