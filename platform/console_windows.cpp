// The console of the compiler's dialogue on Windows. Texts are code page 866 bytes; a console window
// is given them as the characters they stand for (UTF-16, through WriteConsoleW), whatever its code
// page, and pipes and files get the bytes as they are. PAS86_CONSOLE=utf8 writes UTF-8 to pipes and
// files instead, PAS86_CONSOLE=cp866 the bytes.
#include "platform/console.h"

#include "platform/cp866.h"
#include "platform/process.h"
#include "platform/wide_windows.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

static const size_t kMaxLine = 255;
static const wint_t kCtrlC = 3;

static bool gOutputIsConsole = false;
static bool gInputIsConsole = false;
static bool gTranscode = false;
static bool gForced = false;
static bool gKeyWaits = true;

static bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

void ConsoleInit() {
    gOutputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
    gInputIsConsole = IsConsole(STD_INPUT_HANDLE);
    const char *forced = std::getenv("PAS86_CONSOLE");
    gTranscode = forced && std::strcmp(forced, "utf8") == 0;
    gForced = forced && (gTranscode || std::strcmp(forced, "cp866") == 0);
}

void ConsolePreferUtf8() {
    if (!gForced) gTranscode = true;
}

void ConsoleSetKeyWaits(bool on) {
    gKeyWaits = on;
}

void ConsoleFlush() {
    if (std::fflush(stdout) != 0) FailIo("console output");
}

void ConsoleWrite(std::string_view text) {
    if (text.empty()) return;
    if (gOutputIsConsole) {
        std::wstring shown = Wide(Cp866ToUtf8(text));
        DWORD written = 0;
        if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), shown.data(), static_cast<DWORD>(shown.size()),
                           &written, nullptr))
            FailIo("console output");
        return;
    }
    std::string shown = gTranscode ? Cp866ToUtf8(text) : std::string(text);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size()) FailIo("console output");
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\n");
}

void ConsoleWriteUtf8Line(std::string_view text) {
    std::string line = std::string(text) + '\n';
    if (gOutputIsConsole) {
        std::wstring shown = Wide(line);
        DWORD written = 0;
        if (!WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), shown.data(), static_cast<DWORD>(shown.size()),
                           &written, nullptr))
            FailIo("console output");
        return;
    }
    std::string shown = gTranscode ? line : Utf8ToCp866(line);
    if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size()) FailIo("console output");
}

void ConsoleClear() {
    if (!gOutputIsConsole) return;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done;
    COORD home = {0, 0};
    FillConsoleOutputCharacterW(out, L' ', cells, home, &done);
    FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(out, home);
}

// A line typed at the console, which echoes and edits it itself. Files are opened by names in UTF-8,
// so the name is handed on in that form, cut to whole characters.
static std::string ReadConsoleLine() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring typed;
    wchar_t block[256];
    DWORD got = 0;
    while (typed.find(L'\n') == std::wstring::npos) {
        if (!ReadConsoleW(in, block, sizeof block / sizeof block[0], &got, nullptr)) FailIo("console input");
        if (got == 0) break;
        typed.append(block, got);
    }
    std::string name = Utf8(typed.substr(0, typed.find_first_of(L"\r\n")));
    if (name.size() > kMaxLine) {
        // Back to the first byte of the character that the cut falls in, or after.
        size_t cut = kMaxLine;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name;
}

std::string ConsoleReadLine() {
    ConsoleFlush();
    if (gInputIsConsole) return ReadConsoleLine();
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (line.size() < kMaxLine + 1) line += static_cast<char>(c);
    }
    if (std::ferror(stdin)) FailIo("console input");
    // A CR directly before the LF belongs to the Enter, not to the name.
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    // The name is the system's spelling of a file, in the bytes that came: the echo shows those very
    // bytes, as a console's own echo does.
    std::string echo = line + '\n';
    if (std::fwrite(echo.data(), 1, echo.size(), stdout) != echo.size()) FailIo("console output");
    return line;
}

void ConsoleWaitKey() {
    if (!gKeyWaits) return;
    ConsoleFlush();
    if (gInputIsConsole) {
        // One key, without echo and without Enter; a key such as F1 or an arrow comes as two codes.
        wint_t key = _getwch();
        if (key == 0 || key == 0xE0) _getwch();
        // Ctrl-C ends the program as it does elsewhere in the console.
        if (key == kCtrlC) ExitProcess(STATUS_CONTROL_C_EXIT);
        return;
    }
    if (std::getchar() == EOF && std::ferror(stdin)) FailIo("console input");
}
