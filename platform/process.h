// The process: its end, its executable, the children it runs, its scratch folders, its processors and
// the processor time it used.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Exit code after an input/output failure that is not a numbered error.
inline constexpr int kIoFailureExit = 2;

// Ends the process with the given code after flushing every open file.
[[noreturn]] void EndProcess(int code);

// Reports an input/output failure on standard error in one line and ends the process with kIoFailureExit.
[[noreturn]] void FailIo(std::string_view what);

// The full path of the running executable, or empty when it cannot be told.
std::string ExecutablePath();

// Limits set on a child before it starts; 0 leaves one as this process has it. On Windows the child's
// job holds its memory (committed, not address space) and processor time (user time, ended at once);
// files have no limit there.
struct ChildLimits {
    unsigned long long fileBytes = 0;   // the largest file it may write: past it SIGXFSZ ends it
    unsigned long long memoryBytes = 0; // its address space: allocations past it fail
    unsigned cpuSeconds = 0;            // processor time: past it SIGXCPU ends it, a second later SIGKILL
};

// A program run as a child with its standard output and standard error collected.
struct ChildRun {
    std::string path; // the program, run without a shell
    std::vector<std::string> args;
    std::string folder;                   // its working folder; empty for this process's own
    int input = -1;                       // an open file that becomes its standard input; -1 for none
    std::vector<std::string> environment; // NAME=VALUE entries set on top of this process's environment
    double wallSeconds = 0;               // ended by SIGKILL after this many seconds of real time; 0: never
    size_t outputLimit = size_t{1} << 20; // bytes of each stream kept; the rest is read and dropped
    ChildLimits limits;                   // none by default
};

// The limit that ended a child, where one did.
enum class ChildLimit { None, FileBytes, CpuSeconds };

struct ChildResult {
    int exitCode = -1;      // -1 when it could not be started; 128 + the signal number when a signal ended it
    int startError = 0;     // the errno of the failed start (EAGAIN, EMFILE, ENOENT...); 0 when it started
    bool timedOut = false;  // ended because its wall-clock limit ran out
    std::string output;     // standard output
    std::string errors;     // standard error, or why it could not be started
    bool truncated = false; // standard output was longer than the limit
    ChildLimit limit = ChildLimit::None; // the limit of ChildRun::limits that ended it
};

// Runs the child to its end. Safe to call from several threads at once.
ChildResult RunChild(const ChildRun &run);

// After this call SIGINT, SIGTERM and SIGHUP end every child started by RunChild, then call `cleanup` on
// a thread of its own, then end this process by the same signal. Children started later are ended at
// once. False (errno set) when the thread that waits for the signals cannot be started. On Windows the
// same holds for Ctrl+C, Ctrl+Break and the closing of the console window, and the process ends with
// the exit code of Ctrl+C.
bool EndChildrenOnSignal(void (*cleanup)());

// Whether such a signal came: the work stops taking new steps.
bool EndingBySignal();

// Blocks for good when such a signal came: its handling ends the process. Called before the work's own
// way out, so that the end by the signal is not overtaken.
void WaitIfEnding();

// Creates a fresh folder, readable by this user only, in $TMPDIR or /tmp (%TEMP% on Windows, the user's
// own), whose name begins with `prefix`; returns its path, or empty (errno set) when it cannot be created.
std::string MakeScratchFolder(const std::string &prefix);

// The number of processors this process may run on, at least 1.
unsigned ProcessorCount();

// The processor time this thread has used, in seconds.
double ThreadProcessorSeconds();
