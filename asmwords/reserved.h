// The words that a Microsoft-style macro assembler refuses as the name of a data item, a label, a segment
// or a procedure (asmwords/reserved.txt): registers, instructions, directives, operators, type and
// language names.
#pragma once
#include <span>
#include <string_view>

// True when WORD, in any case of letters, is one of them.
bool IsAssemblerReservedWord(std::string_view word);

// The words themselves, in capital letters and digits, sorted: for a reader that keeps them in a table of
// its own together with words of its own.
std::span<const std::string_view> AssemblerReservedWords();
