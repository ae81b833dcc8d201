// pas86 --check FILE...: each program compiled in a scratch folder of its own, its first error told in
// the one-line form that editors read, "FILE:LINE:COLUMN: ошибка N: TEXT".
#pragma once
#include <string>
#include <vector>

// The compile that --check runs as a child in the scratch folder: quiet, and an error told as
// "N LINE COLUMN" on standard output for the parent to read back.
inline constexpr char kCheckChildOption[] = "--check-child";

// Help text of --check, for the usage, in English and in Russian.
extern const char kCheckHelp[];
extern const char kCheckHelpRussian[];

// pas86 --check with the words after it; returns the exit code: 0 when every program compiles, 1 when
// one does not, 2 wrong usage, a file that cannot be read, or a failure of the machine.
int RunCheckCommand(const std::vector<std::string> &args);

// pas86 --check-child FILE, in the scratch folder; ends the process.
[[noreturn]] void RunCheckChild(const std::string &source);
