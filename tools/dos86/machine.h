// The emulated 8086 with its DOS and BIOS services.
#pragma once

#include "mz_loader.h"

#include <cstddef>
#include <cstdint>

// Exit codes of dos86 itself; a program that ends normally gives its own code, 0 to 255. The step
// budget and the time limit end a program with the same code.
constexpr int kExitStepBudget = 124;
constexpr int kExitEmulatorFault = 125;
constexpr int kExitHostError = 126;

constexpr size_t kMemorySize = size_t{1} << 20;

// Starts the CPU with 1 MiB of zeroed memory. Returns false, with a message on standard error, when
// the emulator cannot be set up.
bool MachineStart();

// The machine's memory, kMemorySize bytes, where the program is loaded before it runs.
uint8_t *MachineMemory();

// Runs the loaded program for at most `step_budget` instructions and `time_limit_seconds` of processor
// time, and returns the exit code for the host. With `count_steps`, the exact number of instructions run
// is stored in `steps_run`.
int MachineRun(const LoadedProgram &program, uint64_t step_budget, uint64_t time_limit_seconds,
               bool count_steps, uint64_t &steps_run);
