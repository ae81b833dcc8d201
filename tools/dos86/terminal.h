// dos86 on this terminal: the console as the machine's keyboard and screen, and the end of a run as the
// dos86 program reports it. The dos86 program and pas86 --run share it.
#pragma once

#include "console.h"
#include "dos86.h"

#include <string>
#include <string_view>

// The keyboard and the screen of this terminal, or of the pipes in its place.
class ConsoleKeyboard : public Dos86Keyboard {
  public:
    Dos86Key Read(uint8_t &key) override;
};

class ConsoleScreen : public Dos86Screen {
  public:
    bool Write(std::string_view cp866) override;
    bool SetCursor(unsigned row, unsigned column) override;
    bool ScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines,
                      uint8_t attribute) override;
};

// "raw" or "utf8"; false for anything else.
bool ParseScreenForm(std::string_view text, ScreenForm &form);

// After a run on the console: the executable's refusal, the fault or the host's failure on standard
// error as "dos86: ..." lines, the screen flushed and the terminal given back. Returns dos86's exit
// code. `program` names the executable in the refusal.
int FinishRun(const std::string &program, const Dos86Outcome &outcome);
