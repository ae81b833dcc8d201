#include "console.h"

#include "enter_key.h"
#include "platform/cp866.h"

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

static constexpr size_t kFlushThreshold = 4096;
static constexpr unsigned kScreenRows = 25;
static constexpr unsigned kScreenColumns = 80;

// Terminal control sequences; rows and columns count from 1.
static constexpr const char *kClearScreen = "\x1b[2J";
static constexpr const char *kCursorTo = "\x1b[%u;%uH";
static constexpr const char *kEraseCharacters = "\x1b[%uX";
static constexpr const char *kScrollRegion = "\x1b[%u;%ur";
static constexpr const char *kScrollUp = "\x1b[%uS";
static constexpr const char *kWholeScreenRegion = "\x1b[r";
static constexpr const char *kSaveCursor = "\x1b\x37";    // ESC 7
static constexpr const char *kRestoreCursor = "\x1b\x38"; // ESC 8

static constexpr const char *kWriteFailed = "cannot write to standard output: ";
static constexpr const char *kReadFailed = "cannot read standard input: ";
static constexpr const char *kUtf8Codeset = "UTF-8";

static bool ScreenUtf8 = false;
static bool ScreenIsTerminal = false;
static bool KeyboardIsTerminal = false;
static bool KeyboardUtf8 = false;
static std::string PendingOutput;
static std::string ConsoleErrorText;

// The keyboard's state between key reads.
static bool InputEnded = false;
static EnterKey Enter;

// The terminal's own settings, given back on every way out, and the raw ones used while running.
static volatile sig_atomic_t TerminalRaw = 0;
static struct termios SavedTerminal;
static struct termios RawTerminal;

static constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static void GiveTerminalBack() {
    if (TerminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
}

static void OnEndingSignal(int signalNumber) {
    GiveTerminalBack();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Ctrl-Z: the shell gets its terminal back while the program is stopped, and raw mode returns with it.
static void OnStopSignal(int) {
    int savedErrno = errno;
    GiveTerminalBack();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stopSet;
    sigemptyset(&stopSet);
    sigaddset(&stopSet, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stopSet, nullptr);
    std::raise(SIGTSTP);
    std::signal(SIGTSTP, OnStopSignal);
    if (TerminalRaw) tcsetattr(STDIN_FILENO, TCSANOW, &RawTerminal);
    errno = savedErrno;
}

// Keys one at a time, without the terminal's echo or line editing; Ctrl-C still ends the program.
static void MakeTerminalRaw() {
    if (TerminalRaw || tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;
    RawTerminal = SavedTerminal;
    RawTerminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    RawTerminal.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    RawTerminal.c_cc[VMIN] = 1;
    RawTerminal.c_cc[VTIME] = 0;
    for (int signalNumber : kEndingSignals) std::signal(signalNumber, OnEndingSignal);
    std::signal(SIGTSTP, OnStopSignal);
    TerminalRaw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &RawTerminal) != 0) TerminalRaw = 0;
}

static bool LocaleIsUtf8() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, kUtf8Codeset) == 0;
}

void ConsoleStart(ScreenForm form) {
    ScreenIsTerminal = isatty(STDOUT_FILENO) == 1;
    KeyboardIsTerminal = isatty(STDIN_FILENO) == 1;
    bool terminalUtf8 = form == ScreenForm::kUtf8 || (form == ScreenForm::kAuto && LocaleIsUtf8());
    ScreenUtf8 = form == ScreenForm::kUtf8 || (form == ScreenForm::kAuto && ScreenIsTerminal && terminalUtf8);
    // The terminal's keyboard speaks the terminal's character set, wherever the screen output goes.
    KeyboardUtf8 = KeyboardIsTerminal && terminalUtf8;
    // A reader that went away is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

bool ScreenFlush() {
    size_t done = 0;
    while (done < PendingOutput.size()) {
        ssize_t n = write(STDOUT_FILENO, PendingOutput.data() + done, PendingOutput.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ConsoleErrorText = std::string(kWriteFailed) + std::strerror(errno);
            PendingOutput.clear();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    PendingOutput.clear();
    return true;
}

static bool Emit(std::string_view text) {
    PendingOutput += text;
    return PendingOutput.size() < kFlushThreshold || ScreenFlush();
}

bool ScreenWrite(std::string_view bytes) {
    return Emit(ScreenUtf8 ? Cp866ToUtf8(bytes) : std::string(bytes));
}

static std::string Sequence(const char *format, unsigned first, unsigned second = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

bool ScreenScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines) {
    if (!ScreenIsTerminal) return true;
    if (bottom >= kScreenRows) bottom = kScreenRows - 1;
    if (right >= kScreenColumns) right = kScreenColumns - 1;
    if (top > bottom || left > right) return true;
    unsigned height = bottom - top + 1;
    bool wholeScreen = top == 0 && left == 0 && bottom == kScreenRows - 1 && right == kScreenColumns - 1;
    std::string text;
    if ((lines == 0 || lines >= height) && wholeScreen) {
        text = kClearScreen;
    } else if (lines == 0 || lines >= height) {
        // Blank the window row by row, leaving the cursor where it was.
        text = kSaveCursor;
        for (unsigned row = top; row <= bottom; ++row) {
            text += Sequence(kCursorTo, row + 1, left + 1) + Sequence(kEraseCharacters, right - left + 1);
        }
        text += kRestoreCursor;
    } else {
        // A terminal scrolls whole rows: the rows of the window scroll across the full width.
        text = std::string(kSaveCursor) + Sequence(kScrollRegion, top + 1, bottom + 1) +
               Sequence(kScrollUp, lines) + kWholeScreenRegion + kRestoreCursor;
    }
    return Emit(text);
}

bool ScreenSetCursor(unsigned row, unsigned column) {
    return !ScreenIsTerminal || Emit(Sequence(kCursorTo, row + 1, column + 1));
}

// One byte of standard input: 1 when read, 0 at its end, -1 on failure.
static int ReadByte(uint8_t &byte) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return 1;
        if (n == 0 || (n < 0 && errno == EBADF)) return 0;
        if (errno == EINTR) continue;
        ConsoleErrorText = std::string(kReadFailed) + std::strerror(errno);
        return -1;
    }
}

// A UTF-8 terminal sends a Cyrillic key as several bytes; the program gets its one code page 866 byte.
static int ReadTerminalCharacter(uint8_t &key) {
    uint8_t first;
    int got = ReadByte(first);
    if (got <= 0 || first < 0xC0 || !KeyboardUtf8) {
        key = first;
        return got;
    }
    std::string sequence(1, static_cast<char>(first));
    size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
    while (sequence.size() < length) {
        uint8_t next;
        got = ReadByte(next);
        if (got <= 0) return got;
        sequence += static_cast<char>(next);
    }
    key = static_cast<uint8_t>(Utf8ToCp866(sequence).front());
    return 1;
}

KeyRead KeyboardRead(uint8_t &key) {
    // Raw mode comes first, so a key typed as soon as the prompt shows is neither echoed nor held back.
    if (KeyboardIsTerminal) MakeTerminalRaw();
    if (!ScreenFlush()) return KeyRead::kFailed;
    for (;;) {
        if (InputEnded) return KeyRead::kEndOfInput;
        uint8_t byte = 0;
        int got = KeyboardIsTerminal ? ReadTerminalCharacter(byte) : ReadByte(byte);
        if (got < 0) return KeyRead::kFailed;
        if (got == 0) {
            InputEnded = true;
            continue;
        }
        if (Enter.Take(byte, key)) return KeyRead::kKey;
    }
}

const std::string &ConsoleError() {
    return ConsoleErrorText;
}

void ConsoleFinish() {
    GiveTerminalBack();
    TerminalRaw = 0;
}
