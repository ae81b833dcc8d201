// dos86: runs a DOS MZ executable on an emulated 8086 with the keyboard and screen of this terminal.
#include "dos86.h"
#include "mz_loader.h"
#include "platform/language.h"
#include "platform/names.h"
#include "terminal.h"
#ifdef DOS86_TRACE
#include "trace.h"
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Turns the command line into a run of one DOS program and the run's outcome into the exit code of
// the process. The options are parsed and checked before anything else happens, then the
// executable is read whole into memory, the console is started, and the bytes go to the emulator
// either directly or through the tracing path. Each stage can end the process early with its own
// message on standard error, so a later stage can rely on what the earlier ones accepted. The
// parsed options travel in one struct that is filled once and only read afterwards.
static constexpr uint64_t kDefaultStepBudget = 2'000'000'000;
// The upper bounds are also spelled out as text in kBadSteps and kBadTime, so a changed bound
// needs its message changed too. ParseCount takes at most 16 digits, which is just enough for
// 10^15.
static constexpr uint64_t kMaxStepBudget = 1'000'000'000'000'000;
static constexpr uint64_t kDefaultTimeLimit = 300;
static constexpr uint64_t kMaxTimeLimit = 1'000'000'000;
static constexpr std::string_view kScreenVariable = "DOS86_SCREEN";

// The defaults 2000000000 and 300 are typed here as plain text, and again in the Russian version,
// so neither follows a change of kDefaultStepBudget or kDefaultTimeLimit by itself.
static constexpr std::string_view kHelp =
    "Usage: dos86 [options] PROG.EXE\n"
    "Runs a DOS MZ executable on an emulated 8086 with 1 MiB of memory. The keyboard is standard\n"
    "input (Enter is LF or CR LF; after the end of input a key read gives 1Ah), the screen is\n"
    "standard output. On a terminal keys come one at a time, without Enter, and Ctrl-C ends the\n"
    "program. Services: INT 21h AH=01h, 09h, 4Ch; INT 20h; INT 10h AH=02h, 06h.\n"
    "\n"
    "Options:\n"
    "  --screen=raw|utf8  write the screen's code page 866 bytes as they are, or as UTF-8\n"
    "                     (default: UTF-8 on a terminal with a UTF-8 locale, raw otherwise;\n"
    "                     the environment variable DOS86_SCREEN=raw|utf8 sets it too)\n"
    "  --steps=N          stop the program after N instructions, each repetition of a\n"
    "                     repeated string instruction (REP MOVSB ...) counting as one\n"
    "                     (default 2000000000)\n"
    "  --time=S           stop the program after S seconds of processor time, within 10 %\n"
    "                     and 50 ms; waiting for a key does not count (default 300)\n"
    "  --stats            report the instructions run and their rate on standard error (a\n"
    "                     repeated string instruction counts once)\n"
    "  --trace[=FILE]     write a line for every instruction run: CS:IP, its bytes, the\n"
    "                     instruction, the registers and flags after it (to standard\n"
    "                     error, or to FILE)\n"
    "  --listing=FILE     with --trace, also the number and text of the line of FILE, the\n"
    "                     listing of asm86 -l, that each instruction came from\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Exit codes:\n"
    "  0-255  the program's own exit code (INT 21h AH=4Ch, or 0 for INT 20h)\n"
    "  124    the step budget or the time limit ran out\n"
    "  125    the program stopped on an emulator fault: an unsupported interrupt or function,\n"
    "         an invalid opcode, a division fault, an I/O port, memory outside 1 MiB, HLT\n"
    "         with interrupts disabled\n"
    "  126    bad executable, bad usage, or a failure of standard input or output\n";

// The same text in Russian (UTF-8), line for line.
static constexpr std::string_view kHelpRussian =
    "Использование: dos86 [параметры] ПРОГ.EXE\n"
    "Выполняет исполняемый файл DOS формата MZ на эмулируемом 8086 с 1 МиБ памяти. Клавиатура -\n"
    "стандартный ввод (Enter - это LF или CR LF; после конца ввода чтение клавиши даёт 1Ah), экран -\n"
    "стандартный вывод. На терминале клавиши приходят по одной, без Enter, а Ctrl-C завершает\n"
    "программу. Функции: INT 21h AH=01h, 09h, 4Ch; INT 20h; INT 10h AH=02h, 06h.\n"
    "\n"
    "Параметры:\n"
    "  --screen=raw|utf8  писать байты экрана в кодовой странице 866 как есть или как UTF-8\n"
    "                     (по умолчанию: UTF-8 на терминале с локалью UTF-8, иначе как есть;\n"
    "                     то же задаёт переменная окружения DOS86_SCREEN=raw|utf8)\n"
    "  --steps=N          остановить программу после N команд, где каждое повторение\n"
    "                     повторяемой строковой команды (REP MOVSB ...) считается одной\n"
    "                     (по умолчанию 2000000000)\n"
    "  --time=S           остановить программу после S секунд процессорного времени, с\n"
    "                     точностью 10 % и 50 мс; ожидание клавиши не считается (по умолчанию 300)\n"
    "  --stats            сообщить в стандартный поток ошибок число выполненных команд и их\n"
    "                     скорость (повторяемая строковая команда считается один раз)\n"
    "  --trace[=ФАЙЛ]     писать строку на каждую выполненную команду: CS:IP, её байты,\n"
    "                     команду, регистры и флаги после неё (в стандартный поток ошибок\n"
    "                     или в ФАЙЛ)\n"
    "  --listing=ФАЙЛ     с --trace ещё и номер и текст строки ФАЙЛА, листинга asm86 -l,\n"
    "                     из которой пришла каждая команда\n"
    "  --help             показать этот текст\n"
    "  --version          показать версию\n"
    "\n"
    "Коды завершения:\n"
    "  0-255  собственный код завершения программы (INT 21h AH=4Ch, или 0 для INT 20h)\n"
    "  124    исчерпан бюджет шагов или лимит времени\n"
    "  125    программа остановилась на сбое эмулятора: неподдерживаемое прерывание или функция,\n"
    "         недопустимый код команды, ошибка деления, порт ввода-вывода, память за пределами\n"
    "         1 МиБ, HLT при запрещённых прерываниях\n"
    "  126    неверный исполняемый файл, неверный вызов или сбой стандартного ввода или вывода\n";

static constexpr const char *kUsageLine = "dos86: %s\nTry 'dos86 --help'.\n";
static constexpr const char *kVersionLine = "dos86 %s\n";
// Goes between the variable's name and its value: with DOS86_SCREEN=x the message reads
// "DOS86_SCREEN must be raw or utf8, not 'x'".
static constexpr const char *kBadScreenVariable = " must be raw or utf8, not '";
static constexpr const char *kBadScreenOption = "--screen must be raw or utf8";
static constexpr const char *kBadSteps = "--steps needs a whole number of instructions from 1 to 10^15";
static constexpr const char *kBadTime = "--time needs a whole number of seconds from 1 to 10^9";
static constexpr const char *kUnknownOption = "unknown option '";
static constexpr const char *kListingWithoutTrace = "--listing needs --trace";
static constexpr const char *kNoListingFile = "--listing needs a file";
static constexpr const char *kNoTrace = "--trace is not in this build of dos86 (it needs Capstone)";
// The second text is the system's reason when the file cannot be opened, and the fixed words
// "write failed" when the trace could not be written out in full.
static constexpr const char *kCannotWriteTrace = "dos86: cannot write %s: %s\n";
static constexpr const char *kBadListing = "dos86: %s\n";
static constexpr const char *kOneTooMany = "' is one too many";
// Joined with the extra argument and kOneTooMany: "only one program can run, 'B.EXE' is one too
// many".
static constexpr const char *kOnlyOneProgram = "only one program can run, '";
static constexpr const char *kNoProgram = "no program given";
static constexpr const char *kCannotOpen = "dos86: cannot open %s: %s\n";
static constexpr const char *kCannotRead = "dos86: cannot read %s: %s\n";
static constexpr const char *kStatsLine = "dos86: %llu instructions in %.3f s (%.1f million per second)\n";

// What ParseArguments found, starting from the defaults. An empty listing or program means that
// none was given, and the checks at the end of parsing depend on that.
struct Options {
    ScreenForm screen = ScreenForm::kAuto;
    uint64_t stepBudget = kDefaultStepBudget;
    uint64_t timeLimit = kDefaultTimeLimit;
    bool stats = false;
    bool trace = false;
    std::string traceFile; // empty: standard error
    std::string listing;
    std::string program;
};

// Prints the message with a hint at --help and hands back the exit code, so that a caller can
// report and return in one statement. The code is not negative, which is what makes main stop.
static int UsageError(const std::string &what) {
    std::fprintf(stderr, kUsageLine, what.c_str());
    return kDos86ExitHostError;
}

// A whole number from 1 to `max` (at most 10^15), in decimal digits only.
static bool ParseCount(std::string_view text, uint64_t max, uint64_t &count) {
    // Sixteen digits stay below 10^16, far under the limit of 64 bits, so the sum below cannot
    // overflow. Leading zeros count as digits here: "007" gives 7, but 17 zeros and ones are
    // refused whatever their value.
    if (text.empty() || text.size() > 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // `count` is written only after this last check, so a refused text leaves the caller's value
    // as it was.
    if (value == 0 || value > max) return false;
    count = value;
    return true;
}

// Returns -1 when the program should run, otherwise the exit code to end with.
static int ParseArguments(int argc, char **argv, Options &options) {
    // The variable is read before the arguments, so a later --screen replaces its value. A bad
    // value is an error even when --screen or --help is given as well.
    if (const char *variable = std::getenv(std::string(kScreenVariable).c_str())) {
        if (!ParseScreenForm(variable, options.screen)) {
            return UsageError(std::string(kScreenVariable) + kBadScreenVariable + variable + "'");
        }
    }
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // After the first "--" each argument is taken as a program name, which lets a name begin
        // with '-'. A second "--" would itself be such a name.
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--help") {
            // Returns at once, so the arguments after --help are not looked at, while a mistake
            // before it has already been reported.
            return WriteHelp(stdout, kHelp, kHelpRussian) ? 0 : kDos86ExitHostError;
        } else if (!optionsDone && arg == "--version") {
            std::printf(kVersionLine, PAS86_VERSION);
            // Output to a file or a pipe may sit in the buffer until now, so a failure to write
            // it, such as a full disk, may show up only at this flush.
            return std::fflush(stdout) == 0 ? 0 : kDos86ExitHostError;
        } else if (!optionsDone && arg == "--stats") {
            options.stats = true;
        } else if (!optionsDone && (arg == "--trace" || arg.substr(0, 8) == "--trace=")) {
            options.trace = true;
            // Both "--trace" (7 characters) and "--trace=" (8) leave the name empty and so select
            // standard error. The last --trace wins, name included.
            options.traceFile = arg.size() > 8 ? std::string(arg.substr(8)) : "";
        } else if (!optionsDone && (arg == "--listing" || arg.substr(0, 10) == "--listing=")) {
            // The file may follow after '=' or as the next argument. In the second form ++i
            // consumes that argument whatever it looks like, even if it begins with '-'.
            if (arg == "--listing" && i + 1 < argc)
                options.listing = argv[++i];
            else if (arg != "--listing")
                options.listing = arg.substr(10);
            if (options.listing.empty()) return UsageError(kNoListingFile);
        } else if (!optionsDone && arg.substr(0, 9) == "--screen=") {
            if (!ParseScreenForm(arg.substr(9), options.screen)) return UsageError(kBadScreenOption);
        } else if (!optionsDone && arg.substr(0, 8) == "--steps=") {
            if (!ParseCount(arg.substr(8), kMaxStepBudget, options.stepBudget)) return UsageError(kBadSteps);
        } else if (!optionsDone && arg.substr(0, 7) == "--time=") {
            if (!ParseCount(arg.substr(7), kMaxTimeLimit, options.timeLimit)) return UsageError(kBadTime);
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is only one character long, so it passes this test and is taken as a
            // program name.
            return UsageError(kUnknownOption + std::string(arg) + "'");
        } else if (options.program.empty()) {
            options.program = arg;
        } else {
            return UsageError(kOnlyOneProgram + std::string(arg) + kOneTooMany);
        }
    }
    if (options.program.empty()) return UsageError(kNoProgram);
    // Checked only after the loop, because --trace may come after --listing on the command line.
    if (!options.listing.empty() && !options.trace) return UsageError(kListingWithoutTrace);
#ifndef DOS86_TRACE
    if (options.trace) return UsageError(kNoTrace);
#endif
    return -1;
}

// Reads as much of the file as an executable can use.
static bool ReadExecutable(const std::string &path, std::vector<uint8_t> &bytes) {
    // Nothing is judged here but reading: an empty file succeeds with no bytes, and whatever lies
    // beyond kMaxExecutableBytes is left unread without a message.
    std::FILE *file = OpenFile(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, kCannotOpen, path.c_str(), std::strerror(errno));
        return false;
    }
    static constexpr size_t kChunk = 64 * 1024;
    bytes.clear();
    size_t got = 0;
    do {
        // The buffer grows by one chunk a round, up to the cap, and a round that does not fill it
        // ends the loop. A file of 100,000 bytes fills the first 65,536, then brings `got` to
        // 100,000 in a buffer of 131,072 (if the cap allows that much) and stops. A file of
        // exactly 65,536 bytes needs a second round that reads nothing.
        bytes.resize(std::min(bytes.size() + kChunk, kMaxExecutableBytes));
        got += std::fread(bytes.data() + got, 1, bytes.size() - got, file);
    } while (got == bytes.size() && got < kMaxExecutableBytes);
    bool failed = std::ferror(file) != 0;
    // Both the error flag and errno are taken before fclose, which ends the use of the stream and
    // may change errno.
    int readErrno = errno;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, kCannotRead, path.c_str(), std::strerror(readErrno));
        return false;
    }
    // Cuts off the unused zero bytes of the last chunk, so that the vector's size is the number of
    // bytes read.
    bytes.resize(got);
    return true;
}

// Runs with the trace of --trace; false when the trace file or the listing cannot be used.
static bool RunTraced([[maybe_unused]] const Options &options,
                      [[maybe_unused]] const std::vector<uint8_t> &file,
                      [[maybe_unused]] Dos86Keyboard &keyboard, [[maybe_unused]] Dos86Screen &screen,
                      [[maybe_unused]] const Dos86Limits &limits, [[maybe_unused]] Dos86Outcome &outcome) {
#ifdef DOS86_TRACE
    Listing listing;
    std::string error;
    // The listing is read before the trace file is opened, because opening with "w" empties an
    // existing file: a bad listing leaves an old trace intact.
    if (!options.listing.empty() && !ReadListing(options.listing, listing, error)) {
        std::fprintf(stderr, kBadListing, error.c_str());
        return false;
    }
    std::FILE *out = stderr;
    if (!options.traceFile.empty() && (out = OpenFile(options.traceFile, "w")) == nullptr) {
        std::fprintf(stderr, kCannotWriteTrace, options.traceFile.c_str(), std::strerror(errno));
        return false;
    }
    outcome = TraceRun(file, keyboard, screen, limits, out, options.listing.empty() ? nullptr : &listing);
    bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    // fclose stands first in the condition so that the file is closed even when the flush has
    // failed. Standard error is not ours to close.
    if (out != stderr) written = std::fclose(out) == 0 && written;
    // A trace that could not be written is reported, but the result is still true: the program has
    // run, its outcome is valid, and main goes on to its exit code.
    if (!written) std::fprintf(stderr, kCannotWriteTrace, options.traceFile.c_str(), "write failed");
    return true;
#else
    // Not reached from main in a build without the trace, since ParseArguments already refuses
    // --trace there.
    return false;
#endif
}

int main(int argc, char **argv) {
    UseSystemArguments(argc, argv);
    Options options;
    int early = ParseArguments(argc, argv, options);
    if (early >= 0) return early;

    std::vector<uint8_t> file;
    // Done before ConsoleStart, so an unreadable file ends the process without the console having
    // been started.
    if (!ReadExecutable(options.program, file)) return kDos86ExitHostError;

    ConsoleStart(options.screen);
    ConsoleKeyboard keyboard;
    ConsoleScreen screen;
    auto started = std::chrono::steady_clock::now();
    Dos86Limits limits{options.stepBudget, options.timeLimit};
    Dos86Outcome outcome{};
    if (options.trace) {
        if (!RunTraced(options, file, keyboard, screen, limits, outcome)) return kDos86ExitHostError;
    } else {
        outcome = Dos86Run(file.data(), file.size(), keyboard, screen, limits);
    }
    // An executable that was not loaded ran no instructions, so --stats is passed over for it.
    if (!outcome.loaded) return FinishRun(options.program, outcome);
    int code = FinishRun(options.program, outcome);
    if (options.stats) {
        // This is elapsed time, unlike the processor time of --time: waiting for keys counts, and
        // so do the tracing and FinishRun. For example, 50,000,000 instructions in 2.5 s are
        // reported as 20.0 million per second. The test for zero below avoids a division by zero
        // when the clock has not advanced.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, kStatsLine, static_cast<unsigned long long>(outcome.instructions), seconds,
                     seconds > 0 ? static_cast<double>(outcome.instructions) / seconds / 1e6 : 0.0);
    }
    return code;
}
