// What the commands that take many programs at once share: a scratch folder for the whole run, removed
// on every way out (an interrupt too), a folder of its own for each program, removed when its program is
// done, the compiler run as a child there within limits, and the work spread over the processors. A
// failure of the machine (a child or a file that cannot be made) is the run's, never a program's: the
// work stops and the command ends with a message and exit code 2.
#pragma once
#include <cstddef>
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
// reported with ReportHostFailure.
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
