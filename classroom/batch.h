// What the commands that take many programs at once share: a scratch folder for the whole run, removed
// on every way out (an interrupt too), a folder of its own for each program, removed when its program is
// done, the compiler run as a child there within limits, and the work spread over the processors. A
// failure of the machine (a child or a file that cannot be made) is the run's, never a program's: the
// work stops and the command ends with a message and exit code 2.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Creates the scratch folder of this run and arranges that SIGINT, SIGTERM and SIGHUP stop the work,
// end the children and remove it before the process ends by the signal; false, with a message on
// standard error, when it cannot be created.
bool BeginScratch();
// Removes the scratch folder with everything in it.
void EndScratch();
// A new empty folder inside the scratch folder, for program number `index`; empty, the run's failure
// reported, when it cannot be made.
std::string JobFolder(size_t index);
// Removes a program's folder once it is done with.
void RemoveJobFolder(const std::string &folder);

// Calls work(0) ... work(count - 1), on up to `jobs` threads at once; no new call starts once the work
// is stopping.
void ForEachJob(size_t count, unsigned jobs, const std::function<void(size_t)> &work);

// The work stops: an ending signal came, or the machine failed.
bool Stopping();
// Records a failure of the machine, not of a program (the first one is kept); the work stops.
void ReportHostFailure(const std::string &why);
// After the work: true, with the failure told on standard error, when the machine failed.
bool EndedByHostFailure();

// A program's compile: "compiled", or the compiler's message (a numbered error with its line).
struct CompileOutcome {
    bool compiled = false;
    std::string message;
};

// Compiles `source` with pas86 itself as a child whose working folder is `folder`, which receives
// String.txt and EndFil.asm; the compiler's state and its way of ending on an error stay in the child.
// The child's files, memory and processor time are limited: a limit reached is the program's failure to
// compile. A child that cannot be started or cannot write its files is tried again a few times, then
// reported with ReportHostFailure. `options` go before the source on the child's command line.
CompileOutcome CompileInFolder(const std::string &source, const std::string &folder,
                               const std::vector<std::string> &options = {});

// Parses a whole decimal number from 1 to `max`; false when `text` is none.
bool ParseWholeNumber(const std::string &text, unsigned long long max, unsigned long long &value);

// The number of processors, for the --jobs default.
unsigned DefaultJobs();

// The largest program or test case the batch commands take, 4 MiB: a program of this language is a few
// kilobytes, and a file that grows without end (a device, a file being written) is not read to its end.
inline constexpr uintmax_t kMaxInputBytes = uintmax_t{4} << 20;

// Why a file cannot be taken as a program or a test case, naming it; empty when it can: a regular file
// (or a link to one) of at most kMaxInputBytes that opens for reading. Its kind is looked at before it is
// opened, so a FIFO or a device is never opened.
std::string InputProblem(const std::string &path);

// Reads a whole regular file of at most `maxBytes`; false when it cannot be read, is no regular file or
// is larger.
bool ReadWholeFile(const std::string &path, std::string &bytes, uintmax_t maxBytes = kMaxInputBytes);

// Whether every one of the files can be taken as an input (InputProblem); names the first that cannot
// on standard error.
bool AllReadable(const std::vector<std::string> &files);

// The options of the batch commands: "--name=value" or "--name value" for the names in `valued` (a value
// apart from its option does not begin with "-"), the other "--name" alone, each at most once. Options
// are only taken before the first operand: from there on every word is an operand, whatever it begins
// with, so that a file named like an option stays a file. "--" ends the options: before the first
// operand, or right after the first `leadingOperands` operands (the folder of test cases of --grade);
// only one "--" is taken away. Returns an error text, or empty.
struct ParsedArgs {
    std::vector<std::pair<std::string, std::string>> options; // name without "--", value
    std::vector<std::string> operands;
};
std::string ParseBatchArgs(const std::vector<std::string> &args, const std::vector<std::string> &valued,
                           const std::vector<std::string> &flags, ParsedArgs &parsed,
                           size_t leadingOperands = 0);
