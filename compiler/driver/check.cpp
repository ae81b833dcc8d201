#include "driver/check.h"

#include "classroom/batch.h"
#include "driver/driver.h"
#include "lexer/tokenspans.h"
#include "platform/console.h"
#include "platform/outfile.h"
#include "platform/process.h"
#include "report/errors.h"

#include <cstdio>
#include <sstream>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

const char kCheckHelp[] =
    "  --check FILE...  compile each FILE in a scratch folder of its own (nothing is written beside it\n"
    "                 or here); print nothing when it compiles, else its first error in one line that\n"
    "                 editors read, FILE:LINE:COLUMN: then the error's number and message (UTF-8\n"
    "                 unless the terminal or PAS86_CONSOLE says code page 866), COLUMN that of the\n"
    "                 token at which the compiler stopped; FILE - is standard input, shown as -\n";

const char kCheckHelpRussian[] =
    "  --check ФАЙЛ...  компилировать каждый ФАЙЛ в своей временной папке (ни рядом с ним, ни здесь\n"
    "                 ничего не пишется); ничего не печатать, если он компилируется, иначе его первую\n"
    "                 ошибку одной строкой, которую читают редакторы: ФАЙЛ:СТРОКА:СТОЛБЕЦ:, затем номер\n"
    "                 и текст ошибки (UTF-8, если терминал или PAS86_CONSOLE не требуют кодовую\n"
    "                 страницу 866), СТОЛБЕЦ - лексемы, на которой компилятор остановился; ФАЙЛ - это\n"
    "                 стандартный ввод, показывается как -\n";

namespace {

// The name that --check shows for the source read from standard input, and the file it is put in.
const char kStandardInput[] = "-";
const char kStandardInputFile[] = "stdin.pas";

// The line the error stands on for an editor: the line its message prints, or for a message without one
// the line the compile had reached; never past the source's last line (an error found at the end of the
// file stands on its last line).
uint32_t EditorLine(ErrorNumber n) {
    long long line = ErrorLineNo(n);
    if (line == 0 || line > SourceLineNo) return StopLine();
    return static_cast<uint32_t>(line);
}

// In the child: the error as "N LINE COLUMN". The compiler's failure to open its own files is left to its
// usual message, which the parent takes for a failure of the machine.
void TellError(ErrorNumber n) {
    if (n == kErrorFileOpen) return;
    uint32_t line = EditorLine(n);
    std::printf("%u %u %zu\n", unsigned{n}, line, StopColumn(line));
    EndProcess(kErrorExit);
}

struct Checked {
    std::string name;    // as given, or "-"
    std::string source;  // the file the child compiles; for standard input filled in its job folder
    std::string line;    // the editor's line, or empty when it compiled
    std::string problem; // a compile that the machine's limits ended, told on standard error
};

// The child's "N LINE COLUMN" as the editor's line; false when the message is none of that form.
bool EditorForm(const std::string &name, const std::string &message, std::string &line) {
    std::istringstream in(message);
    unsigned n = 0, lineNo = 0, column = 0;
    if (!(in >> n >> lineNo >> column) || ErrorText(static_cast<ErrorNumber>(n)).empty()) return false;
    line = name + ':' + std::to_string(lineNo) + ':' + std::to_string(column) + ": ошибка " +
           std::to_string(n) + ": " + ErrorText(static_cast<ErrorNumber>(n));
    return true;
}

void CheckOne(Checked &c, size_t index, const std::string &input) {
    std::string folder = JobFolder(index);
    if (folder.empty()) return;
    if (c.name == kStandardInput) {
        c.source = folder + "/" + kStandardInputFile;
        std::string error;
        if (!ReplaceFile(c.source, input, error)) {
            ReportHostFailure("cannot write '" + c.source + "'");
            RemoveJobFolder(folder);
            return;
        }
    }
    CompileOutcome outcome = CompileInFolder(c.source, folder, {kCheckChildOption});
    if (!outcome.compiled && !Stopping() && !EditorForm(c.name, outcome.message, c.line))
        c.problem = "'" + c.name + "': " + outcome.message;
    RemoveJobFolder(folder);
}

// The words after --check as the programs to check: "--" may come first; "-" is standard input, at most
// once. Empty, or why the words are wrong.
std::string ParseCheckArgs(const std::vector<std::string> &args, std::vector<Checked> &checked) {
    const bool ended = !args.empty() && args[0] == "--";
    size_t i = ended ? 1 : 0;
    if (i == args.size()) return "--check needs a FILE";
    bool standardInput = false;
    for (; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == kStandardInput) {
            if (standardInput) return "standard input (-) is given twice";
            standardInput = true;
        } else if (a.size() > 1 && a[0] == '-' && !ended) {
            return "unknown option '" + a + "' (a file: put \"--\" before the files)";
        }
        checked.push_back({a, a, {}, {}});
    }
    return {};
}

// Standard input whole, up to the limit of a program; false when it cannot be read or is larger.
bool ReadStandardInput(std::string &bytes) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    char block[1 << 16];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) {
        bytes.append(block, got);
        if (bytes.size() > kMaxInputBytes) return false;
    }
    return !std::ferror(stdin);
}

} // namespace

int RunCheckCommand(const std::vector<std::string> &args) {
    std::vector<Checked> checked;
    std::string wrong = ParseCheckArgs(args, checked);
    if (!wrong.empty()) {
        std::fprintf(stderr, "pas86: %s\n", wrong.c_str());
        return kIoFailureExit;
    }
    std::string input;
    std::vector<std::string> files;
    for (const Checked &c : checked) {
        if (c.name != kStandardInput) {
            files.push_back(c.name);
        } else if (!ReadStandardInput(input)) {
            std::fprintf(stderr, "pas86: cannot read the standard input whole (at most %ju MiB)\n",
                         kMaxInputBytes >> 20);
            return kIoFailureExit;
        }
    }
    if (!AllReadable(files) || !BeginScratch()) return kIoFailureExit;
    ForEachJob(checked.size(), DefaultJobs(), [&](size_t i) { CheckOne(checked[i], i, input); });
    EndScratch();
    if (EndedByHostFailure()) return kIoFailureExit;
    ConsolePreferUtf8();
    int exitCode = 0;
    for (const Checked &c : checked) {
        if (!c.line.empty()) ConsoleWriteUtf8Line(c.line);
        if (!c.problem.empty()) std::fprintf(stderr, "pas86: %s\n", c.problem.c_str());
        if (!c.line.empty() || !c.problem.empty()) exitCode = kErrorExit;
    }
    ConsoleFlush();
    return exitCode;
}

void RunCheckChild(const std::string &source) {
    KeepTokenSpans();
    ErrorNotice = TellError;
    CompileProgram(DialogueMode::Quiet, source);
    EndProcess(0);
}
