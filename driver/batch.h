// What the commands that take many programs at once share: a scratch folder for the whole run, removed
// on every way out (an interrupt too), a folder of its own for each program, the compiler and the tools
// run as children there, and the work spread over the processors.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Creates the scratch folder of this run and arranges its removal on SIGINT, SIGTERM and SIGHUP; false,
// with a message on standard error, when it cannot be created.
bool BeginScratch();
// Removes the scratch folder with everything in it.
void EndScratch();
// A new empty folder inside the scratch folder, for program number `index`; empty when it cannot be made.
std::string JobFolder(size_t index);

// Calls work(0) ... work(count - 1), on up to `jobs` threads at once.
void ForEachJob(size_t count, unsigned jobs, const std::function<void(size_t)> &work);

// A program's compile: "compiled", or the compiler's message (a numbered error with its line).
struct CompileOutcome {
    bool compiled = false;
    std::string message;
};

// Compiles `source` with pas86 itself as a child whose working folder is `folder`, which receives
// String.txt and EndFil.asm; the compiler's state and its way of ending on an error stay in the child.
CompileOutcome CompileInFolder(const std::string &source, const std::string &folder);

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
