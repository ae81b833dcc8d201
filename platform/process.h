// Ending the process.
#pragma once
#include <string_view>

// Exit code after an input/output failure that is not a numbered error.
inline constexpr int kIoFailureExit = 2;

// Ends the process with the given code after flushing every open file.
[[noreturn]] void EndProcess(int code);

// Reports an input/output failure on standard error in one line and ends the process with kIoFailureExit.
[[noreturn]] void FailIo(std::string_view what);

#include <string>
#include <vector>

// The folder of the running executable, with a trailing separator, or empty when it cannot be told.
std::string ExecutableFolder();

// Runs a program with the given arguments (no shell), sharing this process's standard streams, and
// returns its exit code; -1 when it cannot be started, 128 + the signal number when a signal ended it.
int RunProgram(const std::string &path, const std::vector<std::string> &args);
