// What the commands that take many programs at once share: a scratch folder for the whole run, removed
// on every way out (an interrupt too), a folder of its own for each program, the compiler and the tools
// run as children there, and the work spread over the processors.
#pragma once
#include <cstddef>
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

// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const std::string &path, std::string &bytes);

// Whether every one of the files can be read; names the first that cannot on standard error.
bool AllReadable(const std::vector<std::string> &files);

// The options of the batch commands: "--name=value" or "--name value" for the names in `valued`, the
// other "--name" alone; "--" ends them. Returns an error text, or empty.
struct ParsedArgs {
    std::vector<std::pair<std::string, std::string>> options; // name without "--", value
    std::vector<std::string> operands;
};
std::string ParseBatchArgs(const std::vector<std::string> &args, const std::vector<std::string> &valued,
                           const std::vector<std::string> &flags, ParsedArgs &parsed);
