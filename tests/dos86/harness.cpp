/*
 * Builds small DOS programs with fasm and runs them under dos86, with every file of a test kept in
 * one scratch directory. A test creates the ScratchDir first, assembles a source into it and then
 * runs the result by its name there. Programs are started through the shell, so paths are quoted
 * and exit codes decoded in one place. Input and output travel through files in the same
 * directory, which a second run overwrites.
 */
#include "harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dos86-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string FixtureSource(const std::string &data, const std::string &code) {
    return "format MZ\n"
           "entry cseg:start\n"
           "stack 100h\n"
           "segment dseg\n" +
           data +
           "\n"
           "segment cseg\n"
           "start:\n"
           "        push ds\n"
           "        xor ax, ax\n"
           "        push ax\n"
           "        mov ax, dseg\n"
           "        mov ds, ax\n" +
           code + "\n";
}

std::string ShellQuote(const std::string &text) {
    std::string quoted = "'";
    // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

static int ShellStatus(const std::string &command) {
    int status = std::system(command.c_str());
    // Follows the shell's convention for signals: a death by signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string Assemble(const ScratchDir &dir, const std::string &name, const std::string &source,
                     std::string &diagnostics) {
    std::string asmPath = dir.File(name + ".asm");
    std::string exePath = dir.File(name);
    // The temporary stream closes at the end of the statement, so fasm finds the file complete.
    std::ofstream(asmPath, std::ios::binary) << source;
    std::string log = dir.File(name + ".fasm.log");
    int status = ShellStatus(ShellQuote(FASM_PATH) + " " + ShellQuote(asmPath) + " " + ShellQuote(exePath) +
                             " > " + ShellQuote(log) + " 2>&1");
    diagnostics = ReadText(log);
    return status == 0 ? exePath : "";
}

RunResult RunDos86(const ScratchDir &dir, const std::string &args, const std::string &input,
                   const std::string &environment) {
    std::string in = dir.File("stdin"), out = dir.File("stdout"), err = dir.File("stderr");
    std::ofstream(in, std::ios::binary) << input;
    // The input goes through a real pipe, as a script would send it.
    std::string command = "cd " + ShellQuote(dir.Path()) + " && cat stdin | env -u DOS86_SCREEN " +
                          environment + " " + ShellQuote(DOS86_PATH) + " " + args + " > stdout 2> stderr";
    // A pipeline's status is that of its last command, here dos86 started by env.
    int code = ShellStatus(command);
    return {ReadText(out), ReadText(err), code};
}

int RunShell(const ScratchDir &dir, const std::string &command) {
    return ShellStatus("cd " + ShellQuote(dir.Path()) + " && DOS86=" + ShellQuote(DOS86_PATH) +
                       " && unset DOS86_SCREEN && " + command);
}

std::vector<uint8_t> ReadBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
