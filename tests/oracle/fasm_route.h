// The former route of asm86, kept as a test oracle: the checked program written in fasm's syntax and
// encoded by Debian's fasm. asm86's own encoder must give the same executables.
#pragma once
#include <string>
#include <string_view>

#include "tools/asm86/program.h"

// The checked program in fasm's syntax ("format MZ" ...).
std::string FasmText(const asm86::Program &program);

// Runs fasm on the text in a private temporary directory; false with the reason in `error` when fasm
// cannot be run or refuses the text.
bool RunFasm(const std::string &text, std::string &exe, std::string &error);

// Assembles the source with asm86 in this process and through fasm, and compares the two executables:
// the load image, the relocations, SS:SP, CS:IP and the memory asked for. Empty when they agree, else
// what differs. A source that asm86 refuses is a difference too.
std::string FasmOracleDifference(std::string_view source);
