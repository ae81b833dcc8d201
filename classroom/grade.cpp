#include "classroom/grade.h"

#include "classroom/batch.h"
#include "classroom/screen.h"
#include "classroom/table.h"
#include "platform/cp866.h"
#include "platform/names.h"
#include "platform/outfile.h"
#include "platform/process.h"
#include "report/outputfiles.h"
#include "tools/asm86/asm86.h"
#include "tools/dos86/dos86.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

const char kGradeHelp[] =
    "  --grade [OPTION...] TESTS [--] FILE...\n"
    "                 compile each FILE and run it against every case of the folder TESTS: NAME.in\n"
    "                 holds the keys typed (may be missing: no keys), NAME.out what the program must\n"
    "                 print, both code page 866 or UTF-8 text. A case passes when the screen equals\n"
    "                 NAME.out, or equals it once the echo of the keys the program read is taken out\n"
    "                 of the screen (the typed characters, each once, in the order typed), CR bytes\n"
    "                 being ignored in both and one line end at the very end of either. It fails when\n"
    "                 the program waits for more keys than NAME.in gives, uses up its steps or time,\n"
    "                 or stops on a fault. Prints a table, one row a program, and a summary; exit\n"
    "                 code 0 when every program passes every case, else 1. The options come before\n"
    "                 TESTS, each once; every word after TESTS is a FILE, even one that begins with\n"
    "                 \"-\" (\"--\" before or right after TESTS ends the options as well). Each FILE,\n"
    "                 NAME.in and NAME.out must be a regular file of at most 4 MiB\n"
    "    --steps=N    steps each run may take, a step being an instruction or one repetition\n"
    "                 of a repeated string instruction (default 100000000)\n"
    "    --time=S     seconds of processor time each run may take (default 5)\n"
    "    --report=FILE.csv  also write the table as CSV (UTF-8), whole or not at all (the\n"
    "                       old report stays when the run fails); it may not be a FILE, lie\n"
    "                       in TESTS or end in .pas\n"
    "    --jobs=N     compiles and runs at once (default: one per processor)\n";

const char kGradeHelpRussian[] =
    "  --grade [ПАРАМЕТР...] ТЕСТЫ [--] ФАЙЛ...\n"
    "                 компилировать каждый ФАЙЛ и выполнить его на каждом тесте папки ТЕСТЫ: ИМЯ.in\n"
    "                 содержит нажатые клавиши (может отсутствовать: клавиш нет), ИМЯ.out - то, что\n"
    "                 программа должна напечатать, оба - текст в кодовой странице 866 или UTF-8. Тест\n"
    "                 пройден, когда экран равен ИМЯ.out или равен ему без эха клавиш, прочитанных\n"
    "                 программой (набранные символы, каждый один раз, в порядке набора); байты CR в\n"
    "                 обоих не учитываются, как и один конец строки в самом конце любого из них. Тест\n"
    "                 не пройден, когда программа ждёт больше клавиш, чем даёт ИМЯ.in, исчерпывает\n"
    "                 шаги или время или останавливается на сбое. Печатает таблицу, по строке на\n"
    "                 программу, и итог; код завершения 0, когда каждая программа проходит каждый\n"
    "                 тест, иначе 1. Параметры идут до ТЕСТОВ, каждый один раз; каждое слово после\n"
    "                 ТЕСТОВ - ФАЙЛ, даже начинающееся с \"-\" (\"--\" перед ТЕСТАМИ или сразу после\n"
    "                 них тоже завершает параметры). Каждый ФАЙЛ, ИМЯ.in и ИМЯ.out должен быть\n"
    "                 обычным файлом не больше 4 МиБ\n"
    "    --steps=N    шагов на каждый запуск; шаг - команда или одно повторение повторяемой\n"
    "                 строковой команды (по умолчанию 100000000)\n"
    "    --time=S     секунд процессорного времени на каждый запуск (по умолчанию 5)\n"
    "    --report=ФАЙЛ.csv  ещё и записать таблицу в CSV (UTF-8), целиком или никак (старый\n"
    "                       отчёт остаётся, если проверка не удалась); это не может быть ФАЙЛ,\n"
    "                       лежать в ТЕСТАХ или оканчиваться на .pas\n"
    "    --jobs=N     компиляций и запусков одновременно (по умолчанию: по одному на процессор)\n";

namespace {

constexpr unsigned long long kDefaultSteps = 100'000'000;
constexpr unsigned long long kMaxSteps = 1'000'000'000'000'000;
constexpr unsigned long long kDefaultSeconds = 5;
constexpr unsigned long long kMaxSeconds = 1'000'000;
constexpr unsigned long long kMaxJobs = 1024;
// Bytes of a screen kept at least; a program that prints more fails with its screen cut short.
constexpr size_t kScreenLimit = size_t{1} << 20;

// A listing longer than this could not assemble into the 8086's one code segment of 64 KiB.
constexpr uintmax_t kMaxListingBytes = uintmax_t{64} << 20;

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
    error = ParseBatchArgs(args, {"steps", "time", "report", "jobs"}, {}, parsed, 1);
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
    std::string e = PathName(p.extension());
    for (char &c : e)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return e == ".in" || e == ".out" ? e : std::string();
}

bool LoadCases(const std::string &folder, std::vector<TestCase> &cases, std::vector<std::string> &paths,
               std::string &error) {
    std::error_code ec;
    std::string shown = "'" + Printable(folder) + "'";
    if (!fs::is_directory(NamePath(folder), ec))
        return error = shown + " is not a folder of test cases", false;
    // By name, in order: the keys file and the expected screen.
    std::map<std::string, std::pair<std::string, std::string>> files;
    for (fs::directory_iterator it(NamePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::string extension = CaseExtension(it->path());
        if (extension.empty()) continue;
        auto &pair = files[PathName(it->path().stem())];
        (extension == ".in" ? pair.first : pair.second) = PathName(it->path());
        paths.push_back(PathName(it->path()));
    }
    if (ec) return error = "cannot read the folder " + shown, false;
    // Every file of a case is looked at before any is read: a FIFO or a device is never opened.
    for (const std::string &path : paths)
        if (error = InputProblem(path); !error.empty()) return false;
    for (const auto &[name, casePaths] : files) {
        const auto &[keys, expected] = casePaths;
        if (expected.empty())
            return error = "'" + Printable(keys) + "' has no '" + Printable(name) + ".out' beside it", false;
        TestCase c;
        c.name = name;
        if (!ReadWholeFile(expected, c.expected))
            return error = "cannot read '" + Printable(expected) + "'", false;
        if (!keys.empty() && !ReadWholeFile(keys, c.keys))
            return error = "cannot read '" + Printable(keys) + "'", false;
        c.expected = CaseText(c.expected);
        c.keys = CaseText(c.keys);
        cases.push_back(c);
    }
    if (cases.empty()) return error = "no test cases (NAME.out files) in " + shown, false;
    return true;
}

// ---- the three steps of grading one program: compile, assemble, run one case ----

CompileOutcome Compile(const std::string &file, const std::string &folder) {
    return CompileInFolder(file, folder);
}

// Assembles the folder's EndFil.asm with asm86's library in this process; the executable stays in memory
// for the runs.
CompileOutcome Assemble(const std::string &folder, std::string &executable) {
    CompileOutcome outcome;
    std::string text;
    if (!ReadWholeFile(folder + "/" + kAsmFileName, text, kMaxListingBytes)) {
        // The compiler wrote it: a file that cannot be read back is the machine's failure.
        outcome.message = std::string("asm86: cannot read ") + kAsmFileName;
        ReportHostFailure("cannot read '" + folder + "/" + kAsmFileName + "'");
        return outcome;
    }
    asm86::Assembly assembly = asm86::Assemble(text, false);
    outcome.compiled = assembly.Ok();
    if (!assembly.Ok())
        outcome.message = "asm86: " + asm86::FormatDiagnostic(kAsmFileName, assembly.errors.front());
    executable = std::move(assembly.executable);
    return outcome;
}

// The case's keys as dos86 takes them from a file: LF is Enter (0Dh), CR LF one Enter. A key asked for
// after the last one fails the case, and the run ends there.
class CaseKeyboard final : public Dos86Keyboard {
  public:
    explicit CaseKeyboard(const std::string &keys) : keys_(keys) {}
    Dos86Key Read(uint8_t &key) override {
        while (next_ < keys_.size()) {
            uint8_t byte = static_cast<uint8_t>(keys_[next_++]);
            bool afterCr = lastWasCr_;
            lastWasCr_ = byte == '\r';
            if (byte == '\n' && afterCr) continue;
            key = byte == '\n' ? '\r' : byte;
            return Dos86Key::kKey;
        }
        beyond_ = true;
        return Dos86Key::kFailed;
    }
    size_t Taken() const { return next_; }
    bool Beyond() const { return beyond_; }

  private:
    const std::string &keys_;
    size_t next_ = 0;
    bool lastWasCr_ = false;
    bool beyond_ = false;
};

// The screen's text; the cursor and the scrolling of a terminal are no part of it.
class CaseScreen final : public Dos86Screen {
  public:
    explicit CaseScreen(size_t limit) : limit_(limit) {}
    bool Write(std::string_view cp866) override {
        size_t room = text_.size() < limit_ ? limit_ - text_.size() : 0;
        text_.append(cp866.substr(0, room));
        truncated_ = truncated_ || cp866.size() > room;
        return true;
    }
    bool SetCursor(unsigned, unsigned) override { return true; }
    bool ScrollWindow(unsigned, unsigned, unsigned, unsigned, unsigned, uint8_t) override { return true; }
    std::string &Text() { return text_; }
    bool Truncated() const { return truncated_; }

  private:
    size_t limit_;
    std::string text_;
    bool truncated_ = false;
};

// Runs the executable on one case with dos86's machine in this thread, the step budget and this
// thread's processor time as its limits (the process's own clock counts every thread at once).
CaseRun RunCase(const std::string &executable, const TestCase &c, const Options &options) {
    CaseRun result;
    CaseKeyboard keyboard(c.keys);
    CaseScreen screen(std::max<size_t>(kScreenLimit, 4 * c.expected.size()));
    Dos86Machine machine;
    std::string error;
    if (!machine.Load(reinterpret_cast<const uint8_t *>(executable.data()), executable.size(), error)) {
        result.failure = "dos86: " + error;
        return result;
    }
    machine.Attach(&keyboard, &screen);
    machine.SetStepBudget(options.steps);
    // A run goes on no further once the work is stopping: its verdict is never shown.
    Dos86RunToEnd(machine, options.seconds, ThreadProcessorSeconds, Stopping);
    result.keysRead = keyboard.Taken();
    if (keyboard.Beyond())
        result.failure = "waits for more keys than the case gives";
    else if (machine.ExitCode() == kDos86ExitStepBudget && machine.Steps() >= options.steps)
        result.failure = "step limit of " + std::to_string(options.steps) + " instructions used up";
    else if (machine.ExitCode() == kDos86ExitStepBudget)
        result.failure = "time limit of " + std::to_string(options.seconds) + " s used up";
    else if (machine.ExitCode() == kDos86ExitEmulatorFault)
        result.failure = "fault: " + machine.Fault();
    else if (machine.ExitCode() == kDos86ExitHostError)
        result.failure = "dos86: " + machine.Fault();
    result.screen = std::move(screen.Text());
    result.truncated = screen.Truncated();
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

// Compiles and assembles a program in a folder of its own, removed then: the runs need the executable
// alone, which stays in memory.
Grade Prepare(size_t index, const std::string &file, std::string &executable) {
    Grade g;
    g.file = file;
    std::string folder = JobFolder(index);
    if (folder.empty()) {
        g.compile = "cannot create a scratch folder";
        return g;
    }
    CompileOutcome compiled = Compile(file, folder);
    if (compiled.compiled) compiled = Assemble(folder, executable);
    RemoveJobFolder(folder);
    g.compiled = compiled.compiled;
    g.compile = compiled.compiled ? "compiled" : compiled.message;
    return g;
}

// Every program first, then every run of a program on a case, each spread over the processors: a
// program that hangs on all its cases takes no longer than one that hangs on one.
std::vector<Grade> GradeAll(const Options &options, const std::vector<TestCase> &cases) {
    size_t count = options.files.size();
    std::vector<Grade> grades(count);
    std::vector<std::string> executables(count);
    ForEachJob(count, options.jobs,
               [&](size_t i) { grades[i] = Prepare(i, options.files[i], executables[i]); });
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < count; ++i)
        for (size_t k = 0; grades[i].compiled && k < cases.size(); ++k) runs.emplace_back(i, k);
    std::vector<Verdict> verdicts(runs.size());
    ForEachJob(runs.size(), options.jobs, [&](size_t r) {
        auto [i, k] = runs[r];
        verdicts[r] = Judge(cases[k], RunCase(executables[i], cases[k], options));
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

std::string ReportText(const std::vector<Grade> &grades, size_t cases) {
    std::vector<std::vector<std::string>> rows = {
        {"program", "compile", "passed", "cases", "first failing case", "difference"}};
    for (const Grade &g : grades)
        rows.push_back(
            {g.file, g.compile, std::to_string(g.passed), std::to_string(cases), g.failedCase, g.difference});
    return CsvText(rows);
}

// Whether `inner` is `outer` or lies somewhere inside it, both absolute and without "." or "..".
bool Inside(const fs::path &inner, const fs::path &outer) {
    auto i = inner.begin();
    for (const fs::path &part : outer) {
        if (i == inner.end() || *i != part) return false;
        ++i;
    }
    return true;
}

// Why the report cannot be written where it is named, or empty. It replaces no file the run reads: no
// program, nothing inside the folder of test cases, and no .pas file (a later run would take it for a
// program); the folder it goes into must be there.
std::string ReportProblem(const Options &options, const std::vector<std::string> &caseFiles) {
    const fs::path report = NamePath(options.report);
    std::string shown = "the report '" + Printable(options.report) + "'";
    std::string extension = PathName(report.extension());
    for (char &c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::error_code ec;
    fs::file_status status = fs::status(report, ec);
    bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) return shown + " is not a regular file";
    auto same = [&](const std::string &other) {
        std::error_code ignored;
        return exists && fs::equivalent(report, NamePath(other), ignored);
    };
    for (const std::string &file : options.files)
        if (same(file)) return shown + " is the program '" + Printable(file) + "'";
    for (const std::string &file : caseFiles)
        if (same(file)) return shown + " is the test case '" + Printable(file) + "'";
    if (extension == ".pas") return shown + " may not be a .pas file";
    if (report.filename().empty()) return shown + " names no file";
    fs::path absolute = fs::absolute(report, ec);
    if (ec) return "cannot write " + shown + ": " + ec.message();
    std::error_code unresolved;
    fs::path where = fs::weakly_canonical(absolute, ec),
             tests = fs::canonical(NamePath(options.tests), unresolved);
    if (ec || unresolved) return "cannot tell where " + shown + " goes: " + (ec ? ec : unresolved).message();
    if (Inside(where, tests))
        return shown + " lies inside the folder of test cases '" + Printable(options.tests) + "'";
    if (!fs::is_directory(absolute.parent_path(), ec))
        return "cannot write " + shown + ": its folder is not there";
    return {};
}

// Whether a file can be created beside the report: found before the work, not after it.
bool CanWriteBeside(const std::string &path, std::string &error) {
    PendingFile probe;
    if (!WritePending(path, {}, probe, error)) return false;
    DropPending(probe);
    return true;
}

void ReportFailure(const std::string &report, const std::string &error) {
    std::fprintf(stderr, "pas86: cannot write the report '%s': %s\n", Printable(report).c_str(),
                 error.c_str());
}

} // namespace

int RunGradeCommand(const std::vector<std::string> &args) {
    Options options;
    std::string error;
    std::vector<TestCase> cases;
    std::vector<std::string> caseFiles;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "pas86: %s\nTry 'pas86 --help'.\n", error.c_str());
        return 2;
    }
    if (!LoadCases(options.tests, cases, caseFiles, error)) {
        std::fprintf(stderr, "pas86: %s\n", error.c_str());
        return 2;
    }
    if (!AllReadable(options.files)) return 2;
    // Everything about the report that can be told is told before the work.
    if (!options.report.empty()) {
        std::string problem = ReportProblem(options, caseFiles);
        if (!problem.empty()) {
            std::fprintf(stderr, "pas86: %s\n", problem.c_str());
            return 2;
        }
        if (!CanWriteBeside(options.report, error)) {
            ReportFailure(options.report, error);
            return 2;
        }
    }
    if (!BeginScratch()) return 2;
    std::vector<Grade> grades = GradeAll(options, cases);
    EndScratch();
    // No row is shown when the machine failed: a program would be blamed for it.
    if (EndedByHostFailure()) return 2;
    bool allPassed = std::all_of(grades.begin(), grades.end(),
                                 [&](const Grade &g) { return g.compiled && g.passed == cases.size(); });
    int code = allPassed ? 0 : 1;
    // The report first: whatever becomes of standard output, it is written.
    if (!options.report.empty() && !ReplaceFile(options.report, ReportText(grades, cases.size()), error)) {
        ReportFailure(options.report, error);
        code = 2;
    }
    PrintTable(grades, cases.size());
    return code;
}
