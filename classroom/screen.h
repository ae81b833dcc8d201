// How pas86 --grade compares what a program printed with what it must print.
#pragma once
#include <string>
#include <string_view>

struct ScreenComparison {
    bool equal = false;
    std::string difference; // for a difference: the first line of the expected text that differs
};

// Compares a screen with the expected text, both code page 866 bytes. CR bytes do not count in either,
// nor does one line end at the very end of either. The screen passes as it is, or with the echo of the
// keys the program read taken out of it: `echo` (the keys in the order typed) is removed from the screen
// as a subsequence, each key once, wherever that leaves the expected text.
ScreenComparison CompareScreen(std::string_view screen, std::string_view echo, std::string_view expected);

// True when the bytes are well-formed UTF-8 with at least one character beyond ASCII.
bool IsUtf8BeyondAscii(std::string_view bytes);
