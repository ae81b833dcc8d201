// The one way in which the compiler reports an error: a numbered message, a key wait, exit code 1.
#pragma once
#include <cstdint>

// Exit code after a numbered error.
inline constexpr int kErrorExit = 1;

// Prints the message of error n with the line number that belongs to it, waits for a key and ends the
// process. Numbers outside the table print nothing but still wait and end.
[[noreturn]] void ReportError(uint8_t n);
