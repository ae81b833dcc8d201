#include "classroom/batch.h"

#include "classroom/table.h"
#include "platform/names.h"
#include "platform/process.h"
#include "report/outputfiles.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The limits of a compile: a file far larger than the listing of any program that fits the one 64 KiB
// code segment (under 1 MiB), memory far beyond the compiler's fixed tables, and processor time far
// beyond the compile of the largest program (a few tenths of a second).
constexpr unsigned long long kCompileFileBytes = 16ull << 20;
constexpr unsigned long long kCompileMemoryBytes = 1ull << 30;
constexpr unsigned kCompileCpuSeconds = 10;
constexpr double kCompileWallSeconds = 60;

// A failure of the machine is tried again this many times, the waits doubling from the first.
constexpr int kHostTries = 4;
constexpr int kFirstWaitMs = 20;
// How long the removal that a signal starts waits for the work in progress to stop.
constexpr int kStopWaitMs = 10000;

// A sanitizer's shadow memory needs terabytes of address space: there the memory limit is left out.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLimitMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kLimitMemory = false;
#else
constexpr bool kLimitMemory = true;
#endif
#else
constexpr bool kLimitMemory = true;
#endif

// Set once, under the lock, which the removal that a signal starts takes too.
std::mutex gScratchLock;
std::string gScratch;

// Jobs in progress; the removal waits for none.
std::atomic<int> gBusy{0};

std::mutex gFailureLock;
std::atomic<bool> gHostFailed{false};
std::string gHostFailure;

void RemoveScratch() {
    std::lock_guard<std::mutex> hold(gScratchLock);
    if (gScratch.empty()) return;
    std::error_code ignored;
    fs::remove_all(NamePath(gScratch), ignored);
}

// On an ending signal, after the children are ended: no job takes a new step, those in progress end,
// then everything goes.
void StopAndRemove() {
    for (int waited = 0; gBusy.load() > 0 && waited < kStopWaitMs; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    RemoveScratch();
}

void Wait(int attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kFirstWaitMs << attempt));
}

} // namespace

bool BeginScratch() {
    // The lock is held from before the signals are caught until the folder is known, so that a removal
    // started by a signal in between finds it.
    std::lock_guard<std::mutex> hold(gScratchLock);
    if (!EndChildrenOnSignal(StopAndRemove)) {
        std::fprintf(stderr, "pas86: cannot start the thread that waits for interrupts: %s\n",
                     std::strerror(errno));
        return false;
    }
    gScratch = MakeScratchFolder("pas86-");
    if (gScratch.empty()) {
        std::fprintf(stderr, "pas86: cannot create a scratch folder: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

void EndScratch() {
    WaitIfEnding();
    RemoveScratch();
}

std::string JobFolder(size_t index) {
    std::string folder = gScratch + "/" + std::to_string(index + 1);
    std::error_code error;
    for (int attempt = 0; attempt < kHostTries && !Stopping(); ++attempt) {
        if (fs::create_directory(NamePath(folder), error)) return folder;
        Wait(attempt);
    }
    if (!Stopping()) ReportHostFailure("cannot create a folder in '" + gScratch + "': " + error.message());
    return {};
}

void RemoveJobFolder(const std::string &folder) {
    std::error_code ignored;
    fs::remove_all(NamePath(folder), ignored);
}

bool Stopping() {
    return gHostFailed.load() || EndingBySignal();
}

void ReportHostFailure(const std::string &why) {
    std::lock_guard<std::mutex> hold(gFailureLock);
    if (gHostFailed.load()) return;
    gHostFailure = why;
    gHostFailed = true;
}

bool EndedByHostFailure() {
    if (!gHostFailed.load()) return false;
    std::lock_guard<std::mutex> hold(gFailureLock);
    std::fprintf(stderr, "pas86: %s; the run was stopped and gives no results\n", gHostFailure.c_str());
    return true;
}

void ForEachJob(size_t count, unsigned jobs, const std::function<void(size_t)> &work) {
    std::atomic<size_t> next{0};
    // A job counts as busy before the look at Stopping(), so that the removal a signal starts either
    // waits for it or the job sees the signal and does not start.
    auto worker = [&] {
        for (;;) {
            ++gBusy;
            size_t i = Stopping() ? count : next++;
            if (i < count) work(i);
            --gBusy;
            if (i >= count) break;
        }
    };
    std::vector<std::thread> threads;
    // Where no more threads can be had, the work goes on with those there are.
    try {
        for (unsigned t = 1; t < jobs && t < count; ++t) threads.emplace_back(worker);
    } catch (const std::system_error &) {
    }
    worker();
    for (std::thread &t : threads) t.join();
}

namespace {

// The last line of a text that holds more than blanks, without its line end and trailing blanks.
std::string LastLine(const std::string &text) {
    size_t end = text.find_last_not_of(" \r\n\t");
    if (end == std::string::npos) return {};
    size_t start = text.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, end + 1 - start);
}

// The compiler's message when it cannot open a file: the source was read before, so one of its own.
const char kOpenFailure[] = "Ошибка 13 ";
const char kOwnPrefix[] = "pas86: ";

// Why the machine, not the program, kept the compile from its end; empty when it did not.
std::string HostProblem(const ChildResult &r) {
    if (r.startError != 0) return "cannot start the compiler: " + r.errors;
    // Exit code 2: the compiler could not read or write a file of its own.
    if (r.exitCode == 2) {
        std::string line = LastLine(r.errors);
        if (line.rfind(kOwnPrefix, 0) == 0) line.erase(0, sizeof kOwnPrefix - 1);
        return "the compiler failed in the scratch folder: " + line;
    }
    if (r.exitCode == 1 && LastLine(r.output).rfind(kOpenFailure, 0) == 0)
        return "the compiler cannot open its files in the scratch folder";
    return {};
}

std::string Mebibytes(unsigned long long bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// The message of a compile that did not end well by the program's doing.
std::string ProgramProblem(const ChildResult &r, const std::string &folder) {
    if (r.timedOut)
        return "the compiler ran past its limit of " + std::to_string(static_cast<int>(kCompileWallSeconds)) +
               " s";
    if (r.limit == ChildLimit::FileBytes) {
        std::error_code error;
        bool tokens =
            fs::file_size(NamePath(folder + "/" + kTokenFileName), error) >= kCompileFileBytes && !error;
        return std::string(tokens ? "the token file" : "the listing") + " grew past the limit of " +
               Mebibytes(kCompileFileBytes);
    }
    if (r.limit == ChildLimit::CpuSeconds)
        return "the compiler used up its limit of " + std::to_string(kCompileCpuSeconds) +
               " s of processor time";
    if (r.errors.find("bad_alloc") != std::string::npos)
        return "the compiler ran out of its limit of " + Mebibytes(kCompileMemoryBytes) + " of memory";
    if (!LastLine(r.errors).empty()) return LastLine(r.errors);
    return "pas86 ended with exit code " + std::to_string(r.exitCode);
}

} // namespace

CompileOutcome CompileInFolder(const std::string &source, const std::string &folder,
                               const std::vector<std::string> &options) {
    ChildRun run;
    run.path = ExecutablePath();
    std::error_code error;
    run.args = options;
    run.args.push_back(PathName(fs::absolute(NamePath(source), error)));
    run.folder = folder;
    // The compiler's messages are read back as UTF-8, whatever this console is.
    run.environment = {"PAS86_CONSOLE=utf8"};
    run.wallSeconds = kCompileWallSeconds;
    run.limits.fileBytes = kCompileFileBytes;
    run.limits.memoryBytes = kLimitMemory ? kCompileMemoryBytes : 0;
    run.limits.cpuSeconds = kCompileCpuSeconds;
    CompileOutcome outcome;
    std::string problem;
    for (int attempt = 0; attempt < kHostTries && !Stopping(); ++attempt) {
        if (attempt > 0) Wait(attempt - 1);
        ChildResult r = RunChild(run);
        problem = HostProblem(r);
        if (!problem.empty()) continue;
        outcome.compiled = r.exitCode == 0;
        if (outcome.compiled)
            outcome.message = "compiled";
        else if (r.exitCode == 1)
            outcome.message = LastLine(r.output);
        else
            outcome.message = ProgramProblem(r, folder);
        return outcome;
    }
    if (!Stopping()) ReportHostFailure(problem + " (compiling '" + source + "')");
    outcome.message = problem.empty() ? "the work was stopped" : problem;
    return outcome;
}

bool ParseWholeNumber(const std::string &text, unsigned long long max, unsigned long long &value) {
    if (text.empty() || text.size() > 19) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned long long>(c - '0');
    }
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
    std::string shown = "'"; // appended in place: GCC 12 warns falsely of overlaps in "'" + ... + "'"
    shown += Printable(path);
    shown += '\'';
    if (path.find('\0') != std::string::npos) return "cannot read " + shown;
    std::error_code error;
    fs::file_status status = fs::status(NamePath(path), error);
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
    uintmax_t size = fs::file_size(NamePath(path), error);
    if (error) return "cannot read " + shown + ": " + error.message();
    if (size > maxBytes) return shown + " is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    std::ifstream in(NamePath(path), std::ios::binary);
    if (!in) return "cannot read " + shown;
    bytes.clear();
    // Read in blocks up to the limit: a file that grows meanwhile is not followed.
    char block[1 << 16];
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
        std::string name = a.compare(0, 2, "--") != 0
                               ? std::string()
                               : a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        bool isValued = Listed(valued, name);
        if (name.empty() || (!isValued && !(Listed(flags, name) && equals == std::string::npos))) {
            std::error_code ignored;
            bool file = fs::exists(NamePath(a), ignored);
            return "unknown option '" + Printable(a) + "'" +
                   (file ? " (a file: put \"--\" before the files)" : "");
        }
        for (const auto &option : parsed.options)
            if (option.first == name) return "--" + name + " is given twice";
        std::string value;
        if (isValued && equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (isValued) {
            if (i + 1 == args.size() || (!args[i + 1].empty() && args[i + 1][0] == '-'))
                return "--" + name + " needs a value";
            value = args[++i];
        }
        parsed.options.emplace_back(name, value);
    }
    for (; i < args.size(); ++i) {
        if (!ended && parsed.operands.size() == leadingOperands && args[i] == "--") {
            ended = true;
            continue;
        }
        parsed.operands.push_back(args[i]);
    }
    return {};
}
