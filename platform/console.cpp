/*
 * Carries the dialogue over stdin and stdout, converting code page 866 text to UTF-8 when
 * gTranscode is set. ConsoleInit has to run first, since it settles the flags that the other
 * functions consult. Output collects in the stdio buffer and is flushed before input is awaited,
 * so a prompt is visible in time. Failed reads and writes end in FailIo.
 */
#include "platform/console.h"

#include "platform/cp866.h"
#include "platform/process.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

static bool gOutputIsTerminal = false;
static bool gInputIsTerminal = false;
static bool gTranscode = false;
static bool gForced = false;
static bool gKeyWaits = true;

static bool gRawMode = false;
static termios gSavedTerminal;

static const char kClearScreen[] = "\x1b[H\x1b[2J";
static const size_t kMaxLine = 255;

static void RestoreTerminal() {
    if (gRawMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
        gRawMode = false;
    }
}

// Puts the terminal back first, then raises the same signal under its default action, so the
// parent process still sees which signal ended this one.
static void OnSignal(int sig) {
    RestoreTerminal();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void ConsoleInit() {
    gOutputIsTerminal = isatty(STDOUT_FILENO) == 1;
    gInputIsTerminal = isatty(STDIN_FILENO) == 1;
    const char *forced = std::getenv("PAS86_CONSOLE");
    // Any other value of the variable counts as unset and leaves the choice to the terminal's
    // locale.
    gForced = forced && (std::strcmp(forced, "utf8") == 0 || std::strcmp(forced, "cp866") == 0);
    if (forced && std::strcmp(forced, "utf8") == 0) {
        gTranscode = true;
    } else if (forced && std::strcmp(forced, "cp866") == 0) {
        gTranscode = false;
    } else if (gOutputIsTerminal) {
        // A C program starts in the "C" locale; without this call nl_langinfo would not report the
        // user's codeset.
        std::setlocale(LC_CTYPE, "");
        const char *codeset = nl_langinfo(CODESET);
        gTranscode = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    }
}

void ConsolePreferUtf8() {
    if (!gForced && !gOutputIsTerminal) gTranscode = true;
}

void ConsoleSetKeyWaits(bool on) {
    gKeyWaits = on;
}

void ConsoleFlush() {
    if (std::fflush(stdout) != 0) FailIo("console output");
}

void ConsoleWrite(std::string_view text) {
    std::string shown = gTranscode ? Cp866ToUtf8(text) : std::string(text);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size()) FailIo("console output");
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\n");
}

void ConsoleWriteUtf8Line(std::string_view text) {
    std::string shown = (gTranscode ? std::string(text) : Utf8ToCp866(text)) + '\n';
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size()) FailIo("console output");
}

void ConsoleClear() {
    // Sent to a file or a pipe, the escape sequence would end up as stray bytes in the transcript.
    if (gOutputIsTerminal) ConsoleWrite(kClearScreen);
}

std::string ConsoleReadLine() {
    ConsoleFlush();
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
        // One byte past the limit is kept so that a CR there is still recognised: 255 bytes and CR
        // LF store 256, and dropping the CR leaves the full 255. Reading goes on to the LF even
        // when nothing more is stored, so the next call starts on a new line.
        if (line.size() < kMaxLine + 1) line += static_cast<char>(c);
    }
    if (std::ferror(stdin)) FailIo("console input");
    // A CR directly before the LF belongs to the Enter, not to the name.
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    // The name is the system's spelling of a file, in the bytes the terminal sent: the echo shows those
    // very bytes, as a terminal's own echo does.
    if (!gInputIsTerminal) {
        std::string echo = line + '\n';
        if (std::fwrite(echo.data(), 1, echo.size(), stdout) != echo.size()) FailIo("console output");
    }
    return line;
}

void ConsoleWaitKey() {
    if (!gKeyWaits) return;
    ConsoleFlush();
    if (gInputIsTerminal && tcgetattr(STDIN_FILENO, &gSavedTerminal) == 0) {
        termios raw = gSavedTerminal;
        // ISIG stays as it was, so Ctrl-C normally still raises SIGINT during the wait and
        // OnSignal restores the terminal.
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        // With these two values read blocks until at least one byte has come, with no timeout.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        std::signal(SIGHUP, OnSignal);
        std::signal(SIGQUIT, OnSignal);
        gRawMode = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
        unsigned char key;
        ssize_t got = read(STDIN_FILENO, &key, 1);
        RestoreTerminal();
        // A result of 0 is the end of input and passes as a key; only a negative one is a failure.
        if (got < 0) FailIo("console input");
        return;
    }
    // Takes one byte through the same stdio buffer as ConsoleReadLine, so redirected input must
    // supply a byte for each wait.
    if (std::getchar() == EOF && std::ferror(stdin)) FailIo("console input");
}
