// pas86 --grade: compiles every program, runs it against each test case of a folder and reports which
// ones work, as a table and as CSV.
#pragma once
#include <string>
#include <vector>

// The lines of --help that describe --grade.
extern const char kGradeHelp[];
extern const char kGradeHelpRussian[]; // the same in Russian, UTF-8

// Runs the command on the arguments that follow "--grade" and returns the exit code: 0 when every
// program passes every case, 1 otherwise, 2 for wrong usage or a failure to read or write.
int RunGradeCommand(const std::vector<std::string> &args);
