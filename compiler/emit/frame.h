// The head and the tail of "EndFil.asm": segments, data items, prologue, error exit, epilogue and the
// run-time routines that the program used.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// One flag per run-time routine; a generator that writes its call sets the flag, and the tail carries the
// text of each routine used.
struct RoutineUse {
    bool Del, Copy, Ins, Clear, Press;
};
extern RoutineUse RoutineFlags;

// The bytes of the data segment that WriteAsmHead writes for the literals and the variables so far.
uint32_t DataSegmentSize();
// A segment of the target holds at most 64 KiB.
inline constexpr uint32_t kMaxSegmentSize = 65536;

// The name of a variable's data item, as the data segment and every operand write it: the variable's
// name as written, with "_" appended when the assembler would take the name for one of its own words (a
// register, an instruction, a directive, an operator, in any case of letters) or the listing already uses
// it (a segment or label of the frame, a numbered label): "c" gives "c_", "Main" gives "Main_".
std::string DataItemName(std::string_view name);

// Where in "EndFil.asm" the lines that end the data segment and open the code segment begin.
extern uint64_t CodeSegmentStart;

void WriteAsmHead();
void WriteAsmTail();
