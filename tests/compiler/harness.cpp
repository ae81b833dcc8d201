/*
 * Turns one compiler run into a value that tests can compare, and builds the texts they compare it
 * with. A run goes through RunPas86: it fills a fresh folder, starts the program there with its
 * streams tied to files, reads back the results, cross-checks the listing with fasm and deletes
 * the folder. The remaining functions put expected consoles together from fixed Russian lines, or
 * cut and assemble listings. Expectations are UTF-8 with bare line feeds, so a raw listing has to
 * pass through AsmAsUtf8 before it is compared.
 */
#include "harness.h"

#include "platform/cp866.h"
#include "tests/oracle/fasm_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; RunPas86 walks the array to build the child's
// environment.
extern char **environ;

namespace fs = std::filesystem;

// The text is converted first and the line ends widened after, so "a\nb" becomes four bytes. Input
// must not hold CR LF already, or it would come out as CR CR LF.
std::string DosText(const std::string &utf8) {
    std::string out;
    for (char c : Utf8ToCp866(utf8)) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Line ends stay single line feeds here, unlike in DosText.
std::string Console(const std::string &utf8) {
    return Utf8ToCp866(utf8);
}

// A file that cannot be opened reads as an empty string, so callers that must tell absent from
// empty test for existence first.
static std::string ReadAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces an existing file. The parent folder must exist, and a failed write is not reported.
static void WriteAll(const fs::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

CompileResult RunPas86(const std::vector<std::string> &args, const std::string &sourceBytes,
                       const std::string &stdinBytes, const RunSetup &setup) {
    std::string templ = (fs::temp_directory_path() / "pas86-test-XXXXXX").string();
    // mkdtemp overwrites the six X characters inside templ, which is why the path is taken from it
    // only afterwards.
    if (!mkdtemp(templ.data())) std::abort();
    fs::path dir = templ;
    WriteAll(dir / setup.sourceName, sourceBytes);
    // Entries are handled in order, so a folder must be listed before the files inside it.
    for (const auto &[name, bytes] : setup.files) {
        if (name.ends_with('/'))
            fs::create_directory(dir / name);
        else
            WriteAll(dir / name, bytes);
    }
    // Input comes from a file, so a program that asks for more than it was given meets end of file
    // instead of waiting.
    WriteAll(dir / ".stdin", stdinBytes);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / ".stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child performs these actions before it loads the program, so a relative PAS86_PATH would
    // be looked up in the scratch folder.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    // The vector holds bare pointers into args, which must stay alive until posix_spawn returns.
    std::vector<char *> argv{const_cast<char *>(PAS86_PATH)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> env;
    // A variable of the setup takes the place of one the tests inherited.
    auto replaced = [&](std::string_view inherited) {
        // Names are compared with their '=' included, so "PATH=/x" replaces "PATH=/bin" but not
        // "PATHS=/bin". An entry without '=' gives a prefix of length 0, which matches every
        // inherited variable.
        for (const std::string &e : setup.environment)
            if (inherited.substr(0, e.find('=') + 1) == e.substr(0, e.find('=') + 1)) return true;
        return false;
    };
    for (char **e = environ; *e; ++e)
        if (!replaced(*e)) env.push_back(*e);
    for (const std::string &e : setup.environment) env.push_back(const_cast<char *>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns an error number rather than -1, and pid has a value only when it returns
    // 0.
    int spawned = posix_spawn(&pid, PAS86_PATH, &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);

    CompileResult r;
    // When the start fails, exitCode keeps its initial -1.
    if (spawned == 0) {
        int status;
        waitpid(pid, &status, 0);
        // Death by a signal is reported as shells do it: signal 11 gives 139.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.console = Cp866ToUtf8(ReadAll(dir / ".stdout"));
    r.errors = ReadAll(dir / ".stderr");
    if (fs::exists(dir / "String.txt")) r.tokens = ReadAll(dir / "String.txt");
    if (fs::exists(dir / "EndFil.asm")) r.asmText = ReadAll(dir / "EndFil.asm");
    // symlink_status does not follow links, so a link or a folder with this name leaves executable
    // empty.
    if (fs::is_regular_file(fs::symlink_status(dir / "EndFil.exe")))
        r.executable = ReadAll(dir / "EndFil.exe");
    // Only the top level is listed, without the three stream files made for the run.
    for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name != ".stdin" && name != ".stdout" && name != ".stderr")
            r.names.push_back(e.is_directory() ? name + "/" : name);
    }
    // Directory order is unspecified; sorting by bytes puts "EndFil.asm" before "prog.pas".
    std::sort(r.names.begin(), r.names.end());
    // Every program that compiles is assembled through fasm too, the oracle of asm86's encoder.
    bool assembled = args.empty() || args[0] != "--run" ? r.exitCode == 0 : r.executable.has_value();
    // Under --run the exit code is not consulted; the presence of EndFil.exe decides.
    if (assembled && r.asmText) {
        std::string difference = FasmOracleDifference(*r.asmText);
        // EXPECT lets the cleanup below still run; ASSERT would not compile in a function that
        // returns a value.
        EXPECT_EQ(difference, "") << "asm86 and the fasm route differ on EndFil.asm";
    }
    fs::remove_all(dir);
    return r;
}

CompileResult RunCompiler(const std::string &sourceBytes, const std::string &stdinBytes) {
    return RunPas86({}, sourceBytes, stdinBytes);
}

CompileResult Compile(const std::string &sourceBytes) {
    // The first line answers the file name prompt and must match the default sourceName; the two
    // empty lines are the key presses.
    return RunCompiler(sourceBytes, "prog.pas\n\n\n");
}

std::string Transcript(const std::string &linesAfterPrompt) {
    return "Введите имя файла для компиляции : prog.pas\n" + linesAfterPrompt;
}

// Shared by Success and SyntaxFailure, which both place it right after the syntax phase heading.
static std::string Notice(bool noDataNotice) {
    return noDataNotice ? "Блок данных отсутствует !!\n" : "";
}

std::string Success(bool noDataNotice) {
    return Transcript("Лексический анализ !\nГотово !\nСинтаксический анализ !\n" + Notice(noDataNotice) +
                      "Готово !\nКомпиляция завершена успешно !!! Смотри файл endfil.asm !!!\n");
}

std::string LexicalFailure(const std::string &message) {
    return Transcript("Лексический анализ !\n" + message + "\n");
}

std::string SyntaxFailure(const std::string &message, bool noDataNotice) {
    return Transcript("Лексический анализ !\nГотово !\nСинтаксический анализ !\n" + Notice(noDataNotice) +
                      message + "\n");
}

std::string AsmAsUtf8(const std::string &asmText) {
    std::string lf;
    for (size_t i = 0; i < asmText.size(); ++i) {
        // Only a CR directly before LF is dropped; a lone CR survives and shows up in the
        // comparison.
        if (asmText[i] == '\r' && i + 1 < asmText.size() && asmText[i + 1] == '\n') continue;
        lf += asmText[i];
    }
    return Cp866ToUtf8(lf);
}

std::string AsmBlock(const std::string &asmText, const std::string &first, const std::string &last) {
    std::istringstream in(AsmAsUtf8(asmText));
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside && line == first) inside = true;
        if (inside) {
            out += line + "\n";
            // The size test asks whether the block holds more than the line just added. With equal
            // `first` and `last`, the next test returns that single line at once.
            if (line == last && out.size() > line.size() + 1) return out;
            if (line == last && first == last) return out;
        }
    }
    return "";
}

std::string StatementCode(const std::string &asmText) {
    std::string all = AsmAsUtf8(asmText);
    // This is the last line of kHeadEnd, and the search below looks for the opening two lines of
    // kTailMain.
    const std::string prologueEnd = "\t\tpush    sp\n";
    size_t from = all.find(prologueEnd);
    if (from == std::string::npos) return "";
    from += prologueEnd.size();
    size_t to = all.find("\t\tmov    ax,0h\nendo:\n", from);
    return all.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const BlockCase &c, std::ostream *os) {
    *os << c.name;
}

void CheckBlockCase(const BlockCase &c) {
    CompileResult r = Compile(DosText(c.source));
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (!c.first.empty()) {
        // Stops before the dereference below when no listing was written.
        ASSERT_TRUE(r.asmText.has_value());
        EXPECT_EQ(AsmBlock(*r.asmText, c.first, c.last), c.block);
    }
}

static const char kHeadStart[] = "\tpage 60,132\n"
                                 "\tTITLE EndFil - результат работы компилятора\n"
                                 "\tSTSG    SEGMENT PARA STACK\n"
                                 "\t\tdw        128        dup(?)\n"
                                 "\tSTSG    ENDS\n"
                                 ";----------------------------------------\n"
                                 "\tDATASG  SEGMENT\n"
                                 "\t\t$Error\tdb\t'Ошибка !!!','$'\n"
                                 "\t\t$ln\tdb\t13,10,'$'\n";

// The data items end just before this counter. The far return address, ds and 0, is pushed ahead
// of the registers, so it is what remains for RET once kTailMain has popped them.
static const char kHeadEnd[] = "\t\t@@SchPu dw     0\n"
                               "\tDATASG  ENDS\n"
                               ";----------------------------------------\n"
                               "\tCODESG  SEGMENT\n"
                               "\tMAIN    PROC      FAR\n"
                               "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG\n"
                               "\n"
                               "\t\tpush    ds          ;сохраняем вход PSP\n"
                               "\t\tmov     ax,0\n"
                               "\t\tpush    ax\n"
                               "\t\tmov     ax,DATASG\n"
                               "\t\tmov     ds,ax       ;установка сегмента данных\n"
                               "\t\tmov     es,ax       ;установка сегмента данных\n"
                               "\n"
                               "\t\tpush    ax\n"
                               "\t\tpush    bx\n"
                               "\t\tpush    cx\n"
                               "\t\tpush    dx\n"
                               "\t\tpush    di\n"
                               "\t\tpush    si\n"
                               "\t\tpush    bp\n"
                               "\t\tpush    sp\n";

// With ax other than 0 at endo, @@SchPu leftover words are popped before the error text is
// printed; with 0 that part is skipped. The register pops mirror the pushes of kHeadEnd.
static const char kTailMain[] = "\t\tmov    ax,0h\n"
                                "endo:\n"
                                "\t\tcmp    ax,0h\n"
                                "\t\tje     endo1\n"
                                "\t\tmov     cx,@@SchPu\n"
                                "EnCik:\n"
                                "\t\tpop     bx\n"
                                "\t\tloop    EnCik\n"
                                "\t\tmov     ah,09\n"
                                "\t\tlea     dx,$ln\n"
                                "\t\tint     21h\n"
                                "\t\tmov     ah,09\n"
                                "\t\tlea     dx,$Error\n"
                                "\t\tint     21h\n"
                                "endo1:\n"
                                "\n"
                                "\t\tpop    sp\n"
                                "\t\tpop    bp\n"
                                "\t\tpop    si\n"
                                "\t\tpop    di\n"
                                "\t\tpop    dx\n"
                                "\t\tpop    cx\n"
                                "\t\tpop    bx\n"
                                "\t\tpop    ax\n"
                                "\n"
                                "\t\tRET\n"
                                "\tMAIN    ENDP\n";

static const char kTailEnd[] = "\tCODESG  ENDS\n"
                               "\t\tEND  MAIN\n";

// Each argument must bring its own line ends. Routines land after MAIN but still inside the code
// segment.
std::string FullListing(const std::string &dataItems, const std::string &code, const std::string &routines) {
    return kHeadStart + dataItems + kHeadEnd + code + kTailMain + routines + kTailEnd;
}
