#include "driver/batch.h"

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
    EndChildrenOnSignal(RemoveScratch);
    return true;
}

void EndScratch() {
    WaitIfEnding();
    RemoveScratch();
}

std::string JobFolder(size_t index) {
    std::string folder = gScratch + "/" + std::to_string(index + 1);
    std::error_code error;
    if (!fs::create_directory(folder, error)) return {};
    return folder;
}

void ForEachJob(size_t count, unsigned jobs, const std::function<void(size_t)> &work) {
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < count; i = next++) work(i);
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

// The last line of a text that holds more than blanks, without its line end and trailing blanks.
static std::string LastLine(const std::string &text) {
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
    run.args = {fs::absolute(source, error).string()};
    run.folder = folder;
    // The compiler's messages are read back as UTF-8, whatever this console is.
    run.environment = {"PAS86_CONSOLE=utf8"};
    run.wallSeconds = 60;
    ChildResult r = RunChild(run);
    CompileOutcome outcome;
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

bool ReadWholeFile(const std::string &path, std::string &bytes) {
    std::error_code error;
    if (fs::is_directory(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool AllReadable(const std::vector<std::string> &files) {
    for (const std::string &file : files) {
        std::string ignored;
        if (!ReadWholeFile(file, ignored)) {
            std::fprintf(stderr, "pas86: cannot read '%s'\n", file.c_str());
            return false;
        }
    }
    return true;
}

static bool Listed(const std::vector<std::string> &names, const std::string &name) {
    for (const std::string &n : names)
        if (n == name) return true;
    return false;
}

std::string ParseBatchArgs(const std::vector<std::string> &args, const std::vector<std::string> &valued,
                           const std::vector<std::string> &flags, ParsedArgs &parsed) {
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (optionsDone || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            if (!optionsDone && a.size() > 1 && a[0] == '-') return "unknown option '" + a + "'";
            parsed.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsDone = true;
            continue;
        }
        size_t equals = a.find('=');
        std::string name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (Listed(valued, name)) {
            if (equals != std::string::npos) {
                parsed.options.emplace_back(name, a.substr(equals + 1));
            } else if (i + 1 < args.size()) {
                parsed.options.emplace_back(name, args[++i]);
            } else {
                return "--" + name + " needs a value";
            }
        } else if (Listed(flags, name) && equals == std::string::npos) {
            parsed.options.emplace_back(name, "");
        } else {
            return "unknown option '" + a + "'";
        }
    }
    return {};
}
