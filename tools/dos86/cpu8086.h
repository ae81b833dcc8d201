// The 8086 processor with the 80186 additions: an interpreter over 1 MiB of flat memory. It knows
// nothing of DOS: an INT instruction, a fault or the end of the instructions asked for stops it, and
// the machine around it decides what happens next. Where the later processors differ from the 8086 it
// behaves as they do (PUSH SP pushes the value before the push, shift counts are taken modulo 32,
// instructions longer than 15 bytes and the opcodes they left undefined are refused).
#pragma once

#include <cstdint>
#include <memory>

enum class CpuStop : uint8_t {
    kCount,             // ran the instructions asked for
    kInterrupt,         // INT n, INT3, or INTO with OF set: not run, CS:IP still on it
    kDivisionFault,     // DIV, IDIV or AAM: CS:IP on the instruction
    kInvalidOpcode,     // an opcode or an operand form the processor does not have
    kBoundRange,        // BOUND found the index outside its bounds
    kGeneralProtection, // an instruction longer than 15 bytes
    kOutsideMemory,     // a memory access at or beyond 1 MiB (address in CpuEvent)
    kPortAccess,        // IN, OUT, INS or OUTS: no device answers
    kSingleStep,        // TF was set: the instruction ran and CS:IP is after it
    kHalted,            // HLT with IF clear: no interrupt could ever wake the processor
};

// What stopped the processor, beyond its kind. Except after kSingleStep, CS:IP is on the first byte of
// the instruction (its prefixes included), which has not taken effect as far as the program can tell.
struct CpuEvent {
    CpuStop stop = CpuStop::kCount;
    uint8_t vector = 0;    // kInterrupt: the interrupt number
    uint8_t length = 0;    // kInterrupt: bytes of the whole instruction, prefixes included
    uint16_t opcodeIp = 0; // kInterrupt: offset of the INT opcode itself, after any prefixes
    uint32_t address = 0;  // kOutsideMemory: the first linear address at or beyond 1 MiB
    uint16_t port = 0;     // kPortAccess
    bool output = false;   // kPortAccess: OUT or OUTS
};

enum CpuReg : uint8_t { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI };
enum CpuSeg : uint8_t { kES, kCS, kSS, kDS };

// Flag bits as PUSHF stores them.
constexpr uint16_t kFlagCF = 0x0001, kFlagPF = 0x0004, kFlagAF = 0x0010, kFlagZF = 0x0040, kFlagSF = 0x0080,
                   kFlagTF = 0x0100, kFlagIF = 0x0200, kFlagDF = 0x0400, kFlagOF = 0x0800;

class Cpu8086 {
  public:
    static constexpr uint32_t kMemorySize = uint32_t{1} << 20;

    // All registers and all of memory zero, flags 0002h.
    Cpu8086();
    ~Cpu8086();
    Cpu8086(const Cpu8086 &) = delete;
    Cpu8086 &operator=(const Cpu8086 &) = delete;

    // kMemorySize bytes.
    uint8_t *Memory();
    const uint8_t *Memory() const;

    uint16_t Reg(CpuReg reg) const;
    void SetReg(CpuReg reg, uint16_t value);
    uint16_t Seg(CpuSeg seg) const;
    void SetSeg(CpuSeg seg, uint16_t value);
    uint16_t Ip() const;
    void SetIp(uint16_t ip);
    uint16_t Flags() const;
    void SetFlags(uint16_t flags);

    // Runs at most `maxSteps` steps and tells how many were taken and how many instructions ran to
    // their end. An instruction is a step; a repeated string instruction is a step for every element
    // (and one for none, with CX 0). One that has more elements than the steps left stops after those
    // steps with CS:IP still on it and CX counting what is left, as an interrupt would leave it, and
    // goes on in the next Run. The instruction that stopped the processor (all but kCount and
    // kSingleStep) is not among them.
    CpuStop Run(uint64_t maxSteps, uint64_t &steps, uint64_t &instructions);
    const CpuEvent &Event() const;

    // Calls `watch` for every write to memory, with its linear address and length, until called again
    // with null. For a harness that compares the memory an instruction wrote.
    using WriteWatch = void (*)(void *context, uint32_t linear, uint32_t length);
    void WatchWrites(WriteWatch watch, void *context);

    struct Core;

  private:
    std::unique_ptr<Core> core_;
};
