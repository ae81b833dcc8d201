// Compiles, assembles and runs a program with `pas86 --run` in a scratch directory.
#pragma once
#include <string>

struct RunResult {
    std::string screen; // what the program printed: UTF-8, with each CR LF shown as "\n"
    std::string errors; // standard error of pas86, asm86 and dos86
    int exitCode = -1;
};

// `source` is UTF-8 with "\n" line ends (written as CR LF code page 866); `keys` is the keyboard input,
// with "\n" for Enter.
RunResult RunProgram(const std::string &source, const std::string &keys = "");
