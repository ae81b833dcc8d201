/*
 * Runs pas86 over many programs at once and handles the arguments and input files of such a run.
 * BeginScratch has to come first: it sets gScratch, under which JobFolder makes its folders and
 * which RemoveScratch deletes. ForEachJob hands job numbers to threads through a shared counter,
 * and CompileInFolder turns the exit code and output of a child process into an outcome. Checking
 * a file and reading it both go through ReadProblem, so they accept and refuse the same files.
 */
#include "driver/batch.h"

#include "driver/table.h"
#include "platform/process.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

// Set once; read by the removal that an interrupt starts, too.
static std::string gScratch;

// Errors are dropped, so whatever cannot be deleted stays behind without a message. A second call
// finds nothing left to remove and does no harm.
static void RemoveScratch() {
    if (gScratch.empty()) return;
    std::error_code ignored;
    fs::remove_all(gScratch, ignored);
}

bool BeginScratch() {
    gScratch = MakeScratchFolder("pas86-");
    if (gScratch.empty()) {
        std::fprintf(stderr, "pas86: cannot create a scratch folder: %s\n", std::strerror(errno));
        return false;
    }
    // Registered only after gScratch is set, because RemoveScratch reads it.
    EndChildrenOnSignal(RemoveScratch);
    return true;
}

void EndScratch() {
    WaitIfEnding();
    RemoveScratch();
}

// Folders are numbered from 1, so index 0 gives "/1". create_directory also returns false for a
// folder that already exists, so an index used twice in a run yields an empty string.
std::string JobFolder(size_t index) {
    std::string folder = gScratch + "/" + std::to_string(index + 1);
    std::error_code error;
    if (!fs::create_directory(folder, error)) return {};
    return folder;
}

void ForEachJob(size_t count, unsigned jobs, const std::function<void(size_t)> &work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // next++ is atomic, so each index goes to exactly one thread. A thread that finishes early
        // simply takes the next one, which evens out long and short jobs.
        for (size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    // Where no more threads can be had, the work goes on with those there are.
    try {
        // Starts at 1 because the calling thread works too: 4 jobs for 2 items start one extra
        // thread, and 0 or 1 jobs start none.
        for (unsigned t = 1; t < jobs && t < count; ++t) threads.emplace_back(worker);
    } catch (const std::system_error &) {
    }
    worker();
    for (std::thread &t : threads) t.join();
}

// The last line of a text that holds more than blanks, without its line end and trailing blanks.
static std::string LastLine(const std::string &text) {
    // For "a\nb \r\n" the end falls on "b" and the search back from there finds the first line
    // feed, giving "b".
    size_t end = text.find_last_not_of(" \r\n\t");
    if (end == std::string::npos) return {};
    size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

CompileOutcome CompileInFolder(const std::string &source, const std::string &folder) {
    ChildRun run;
    run.path = ExecutablePath();
    std::error_code error;
    // Made absolute because the child runs in another folder, where a relative path would point
    // elsewhere.
    run.args = {fs::absolute(source, error).string()};
    run.folder = folder;
    // The compiler's messages are read back as UTF-8, whatever this console is.
    run.environment = {"PAS86_CONSOLE=utf8"};
    run.wallSeconds = 60;
    ChildResult r = RunChild(run);
    CompileOutcome outcome;
    // Exit code 1 takes its message from standard output, other positive codes from standard
    // error. A negative code means no child ran, so it is tested before its error text could pass
    // for the compiler's.
    outcome.compiled = r.exitCode == 0;
    if (outcome.compiled)
        outcome.message = "compiled";
    else if (r.exitCode == 1)
        outcome.message = LastLine(r.output);
    else if (r.exitCode < 0)
        outcome.message = "pas86 cannot be started: " + r.errors;
    else if (!LastLine(r.errors).empty())
        outcome.message = LastLine(r.errors);
    else
        outcome.message = "pas86 ended with exit code " + std::to_string(r.exitCode);
    return outcome;
}

bool ParseWholeNumber(const std::string &text, unsigned long long max, unsigned long long &value) {
    // 19 digits at most reach 9999999999999999999, which still fits in 64 bits, so the sum below
    // cannot overflow. Leading zeros count towards the 19.
    if (text.empty() || text.size() > 19) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
    // Zero is refused, and value is left untouched on every failure.
    if (v == 0 || v > max) return false;
    value = v;
    return true;
}

unsigned DefaultJobs() {
    return ProcessorCount();
}

namespace {

// Why a file cannot be read whole, or empty; its kind and size are looked at before it is opened.
std::string ReadProblem(const std::string &path, std::string &bytes, uintmax_t maxBytes) {
    std::string shown = "'" + Printable(path) + "'";
    // The system's file calls end a path at the first NUL, so the rest of the name would be
    // silently ignored.
    if (path.find('\0') != std::string::npos) return "cannot read " + shown;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // Tested before error, which may be set for a missing path as well.
    if (status.type() == fs::file_type::not_found) {
        std::string problem = shown + " does not exist";
        // A word that looks like an option came after the operands had begun.
        if (path.size() > 1 && path[0] == '-') problem += " (options go before the first operand)";
        return problem;
    }
    if (error) return "cannot read " + shown + ": " + error.message();
    if (status.type() == fs::file_type::directory) return shown + " is a folder, not a file";
    if (status.type() != fs::file_type::regular)
        return shown + " is not a regular file (a device, a FIFO or a socket is not read)";
    uintmax_t size = fs::file_size(path, error);
    if (error) return "cannot read " + shown + ": " + error.message();
    if (size > maxBytes) return shown + " is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read " + shown;
    bytes.clear();
    // Read in blocks up to the limit: a file that grows meanwhile is not followed.
    char block[1 << 16];
    // Can overshoot the limit by up to one block, which is how the size test after the loop
    // notices growth. The last, short read sets the fail bit but not bad, and gcount still tells
    // how much of the block is valid.
    while (in && bytes.size() <= maxBytes) {
        in.read(block, sizeof block);
        bytes.append(block, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return "cannot read " + shown;
    if (bytes.size() > maxBytes) return shown + " is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return {};
}

bool Listed(const std::vector<std::string> &names, const std::string &name) {
    for (const std::string &n : names)
        if (n == name) return true;
    return false;
}

} // namespace

std::string InputProblem(const std::string &path) {
    std::string ignored;
    return ReadProblem(path, ignored, kMaxInputBytes);
}

// Use bytes only on true: after a failure it may hold its old content or part of the file.
bool ReadWholeFile(const std::string &path, std::string &bytes, uintmax_t maxBytes) {
    return ReadProblem(path, bytes, maxBytes).empty();
}

bool AllReadable(const std::vector<std::string> &files) {
    for (const std::string &file : files) {
        std::string problem = InputProblem(file);
        if (!problem.empty()) {
            std::fprintf(stderr, "pas86: %s\n", problem.c_str());
            return false;
        }
    }
    return true;
}

std::string ParseBatchArgs(const std::vector<std::string> &args, const std::vector<std::string> &valued,
                           const std::vector<std::string> &flags, ParsedArgs &parsed,
                           size_t leadingOperands) {
    size_t i = 0;
    bool ended = false;
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--") {
            ended = true;
            ++i;
            break;
        }
        // The first operand; "-" alone is one too.
        if (a.size() < 2 || a[0] != '-') break;
        size_t equals = a.find('=');
        // For "--steps=5" the "=" is at 7, so 5 characters from position 2 give "steps". A single
        // dash or "--=x" leaves the name empty and is refused as unknown.
        std::string name = a.compare(0, 2, "--") != 0
                               ? std::string()
                               : a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        bool isValued = Listed(valued, name);
        if (name.empty() || (!isValued && !(Listed(flags, name) && equals == std::string::npos))) {
            std::error_code ignored;
            bool file = fs::exists(a, ignored);
            return "unknown option '" + Printable(a) + "'" +
                   (file ? " (a file: put \"--\" before the files)" : "");
        }
        for (const auto &option : parsed.options)
            if (option.first == name) return "--" + name + " is given twice";
        std::string value;
        if (isValued && equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (isValued) {
            // A separate value may not begin with "-", so a forgotten value does not swallow the
            // next option; "--name=-x" still passes one.
            if (i + 1 == args.size() || (!args[i + 1].empty() && args[i + 1][0] == '-'))
                return "--" + name + " needs a value";
            value = args[++i];
        }
        parsed.options.emplace_back(name, value);
    }
    for (; i < args.size(); ++i) {
        // With leadingOperands 1, "TESTS -- -a.pas" gives the operands "TESTS" and "-a.pas". Only
        // one "--" is dropped; later ones are operands.
        if (!ended && parsed.operands.size() == leadingOperands && args[i] == "--") {
            ended = true;
            continue;
        }
        parsed.operands.push_back(args[i]);
    }
    return {};
}
