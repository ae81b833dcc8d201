// pas86 --grade and --similar on a class folder that a student may have put files of any name into: every
// student's file stays a file, the report replaces nothing the run reads and is written whole, names are
// shown escaped, and inputs that never end are refused.
#include "platform/process.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

const std::string kGrading = std::string(EXAMPLES_DIR) + "/grading";
const char kGlebRow[] = "Ошибка 23 ! BEGIN отсутствует ! 15";

struct Outcome {
    int exitCode;
    bool timedOut;
    std::string out, err;
};

Outcome Pas86(const std::vector<std::string> &args, const std::string &folder) {
    ChildRun run;
    run.path = PAS86_PATH;
    run.args = args;
    run.folder = folder;
    // A refused input ends the command at once; this bound only keeps a hanging one from hanging the test.
    run.wallSeconds = 60;
    ChildResult r = RunChild(run);
    return {r.exitCode, r.timedOut, r.output, r.errors};
}

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path &p, const std::string &bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A copy of examples/grading of its own for each test, removed afterwards.
class ClassFolder {
  public:
    ClassFolder() : path_(MakeScratchFolder("pas86-test-")) {
        fs::copy(kGrading, path_, fs::copy_options::recursive);
    }
    ~ClassFolder() { fs::remove_all(path_); }
    const std::string &path() const { return path_; }
    std::string At(const std::string &name) const { return path_ + "/" + name; }
    // A student's file: a copy of one of the example's programs under another name.
    void Copy(const std::string &from, const std::string &name) const { fs::copy_file(At(from), At(name)); }
    // Every regular file in the folder and its subfolders with its bytes.
    std::map<std::string, std::string> Contents() const {
        std::map<std::string, std::string> files;
        for (const auto &e : fs::recursive_directory_iterator(path_))
            if (e.is_regular_file()) files[fs::relative(e.path(), path_).string()] = ReadFile(e.path());
        return files;
    }
    // The programs as the shell's "*.pas" hands them over: in byte order.
    std::vector<std::string> Programs() const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(path_))
            if (e.path().extension() == ".pas") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string> &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// The row of the table that begins with `name` followed by the column gap.
std::string RowOf(const std::string &table, const std::string &name) {
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + "  ", 0) == 0) return line;
    return {};
}

// Whether the text holds a control byte other than the line ends of its own lines.
bool HoldsControls(const std::string &text, const std::string &lineEnd) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (text.compare(i, lineEnd.size(), lineEnd) == 0) {
            i += lineEnd.size() - 1;
            continue;
        }
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// ---- a student's file named like an option is graded as a program ----

struct OptionNameCase {
    const char *name;
    std::string file; // a copy of gleb.pas, which does not compile
};

void PrintTo(const OptionNameCase &c, std::ostream *os) {
    *os << c.name;
}

class OptionNamedFile : public testing::TestWithParam<OptionNameCase> {};

TEST_P(OptionNamedFile, IsGradedAsAProgram) {
    const OptionNameCase &c = GetParam();
    ClassFolder f;
    f.Copy("gleb.pas", c.file);
    std::string anna = ReadFile(f.At("anna.pas"));
    // "pas86 --grade tests *.pas" and the help's form with the report.
    Outcome plain = Pas86(Join({"--grade", "tests"}, f.Programs()), f.path());
    EXPECT_EQ(plain.exitCode, 1) << plain.err;
    Outcome reported = Pas86(Join({"--grade", "--report", "grades.csv", "tests"}, f.Programs()), f.path());
    EXPECT_EQ(reported.exitCode, 1) << reported.err;
    for (const Outcome &r : {plain, reported}) {
        EXPECT_NE(RowOf(r.out, c.file).find(kGlebRow), std::string::npos) << r.out;
        EXPECT_NE(RowOf(r.out, "anna.pas").find("compiled"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("5 programs, 3 cases each"), std::string::npos) << r.out;
    }
    EXPECT_EQ(ReadFile(f.At("anna.pas")), anna);
    std::string csv = ReadFile(f.At("grades.csv"));
    EXPECT_NE(csv.find("\r\n'" + c.file + "," + kGlebRow + ",0,3,,\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\nanna.pas,compiled,3,3,,\r\n"), std::string::npos) << csv;
    // --similar takes the files after "--" whatever their names.
    Outcome similar = Pas86(Join({"--similar", "--"}, f.Programs()), f.path());
    EXPECT_EQ(similar.exitCode, 0) << similar.err;
    EXPECT_NE(similar.out.find("100%  " + c.file + "  gleb.pas\n"), std::string::npos) << similar.out;
    EXPECT_NE(similar.out.find(" of 5 programs "), std::string::npos) << similar.out;
}

INSTANTIATE_TEST_SUITE_P(Grade, OptionNamedFile,
                         testing::Values(OptionNameCase{"Report", "--report=anna.pas"},
                                         OptionNameCase{"Jobs", "--jobs=x.pas"},
                                         OptionNameCase{"ShortOption", "-x.pas"}),
                         [](const testing::TestParamInfo<OptionNameCase> &info) { return info.param.name; });

// ---- a report that would replace an input is refused before any work ----

struct RefusedReportCase {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const RefusedReportCase &c, std::ostream *os) {
    *os << c.name;
}

class RefusedReport : public testing::TestWithParam<RefusedReportCase> {};

TEST_P(RefusedReport, EndsWithTwoAndTouchesNothing) {
    ClassFolder f;
    fs::create_hard_link(f.At("anna.pas"), f.At("hard.csv"));
    fs::create_symlink("tests/one.in", f.At("keys.csv"));
    std::map<std::string, std::string> before = f.Contents();
    Outcome r = Pas86(GetParam().args, f.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
    EXPECT_EQ(f.Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Grade, RefusedReport,
    testing::Values(
        RefusedReportCase{"AProgram", {"--grade", "--report=anna.pas", "tests", "anna.pas", "boris.pas"}},
        RefusedReportCase{"AProgramByAnotherPath",
                          {"--grade", "--report=./tests/../anna.pas", "tests", "anna.pas"}},
        RefusedReportCase{"AHardLinkToAProgram", {"--grade", "--report=hard.csv", "tests", "anna.pas"}},
        RefusedReportCase{"ATestCase", {"--grade", "--report=tests/one.out", "tests", "anna.pas"}},
        RefusedReportCase{"ALinkToATestCase", {"--grade", "--report=keys.csv", "tests", "anna.pas"}},
        RefusedReportCase{"NewInsideTheTests", {"--grade", "--report=tests/grades.csv", "tests", "anna.pas"}},
        RefusedReportCase{"AnotherPasFile", {"--grade", "--report=vera.pas", "tests", "anna.pas"}},
        RefusedReportCase{"ANewPasFile", {"--grade", "--report=grades.PAS", "tests", "anna.pas"}},
        RefusedReportCase{"TheTestsFolder", {"--grade", "--report=tests", "tests", "anna.pas"}},
        RefusedReportCase{"ADevice", {"--grade", "--report=/dev/null", "tests", "anna.pas"}},
        // "pas86 --grade tests --report *.pas": the first program is no report, nor graded.
        RefusedReportCase{"AfterTheTests", {"--grade", "tests", "--report", "anna.pas", "boris.pas"}},
        RefusedReportCase{"GivenTwice", {"--grade", "--report=a.csv", "--report=b.csv", "tests", "anna.pas"}},
        RefusedReportCase{"ValueMissing", {"--grade", "--report", "--", "tests", "anna.pas"}},
        RefusedReportCase{"JobsGivenTwice", {"--grade", "--jobs=2", "--jobs=3", "tests", "anna.pas"}},
        RefusedReportCase{"SimilarGivenTwice",
                          {"--similar", "--threshold=50", "--threshold=90", "anna.pas", "boris.pas"}}),
    [](const testing::TestParamInfo<RefusedReportCase> &info) { return info.param.name; });

// ---- the report is written whole or not at all ----

const char kFullReport[] = "program,compile,passed,cases,first failing case,difference\r\n"
                           "anna.pas,compiled,3,3,,\r\n"
                           "gleb.pas,Ошибка 23 ! BEGIN отсутствует ! 15,0,3,,\r\n";

// Runs pas86 with its standard output a pipe whose reading end is closed already, as "| head -1" leaves
// it; returns the exit status.
int RunIntoClosedPipe(const std::vector<std::string> &args, const std::string &folder) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    close(fds[0]);
    std::vector<std::string> words = Join({PAS86_PATH}, args);
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // As a shell starts it: SIGPIPE in its default action, which ends a process that writes to the pipe.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int spawned = posix_spawn(&pid, PAS86_PATH, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[1]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(GradeReport, IsWrittenWholeThoughStandardOutputIsClosed) {
    ClassFolder f;
    WriteFile(f.At("grades.csv"), "the report of last week\r\n");
    int status = RunIntoClosedPipe({"--grade", "--report=grades.csv", "tests", "--", "anna.pas", "gleb.pas"},
                                   f.path());
    // The output failed, which the exit code tells; the report is complete all the same.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(ReadFile(f.At("grades.csv")), kFullReport);
    status = RunIntoClosedPipe({"--similar", "--", "anna.pas", "boris.pas"}, f.path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

TEST(GradeReport, ReplacesTheOldOneAndLeavesNothingBeside) {
    ClassFolder f;
    WriteFile(f.At("grades.csv"), "the report of last week\r\n");
    std::map<std::string, std::string> expected = f.Contents();
    expected["grades.csv"] = kFullReport;
    Outcome r = Pas86({"--grade", "--report=grades.csv", "tests", "--", "anna.pas", "gleb.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(f.Contents(), expected);
}

// A run that fails keeps the report of the run before.
TEST(GradeReport, FailedRunKeepsTheOldOne) {
    ClassFolder f;
    WriteFile(f.At("grades.csv"), "the report of last week\r\n");
    mkfifo(f.At("fifo.pas").c_str(), 0600);
    std::map<std::string, std::string> before = f.Contents();
    for (const std::vector<std::string> &files : {std::vector<std::string>{"anna.pas", "missing.pas"},
                                                  {"anna.pas", "fifo.pas"},
                                                  {"anna.pas", "tests"}}) {
        Outcome r = Pas86(Join({"--grade", "--report=grades.csv", "tests", "--"}, files), f.path());
        EXPECT_EQ(r.exitCode, 2) << files[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(f.Contents(), before) << files[1];
    }
}

// ---- names are shown escaped, CSV cells that a spreadsheet would compute are guarded ----

struct NameCase {
    const char *name;
    std::string file;  // a copy of anna.pas, which passes every case
    std::string shown; // the name in the table and in --similar's output
    std::string cell;  // the name in the CSV
};

void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.name;
}

class ShownName : public testing::TestWithParam<NameCase> {};

TEST_P(ShownName, IsEscapedEverywhere) {
    const NameCase &c = GetParam();
    ClassFolder f;
    f.Copy("anna.pas", c.file);
    Outcome r = Pas86({"--grade", "--report=grades.csv", "tests", "--", c.file}, f.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(RowOf(r.out, c.shown).find("  compiled  3/3"), std::string::npos) << r.out;
    EXPECT_FALSE(HoldsControls(r.out, "\n")) << r.out;
    std::string csv = ReadFile(f.At("grades.csv"));
    EXPECT_NE(csv.find("\r\n" + c.cell + ",compiled,3,3,,\r\n"), std::string::npos) << csv;
    EXPECT_FALSE(HoldsControls(csv, "\r\n")) << csv;
    r = Pas86({"--similar", "--", "anna.pas", c.file}, f.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("100%  anna.pas  " + c.shown + "\n"), std::string::npos) << r.out;
    EXPECT_FALSE(HoldsControls(r.out, "\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Grade, ShownName,
    testing::Values(
        // The escape sequence that hides the rest of the line, and the bell.
        NameCase{"Escape", "eve\x1B[8m.pas", "eve\\x1B[8m.pas", "eve\\x1B[8m.pas"},
        NameCase{"Bell", "bell\a.pas", "bell\\x07.pas", "bell\\x07.pas"},
        // A forged row after a line end, a row overwritten after a carriage return.
        NameCase{"LineFeed", "lf\neve.pas  compiled  3.pas", "lf\\x0Aeve.pas  compiled  3.pas",
                 "lf\\x0Aeve.pas  compiled  3.pas"},
        NameCase{"CarriageReturn", "cr\r.pas", "cr\\x0D.pas", "cr\\x0D.pas"},
        NameCase{"Delete", "del\x7F.pas", "del\\x7F.pas", "del\\x7F.pas"},
        NameCase{"NoUtf8", "bad\xFF\xC3.pas", "bad\\xFF\\xC3.pas", "bad\\xFF\\xC3.pas"},
        // U+202E turns the direction of the text after it.
        NameCase{"RightToLeft", "rtl\xE2\x80\xAE.pas", "rtl\\xE2\\x80\\xAE.pas", "rtl\\xE2\\x80\\xAE.pas"},
        NameCase{"Cyrillic", "Вера.pas", "Вера.pas", "Вера.pas"},
        NameCase{"Formula", "=1+2.pas", "=1+2.pas", "'=1+2.pas"},
        NameCase{"Plus", "+1.pas", "+1.pas", "'+1.pas"}, NameCase{"Minus", "-1.pas", "-1.pas", "'-1.pas"},
        NameCase{"At", "@sum.pas", "@sum.pas", "'@sum.pas"},
        NameCase{"Comma", "a,b.pas", "a,b.pas", "\"a,b.pas\""}),
    [](const testing::TestParamInfo<NameCase> &info) { return info.param.name; });

// ---- inputs that never end, or are no files, are refused before any work ----

struct RefusedInputCase {
    const char *name;
    std::vector<std::string> args;
    std::string named; // in the message
};

void PrintTo(const RefusedInputCase &c, std::ostream *os) {
    *os << c.name;
}

class RefusedInput : public testing::TestWithParam<RefusedInputCase> {};

TEST_P(RefusedInput, EndsWithTwoAtOnce) {
    const RefusedInputCase &c = GetParam();
    ClassFolder f;
    mkfifo(f.At("fifo.pas").c_str(), 0600);
    fs::create_directory(f.At("folder.pas"));
    std::ofstream(f.At("big.pas"), std::ios::binary) << std::string((4 << 20) + 1, ' ');
    Outcome r = Pas86(c.args, f.path());
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'" + c.named + "'"), std::string::npos) << r.err;
}

// The same refusals for a test case: its files must be regular files too.
TEST(RefusedInput, TestCaseFiles) {
    for (const char *file : {"fifo.in", "fifo.out"}) {
        ClassFolder f;
        WriteFile(f.At("tests/fifo.out"), "");
        fs::remove(f.At(std::string("tests/") + file));
        mkfifo(f.At(std::string("tests/") + file).c_str(), 0600);
        Outcome r = Pas86({"--grade", "tests", "--", "anna.pas"}, f.path());
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(file), std::string::npos) << r.err;
    }
    ClassFolder f;
    WriteFile(f.At("tests/big.out"), std::string((4 << 20) + 1, 'x'));
    Outcome r = Pas86({"--grade", "tests", "--", "anna.pas"}, f.path());
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("big.out' is larger than 4 MiB"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Batch, RefusedInput,
    testing::Values(
        RefusedInputCase{"GradeEndlessDevice", {"--grade", "tests", "anna.pas", "/dev/zero"}, "/dev/zero"},
        RefusedInputCase{"GradeFifo", {"--grade", "tests", "anna.pas", "fifo.pas"}, "fifo.pas"},
        RefusedInputCase{"GradeFolder", {"--grade", "tests", "anna.pas", "folder.pas"}, "folder.pas"},
        RefusedInputCase{"GradeTooLarge", {"--grade", "tests", "anna.pas", "big.pas"}, "big.pas"},
        RefusedInputCase{
            "GradeEscapedName", {"--grade", "tests", "anna.pas", "no\x1B[2J.pas"}, "no\\x1B[2J.pas"},
        RefusedInputCase{"SimilarEndlessDevice", {"--similar", "anna.pas", "/dev/zero"}, "/dev/zero"},
        RefusedInputCase{"SimilarFifo", {"--similar", "--", "anna.pas", "fifo.pas"}, "fifo.pas"},
        RefusedInputCase{"SimilarFolder", {"--similar", "anna.pas", "folder.pas"}, "folder.pas"},
        RefusedInputCase{"SimilarTooLarge", {"--similar", "anna.pas", "big.pas"}, "big.pas"}),
    [](const testing::TestParamInfo<RefusedInputCase> &info) { return info.param.name; });

} // namespace
