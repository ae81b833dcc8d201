/*
 * Gives the robustness tests a private directory, a way to run a program in it and a verdict on
 * how the run ended. A Scratch creates the directory and deletes it when it goes out of scope, and
 * RunIn spawns a program with that directory as its place of work. The captured SpawnResult then
 * goes to the judging functions, which decode the console bytes, pick out the numbered messages
 * and search the error stream.
 */
#include "run.h"

#include "platform/cp866.h"

Scratch::Scratch() : dir(MakeScratchDir()) {}

Scratch::~Scratch() {
    RemoveDir(dir);
}

void Scratch::Write(const std::string &name, const std::string &bytes) const {
    WriteFile(Path(name), bytes);
}

std::string Program(const std::string &name) {
    return std::string(BIN_DIR) + "/" + name;
}

SpawnResult RunIn(const Scratch &s, std::vector<std::string> argv, const std::string &input,
                  unsigned seconds) {
    // A name without a slash is taken from BIN_DIR, and one with a slash is run as given; argv
    // must not be empty.
    if (argv[0].find('/') == std::string::npos) argv[0] = Program(argv[0]);
    return Spawn(argv, s.dir, input, seconds);
}

std::vector<std::string> ConsoleLines(const SpawnResult &r) {
    return SplitLines(Cp866ToUtf8(r.out));
}

std::vector<std::string> Messages(const SpawnResult &r) {
    std::vector<std::string> messages;
    for (const std::string &l : ConsoleLines(r))
        if (l.rfind("Ошибка ", 0) == 0) messages.push_back(l);
    return messages;
}

bool SanitizerReported(const SpawnResult &r) {
    return r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos;
}

std::string CompileOutcomeFault(const SpawnResult &r) {
    if (r.timedOut) return "time limit";
    // Tested ahead of the exit code, so that a report is named as one whatever code the process
    // ended with.
    if (SanitizerReported(r)) return "sanitizer report: " + r.err.substr(0, 2000);
    std::vector<std::string> messages = Messages(r);
    std::vector<std::string> lines = ConsoleLines(r);
    if (r.exitCode == 0) return messages.empty() ? "" : "success with a message";
    if (r.exitCode != 1) return "exit code " + std::to_string(r.exitCode) + ": " + r.err.substr(0, 2000);
    if (messages.size() != 1) return std::to_string(messages.size()) + " messages";
    if (lines.back() != messages[0]) return "the message is not the last line";
    return "";
}
