// The console of the compiler's dialogue on Linux. Texts are code page 866 bytes; on a UTF-8 terminal they
// are shown transcoded. PAS86_CONSOLE=cp866 or PAS86_CONSOLE=utf8 forces either form.
#pragma once
#include <string>
#include <string_view>

// Decides the form of console text and whether standard input and output are terminals.
void ConsoleInit();

// Batch use compiles without the key waits of the dialogue.
void ConsoleSetKeyWaits(bool on);

void ConsoleClear();
void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);

// Reads one line of at most 255 bytes; the rest of a longer line is dropped. Without a terminal the line
// read is echoed as it came, so that standard output holds the transcript a screen would show.
std::string ConsoleReadLine();

// Waits for one key press, read without echo. The end of standard input counts as a key.
void ConsoleWaitKey();

// Flushes the console; a failure ends the process as an input/output failure.
void ConsoleFlush();
