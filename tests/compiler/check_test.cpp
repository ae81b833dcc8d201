// pas86 --check: the first error of each program as FILE:LINE:COLUMN: ошибка N: TEXT, nothing written
// beside the source or in the folder it runs in, and its scratch folder gone afterwards.
#include "harness.h"

#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// What pas86 wrote to standard output, as its bytes (the harness reads the console as code page 866).
std::string RawOutput(const CompileResult &r) {
    return Utf8ToCp866(r.console);
}

// A folder of its own for TMPDIR, so that the test sees what the scratch folders leave behind.
class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "pas86-check-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path_ = templ;
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string Variable() const { return "TMPDIR=" + path_.string(); }
    bool Empty() const { return fs::is_empty(path_); }

  private:
    fs::path path_;
};

// Runs pas86 --check with the arguments on prog.pas (UTF-8 text, written as code page 866 with CR LF)
// and the other files of `setup`, TMPDIR a folder of its own; checks that nothing is left behind.
CompileResult Check(const std::vector<std::string> &args, const std::string &source,
                    const std::string &input = "", RunSetup setup = {}) {
    TempDir tmp;
    setup.environment.push_back(tmp.Variable());
    std::vector<std::string> words = {"--check"};
    words.insert(words.end(), args.begin(), args.end());
    CompileResult r = RunPas86(words, DosText(source), input, setup);
    std::vector<std::string> expected = {setup.sourceName};
    for (const auto &file : setup.files) expected.push_back(file.first);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(r.names, expected) << "files written beside the sources";
    EXPECT_TRUE(tmp.Empty()) << "a scratch folder left behind";
    return r;
}

struct Case {
    const char *name;
    std::string source; // UTF-8 with "\n" line ends
    std::string line;   // the whole expected output for prog.pas; empty when it compiles
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Literals '1' to 'count' after "BEGIN WRITE(" from line 2 on, ten to a line, apart by commas.
std::string ManyLiterals(int count) {
    std::string text = "PROGRAM p;\nBEGIN WRITE(";
    for (int n = 1; n <= count; ++n)
        text += (n > 1 ? n % 10 == 1 ? ",\n'" : ",'" : "'") + std::to_string(n) + "'";
    return text + ");\nEND.\n";
}

const Case kCases[] = {
    {"Compiles", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN a := 1; END.\n", ""},
    // The syntax phase stops at its current token.
    {"SyntaxErrorAtItsToken", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\n  a := 1 +;\nEND.\n",
     "prog.pas:4:11: ошибка 19: Неверный синтаксис\n"},
    {"WrongTypeAtTheType", "PROGRAM p;\nVAR a : 7;\nBEGIN END.\n", "prog.pas:2:9: ошибка 1: Неверный тип\n"},
    {"FirstTokenOfALine", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\na := 1\nEND.\n",
     "prog.pas:5:1: ошибка 4: Отсутствует разделитель\n"},
    {"ProgramMissing", "p;\nBEGIN END.\n", "prog.pas:1:1: ошибка 2: PROGRAM отсутствует\n"},
    // Columns count characters: a tab is one, a letter of a literal is one in a UTF-8 source too.
    {"TabIsOneColumn", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN\n\ta := ;\nEND.\n",
     "prog.pas:4:7: ошибка 19: Неверный синтаксис\n"},
    {"TabsAndSpacesMixedAreOneColumnEach", "PROGRAM p;\nBEGIN\n \t  \t\t WRITE(1)\t  ? ;\nEND.\n",
     "prog.pas:3:19: ошибка 12: Недопустимый символ\n"},
    {"CyrillicLiteralBefore", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN WRITE('Привет'); a := b; END.\n",
     "prog.pas:3:29: ошибка 15: Неизвестный идентификатор\n"},
    // The lexical phase stops at the lexeme it was reading.
    {"InvalidCharacter", "PROGRAM p;\nBEGIN\n  WRITE(1) ? ;\nEND.\n",
     "prog.pas:3:12: ошибка 12: Недопустимый символ\n"},
    {"UnclosedLiteral", "PROGRAM p;\nBEGIN WRITE('abc);\nEND.\n",
     "prog.pas:2:13: ошибка 9: Незакрытый литерал\n"},
    {"UnclosedComment", "PROGRAM p;\nBEGIN /* no end\nEND.\n",
     "prog.pas:2:7: ошибка 11: Незакрытый комментарий\n"},
    {"NameTooLong", "PROGRAM p;\nVAR abcdefghi : INTEGER;\nBEGIN END.\n",
     "prog.pas:2:5: ошибка 10: Слишком длинное имя\n"},
    {"NameEndsBeforeAByteBeyondAscii", "PROGRAM p;\nVAR abя : INTEGER;\nBEGIN END.\n",
     "prog.pas:2:7: ошибка 12: Недопустимый символ\n"},
    {"DuplicateIdentifier", "PROGRAM p;\nVAR a, a : INTEGER;\nBEGIN END.\n",
     "prog.pas:2:8: ошибка 14: Повторный идентификатор\n"},
    {"NameTableFull", ManyLiterals(100), "prog.pas:11:46: ошибка 41: Переполнение таблицы имен\n"},
    // At the end of the file: its last line, just past its last token.
    {"StopsAtTheEnd", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN a := 1;\n",
     "prog.pas:3:14: ошибка 17: Присутствует разделитель\n"},
};

class CheckCases : public ::testing::TestWithParam<Case> {};

TEST_P(CheckCases, LineColumnAndNumber) {
    const Case &c = GetParam();
    CompileResult r = Check({"prog.pas"}, c.source);
    EXPECT_EQ(RawOutput(r), c.line);
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(r.exitCode, c.line.empty() ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

const char kWrong[] = "PROGRAM p;\nBEGIN WRITE(1) ? ;\nEND.\n";
const char kRight[] = "PROGRAM p;\nBEGIN END.\n";

TEST(Check, StandardInputIsShownAsADash) {
    CompileResult r = Check({"-"}, kRight, DosText(kWrong));
    EXPECT_EQ(RawOutput(r), "-:2:16: ошибка 12: Недопустимый символ\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST(Check, StandardInputInUtf8) {
    CompileResult r = Check({"-"}, kRight, "PROGRAM p;\nBEGIN WRITE('ж', x); END.\n");
    EXPECT_EQ(RawOutput(r), "-:2:18: ошибка 15: Неизвестный идентификатор\n");
}

// One line for each program that fails, in the order of the arguments, standard input among them.
TEST(Check, SeveralFiles) {
    RunSetup setup;
    setup.files = {{"b.pas", DosText(kRight)}, {"c d.pas", DosText("PROGRAM p;\nVAR a : 7;\nBEGIN END.\n")}};
    CompileResult r = Check({"prog.pas", "b.pas", "-", "c d.pas"}, kWrong, DosText(kWrong), setup);
    EXPECT_EQ(RawOutput(r), "prog.pas:2:16: ошибка 12: Недопустимый символ\n"
                            "-:2:16: ошибка 12: Недопустимый символ\n"
                            "c d.pas:2:9: ошибка 1: Неверный тип\n");
    EXPECT_EQ(r.exitCode, 1);
}

TEST(Check, EveryFileCompiles) {
    RunSetup setup;
    setup.files = {{"b.pas", DosText(kRight)}};
    CompileResult r = Check({"--", "prog.pas", "b.pas"}, kRight, "", setup);
    EXPECT_EQ(RawOutput(r), "");
    EXPECT_EQ(r.exitCode, 0);
}

// Where the console is code page 866 the line is too.
TEST(Check, Cp866Console) {
    RunSetup setup;
    setup.environment = {"PAS86_CONSOLE=cp866"};
    CompileResult r = Check({"prog.pas"}, kWrong, "", setup);
    EXPECT_EQ(r.console, "prog.pas:2:16: ошибка 12: Недопустимый символ\n");
}

struct UsageCase {
    const char *name;
    std::vector<std::string> args;
    std::string error; // the whole standard error
};

void PrintTo(const UsageCase &c, std::ostream *os) {
    *os << c.name;
}

const UsageCase kUsageCases[] = {
    {"NoFile", {}, "pas86: --check needs a FILE\n"},
    {"OnlyTheEndOfOptions", {"--"}, "pas86: --check needs a FILE\n"},
    {"MissingFile", {"prog.pas", "none.pas"}, "pas86: 'none.pas' does not exist\n"},
    {"Folder", {"."}, "pas86: '.' is a folder, not a file\n"},
    {"UnknownOption",
     {"--fast", "prog.pas"},
     "pas86: unknown option '--fast' (a file: put \"--\" before the files)\n"},
    {"StandardInputTwice", {"-", "-"}, "pas86: standard input (-) is given twice\n"},
};

class CheckUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CheckUsage, ExitCode2) {
    const UsageCase &c = GetParam();
    CompileResult r = Check(c.args, kWrong);
    EXPECT_EQ(r.errors, c.error);
    EXPECT_EQ(RawOutput(r), "");
    EXPECT_EQ(r.exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(Check, CheckUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
