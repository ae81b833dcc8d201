// Runs the real executables in scratch directories for the robustness tests.
#pragma once
#include <string>
#include <vector>

#include "fuzz/spawn.h"

// A fresh directory, removed with everything in it at the end of the test.
struct Scratch {
    std::string dir;
    Scratch();
    ~Scratch();
    std::string Path(const std::string &name) const { return dir + "/" + name; }
    void Write(const std::string &name, const std::string &bytes) const;
};

// The full path of one of the built programs.
std::string Program(const std::string &name);

// Runs a built program (argv[0] its name) in the scratch directory.
SpawnResult RunIn(const Scratch &s, std::vector<std::string> argv, const std::string &input = "",
                  unsigned seconds = 300);

// The console of pas86 (code page 866) as UTF-8 lines.
std::vector<std::string> ConsoleLines(const SpawnResult &r);

// The lines of the console that are numbered messages.
std::vector<std::string> Messages(const SpawnResult &r);

// True when a sanitizer wrote a report.
bool SanitizerReported(const SpawnResult &r);

// What a compile must always end with: exit code 0 with no message, or exit code 1 with exactly one
// numbered message as the last line; never a signal, a time limit or a sanitizer report. Empty when
// it holds, else what is wrong.
std::string CompileOutcomeFault(const SpawnResult &r);
