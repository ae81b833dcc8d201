// pas86-fuzzcheck: the property of the whole tool chain on one generated program.
//
//   pas86-fuzzcheck INPUT          generate the program of INPUT's bytes and check it; abort on a fault
//   pas86-fuzzcheck --source INPUT check INPUT itself as a source program, as a nearly valid one
//   pas86-fuzzcheck --print INPUT  write the program (code page 866, CR LF) and whether it was built valid
//                                  to standard error; check nothing
//
// The program is compiled by pas86 in batch use in a scratch directory. The compile must end with exit
// code 0 and no message, or with exit code 1 and exactly one numbered message as its last line; a
// program built valid must compile, unless its code is too large for the code segment (error 42). After a
// success asm86 must assemble EndFil.asm, and dos86 must run a program built valid to its end: exit code 0,
// which the error exit of the program gives too. Any other outcome, a signal, a sanitizer's exit code or a
// time limit is reported on standard error and ends this process by abort(), which is what the fuzzer counts
// as a crash.
//
// A generated program is compiled a second time in another form of text file, chosen by the input:
// with LF or CR line ends, or in UTF-8 (with or without its byte order mark). That compile must show
// and write exactly what the first one did.
//
// pas86, asm86 and dos86 are taken from the folder of this executable, or from PAS86_FUZZ_BIN.
#include "fuzz/progen.h"
#include "fuzz/spawn.h"
#include "platform/cp866.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

static const unsigned kStepBudget = 50'000'000;
static const unsigned kCompileSeconds = 20;
static const unsigned kRunSeconds = 60;

static std::string gBin;
static std::string gDir;
static std::string gSource;

[[noreturn]] static void Fault(const std::string &what, const SpawnResult &r) {
    std::fprintf(stderr,
                 "pas86-fuzzcheck: %s (exit code %d%s)\n--- program\n%s--- stdout\n%s\n--- stderr\n%s\n",
                 what.c_str(), r.exitCode, r.timedOut ? ", time limit" : "", gSource.c_str(),
                 Cp866ToUtf8(r.out).c_str(), r.err.c_str());
    std::fflush(stderr);
    RemoveDir(gDir);
    std::abort();
}

static std::string FindBin(const char *argv0) {
    if (const char *env = std::getenv("PAS86_FUZZ_BIN")) return std::string(env) + "/";
    char buffer[4096];
    ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string self = len > 0 ? std::string(buffer, static_cast<size_t>(len)) : std::string(argv0);
    size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string("./") : self.substr(0, slash + 1);
}

// "Ошибка", the number left-aligned in two places, " ! ", the text ending in a blank, and a line number
// or nothing.
static bool IsNumberedMessage(const std::string &line, const std::string &prefix) {
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = line.substr(prefix.size());
    if (rest.size() < 5) return false;
    int number = 0;
    size_t p = 0;
    while (p < 2 && rest[p] >= '0' && rest[p] <= '9') number = number * 10 + (rest[p++] - '0');
    if (p == 0 || number < 1 || number > 42) return false;
    if (p == 1 && rest[p++] != ' ') return false;
    if (rest.compare(p, 3, " ! ") != 0) return false;
    size_t end = rest.size();
    while (end > 0 && rest[end - 1] >= '0' && rest[end - 1] <= '9') --end;
    return end > p + 3 && rest[end - 1] == ' ';
}

// The program in another form of text file; `form` from 0 to 4.
static std::string OtherForm(const std::string &dos, unsigned form) {
    static const char *const kLineEnds[] = {"\n", "\r", "\r\n", "\n", "\r"};
    std::string text = form >= 2 ? Cp866ToUtf8(dos) : dos;
    std::string out = form == 4 ? "\xEF\xBB\xBF" : "";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += kLineEnds[form];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The files a compile left; a missing one is told from an empty one.
static std::string Left(const std::string &dir, const char *name) {
    std::string bytes;
    return ReadFile(dir + "/" + name, bytes) ? "+" + bytes : "-";
}

static void CheckOtherForm(const SpawnResult &first, const std::string &dos, unsigned form) {
    // A generated program is code page 866 by construction, but now and then its Cyrillic bytes happen
    // to be UTF-8 as well: it is read as code page 866 in its own forms, and guessed in UTF-8.
    if (form >= 2) unsetenv("PAS86_SOURCE");
    std::string dir = MakeScratchDir();
    WriteFile(dir + "/prog.pas", OtherForm(dos, form));
    SpawnResult other = Spawn({gBin + "pas86", "prog.pas"}, dir, "", kCompileSeconds);
    bool same = other.exitCode == first.exitCode && other.out == first.out && other.err == first.err &&
                Left(dir, "String.txt") == Left(gDir, "String.txt") &&
                Left(dir, "EndFil.asm") == Left(gDir, "EndFil.asm");
    RemoveDir(dir);
    setenv("PAS86_SOURCE", "cp866", 1);
    if (!same) Fault("the program in text form " + std::to_string(form) + " compiled otherwise", other);
}

static void CheckCompile(const SpawnResult &r) {
    if (r.timedOut) Fault("pas86 did not end", r);
    const std::string prefix = Utf8ToCp866("Ошибка ");
    std::vector<std::string> lines = SplitLines(r.out);
    int messages = 0;
    for (const std::string &l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) ++messages;
    if (r.exitCode == 0) {
        if (messages != 0) Fault("pas86 succeeded with a message", r);
        if (!r.err.empty()) Fault("pas86 succeeded with output on standard error", r);
        return;
    }
    if (r.exitCode != 1) Fault("pas86 ended with an unexpected exit code", r);
    if (messages != 1 || lines.empty() || !IsNumberedMessage(lines.back(), prefix))
        Fault("pas86 failed without exactly one numbered message as its last line", r);
    if (!r.err.empty()) Fault("pas86 wrote to standard error", r);
}

int main(int argc, char **argv) {
    bool print = argc == 3 && std::strcmp(argv[1], "--print") == 0;
    bool source = argc == 3 && std::strcmp(argv[1], "--source") == 0;
    if (argc != 2 && !print && !source) {
        std::fputs("usage: pas86-fuzzcheck [--print | --source] INPUT\n", stderr);
        return 2;
    }
    std::string choices;
    if (!ReadFile(argv[argc - 1], choices)) {
        std::fprintf(stderr, "pas86-fuzzcheck: cannot read %s\n", argv[argc - 1]);
        return 2;
    }
    GeneratedProgram program = GenerateProgram(source ? std::string_view() : std::string_view(choices));
    if (source) {
        program.source = choices;
        program.valid = false;
    }
    gSource = Cp866ToUtf8(program.source);
    if (print) {
        std::fwrite(program.source.data(), 1, program.source.size(), stdout);
        std::fprintf(stderr, "%s program\n", program.valid ? "valid" : "mutated");
        return 0;
    }
    gBin = FindBin(argv[0]);
    gDir = MakeScratchDir();
    WriteFile(gDir + "/prog.pas", program.source);

    if (!source) setenv("PAS86_SOURCE", "cp866", 1);
    SpawnResult compile = Spawn({gBin + "pas86", "prog.pas"}, gDir, "", kCompileSeconds);
    CheckCompile(compile);
    // A valid program compiles, unless its code does not fit in the code segment (error 42).
    if (program.valid && compile.exitCode != 0) {
        const std::string tooLarge = Utf8ToCp866("Ошибка 42 ");
        if (SplitLines(compile.out).back().compare(0, tooLarge.size(), tooLarge) != 0)
            Fault("a valid program did not compile", compile);
    }
    if (!source) {
        uint32_t hash = 2166136261u;
        for (unsigned char c : choices) hash = (hash ^ c) * 16777619u;
        CheckOtherForm(compile, program.source, hash % 5);
    }
    if (compile.exitCode == 0) {
        std::string asmText;
        const std::string tail = "\tEND  MAIN\r\n";
        if (!ReadFile(gDir + "/EndFil.asm", asmText) || asmText.size() < tail.size() ||
            asmText.compare(asmText.size() - tail.size(), tail.size(), tail) != 0)
            Fault("EndFil.asm is not complete after a successful compile", compile);
        SpawnResult assemble =
            Spawn({gBin + "asm86", "-o", "EndFil.exe", "EndFil.asm"}, gDir, "", kCompileSeconds);
        if (assemble.exitCode != 0 || assemble.timedOut) Fault("asm86 refused a compiled program", assemble);
        SpawnResult run =
            Spawn({gBin + "dos86", "--screen=raw", "--steps=" + std::to_string(kStepBudget), "EndFil.exe"},
                  gDir, program.keys, kRunSeconds);
        if (program.valid && run.exitCode != 0) Fault("a valid program did not run to its end", run);
        // A mutated program may loop or overwrite its own code: then the budget or a fault ends it.
        if (run.timedOut || (run.exitCode != 0 && run.exitCode != 124 && run.exitCode != 125))
            Fault("dos86 failed on a compiled program", run);
    }
    RemoveDir(gDir);
    return 0;
}
