// The console of the compiler's dialogue on Windows. Texts are code page 866 bytes, and a console shows
// them as they are once its code pages are 866; they are given back as they were when the process ends.
// PAS86_CONSOLE=utf8 writes console text as UTF-8 instead, PAS86_CONSOLE=cp866 as it is.
#include "platform/console.h"

#include "platform/cp866.h"
#include "platform/process.h"

#include <conio.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

static const UINT kDosCodePage = 866;
static const size_t kMaxLine = 255;
static const int kCtrlC = 3;

static bool gOutputIsConsole = false;
static bool gInputIsConsole = false;
static bool gTranscode = false;
static bool gKeyWaits = true;

static UINT gSavedOutputCodePage = 0;
static UINT gSavedInputCodePage = 0;

static bool IsConsole(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

static void RestoreCodePages() {
    if (gSavedOutputCodePage != 0) SetConsoleOutputCP(gSavedOutputCodePage);
    if (gSavedInputCodePage != 0) SetConsoleCP(gSavedInputCodePage);
}

// Ctrl-C and closing the window end the process without its exit handlers: the code pages go back
// first, and the usual handling follows.
static BOOL WINAPI OnConsoleEvent(DWORD) {
    RestoreCodePages();
    return FALSE;
}

void ConsoleInit() {
    gOutputIsConsole = IsConsole(STD_OUTPUT_HANDLE);
    gInputIsConsole = IsConsole(STD_INPUT_HANDLE);
    const char *forced = std::getenv("PAS86_CONSOLE");
    gTranscode = forced && std::strcmp(forced, "utf8") == 0;
    UINT outputCodePage = gTranscode ? CP_UTF8 : kDosCodePage;
    if (gOutputIsConsole && GetConsoleOutputCP() != outputCodePage) {
        gSavedOutputCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(outputCodePage);
    }
    if (gInputIsConsole && GetConsoleCP() != kDosCodePage) {
        gSavedInputCodePage = GetConsoleCP();
        SetConsoleCP(kDosCodePage);
    }
    if (gSavedOutputCodePage != 0 || gSavedInputCodePage != 0) {
        std::atexit(RestoreCodePages);
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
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

void ConsoleClear() {
    if (!gOutputIsConsole) return;
    ConsoleFlush();
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) return;
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done;
    COORD home = {0, 0};
    FillConsoleOutputCharacterA(out, ' ', cells, home, &done);
    FillConsoleOutputAttribute(out, info.wAttributes, cells, home, &done);
    SetConsoleCursorPosition(out, home);
}

// What is typed at the console comes in code page 866; files are opened by names in the system's ANSI
// code page, so a name typed with Cyrillic letters is handed on in that form.
static std::string AsSystemName(const std::string &typed) {
    bool ascii = true;
    for (char c : typed) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return typed;
    int wide = MultiByteToWideChar(kDosCodePage, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(kDosCodePage, 0, typed.data(), static_cast<int>(typed.size()), text.data(), wide);
    int size = WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), wide, name.data(), size, nullptr, nullptr);
    return name;
}

std::string ConsoleReadLine() {
    ConsoleFlush();
    std::string line;
    int c;
    while ((c = std::getchar()) != EOF && c != '\n') {
        if (line.size() < kMaxLine + 1) line += static_cast<char>(c);
    }
    if (std::ferror(stdin)) FailIo("console input");
    // A CR directly before the LF belongs to the Enter, not to the name.
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    if (gInputIsConsole) return AsSystemName(line);
    ConsoleWrite(line);
    ConsoleWrite("\n");
    return line;
}

void ConsoleWaitKey() {
    if (!gKeyWaits) return;
    ConsoleFlush();
    if (gInputIsConsole) {
        // One key, without echo and without Enter; a key such as F1 or an arrow comes as two codes.
        int key = _getch();
        if (key == 0 || key == 0xE0) _getch();
        // Ctrl-C ends the program as it does elsewhere in the console.
        if (key == kCtrlC) {
            RestoreCodePages();
            ExitProcess(STATUS_CONTROL_C_EXIT);
        }
        return;
    }
    if (std::getchar() == EOF && std::ferror(stdin)) FailIo("console input");
}
