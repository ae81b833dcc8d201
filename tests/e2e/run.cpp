/*
 * Runs a source text through the compiler harness and turns the captured console bytes into a
 * RunResult.
 */
#include "run.h"

#include "../compiler/harness.h"

RunResult RunProgram(const std::string &source, const std::string &keys) {
    CompileResult c = RunPas86({"--run", "prog.pas"}, DosText(source), keys);
    RunResult r;
    for (size_t i = 0; i < c.console.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR, such as the echo of Enter, stays.
        if (c.console[i] == '\r' && i + 1 < c.console.size() && c.console[i + 1] == '\n') continue;
        r.screen += c.console[i];
    }
    r.errors = c.errors;
    r.exitCode = c.exitCode;
    return r;
}
