// The console of the compiler's dialogue, in a POSIX form (console.cpp), a Windows form
// (console_windows.cpp) and the explorer page's (web/console.cpp). Texts are code page 866 bytes; a UTF-8
// terminal and a Windows console window show them as the characters they stand for. PAS86_CONSOLE=cp866
// or PAS86_CONSOLE=utf8 forces either form (on Windows, where the text goes to a pipe or a file).
#pragma once
#include <string>
#include <string_view>

// Decides the form of console text and whether standard input and output are terminals.
void ConsoleInit();

// For text that other programs read (an editor reading pas86 --check), not a transcript: where neither
// PAS86_CONSOLE nor a terminal decides the form, UTF-8 rather than the bytes of code page 866. Called
// after ConsoleInit.
void ConsolePreferUtf8();

// Batch use compiles without the key waits of the dialogue.
void ConsoleSetKeyWaits(bool on);

void ConsoleClear();
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);
// Writes one line of UTF-8 text in the console's form; in the UTF-8 form its bytes go out as they are,
// so a file name stays as the system spells it.
void ConsoleWriteUtf8Line(std::string_view text);

// Reads one line of at most 255 bytes; the rest of a longer line is dropped. Without a terminal the line
// read is echoed as it came, so that standard output holds the transcript a screen would show.
std::string ConsoleReadLine();

// Waits for one key press, read without echo. The end of standard input counts as a key.
void ConsoleWaitKey();

// Flushes the console; a failure ends the process as an input/output failure.
void ConsoleFlush();
