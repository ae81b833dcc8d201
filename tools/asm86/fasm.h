// asm86: running fasm in a private temporary directory.
#pragma once
#include <string>

namespace asm86 {

// A private directory made with mkdtemp; the files put in it and the directory itself are removed by
// Remove(), by the destructor, and by the handler of SIGINT, SIGTERM, SIGHUP and SIGPIPE.
class TempDir {
  public:
    TempDir() = default;
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    bool Create(std::string &error);          // installs the signal handlers too
    std::string Path(const char *name) const; // name must be one of the fixed file names below
    void Remove();

    static constexpr const char *kSource = "src.asm";
    static constexpr const char *kOutput = "out.exe";
    static constexpr const char *kStdout = "fasm.out";
    static constexpr const char *kStderr = "fasm.err";

  private:
    std::string dir_;
};

struct FasmResult {
    bool started = false; // false: the program could not be run (startError says why)
    std::string startError;
    int exitCode = -1; // exit status, or -1 when it ended by a signal
    int signal = 0;
    std::string out, err; // its standard output and standard error
};

// The fasm to run: $ASM86_FASM if set and not empty, else /usr/bin/fasm.
std::string FasmProgram();

// Runs fasm on dir's kSource, writing kOutput, with fork/exec (posix_spawn) and an argument vector.
FasmResult RunFasm(const TempDir &dir);

// Reads a whole file; false on failure (error gets the reason).
bool ReadFile(const std::string &path, std::string &data, std::string &error);
// Writes a whole file; on failure the file is removed and false returned.
bool WriteFile(const std::string &path, const std::string &data, std::string &error);

} // namespace asm86
