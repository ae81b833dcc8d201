// The words that a Microsoft-style macro assembler refuses as the name of a data item, a label, a segment
// or a procedure (asmwords/reserved.txt): registers, instructions, directives, operators, type and
// language names.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// True when WORD, in any case of letters, is one of them.
bool IsAssemblerReservedWord(std::string_view word);

// The words themselves, in capital letters and digits, each packed into one number, its first byte highest
// and zeros after its end, sorted: for a reader that keeps them in a table of its own together with words
// of its own, and so need not pack them again.
std::span<const uint64_t> AssemblerReservedKeys();
