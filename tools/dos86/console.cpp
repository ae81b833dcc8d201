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

static bool screen_utf8 = false;
static bool screen_is_terminal = false;
static bool keyboard_is_terminal = false;
static bool keyboard_utf8 = false;
static std::string pending_output;
static std::string console_error;

// The keyboard's state between key reads.
static bool input_ended = false;
static EnterKey enter_key;

// The terminal's own settings, given back on every way out, and the raw ones used while running.
static volatile sig_atomic_t terminal_raw = 0;
static struct termios saved_terminal;
static struct termios raw_terminal;

static constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static void GiveTerminalBack() {
    if (terminal_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
}

static void OnEndingSignal(int signal_number) {
    GiveTerminalBack();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Ctrl-Z: the shell gets its terminal back while the program is stopped, and raw mode returns with it.
static void OnStopSignal(int) {
    int saved_errno = errno;
    GiveTerminalBack();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t stop_set;
    sigemptyset(&stop_set);
    sigaddset(&stop_set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
    std::raise(SIGTSTP);
    std::signal(SIGTSTP, OnStopSignal);
    if (terminal_raw) tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal);
    errno = saved_errno;
}

// Keys one at a time, without the terminal's echo or line editing; Ctrl-C still ends the program.
static void MakeTerminalRaw() {
    if (terminal_raw || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    raw_terminal = saved_terminal;
    raw_terminal.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw_terminal.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw_terminal.c_cc[VMIN] = 1;
    raw_terminal.c_cc[VTIME] = 0;
    for (int signal_number : kEndingSignals) std::signal(signal_number, OnEndingSignal);
    std::signal(SIGTSTP, OnStopSignal);
    terminal_raw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_terminal) != 0) terminal_raw = 0;
}

static bool LocaleIsUtf8() {
    if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
    const char *codeset = nl_langinfo(CODESET);
    return codeset != nullptr && std::strcmp(codeset, kUtf8Codeset) == 0;
}

void ConsoleStart(ScreenForm form) {
    screen_is_terminal = isatty(STDOUT_FILENO) == 1;
    keyboard_is_terminal = isatty(STDIN_FILENO) == 1;
    bool terminal_utf8 = form == ScreenForm::kUtf8 || (form == ScreenForm::kAuto && LocaleIsUtf8());
    screen_utf8 =
        form == ScreenForm::kUtf8 || (form == ScreenForm::kAuto && screen_is_terminal && terminal_utf8);
    // The terminal's keyboard speaks the terminal's character set, wherever the screen output goes.
    keyboard_utf8 = keyboard_is_terminal && terminal_utf8;
    // A reader that went away is reported as a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

bool ScreenFlush() {
    size_t done = 0;
    while (done < pending_output.size()) {
        ssize_t n = write(STDOUT_FILENO, pending_output.data() + done, pending_output.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            console_error = std::string(kWriteFailed) + std::strerror(errno);
            pending_output.clear();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    pending_output.clear();
    return true;
}

static bool Emit(std::string_view text) {
    pending_output += text;
    return pending_output.size() < kFlushThreshold || ScreenFlush();
}

bool ScreenWrite(std::string_view bytes) {
    return Emit(screen_utf8 ? Cp866ToUtf8(bytes) : std::string(bytes));
}

static std::string Sequence(const char *format, unsigned first, unsigned second = 0) {
    char text[32];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

bool ScreenScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines) {
    if (!screen_is_terminal) return true;
    if (bottom >= kScreenRows) bottom = kScreenRows - 1;
    if (right >= kScreenColumns) right = kScreenColumns - 1;
    if (top > bottom || left > right) return true;
    unsigned height = bottom - top + 1;
    bool whole_screen = top == 0 && left == 0 && bottom == kScreenRows - 1 && right == kScreenColumns - 1;
    std::string text;
    if ((lines == 0 || lines >= height) && whole_screen) {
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
    return !screen_is_terminal || Emit(Sequence(kCursorTo, row + 1, column + 1));
}

// One byte of standard input: 1 when read, 0 at its end, -1 on failure.
static int ReadByte(uint8_t &byte) {
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) return 1;
        if (n == 0 || (n < 0 && errno == EBADF)) return 0;
        if (errno == EINTR) continue;
        console_error = std::string(kReadFailed) + std::strerror(errno);
        return -1;
    }
}

// A UTF-8 terminal sends a Cyrillic key as several bytes; the program gets its one code page 866 byte.
static int ReadTerminalCharacter(uint8_t &key) {
    uint8_t first;
    int got = ReadByte(first);
    if (got <= 0 || first < 0xC0 || !keyboard_utf8) {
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
    if (keyboard_is_terminal) MakeTerminalRaw();
    if (!ScreenFlush()) return KeyRead::kFailed;
    for (;;) {
        if (input_ended) return KeyRead::kEndOfInput;
        uint8_t byte = 0;
        int got = keyboard_is_terminal ? ReadTerminalCharacter(byte) : ReadByte(byte);
        if (got < 0) return KeyRead::kFailed;
        if (got == 0) {
            input_ended = true;
            continue;
        }
        if (enter_key.Take(byte, key)) return KeyRead::kKey;
    }
}

const std::string &ConsoleError() {
    return console_error;
}

void ConsoleFinish() {
    GiveTerminalBack();
    terminal_raw = 0;
}
