// Where dos86's core and Unicorn may rightly differ: the flags an instruction leaves undefined, and the
// instructions the core refuses as an 8086 with the 80186 additions while Unicorn, a later processor,
// runs them. Both come from one table in choices.cpp, each row with its reason.
#pragma once

#include <cstdint>
#include <string>

// What the lockstep harness knows of an instruction before it runs.
struct InstructionView {
    const uint8_t *bytes; // at least 16 bytes from the first prefix on
    uint16_t cx;          // CX before the instruction (shift counts in CL)
    uint16_t ip;          // where it starts in its code segment
    uint16_t flags;       // the flags before it, in PUSHF's layout
};

// The decoded instruction: prefixes skipped, the opcode and, for those that have one, the ModR/M byte.
struct Decoded {
    uint8_t opcode = 0;
    uint8_t modrm = 0;
    unsigned lengthOfPrefixes = 0;
    bool rep = false;
    bool lock = false;
    unsigned Reg() const { return (modrm >> 3) & 7; }
    bool RegisterOperand() const { return modrm >= 0xC0; }
};

Decoded Decode(const uint8_t *bytes);

// Flags (in PUSHF's layout) that the instruction leaves undefined, so that they are not compared.
uint16_t UndefinedFlags(const InstructionView &instruction);

// Why the core may refuse an instruction that Unicorn runs with the fault `fault` (as dos86 reports
// it), or "" when it may not.
std::string RefusalReason(const InstructionView &instruction, const std::string &fault);

// True for instructions that must not be given to Unicorn at all, with the reason.
std::string UnicornCannotRun(const InstructionView &instruction);

// Flags that Unicorn gets wrong after the instruction now and then; where they alone differ, the run
// ends there.
uint16_t UnicornFlagsWrong(const InstructionView &instruction);

// Why the run stops before the instruction, with nothing compared, or "".
std::string NotCompared(const InstructionView &instruction);

// True when the instruction is a string instruction with a repeat prefix, which Unicorn runs as one
// step per element; the harness runs the core's steps of it to the instruction's end.
bool RepeatedString(const InstructionView &instruction);
