// pas86 --grade and --similar, run as a teacher runs them: on folders of programs and test cases.
#include "../compiler/harness.h"
#include "../e2e/run.h"
#include "platform/process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode;
    std::string out, err;
};

Outcome Pas86(const std::vector<std::string> &args, const std::string &folder) {
    ChildRun run;
    run.path = PAS86_PATH;
    run.args = args;
    run.folder = folder;
    run.wallSeconds = 120;
    ChildResult r = RunChild(run);
    return {r.exitCode, r.output, r.errors};
}

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path &p, const std::string &bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of its own for each test, removed afterwards.
class Folder {
  public:
    Folder() : path_(MakeScratchFolder("pas86-test-")) {}
    ~Folder() { fs::remove_all(path_); }
    const std::string &path() const { return path_; }
    // A program: UTF-8 with "\n" line ends, written as code page 866 with CR LF.
    void Program(const std::string &name, const std::string &utf8) const {
        WriteFile(path_ + "/" + name, DosText(utf8));
    }
    // A test case: keys and expected screen, UTF-8 with "\n" line ends, written in code page 866.
    void Case(const std::string &name, const std::string &keys, const std::string &screen) const {
        WriteFile(path_ + "/tests/" + name + ".in", keys);
        WriteFile(path_ + "/tests/" + name + ".out", Console(screen));
    }
    // The names of the files in the folder and its subfolders.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto &e : fs::recursive_directory_iterator(path_))
            if (!e.is_directory()) names.push_back(fs::relative(e.path(), path_).string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

const std::string kGrading = std::string(EXAMPLES_DIR) + "/grading";

TEST(Grade, WorkedExample) {
    Folder out;
    std::string csv = out.path() + "/grades.csv";
    Outcome r =
        Pas86({"--grade", "--report", csv, "tests", "--", "anna.pas", "boris.pas", "gleb.pas", "vera.pas"},
              kGrading);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(
        r.out,
        "program    compile                             passed  first failing case\n"
        "anna.pas   compiled                            3/3\n"
        "boris.pas  compiled                            3/3\n"
        "gleb.pas   Ошибка 23 ! BEGIN отсутствует ! 15  0/3\n"
        "vera.pas   compiled                            2/3     three: line 7: \"Наибольшее: 0\" instead "
        "of \"Наибольшее: -1\"\n"
        "4 programs, 3 cases each: 2 passed every case, 1 failed a case, 1 did not compile\n");
    EXPECT_EQ(ReadFile(csv), "program,compile,passed,cases,first failing case,difference\r\n"
                             "anna.pas,compiled,3,3,,\r\n"
                             "boris.pas,compiled,3,3,,\r\n"
                             "gleb.pas,Ошибка 23 ! BEGIN отсутствует ! 15,0,3,,\r\n"
                             "vera.pas,compiled,2,3,three,\"line 7: \"\"Наибольшее: 0\"\" instead of "
                             "\"\"Наибольшее: -1\"\"\"\r\n");
}

TEST(Similar, WorkedExample) {
    Outcome r = Pas86({"--similar", "anna.pas", "boris.pas", "gleb.pas", "vera.pas"}, kGrading);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "100%  anna.pas  boris.pas\n"
                     "      lines 1-21 ~ 1-18\n"
                     "1 pair of 4 programs at 80% or more (runs of 8 tokens or more)\n");
    // Lower, the independent solutions show, gleb's too: his lexical phase ran to the end.
    r = Pas86({"--similar", "--threshold=50", "anna.pas", "boris.pas", "gleb.pas", "vera.pas"}, kGrading);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "100%  anna.pas  boris.pas\n"
                     "      lines 1-21 ~ 1-18\n"
                     " 73%  anna.pas  gleb.pas\n"
                     "      lines 1-6 ~ 1-6, 7-12 ~ 10-15, 17-21 ~ 15-19\n"
                     " 73%  boris.pas  gleb.pas\n"
                     "      lines 1-6 ~ 1-6, 7-18 ~ 10-19\n"
                     " 59%  anna.pas  vera.pas\n"
                     "      lines 3-6 ~ 4-7, 8-10 ~ 8-10, 15-21 ~ 16-22\n"
                     " 59%  boris.pas  vera.pas\n"
                     "      lines 3-6 ~ 4-7, 8-11 ~ 8-10, 14-18 ~ 16-22\n"
                     " 50%  gleb.pas  vera.pas\n"
                     "      lines 3-6 ~ 4-7, 11-13 ~ 8-10, 15-19 ~ 18-22\n"
                     "6 pairs of 4 programs at 50% or more (runs of 8 tokens or more)\n");
}

const char kAddTwo[] = "PROGRAM add;\n"
                       "VAR a, b : INTEGER;\n"
                       "BEGIN\n"
                       "  WRITE('a = ');\n"
                       "  READ(a);\n"
                       "  WRITE('b = ');\n"
                       "  READ(b);\n"
                       "  WRITELN('a + b = ', a + b);\n"
                       "END.\n";

const char kAddWrong[] = "PROGRAM add;\n"
                         "VAR a, b : INTEGER;\n"
                         "BEGIN\n"
                         "  WRITE('a = ');\n"
                         "  READ(a);\n"
                         "  WRITE('b = ');\n"
                         "  READ(b);\n"
                         "  WRITELN('a + b = ', a - b);\n"
                         "END.\n";

const char kForever[] = "PROGRAM forever;\n"
                        "VAR i, j : INTEGER;\n"
                        "BEGIN\n"
                        "  FOR i := 1 TO 30000 DO BEGIN\n"
                        "    FOR j := 1 TO 30000 DO BEGIN\n"
                        "      WRITE('');\n"
                        "    END;\n"
                        "  END;\n"
                        "END.\n";

// A table row for each program: what the grade says of it, with the cases of AddCases.
struct GradeCase {
    const char *name;
    const char *source;
    std::vector<std::string> options;
    std::string row; // the program's row of the table, after "prog.pas  compiled  "
};

void PrintTo(const GradeCase &c, std::ostream *os) {
    *os << c.name;
}

class GradeRow : public testing::TestWithParam<GradeCase> {};

TEST_P(GradeRow, ShowsTheOutcome) {
    const GradeCase &c = GetParam();
    Folder f;
    f.Program("prog.pas", c.source);
    // The screen as it shows, with the keys typed; and written without them.
    f.Case("1-echo", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    f.Case("2-plain", "20\n30\n", "a = \nb = \na + b = 50");
    f.Case("3-short", "7\n", "a = 7\nb = \n");
    std::vector<std::string> args = {"--grade"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"tests", "prog.pas"});
    Outcome r = Pas86(args, f.path());
    std::istringstream lines(r.out);
    std::string heading, row;
    std::getline(lines, heading);
    std::getline(lines, row);
    EXPECT_EQ(row, "prog.pas  compiled  " + c.row);
    EXPECT_EQ(r.exitCode, 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Grade, GradeRow,
    testing::Values(
        // The case that gives one key where two are read fails by itself; the others pass, with the echo
        // of the keys on the screen or without it.
        GradeCase{"WaitsForAKey", kAddTwo, {}, "2/3     3-short: waits for more keys than the case gives"},
        GradeCase{
            "WrongResult", kAddWrong, {}, "0/3     1-echo: line 3: \"a + b = -1\" instead of \"a + b = 5\""},
        GradeCase{"StepLimit",
                  kForever,
                  {"--steps=100000"},
                  "0/3     1-echo: step limit of 100000 instructions used up"},
        GradeCase{"TimeLimit",
                  kForever,
                  {"--time=1", "--steps=1000000000000"},
                  "0/3     1-echo: time limit of 1 s used up"}),
    [](const testing::TestParamInfo<GradeCase> &info) { return info.param.name; });

// Array indexes are not checked at run time, so a program can write machine code into its own code
// segment: the data segment (v at offset 14h) is followed by the code, whose offset 0 is the data's
// offset 20h. kOverwrites stores, where its WRITELN's code begins (code offset 00DCh), a loop that
// repeats a string instruction over 64 KiB for ever:
//   std; mov di, si; again: mov cx, 0FFFFh; rep movsb; jmp again
// kHalts stores CLI and HLT there (code offset 003Ch; the HLT at 003Dh).
const char kOverwrites[] = "PROGRAM hog;\n"
                           "VAR v : ARRAY[2] OF INTEGER;\n"
                           "BEGIN\n"
                           "  v[117] := 35837;\n"
                           "  v[118] := 47614;\n"
                           "  v[119] := 65535;\n"
                           "  v[120] := 42227;\n"
                           "  v[121] := 63979;\n"
                           "  WRITELN('done');\n"
                           "END.\n";

const char kHalts[] = "PROGRAM halt;\n"
                      "VAR v : ARRAY[2] OF INTEGER;\n"
                      "BEGIN\n"
                      "  v[37] := 62714;\n"
                      "  WRITELN('done');\n"
                      "END.\n";

double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A program that rewrites its own code, graded with one case: the row tells the limit or the fault,
// and a limit ends the case on time however much work one instruction does (with the default limits,
// 100,000,000 steps or 5 s, the step budget comes first).
struct HostileCase {
    const char *name;
    const char *source;
    std::vector<std::string> options;
    std::string row; // after "prog.pas  compiled  "
    // Processor seconds the whole grade may take: the compile and the limit that ends the case, with
    // room for a busy machine.
    double seconds = 3.0;
    // Whether the limit that comes first is decided by the emulator's speed (its default step budget
    // against its default time): so in an optimized build alone, as a build with the sanitizers runs
    // the budget in some 3 of the 5 seconds on an idle machine and past them on a busy one.
    bool raceOfSpeed = false;
};

void PrintTo(const HostileCase &c, std::ostream *os) {
    *os << c.name;
}

class GradeHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(GradeHostile, EndsOnItsLimitOrFault) {
    const HostileCase &c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    if (c.raceOfSpeed) GTEST_SKIP() << "which limit comes first depends on an optimized build's speed";
#endif
    Folder f;
    f.Program("prog.pas", c.source);
    f.Case("one", "", "done\n");
    std::vector<std::string> args = {"--grade"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"tests", "--", "prog.pas"});
    double before = ChildrenProcessorSeconds();
    Outcome r = Pas86(args, f.path());
    double used = ChildrenProcessorSeconds() - before;
    std::istringstream lines(r.out);
    std::string heading, row;
    std::getline(lines, heading);
    std::getline(lines, row);
    EXPECT_EQ(row, "prog.pas  compiled  " + c.row);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_LT(used, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(
    Grade, GradeHostile,
    testing::Values(HostileCase{"TimeLimit",
                                kOverwrites,
                                {"--time=1", "--steps=1000000000000000"},
                                "0/1     one: time limit of 1 s used up"},
                    HostileCase{"DefaultLimits",
                                kOverwrites,
                                {},
                                "0/1     one: step limit of 100000000 instructions used up",
                                7.0,
                                true},
                    HostileCase{"StepLimit",
                                kOverwrites,
                                {"--steps=1000000"},
                                "0/1     one: step limit of 1000000 instructions used up"},
                    HostileCase{"HaltWithInterruptsDisabled",
                                kHalts,
                                {},
                                "0/1     one: fault: HLT with interrupts disabled at 1022:003D"}),
    [](const testing::TestParamInfo<HostileCase> &info) { return info.param.name; });

// pas86 --run reports the fault as dos86 does.
TEST(Run, HaltWithInterruptsDisabledIsAFault) {
    RunResult r = RunProgram(kHalts);
    EXPECT_EQ(r.errors, "dos86: HLT with interrupts disabled at 1022:003D\n");
    EXPECT_EQ(r.exitCode, 125);
}

TEST(Grade, SameNamesInTwoFoldersAreGradedApart) {
    Folder f;
    f.Program("anna/prog.pas", kAddTwo);
    f.Program("boris/prog.pas", kAddWrong);
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    std::vector<std::string> before = f.Files();
    Outcome r = Pas86({"--grade", "tests", "anna/prog.pas", "boris/prog.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out,
              "program         compile   passed  first failing case\n"
              "anna/prog.pas   compiled  1/1\n"
              "boris/prog.pas  compiled  0/1     sum: line 3: \"a + b = -1\" instead of \"a + b = 5\"\n"
              "2 programs, 1 case each: 1 passed every case, 1 failed a case, 0 did not compile\n");
    // Nothing is written beside the sources or the cases.
    EXPECT_EQ(f.Files(), before);
}

// NAME.out as a teacher may write it: code page 866 with CR LF, as the examples are, or UTF-8 with LF
// and without the last line end; NAME.in without the CR of Enter, or with it.
TEST(Grade, ExpectedTextInEitherCodePage) {
    Folder f;
    f.Program("prog.pas", "PROGRAM hi;\n"
                          "VAR c : CHAR;\n"
                          "BEGIN\n"
                          "  WRITE('Буква: ');\n"
                          "  READ(c);\n"
                          "  WRITELN('Привет, ', c, '!');\n"
                          "END.\n");
    WriteFile(f.path() + "/tests/cp866.in", Console("я\r\n"));
    WriteFile(f.path() + "/tests/cp866.out", DosText("Буква: я\nПривет, я!\n"));
    WriteFile(f.path() + "/tests/utf8.in", "ж\n");
    WriteFile(f.path() + "/tests/utf8.out", "Буква: \nПривет, ж!");
    Outcome r = Pas86({"--grade", "tests", "prog.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

TEST(Grade, EveryProgramPassingEndsWithZero) {
    Folder f;
    f.Program("prog.pas", kAddTwo);
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    Outcome r = Pas86({"--grade", "tests", "prog.pas", "prog.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

// pas86 started in `folder` with TMPDIR set to `scratch`, its standard output and standard error going to
// the files out.txt and err.txt there; the caller waits for it.
pid_t StartPas86(const std::vector<std::string> &args, const std::string &folder,
                 const std::string &scratch) {
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.push_back(*e);
    env.push_back("TMPDIR=" + scratch);
    std::vector<std::string> argTexts = {PAS86_PATH};
    argTexts.insert(argTexts.end(), args.begin(), args.end());
    std::vector<char *> envp, argv;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string &a : argTexts) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = folder + "/out.txt", err = folder + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, PAS86_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the process up to `seconds`, then kills it; its wait status, -1 when it had to be killed.
int WaitFor(pid_t pid, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// The bytes of the files in a folder and its subfolders, as far as they can be seen while they change.
uintmax_t FolderBytes(const std::string &folder) {
    uintmax_t bytes = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // A file removed meanwhile counts nothing (file_size then answers -1).
        std::error_code gone;
        if (!it->is_regular_file(gone)) continue;
        uintmax_t size = it->file_size(gone);
        if (!gone) bytes += size;
    }
    return bytes;
}

// The processes whose working folder lies inside `folder`.
std::vector<std::string> ProcessesIn(const std::string &folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code gone;
        fs::path cwd = fs::read_symlink(it->path() / "cwd", gone);
        if (!gone && cwd.string().rfind(folder, 0) == 0) found.push_back(it->path().string());
    }
    return found;
}

// An interrupt at any moment of a run of many programs: while the compiles start, while they run, while
// the programs run. The workers stop, the children end, the scratch folder goes with everything in it,
// and pas86 ends by the signal.
struct InterruptCase {
    const char *name;
    const char *command; // "--grade" or "--similar"
    int signal;
};

void PrintTo(const InterruptCase &c, std::ostream *os) {
    *os << c.name;
}

class Interrupt : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupt, LeavesNoScratchFolder) {
    const InterruptCase &c = GetParam();
    bool grade = std::string(c.command) == "--grade";
    Folder f;
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    std::vector<std::string> args = {c.command, "--jobs=8"};
    if (grade) args.insert(args.end(), {"--time=60", "--steps=1000000000000", "tests"});
    for (int k = 0; k < 300; ++k) {
        std::string name = "p" + std::to_string(k) + ".pas";
        f.Program(name, kAddTwo);
        args.push_back(name);
    }
    // The grade cannot end before the signal: the last program runs for a minute.
    f.Program("forever.pas", kForever);
    if (grade) args.push_back("forever.pas");
    std::string scratch = f.path() + "/scratch";
    fs::create_directory(scratch);
    std::mt19937 random(static_cast<unsigned>(c.signal));
    for (int round = 0; round < 5; ++round) {
        pid_t pid = StartPas86(args, f.path(), scratch);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        kill(pid, c.signal);
        int status = WaitFor(pid, 30);
        bool byTheSignal = status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == c.signal;
        // --similar may be done before the signal comes.
        bool doneBefore = !grade && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        EXPECT_TRUE(byTheSignal || doneBefore) << "round " << round << ", status " << status;
        EXPECT_TRUE(fs::is_empty(scratch)) << "round " << round;
        EXPECT_EQ(ProcessesIn(scratch), std::vector<std::string>{}) << "round " << round;
        fs::remove_all(scratch);
        fs::create_directory(scratch);
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, Interrupt,
                         testing::Values(InterruptCase{"GradeCtrlC", "--grade", SIGINT},
                                         InterruptCase{"GradeTerm", "--grade", SIGTERM},
                                         InterruptCase{"GradeHangUp", "--grade", SIGHUP},
                                         InterruptCase{"SimilarCtrlC", "--similar", SIGINT},
                                         InterruptCase{"SimilarTerm", "--similar", SIGTERM}),
                         [](const testing::TestParamInfo<InterruptCase> &info) { return info.param.name; });

// A source of 300 KB of WRITE statements, whose code is a hundred times the 64 KiB segment (its whole
// listing would be some 130 MB): the compiler stops writing its listing at the segment's end and reports
// error 42, the scratch space stays small while it runs and is empty after, and the other programs are graded
// as ever. (Were the listing ever to run on, the compile's file limit of 16 MiB would end it.)
TEST(Grade, AFloodOfCodeStaysSmallAndDoesNotCompile) {
    Folder f;
    std::string write = "WRITE(a";
    for (int k = 0; k < 59; ++k) write += ",a";
    write += ");\n";
    std::string big = "PROGRAM big;\nVAR a : INTEGER;\nBEGIN\n";
    while (big.size() < 300'000) big += write;
    f.Program("big.pas", big + "END.\n");
    f.Program("prog.pas", kAddTwo);
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    std::string scratch = f.path() + "/scratch";
    fs::create_directory(scratch);
    pid_t pid =
        StartPas86({"--grade", "--jobs=2", "tests", "prog.pas", "big.pas", "prog.pas"}, f.path(), scratch);
    ASSERT_GT(pid, 0);
    uintmax_t most = 0;
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        most = std::max(most, FolderBytes(scratch));
    if (std::chrono::steady_clock::now() >= end) kill(pid, SIGKILL);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << ReadFile(f.path() + "/err.txt");
    EXPECT_EQ(ReadFile(f.path() + "/out.txt"),
              "program   compile                                               passed  first failing case\n"
              "prog.pas  compiled                                              1/1\n"
              "big.pas   Ошибка 42 ! Программа не помещается в сегмент кода !  0/1\n"
              "prog.pas  compiled                                              1/1\n"
              "3 programs, 1 case each: 2 passed every case, 0 failed a case, 1 did not compile\n");
    // The token file of the source and a listing cut at the segment's end.
    EXPECT_LE(most, uintmax_t{16} << 20);
    EXPECT_TRUE(fs::is_empty(scratch));
}

// A failure of the machine is no program's: the run stops, no row is shown, a message names the cause and
// the exit code is 2. Each case runs pas86 through a shell as another user with few processes, or with
// a scratch space that cannot take a file.
struct HostCase {
    const char *name;
    std::string script;     // $PAS86 is pas86, $T the scratch folder; prog.pas and tests/ in the folder
    std::string told;       // a part of the message on standard error
    bool unwritableScratch; // TMPDIR belongs to root and is closed to others
};

void PrintTo(const HostCase &c, std::ostream *os) {
    *os << c.name;
}

class HostFailure : public testing::TestWithParam<HostCase> {};

// As user nobody, with room for three processes or threads: the two of pas86 and the one that waits for
// interrupts; the compiler is one too many.
const char kAsNobody[] = "setpriv --reuid=65534 --regid=65534 --clear-groups prlimit --nproc=3 -- "
                         "env TMPDIR=\"$T\" ASAN_OPTIONS=detect_leaks=0 \"$PAS86\" ";
// The same user without the limit of processes, which the other cases' runs as that user may use up
// while they run beside it.
const char kAsNobodyFreely[] = "setpriv --reuid=65534 --regid=65534 --clear-groups -- "
                               "env TMPDIR=\"$T\" ASAN_OPTIONS=detect_leaks=0 \"$PAS86\" ";
// A scratch space of 256 KiB, filled up, in a mount namespace of the shell's own.
const char kFullScratch[] = "unshare -m sh -c 'mount -t tmpfs -o size=256k pas86test \"$T\" || exit 77; "
                            "dd if=/dev/zero of=\"$T/fill\" bs=4k 2>/dev/null; "
                            "TMPDIR=\"$T\" exec \"$PAS86\" --grade tests prog.pas prog.pas'";

TEST_P(HostFailure, EndsWithTwoAndNoRow) {
    const HostCase &c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "runs pas86 as another user or mounts a file system: root only";
    Folder f;
    f.Program("prog.pas", kAddTwo);
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    std::string scratch = f.path() + "/scratch";
    fs::create_directory(scratch);
    for (const auto &e : fs::recursive_directory_iterator(f.path()))
        fs::permissions(e.path(), fs::perms::others_read | fs::perms::group_read, fs::perm_options::add);
    fs::permissions(f.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(f.path() + "/tests", fs::perms::others_exec, fs::perm_options::add);
    if (!c.unwritableScratch) {
        ASSERT_EQ(chown(scratch.c_str(), 65534, 65534), 0);
    }
    ChildRun run;
    run.path = "/bin/sh";
    run.args = {"-c", c.script};
    run.folder = f.path();
    run.environment = {"PAS86=" PAS86_PATH, "T=" + scratch};
    run.wallSeconds = 60;
    ChildResult r = RunChild(run);
    if (r.exitCode == 77) GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(r.exitCode, 2) << r.errors;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errors.rfind("pas86: ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find(c.told), std::string::npos) << r.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Batch, HostFailure,
    testing::Values(HostCase{"GradeChildCannotStart",
                             std::string(kAsNobody) + "--grade --jobs=1 tests prog.pas",
                             "Resource temporarily unavailable", false},
                    HostCase{"SimilarChildCannotStart",
                             std::string(kAsNobody) + "--similar --jobs=1 prog.pas prog.pas",
                             "Resource temporarily unavailable", false},
                    HostCase{"ScratchFolderClosed", std::string(kAsNobodyFreely) + "--grade tests prog.pas",
                             "cannot create a scratch folder: Permission denied", true},
                    HostCase{"ScratchSpaceFull", kFullScratch, "No space left on device", false}),
    [](const testing::TestParamInfo<HostCase> &info) { return info.param.name; });

// Two programs of one line written 32,000 times: every window of tokens equals thousands of others, and
// the comparison still takes a moment.
TEST(Similar, RepeatedLinesAreComparedQuickly) {
    Folder f;
    std::string body;
    for (int k = 0; k < 32000; ++k) body += "a := a + 1;\n";
    std::string program = "PROGRAM rep;\nVAR a : INTEGER;\nBEGIN\n" + body + "END.\n";
    f.Program("first.pas", program);
    f.Program("second.pas", program);
    auto start = std::chrono::steady_clock::now();
    Outcome r = Pas86({"--similar", "first.pas", "second.pas"}, f.path());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "100%  first.pas  second.pas\n"
                     "      lines 1-32004 ~ 1-32004\n"
                     "1 pair of 2 programs at 80% or more (runs of 8 tokens or more)\n");
    EXPECT_LT(seconds, 10);
}

// --similar on pairs of programs: whether the pair is reported at the default threshold.
struct SimilarCase {
    const char *name;
    std::string first, second;
    bool reported;
};

void PrintTo(const SimilarCase &c, std::ostream *os) {
    *os << c.name;
}

class SimilarPair : public testing::TestWithParam<SimilarCase> {};

TEST_P(SimilarPair, IsReportedOrNot) {
    const SimilarCase &c = GetParam();
    Folder f;
    f.Program("first.pas", c.first);
    f.Program("second.pas", c.second);
    Outcome r = Pas86({"--similar", "first.pas", "second.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("first.pas  second.pas") != std::string::npos, c.reported) << r.out;
}

const char kMaxOfThree[] = "PROGRAM maxthree;\n"
                           "/* The largest of three numbers */\n"
                           "VAR a, b, c, m : INTEGER;\n"
                           "BEGIN\n"
                           "  WRITE('Three numbers: ');\n"
                           "  READ(a);\n"
                           "  READ(b);\n"
                           "  READ(c);\n"
                           "  m := a;\n"
                           "  IF b > m THEN BEGIN\n"
                           "    m := b;\n"
                           "  END;\n"
                           "  IF c > m THEN BEGIN\n"
                           "    m := c;\n"
                           "  END;\n"
                           "  WRITELN('The largest is ', m);\n"
                           "END.\n";

// The same with every name and text changed and the statements spaced and broken differently.
const char kMaxOfThreeDisguised[] = "PROGRAM mine;\n"
                                    "VAR x, y, z, best : INTEGER;\n"
                                    "BEGIN\n"
                                    "WRITE ( 'Enter them:' ) ; READ ( x ) ;\n"
                                    "READ(y);READ(z);\n"
                                    "best:=x;\n"
                                    "IF y>best THEN\n"
                                    "BEGIN best:=y; END;\n"
                                    "IF z>best THEN BEGIN best:=z;\n"
                                    "END;\n"
                                    "WRITELN ( 'Maximum: ' , best ) ;\n"
                                    "END.\n";

// Another way to the same answer: the numbers in an array, compared in a loop.
const char kMaxOfThreeLoop[] = "PROGRAM loopmax;\n"
                               "VAR v : ARRAY[3] OF INTEGER;\n"
                               "    i, m : INTEGER;\n"
                               "BEGIN\n"
                               "  FOR i := 1 TO 3 DO BEGIN\n"
                               "    WRITE('Number ', i, ': ');\n"
                               "    READ(v[i]);\n"
                               "  END;\n"
                               "  m := v[1];\n"
                               "  FOR i := 2 TO 3 DO BEGIN\n"
                               "    IF v[i] > m THEN BEGIN\n"
                               "      m := v[i];\n"
                               "    END;\n"
                               "  END;\n"
                               "  WRITELN('The largest is ', m);\n"
                               "END.\n";

INSTANTIATE_TEST_SUITE_P(
    Similar, SimilarPair,
    testing::Values(SimilarCase{"RenamedAndRespacedCopy", kMaxOfThree, kMaxOfThreeDisguised, true},
                    SimilarCase{"TwoWaysToTheSameTask", kMaxOfThree, kMaxOfThreeLoop, false}),
    [](const testing::TestParamInfo<SimilarCase> &info) { return info.param.name; });

// Wrong command lines: exit code 2 and a message on standard error, nothing on standard output.
struct UsageCase {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.name;
}

class BadUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(BadUsage, EndsWithTwo) {
    Folder f;
    f.Program("prog.pas", kAddTwo);
    f.Case("sum", "2\n3\n", "a = 2\nb = 3\na + b = 5\n");
    WriteFile(f.path() + "/lonely/keys.in", "1\n");
    Outcome r = Pas86(GetParam().args, f.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Batch, BadUsage,
    testing::Values(UsageCase{"GradeAlone", {"--grade"}},
                    UsageCase{"GradeWithoutPrograms", {"--grade", "tests"}},
                    UsageCase{"NoSuchTests", {"--grade", "missing", "prog.pas"}},
                    UsageCase{"TestsWithoutOutput", {"--grade", "lonely", "prog.pas"}},
                    UsageCase{"NoSuchProgram", {"--grade", "tests", "missing.pas"}},
                    UsageCase{"ZeroSteps", {"--grade", "--steps=0", "tests", "prog.pas"}},
                    UsageCase{"TimeNotANumber", {"--grade", "--time=soon", "tests", "prog.pas"}},
                    UsageCase{"ReportWithoutName", {"--grade", "--report"}},
                    UsageCase{"ReportCannotBeWritten",
                              {"--grade", "--report=no/such/folder.csv", "tests", "prog.pas"}},
                    UsageCase{"UnknownOption", {"--grade", "--fast", "tests", "prog.pas"}},
                    UsageCase{"SimilarAlone", {"--similar"}},
                    UsageCase{"ThresholdAbove100", {"--similar", "--threshold=101", "prog.pas"}},
                    UsageCase{"SimilarNoSuchProgram", {"--similar", "prog.pas", "missing.pas"}}),
    [](const testing::TestParamInfo<UsageCase> &info) { return info.param.name; });

} // namespace
