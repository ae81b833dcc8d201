// Running the real dos86 on fixture programs in a scratch directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory, removed with everything in it when the test ends.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &Path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The source of a small DOS program: a data segment holding `data`, then a code segment whose entry
// leaves the far return to PSP:0 on the stack, points DS at the data segment (a relocated segment
// reference) and continues with `code`.
std::string FixtureSource(const std::string &data, const std::string &code);

// Assembles `source` with fasm into dir/name and returns the executable's path ("" on failure, with
// fasm's complaint in `diagnostics`).
std::string Assemble(const ScratchDir &dir, const std::string &name, const std::string &source,
                     std::string &diagnostics);

struct RunResult {
    std::string out;
    std::string err;
    int exitCode;
};

// Runs dos86 with `args` (already shell-quoted where needed), `input` piped to its standard input,
// and `environment` assignments (like "DOS86_SCREEN=utf8") added to a clean DOS86_SCREEN.
RunResult RunDos86(const ScratchDir &dir, const std::string &args, const std::string &input,
                   const std::string &environment = "");

// Runs a shell command in the directory and returns its exit status; DOS86 in the command names the
// dos86 under test.
int RunShell(const ScratchDir &dir, const std::string &command);

std::string ReadText(const std::string &path);
std::vector<uint8_t> ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::string ShellQuote(const std::string &text);
