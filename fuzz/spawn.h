// Running the real executables from the fuzz harnesses and the replay tests.
#pragma once
#include <string>
#include <vector>

struct SpawnResult {
    int exitCode = -1; // the exit code, 128 + the signal when one ended the process, -1 when it did not start
    int signal = 0;    // the signal that ended it, if one did
    bool timedOut = false;
    std::string out; // standard output
    std::string err; // standard error
};

// Runs `argv` (argv[0] the path) in `dir` with `input` as standard input, and kills it after `seconds`.
// The fuzzer's own descriptors and coverage variables are not passed on.
SpawnResult Spawn(const std::vector<std::string> &argv, const std::string &dir, const std::string &input,
                  unsigned seconds);

// A fresh scratch directory, and its removal with all it holds.
std::string MakeScratchDir();
void RemoveDir(const std::string &dir);

// The lines of a text, without their LF.
std::vector<std::string> SplitLines(const std::string &text);

// Whole files.
bool ReadFile(const std::string &path, std::string &bytes);
bool WriteFile(const std::string &path, const std::string &bytes);
