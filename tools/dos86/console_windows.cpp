// The emulated machine's screen and keyboard on a Windows console, or on the pipes and files that stand
// for them. A console window is given the screen's code page 866 bytes as the characters they stand for
// (UTF-16, through WriteConsoleW), whatever its code page, and its keys come one at a time, without
// waiting for Enter, as code page 866 bytes. Pipes and files get and give the bytes as they are, but for
// the end of a line read: CR, LF and CR LF are each one Enter (EnterKey).
#include "console.h"

#include "enter_key.h"
#include "platform/cp866.h"

#include <algorithm>
#include <conio.h>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

static constexpr wint_t kCtrlC = 0x03;
static constexpr size_t kFlushThreshold = 4096;
static constexpr SHORT kScreenRows = 25;
static constexpr SHORT kScreenColumns = 80;

static constexpr const char *kWriteFailed = "cannot write to standard output: error ";
static constexpr const char *kReadFailed = "cannot read standard input: error ";

static HANDLE Screen = INVALID_HANDLE_VALUE;
static HANDLE Keyboard = INVALID_HANDLE_VALUE;
static bool ScreenUtf8 = false;
static bool ScreenIsConsole = false;
static bool KeyboardIsConsole = false;
static std::string PendingOutput;
static std::string ConsoleErrorText;

// The keyboard's state between key reads.
static bool InputEnded = false;
static EnterKey Enter;
static int PendingScanCode = -1;

static bool IsConsole(HANDLE handle) {
    DWORD mode;
    return GetConsoleMode(handle, &mode) != 0;
}

void ConsoleStart(ScreenForm form) {
    Screen = GetStdHandle(STD_OUTPUT_HANDLE);
    Keyboard = GetStdHandle(STD_INPUT_HANDLE);
    ScreenIsConsole = IsConsole(Screen);
    KeyboardIsConsole = IsConsole(Keyboard);
    // Bytes pass unchanged: the program writes its own CR LF, and a pipe's CR LF is one Enter.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    ScreenUtf8 = form == ScreenForm::kUtf8;
}

static bool WriteFailed() {
    ConsoleErrorText = kWriteFailed + std::to_string(GetLastError());
    PendingOutput.clear();
    return false;
}

static bool WriteToConsole() {
    std::string utf8 = Cp866ToUtf8(PendingOutput);
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteConsoleW(Screen, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                           nullptr) ||
            written == 0)
            return WriteFailed();
        done += written;
    }
    PendingOutput.clear();
    return true;
}

bool ScreenFlush() {
    if (ScreenIsConsole) return WriteToConsole();
    size_t done = 0;
    while (done < PendingOutput.size()) {
        DWORD written = 0;
        DWORD size = static_cast<DWORD>(std::min<size_t>(PendingOutput.size() - done, 1 << 20));
        if (!WriteFile(Screen, PendingOutput.data() + done, size, &written, nullptr) || written == 0)
            return WriteFailed();
        done += written;
    }
    PendingOutput.clear();
    return true;
}

bool ScreenWrite(std::string_view bytes) {
    PendingOutput += ScreenUtf8 && !ScreenIsConsole ? Cp866ToUtf8(bytes) : std::string(bytes);
    return PendingOutput.size() < kFlushThreshold || ScreenFlush();
}

// The 80 by 25 screen is the top left of the console window.
static bool Window(CONSOLE_SCREEN_BUFFER_INFO &info) {
    return ScreenIsConsole && GetConsoleScreenBufferInfo(Screen, &info);
}

bool ScreenScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!Window(info)) return true;
    if (!ScreenFlush()) return false;
    if (bottom >= static_cast<unsigned>(kScreenRows)) bottom = kScreenRows - 1;
    if (right >= static_cast<unsigned>(kScreenColumns)) right = kScreenColumns - 1;
    if (top > bottom || left > right) return true;
    SHORT originRow = info.srWindow.Top;
    SHORT originColumn = info.srWindow.Left;
    SMALL_RECT area = {static_cast<SHORT>(originColumn + left), static_cast<SHORT>(originRow + top),
                       static_cast<SHORT>(originColumn + right), static_cast<SHORT>(originRow + bottom)};
    unsigned height = bottom - top + 1;
    CHAR_INFO blank;
    blank.Char.AsciiChar = ' ';
    blank.Attributes = info.wAttributes;
    bool wholeScreen = top == 0 && left == 0 && bottom == static_cast<unsigned>(kScreenRows - 1) &&
                       right == static_cast<unsigned>(kScreenColumns - 1);
    DWORD done;
    if ((lines == 0 || lines >= height) && wholeScreen) {
        // The whole screen: the console is cleared as a whole, as CLS does, leaving the cursor where it was.
        DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        FillConsoleOutputCharacterA(Screen, ' ', cells, COORD{0, 0}, &done);
        FillConsoleOutputAttribute(Screen, info.wAttributes, cells, COORD{0, 0}, &done);
        return true;
    }
    if (lines == 0 || lines >= height) {
        // Blank the window row by row, leaving the cursor where it was.
        for (SHORT row = area.Top; row <= area.Bottom; ++row) {
            COORD from = {area.Left, row};
            DWORD width = static_cast<DWORD>(area.Right - area.Left + 1);
            FillConsoleOutputCharacterA(Screen, ' ', width, from, &done);
            FillConsoleOutputAttribute(Screen, info.wAttributes, width, from, &done);
        }
        return true;
    }
    COORD destination = {area.Left, static_cast<SHORT>(area.Top - static_cast<SHORT>(lines))};
    ScrollConsoleScreenBuffer(Screen, &area, &area, destination, &blank);
    return true;
}

bool ScreenSetCursor(unsigned row, unsigned column) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!Window(info)) return true;
    if (!ScreenFlush()) return false;
    COORD place = {static_cast<SHORT>(info.srWindow.Left + std::min<unsigned>(column, kScreenColumns - 1)),
                   static_cast<SHORT>(info.srWindow.Top + std::min<unsigned>(row, kScreenRows - 1))};
    SetConsoleCursorPosition(Screen, place);
    return true;
}

// One byte of standard input: 1 when read, 0 at its end, -1 on failure.
static int ReadByte(uint8_t &byte) {
    DWORD got = 0;
    if (ReadFile(Keyboard, &byte, 1, &got, nullptr)) return got == 1 ? 1 : 0;
    DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF || error == ERROR_INVALID_HANDLE) return 0;
    ConsoleErrorText = kReadFailed + std::to_string(error);
    return -1;
}

// A key of the console, without echo, as its code page 866 byte ('?' for a character that has none): a
// key such as F1 or an arrow comes as 0 and then its scan code, as DOS gives it; Ctrl-C ends the
// program, as it does outside the emulator.
static uint8_t ReadConsoleKey() {
    if (PendingScanCode >= 0) {
        uint8_t scan = static_cast<uint8_t>(PendingScanCode);
        PendingScanCode = -1;
        return scan;
    }
    wint_t key = _getwch();
    if (key == 0 || key == 0xE0) {
        PendingScanCode = static_cast<int>(_getwch() & 0xFF);
        return 0;
    }
    if (key == kCtrlC) {
        ScreenFlush();
        ExitProcess(STATUS_CONTROL_C_EXIT);
    }
    if (key < 0x80) return static_cast<uint8_t>(key);
    wchar_t character = static_cast<wchar_t>(key);
    char utf8[4];
    int size = WideCharToMultiByte(CP_UTF8, 0, &character, 1, utf8, sizeof utf8, nullptr, nullptr);
    std::string dos = Utf8ToCp866(std::string_view(utf8, size > 0 ? static_cast<size_t>(size) : 0));
    return dos.empty() ? '?' : static_cast<uint8_t>(dos.front());
}

KeyRead KeyboardRead(uint8_t &key) {
    if (!ScreenFlush()) return KeyRead::kFailed;
    if (KeyboardIsConsole) {
        key = ReadConsoleKey();
        return KeyRead::kKey;
    }
    for (;;) {
        if (InputEnded) return KeyRead::kEndOfInput;
        uint8_t byte = 0;
        int got = ReadByte(byte);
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

void ConsoleFinish() {}
