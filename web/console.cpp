// The console of the compiler on the explorer page. What the compiler prints is handed to the page as it
// stands, code page 866 bytes, through the module's onConsole; the page has no keyboard for the
// compiler, so it is always compiled as in batch use and a key wait returns at once.
#include "platform/console.h"

#include <emscripten.h>

EM_JS(void, HandToPage, (const char *text, size_t size),
      { Module.onConsole(HEAPU8.slice(text, text + size)); });

void ConsoleInit() {}

void ConsoleSetKeyWaits(bool) {}

void ConsoleFlush() {}

void ConsoleWrite(std::string_view text) {
    HandToPage(text.data(), text.size());
}

void ConsoleWriteLine(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\n");
}

void ConsoleClear() {}

std::string ConsoleReadLine() {
    return {};
}

void ConsoleWaitKey() {}
