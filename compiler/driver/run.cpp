#include "driver/run.h"

#include "platform/console.h"
#include "platform/outfile.h"
#include "platform/process.h"
#include "report/outputfiles.h"
#include "tools/asm86/asm86.h"
#include "tools/dos86/terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

static const char kScreenVariable[] = "DOS86_SCREEN";

static bool ReadBytes(const char *path, std::string &bytes) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Assembles EndFil.asm as asm86 would: its errors on standard error and exit code 1, no executable.
static int Assemble(std::string &exe) {
    std::string text;
    if (!ReadBytes(kAsmFileName, text)) FailIo(std::string("cannot read ") + kAsmFileName);
    asm86::Assembly assembly = asm86::Assemble(text, false);
    if (!assembly.Ok()) {
        for (const asm86::Diagnostic &d : assembly.errors)
            std::fprintf(stderr, "%s\n", asm86::FormatDiagnostic(kAsmFileName, d).c_str());
        return 1;
    }
    std::string error;
    if (!ReplaceFile(kExeFileName, assembly.executable, error)) {
        errno = 0; // the reason is in `error`
        FailIo(std::string("cannot write " + std::string(kExeFileName) + ": ") + error);
    }
    exe = std::move(assembly.executable);
    return 0;
}

// Runs the executable on this terminal as dos86 would, with its screen form from DOS86_SCREEN.
static int Run(const std::string &exe) {
    ScreenForm form = ScreenForm::kAuto;
    const char *variable = std::getenv(kScreenVariable);
    if (variable && !ParseScreenForm(variable, form)) {
        std::fprintf(stderr, "dos86: %s must be raw or utf8, not '%s'\n", kScreenVariable, variable);
        return kDos86ExitHostError;
    }
    ConsoleFlush(); // what pas86 wrote comes before the program's screen
    ConsoleStart(form);
    ConsoleKeyboard keyboard;
    ConsoleScreen screen;
    Dos86Outcome outcome =
        Dos86Run(reinterpret_cast<const uint8_t *>(exe.data()), exe.size(), keyboard, screen, Dos86Limits{});
    return FinishRun(kExeFileName, outcome);
}

void RemoveOldExecutable() {
    // Only a regular file: a folder or a link of that name is not one --run wrote.
    struct stat sb {};
#ifdef _WIN32
    bool regular = stat(kExeFileName, &sb) == 0 && S_ISREG(sb.st_mode);
#else
    bool regular = lstat(kExeFileName, &sb) == 0 && S_ISREG(sb.st_mode);
#endif
    if (regular) std::remove(kExeFileName);
}

int AssembleAndRun() {
    std::string exe;
    int rc = Assemble(exe);
    return rc != 0 ? rc : Run(exe);
}
