// pas86 --run after the compile: EndFil.asm assembled into EndFil.exe and run on the emulated machine,
// both in this process.
#pragma once

// Removes the EndFil.exe of an earlier run before the compile, so that one that fails leaves none behind
// to be run by mistake.
void RemoveOldExecutable();

// Assembles EndFil.asm (asm86's messages and exit code 1 on an error, and no EndFil.exe left), writes
// EndFil.exe and runs it on this terminal as dos86 would; returns the exit code.
int AssembleAndRun();
