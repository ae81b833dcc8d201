// The size of the machine code that the listing's code segment assembles to. The 8086 runs all of the
// program's code from one segment of at most 64 KiB; a program larger than that must not pass for
// compiled.
#pragma once
#include <cstdint>
#include <string_view>

// The bytes one line of the code segment assembles to at most: 0 for labels, comments and directives,
// the exact length for the instruction forms the compiler writes (a near jump counts 3, also where an
// assembler could make it short), 7 for any other instruction.
uint32_t CodeBytesBound(std::string_view line);

// Reads the code segment of the written "EndFil.asm" back, starting at byte `from` of the file, and
// tells whether its code fits in one segment. A code segment whose text is shorter than 64 KiB always
// fits, since every instruction line is longer than its code, and is not read. A listing that cannot be
// read back is error 13.
bool CodeFitsSegment(uint64_t from, uint64_t to);
