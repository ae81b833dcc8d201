// The head and the tail of "EndFil.asm": segments, data items, prologue, error exit, epilogue and the
// run-time routines that the program used.
#pragma once

// One flag per run-time routine; a generator that writes its call sets the flag, and the tail carries the
// text of each routine used.
struct RoutineUse {
    bool Del, Copy, Ins, Clear, Press;
};
extern RoutineUse RoutineFlags;

void WriteAsmHead();
void WriteAsmTail();
