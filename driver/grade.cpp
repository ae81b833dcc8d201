#include "driver/grade.h"

#include "driver/batch.h"
#include "driver/screen.h"
#include "driver/table.h"
#include "platform/cp866.h"
#include "platform/process.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

const char kGradeHelp[] =
    "  --grade [OPTION...] TESTS FILE...\n"
    "                 compile each FILE and run it against every case of the folder TESTS: NAME.in\n"
    "                 holds the keys typed (may be missing: no keys), NAME.out what the program must\n"
    "                 print, both code page 866 or UTF-8 text. A case passes when the screen equals\n"
    "                 NAME.out, or equals it once the echo of the keys the program read is taken out\n"
    "                 of the screen (the typed characters, each once, in the order typed), CR bytes\n"
    "                 being ignored in both and one line end at the very end of either. It fails when\n"
    "                 the program waits for more keys than NAME.in gives, uses up its steps or time,\n"
    "                 or stops on a fault. Prints a table, one row a program, and a summary; exit\n"
    "                 code 0 when every program passes every case, else 1\n"
    "    --steps=N    instructions each run may take (default 100000000)\n"
    "    --time=S     seconds of processor time each run may take (default 5)\n"
    "    --report=FILE.csv  also write the table as CSV (UTF-8)\n"
    "    --jobs=N     compiles and runs at once (default: one per processor)\n";

namespace {

constexpr unsigned long long kDefaultSteps = 100'000'000;
constexpr unsigned long long kMaxSteps = 1'000'000'000'000'000;
constexpr unsigned long long kDefaultSeconds = 5;
constexpr unsigned long long kMaxSeconds = 1'000'000;
constexpr unsigned long long kMaxJobs = 1024;
// Given to the program after the case's keys: a program that reads it asked for more keys than the case
// has. It is the key a program gets at the end of input anyway.
constexpr char kBeyondKeys = 0x1A;
// dos86's exit codes for its limits, its faults and its own failures.
constexpr int kLimitExit = 124;
constexpr int kFaultExit = 125;
constexpr int kHostExit = 126;

const char kExeName[] = "EndFil.exe";
const char kAsmName[] = "EndFil.asm";
const char kKeysName[] = "keys-";

struct Options {
    unsigned long long steps = kDefaultSteps;
    unsigned long long seconds = kDefaultSeconds;
    unsigned jobs = 0;
    std::string report;
    std::string tests;
    std::vector<std::string> files;
};

struct TestCase {
    std::string name;
    std::string keys;     // code page 866 bytes
    std::string expected; // code page 866 bytes
};

// One run of a program on one case, as it is judged.
struct CaseRun {
    std::string failure;    // why the run fails whatever it printed: a limit, a fault, a key too many
    std::string screen;     // what it printed, code page 866 bytes
    bool truncated = false; // it printed more than was kept
    size_t keysRead = 0;    // bytes of the case's keys it took
};

struct Verdict {
    bool passed = false;
    std::string detail;
};

// One row of the table.
struct Grade {
    std::string file;
    bool compiled = false;
    std::string compile; // "compiled" or why not
    unsigned passed = 0;
    std::string failedCase;
    std::string difference;
};

// ---- options and test cases ----

bool ParseOptions(const std::vector<std::string> &args, Options &options, std::string &error) {
    ParsedArgs parsed;
    error = ParseBatchArgs(args, {"steps", "time", "report", "jobs"}, {}, parsed);
    if (!error.empty()) return false;
    for (const auto &[name, value] : parsed.options) {
        unsigned long long n = 0;
        if (name == "report") {
            if (value.empty()) return error = "--report needs a file name", false;
            options.report = value;
        } else if (name == "steps") {
            if (!ParseWholeNumber(value, kMaxSteps, n))
                return error = "--steps needs a whole number of instructions from 1 to 10^15", false;
            options.steps = n;
        } else if (name == "time") {
            if (!ParseWholeNumber(value, kMaxSeconds, n))
                return error = "--time needs a whole number of seconds from 1 to 10^6", false;
            options.seconds = n;
        } else if (name == "jobs") {
            if (!ParseWholeNumber(value, kMaxJobs, n))
                return error = "--jobs needs a whole number from 1 to 1024", false;
            options.jobs = static_cast<unsigned>(n);
        }
    }
    if (parsed.operands.size() < 2)
        return error = "--grade needs a folder of test cases and a program", false;
    options.tests = parsed.operands[0];
    options.files.assign(parsed.operands.begin() + 1, parsed.operands.end());
    if (options.jobs == 0) options.jobs = DefaultJobs();
    return true;
}

// Text of a case file: UTF-8 with characters beyond ASCII is turned into code page 866.
std::string CaseText(const std::string &bytes) {
    return IsUtf8BeyondAscii(bytes) ? Utf8ToCp866(bytes) : bytes;
}

// ".in" or ".out" for the files of a case, in any case of letters (a folder written on DOS says ".OUT").
std::string CaseExtension(const fs::path &p) {
    std::string e = p.extension().string();
    for (char &c : e)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return e == ".in" || e == ".out" ? e : std::string();
}

bool LoadCases(const std::string &folder, std::vector<TestCase> &cases, std::string &error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return error = "'" + folder + "' is not a folder of test cases", false;
    // By name, in order: the keys file and the expected screen.
    std::map<std::string, std::pair<std::string, std::string>> files;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        std::string extension = CaseExtension(it->path());
        if (extension.empty() || it->is_directory(kind)) continue;
        auto &pair = files[it->path().stem().string()];
        (extension == ".in" ? pair.first : pair.second) = it->path().string();
    }
    if (ec) return error = "cannot read the folder '" + folder + "'", false;
    for (const auto &[name, paths] : files) {
        const auto &[keys, expected] = paths;
        if (expected.empty()) return error = "'" + keys + "' has no '" + name + ".out' beside it", false;
        TestCase c;
        c.name = name;
        if (!ReadWholeFile(expected, c.expected)) return error = "cannot read '" + expected + "'", false;
        if (!keys.empty() && !ReadWholeFile(keys, c.keys)) return error = "cannot read '" + keys + "'", false;
        c.expected = CaseText(c.expected);
        c.keys = CaseText(c.keys);
        cases.push_back(c);
    }
    if (cases.empty()) return error = "no test cases (NAME.out files) in '" + folder + "'", false;
    return true;
}

// ---- the three steps of grading one program: compile, assemble, run one case ----

CompileOutcome Compile(const std::string &file, const std::string &folder) {
    return CompileInFolder(file, folder);
}

CompileOutcome Assemble(const std::string &folder) {
    ChildRun run;
    run.path = ToolBeside("asm86");
    run.args = {"-o", kExeName, kAsmName};
    run.folder = folder;
    run.wallSeconds = 60;
    ChildResult r = RunChild(run);
    CompileOutcome outcome;
    outcome.compiled = r.exitCode == 0;
    if (r.exitCode < 0)
        outcome.message = "asm86 cannot be started: " + r.errors;
    else if (r.exitCode != 0)
        outcome.message = "asm86: " + FirstLine(r.errors);
    return outcome;
}

// The instructions dos86 reports with --stats ("dos86: N instructions in ..."), or 0.
unsigned long long StepsRun(const std::string &errors) {
    const std::string kPrefix = "dos86: ", kCount = " instructions in ";
    size_t count = errors.rfind(kCount);
    if (count == std::string::npos) return 0;
    size_t at = errors.rfind(kPrefix, count);
    if (at == std::string::npos) return 0;
    unsigned long long steps = 0;
    for (size_t i = at + kPrefix.size(); i < count && errors[i] >= '0' && errors[i] <= '9'; ++i)
        steps = steps * 10 + static_cast<unsigned long long>(errors[i] - '0');
    return steps;
}

// dos86's first message line without its "dos86: ".
std::string DosMessage(const std::string &errors) {
    std::string line = FirstLine(errors);
    const std::string kPrefix = "dos86: ";
    return line.rfind(kPrefix, 0) == 0 ? line.substr(kPrefix.size()) : line;
}

// Why a run of dos86 failed whatever it printed, or empty.
std::string RunFailure(const ChildResult &r, bool beyondKeys, const Options &options) {
    if (r.exitCode < 0) return "dos86 cannot be started: " + r.errors;
    if (beyondKeys) return "waits for more keys than the case gives";
    if (r.timedOut) return "time limit of " + std::to_string(options.seconds) + " s used up";
    if (r.exitCode == kLimitExit) {
        if (StepsRun(r.errors) >= options.steps)
            return "step limit of " + std::to_string(options.steps) + " instructions used up";
        return "time limit of " + std::to_string(options.seconds) + " s used up";
    }
    if (r.exitCode == kFaultExit) return "fault: " + DosMessage(r.errors);
    if (r.exitCode == kHostExit) return "dos86: " + DosMessage(r.errors);
    if (r.exitCode > 128) return "dos86 ended by signal " + std::to_string(r.exitCode - 128);
    return {};
}

// Runs the program of `folder` on case number `index`, whose keys get a file of their own there.
CaseRun RunCase(const std::string &folder, size_t index, const TestCase &c, const Options &options) {
    CaseRun result;
    std::string keysPath = folder + "/" + kKeysName + std::to_string(index + 1);
    {
        std::ofstream keys(keysPath, std::ios::binary | std::ios::trunc);
        keys << c.keys << kBeyondKeys;
        if (!keys.flush()) {
            result.failure = "cannot write the keys in the scratch folder";
            return result;
        }
    }
    int input = OpenInput(keysPath);
    if (input < 0) {
        result.failure = "cannot read the keys in the scratch folder";
        return result;
    }
    ChildRun run;
    run.path = ToolBeside("dos86");
    run.args = {"--screen=raw", "--stats", "--steps=" + std::to_string(options.steps),
                "--time=" + std::to_string(options.seconds), kExeName};
    run.folder = folder;
    run.input = input;
    // dos86 counts processor time; the wall clock only catches a run that stalls.
    run.wallSeconds = 2.0 * static_cast<double>(options.seconds) + 5;
    run.outputLimit = std::max<size_t>(size_t{1} << 20, 4 * c.expected.size());
    // A program that has read past the keys has failed the case: it need not spin on to its limit.
    run.endWhen = [&] { return InputPosition(input) > static_cast<long long>(c.keys.size()); };
    ChildResult r = RunChild(run);
    // The child read its keys through this same open file, so the offset tells how many it took.
    long long offset = InputPosition(input);
    CloseInput(input);
    if (offset > 0) result.keysRead = static_cast<size_t>(offset);
    result.failure = RunFailure(r, result.keysRead > c.keys.size(), options);
    result.screen = std::move(r.output);
    result.truncated = r.truncated;
    return result;
}

// ---- judging a run ----

Verdict Judge(const TestCase &c, const CaseRun &run) {
    Verdict v;
    if (!run.failure.empty()) {
        v.detail = run.failure;
        return v;
    }
    std::string echo = c.keys.substr(0, std::min(run.keysRead, c.keys.size()));
    ScreenComparison cmp = CompareScreen(run.screen, echo, c.expected);
    v.passed = cmp.equal;
    v.detail = cmp.difference;
    if (!v.passed && run.truncated)
        v.detail += " (the output was cut short at " + std::to_string(run.screen.size()) + " bytes)";
    return v;
}

// Compiles and assembles a program in a folder of its own; the folder is kept for its runs.
Grade Prepare(size_t index, const std::string &file, std::string &folder) {
    Grade g;
    g.file = file;
    folder = JobFolder(index);
    if (folder.empty()) {
        g.compile = "cannot create a scratch folder";
        return g;
    }
    CompileOutcome compiled = Compile(file, folder);
    if (compiled.compiled) compiled = Assemble(folder);
    g.compiled = compiled.compiled;
    g.compile = compiled.compiled ? "compiled" : compiled.message;
    return g;
}

// Every program first, then every run of a program on a case, each spread over the processors: a
// program that hangs on all its cases takes no longer than one that hangs on one.
std::vector<Grade> GradeAll(const Options &options, const std::vector<TestCase> &cases) {
    size_t count = options.files.size();
    std::vector<Grade> grades(count);
    std::vector<std::string> folders(count);
    ForEachJob(count, options.jobs, [&](size_t i) { grades[i] = Prepare(i, options.files[i], folders[i]); });
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; grades[i].compiled && k < cases.size(); ++k) runs.emplace_back(i, k);
    std::vector<Verdict> verdicts(runs.size());
    ForEachJob(runs.size(), options.jobs, [&](size_t r) {
        auto [i, k] = runs[r];
        verdicts[r] = Judge(cases[k], RunCase(folders[i], k, cases[k], options));
    });
    for (size_t r = 0; r < runs.size(); ++r) {
        Grade &g = grades[runs[r].first];
        if (verdicts[r].passed) {
            ++g.passed;
        } else if (g.failedCase.empty()) {
            g.failedCase = cases[runs[r].second].name;
            g.difference = verdicts[r].detail;
        }
    }
    return grades;
}

// ---- the report ----

std::string PassedText(const Grade &g, size_t cases) {
    return std::to_string(g.passed) + "/" + std::to_string(cases);
}

std::string FailureText(const Grade &g) {
    return g.failedCase.empty() ? std::string() : g.failedCase + ": " + g.difference;
}

void PrintTable(const std::vector<Grade> &grades, size_t cases) {
    std::vector<std::vector<std::string>> rows = {{"program", "compile", "passed", "first failing case"}};
    for (const Grade &g : grades) rows.push_back({g.file, g.compile, PassedText(g, cases), FailureText(g)});
    std::printf("%s", TextTable(rows).c_str());
    size_t all = 0, some = 0, none = 0;
    for (const Grade &g : grades) {
        if (!g.compiled)
            ++none;
        else if (g.passed == cases)
            ++all;
        else
            ++some;
    }
    auto count = [](size_t n, const char *one, const char *many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::printf("%s, %s each: %zu passed every case, %zu failed a case, %zu did not compile\n",
                count(grades.size(), "program", "programs").c_str(), count(cases, "case", "cases").c_str(),
                all, some, none);
}

bool WriteReport(std::ofstream &out, const std::vector<Grade> &grades, size_t cases) {
    std::vector<std::vector<std::string>> rows = {
        {"program", "compile", "passed", "cases", "first failing case", "difference"}};
    for (const Grade &g : grades)
        rows.push_back(
            {g.file, g.compile, std::to_string(g.passed), std::to_string(cases), g.failedCase, g.difference});
    out << CsvText(rows);
    out.close();
    return !out.fail();
}

} // namespace

int RunGradeCommand(const std::vector<std::string> &args) {
    Options options;
    std::string error;
    std::vector<TestCase> cases;
    if (!ParseOptions(args, options, error) || !LoadCases(options.tests, cases, error)) {
        std::fprintf(stderr, "pas86: %s\nTry 'pas86 --help'.\n", error.c_str());
        return 2;
    }
    for (const std::string &file : options.files) {
        std::string ignored;
        if (!ReadWholeFile(file, ignored)) {
            std::fprintf(stderr, "pas86: cannot read '%s'\n", file.c_str());
            return 2;
        }
    }
    // The report is created first: a name that cannot be written is found before the work.
    std::ofstream report;
    if (!options.report.empty()) {
        report.open(options.report, std::ios::binary | std::ios::trunc);
        if (!report) {
            std::fprintf(stderr, "pas86: cannot write '%s'\n", options.report.c_str());
            return 2;
        }
    }
    if (!BeginScratch()) return 2;
    std::vector<Grade> grades = GradeAll(options, cases);
    EndScratch();
    PrintTable(grades, cases.size());
    if (!options.report.empty() && !WriteReport(report, grades, cases.size())) {
        std::fprintf(stderr, "pas86: cannot write '%s'\n", options.report.c_str());
        return 2;
    }
    bool allPassed = std::all_of(grades.begin(), grades.end(),
                                 [&](const Grade &g) { return g.compiled && g.passed == cases.size(); });
    return allPassed ? 0 : 1;
}
