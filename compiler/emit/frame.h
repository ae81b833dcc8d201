// The head and the tail of "EndFil.asm": segments, data items, prologue, error exit, epilogue and the
// run-time routines that the program used.
#pragma once
#include <cstdint>

// One flag per run-time routine; a statement that writes its call sets the flag, and the tail carries the
// text of each routine used.
struct RoutineUse {
    bool Del, Copy, Ins, Clear, Press;
};
extern RoutineUse RoutineFlags;

// The bytes of the data segment that WriteAsmHead writes for the literals and the variables so far.
uint32_t DataSegmentSize();

void WriteAsmHead();
void WriteAsmTail();
