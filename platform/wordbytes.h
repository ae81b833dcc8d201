// Eight bytes of text looked at as one word: a program is nearly all plain ASCII, and the few bytes that
// matter where it is read (a line's end, a Ctrl-Z, a character beyond ASCII, an apostrophe) are found in
// a word with a few operations on it. Each test gives the high bit of every byte it finds, exact from
// the word's lowest such byte on (a byte above one that is found may be marked too), whichever way the
// word was loaded.
#pragma once
#include <cstdint>

inline constexpr uint64_t kByteOnes = 0x0101010101010101ull;
inline constexpr uint64_t kByteHighs = 0x8080808080808080ull;

// The bytes of w below 0x20: the control characters.
inline uint64_t BytesBelowBlank(uint64_t w) {
    return (w - 0x20 * kByteOnes) & ~w & kByteHighs;
}

// The bytes of w equal to c.
inline uint64_t BytesEqualTo(uint64_t w, char c) {
    const uint64_t z = w ^ (uint64_t{static_cast<unsigned char>(c)} * kByteOnes);
    return (z - kByteOnes) & ~z & kByteHighs;
}

// The bytes of w beyond ASCII.
inline uint64_t BytesBeyondAscii(uint64_t w) {
    return w & kByteHighs;
}
