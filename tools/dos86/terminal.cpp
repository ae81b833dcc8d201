/*
 * Connects the emulator's keyboard and screen interfaces to the console functions, and closes a
 * run by reporting its result and restoring the terminal. The two classes hold no state of their
 * own and pass calls on. FinishRun belongs after the run, since it finishes the console.
 */
#include "terminal.h"

#include <cstdio>

static constexpr const char *kBadExecutable = "dos86: %s: %s\n";
static constexpr const char *kHostErrorLine = "dos86: %s\n";
static constexpr const char *kFaultLine = "dos86: %s\n";

// Never gives kNoneYet, so a machine on this keyboard is not told to wait for a key. Any other
// result counts as a failure.
Dos86Key ConsoleKeyboard::Read(uint8_t &key) {
    switch (KeyboardRead(key)) {
    case KeyRead::kKey:
        return Dos86Key::kKey;
    case KeyRead::kEndOfInput:
        return Dos86Key::kEndOfInput;
    default:
        return Dos86Key::kFailed;
    }
}

bool ConsoleScreen::Write(std::string_view cp866) {
    return ScreenWrite(cp866);
}

bool ConsoleScreen::SetCursor(unsigned row, unsigned column) {
    return ScreenSetCursor(row, column);
}

// The attribute is dropped, as the console's scroll takes none.
bool ConsoleScreen::ScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines,
                                 uint8_t) {
    return ScreenScrollWindow(top, left, bottom, right, lines);
}

// On false, `form` keeps its earlier value.
bool ParseScreenForm(std::string_view text, ScreenForm &form) {
    if (text == "raw")
        form = ScreenForm::kRaw;
    else if (text == "utf8")
        form = ScreenForm::kUtf8;
    else
        return false;
    return true;
}

int FinishRun(const std::string &program, const Dos86Outcome &outcome) {
    if (!outcome.loaded) {
        std::fprintf(stderr, kBadExecutable, program.c_str(), outcome.fault.c_str());
        return kDos86ExitHostError;
    }
    int code = outcome.exitCode;
    if (outcome.stop == Dos86Stop::kFault) {
        // What the program wrote comes before the fault.
        ScreenFlush();
        std::fprintf(stderr, kFaultLine, outcome.fault.c_str());
    } else if (outcome.stop == Dos86Stop::kHostError) {
        std::fprintf(stderr, kHostErrorLine, ConsoleError().c_str());
    }
    // Output may fail as late as this flush, so its result can still turn a finished run into a
    // host error. It has to come before ConsoleFinish.
    bool flushed = ScreenFlush();
    ConsoleFinish();
    // A run that already ends with the host error code gets no second message.
    if (!flushed && code != kDos86ExitHostError) {
        std::fprintf(stderr, kHostErrorLine, ConsoleError().c_str());
        code = kDos86ExitHostError;
    }
    return code;
}
