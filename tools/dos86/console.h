// The emulated machine's screen and keyboard on the host's standard output and standard input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the screen's code page 866 bytes reach standard output.
enum class ScreenForm { kAuto, kRaw, kUtf8 };

// Chooses the screen form: a forced one, or UTF-8 when standard output is a terminal whose locale is
// UTF-8, raw bytes otherwise. A Windows console window is given characters whatever the form.
void ConsoleStart(ScreenForm form);

// Puts code page 866 bytes on the screen. Returns false when standard output failed.
bool ScreenWrite(std::string_view bytes);

// Blanks the window (lines == 0 or at least its height) or scrolls it up by `lines` rows; rows and
// columns count from 0. Only a terminal sees this.
bool ScreenScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines);

// Moves the cursor; rows and columns count from 0. Only a terminal sees this.
bool ScreenSetCursor(unsigned row, unsigned column);

// Writes everything still buffered. Returns false when standard output failed.
bool ScreenFlush();

enum class KeyRead { kKey, kEndOfInput, kFailed };

// Flushes the screen, then waits for one key. Enter arrives as 0Dh, however the host ends a line
// (CR, LF or CR LF).
KeyRead KeyboardRead(uint8_t &key);

// What went wrong with the host's standard input or output, after a failure was reported.
const std::string &ConsoleError();

// Gives the terminal back its own settings (also done on a signal that ends the program).
void ConsoleFinish();
