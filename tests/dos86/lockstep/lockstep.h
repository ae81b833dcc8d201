// dos86's 8086 core and Unicorn run side by side from the same state, one instruction at a time: after
// every instruction every register, IP, the flags the instruction defines and the memory it wrote must
// agree. Unicorn is the independent oracle; the differences that are choices are in choices.h.
#pragma once

#include "dos86.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LockstepOutcome {
    bool agreed = false; // no difference, up to the end of the run
    std::string end;     // how the run ended: "exit code 0", "invalid opcode at ...", "step limit"
    std::string report;  // the difference: the instruction, its bytes and the two states
    uint64_t instructions = 0;
};

class Lockstep {
  public:
    Lockstep();
    ~Lockstep();
    Lockstep(const Lockstep &) = delete;
    Lockstep &operator=(const Lockstep &) = delete;

    // A program as dos86 loads it, with the keys its keyboard gives (then the end of input).
    bool LoadProgram(const std::vector<uint8_t> &exe, const std::string &keys, std::string &error);
    // Raw state: memory (up to 1 MiB, from address 0) and registers, for random instruction streams.
    void LoadState(const std::vector<uint8_t> &memory, const Dos86Registers &registers);

    // Runs both until the program ends, either engine faults, a difference shows or the core has taken
    // `limit` steps (as its step budget counts them: an instruction, or one element of a repeated string
    // instruction), at the end of an instruction.
    LockstepOutcome Run(uint64_t limit);

    // Unicorn alone on the loaded program, with the same services and no comparison: for the
    // benchmark. Returns the exit code and the instructions run.
    int RunUnicornAlone(uint64_t &instructions);

    struct Engines;

  private:
    std::unique_ptr<Engines> engines_;
};
