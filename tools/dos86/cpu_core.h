// The processor's state and the small helpers every part of the interpreter uses: instruction fetch,
// memory access, ModR/M decoding, the stack and lazily computed flags.
#pragma once

#include "cpu8086.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

// Linear addresses of segment:offset reach 10FFEFh, and an instruction that starts just below 1 MiB
// may read up to 20 bytes; those bytes exist, so that no access leaves the array, but no program sees
// them: any access at or beyond 1 MiB is a fault, and nothing is ever written there.
constexpr uint32_t kGuardBytes = 0x10000 + 64;
// An instruction starting below the careful limit of its code segment cannot reach past 1 MiB or past
// the end of the segment: after at most 14 prefixes (the fifteenth is refused at once) come at most
// six bytes of opcode, ModR/M, displacement and immediate.
constexpr uint32_t kLongestInstruction = 15;
constexpr uint32_t kLongestBody = 6;
constexpr uint32_t kLongestFetch = kLongestInstruction - 1 + kLongestBody;
constexpr uint32_t kMemorySize = Cpu8086::kMemorySize;

// Flags other than the six arithmetic ones that a program can set: TF, IF, DF, IOPL and NT. Bit 1 is
// always set; bits 3, 5 and 15 always clear, as later processors keep them in real mode.
constexpr uint16_t kFlagsKept = 0x7700;
constexpr uint16_t kFlagsFixed = 0x0002;

// The arithmetic flags are kept as the last result and a word of extra bits, and computed only when an
// instruction reads them. `res` is the result sign-extended to 32 bits: ZF is res == 0, SF its sign, PF
// the parity of its low byte. `aux` holds CF in bit 31, CF xor OF in bit 30, AF in bit 3, and two
// corrections that let any combination be stored: bit 4 flips SF and bits 8-15 flip the parity byte.
constexpr uint32_t kAuxCf = 0x80000000u, kAuxPo = 0x40000000u, kAuxAf = 0x8u, kAuxSf = 0x10u;

inline uint16_t LoadWord(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>((v >> 8) | (v << 8));
    return v;
}

inline void StoreWord(uint8_t *p, uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) v = static_cast<uint16_t>((v >> 8) | (v << 8));
    std::memcpy(p, &v, 2);
}

template <bool W>
constexpr uint32_t kMask = W ? 0xFFFFu : 0xFFu;

template <bool W>
inline uint32_t SignExtend(uint32_t v) {
    if constexpr (W)
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(v)));
    else
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(v)));
}

extern const std::array<uint8_t, 256> kParityEven;

struct Cpu8086::Core {
    std::vector<uint8_t> memory = std::vector<uint8_t>(kMemorySize + kGuardBytes);
    uint8_t *m = memory.data();

    uint16_t r[8] = {};
    uint16_t sreg[4] = {};
    uint32_t sbase[4] = {};
    uint32_t pc = 0;         // linear address of the next instruction byte
    uint32_t carefulPc = 0;  // from here on an instruction may reach past its segment or past 1 MiB
    uint32_t startPc = 0;    // linear address of the instruction being run
    uint32_t fetchedEnd = 0; // where fetching stopped before a jump; 0 when no jump was taken

    uint32_t res = 1;
    uint32_t aux = 0;
    uint16_t flagsKept = 0;

    // The instruction being decoded.
    uint8_t modrm = 0;
    int8_t segOverride = -1;
    uint8_t rep = 0; // 0, or the prefix F2h or F3h
    uint8_t prefixes = 0;
    uint16_t eaOff = 0;
    uint32_t ea = 0;

    // Something needs the run loop's attention after this instruction: a stop, a trap, a check.
    bool event = false;
    bool stopping = false;   // the instruction did not complete; ev says why
    bool checkFetch = false; // the instruction may have read past 1 MiB or grown too long
    // A repeated string instruction counts a step for every element it handles: `repMore` steps beyond
    // the one of every instruction, and `repUnfinished` when it stopped with elements left (CS:IP back
    // on its first prefix, CX counting what is left, as an interrupt would leave it).
    uint32_t repMore = 0;
    bool repUnfinished = false;
    uint64_t unfinishedSteps = 0; // steps of this Run that completed no instruction
    uint32_t startCsBase = 0;     // CS of that instruction, to undo a far jump it made
    CpuEvent ev;

    WriteWatch watch = nullptr;
    void *watchContext = nullptr;

    // ---- segments, fetch and control transfer ----
    void SetSegValue(int s, uint16_t v) {
        sreg[s] = v;
        sbase[s] = static_cast<uint32_t>(v) << 4;
        if (s == kCS) {
            uint32_t segmentLimit = sbase[kCS] + 0x10000 - kLongestFetch;
            uint32_t memoryLimit = kMemorySize - kLongestFetch;
            carefulPc = segmentLimit < memoryLimit ? segmentLimit : memoryLimit;
        }
    }
    uint16_t Ip() const { return static_cast<uint16_t>(pc - sbase[kCS]); }
    void Jump(uint16_t ip) {
        fetchedEnd = pc;
        pc = sbase[kCS] + ip;
    }
    void JumpFar(uint16_t cs, uint16_t ip) {
        fetchedEnd = pc;
        SetSegValue(kCS, cs);
        pc = sbase[kCS] + ip;
    }
    uint8_t Fetch8() { return m[pc++]; }
    uint16_t Fetch16() {
        uint16_t v = LoadWord(m + pc);
        pc += 2;
        return v;
    }

    // ---- stops ----
    void Stop(CpuStop kind) {
        if (!stopping) {
            stopping = true;
            ev.stop = kind;
        }
        event = true;
    }
    void Outside(uint32_t linear) {
        if (!stopping) {
            ev.address = linear < kMemorySize ? kMemorySize : linear;
            Stop(CpuStop::kOutsideMemory);
        }
    }

    // ---- memory ----
    [[gnu::always_inline]] uint8_t Read8(uint32_t a) {
        if (a >= kMemorySize) [[unlikely]]
            Outside(a);
        return m[a];
    }
    [[gnu::always_inline]] uint16_t Read16(uint32_t a) {
        if (a >= kMemorySize - 1) [[unlikely]]
            Outside(a);
        return LoadWord(m + a);
    }
    [[gnu::always_inline]] void Write8(uint32_t a, uint8_t v) {
        if (a >= kMemorySize) [[unlikely]] {
            Outside(a);
            return;
        }
        m[a] = v;
        if (watch) [[unlikely]]
            watch(watchContext, a, 1);
    }
    [[gnu::always_inline]] void Write16(uint32_t a, uint16_t v) {
        if (a >= kMemorySize - 1) [[unlikely]] {
            Outside(a);
            return;
        }
        StoreWord(m + a, v);
        if (watch) [[unlikely]]
            watch(watchContext, a, 2);
    }
    template <bool W>
    [[gnu::always_inline]] uint32_t Read(uint32_t a) {
        if constexpr (W)
            return Read16(a);
        else
            return Read8(a);
    }
    template <bool W>
    [[gnu::always_inline]] void Write(uint32_t a, uint32_t v) {
        if constexpr (W)
            Write16(a, static_cast<uint16_t>(v));
        else
            Write8(a, static_cast<uint8_t>(v));
    }
    // The default data segment DS, or the segment of an override prefix.
    uint32_t DataBase() const { return sbase[segOverride < 0 ? int{kDS} : int{segOverride}]; }

    // ---- registers ----
    uint8_t Get8(unsigned i) const { return static_cast<uint8_t>(r[i & 3] >> ((i & 4) << 1)); }
    void Set8(unsigned i, uint32_t v) {
        unsigned shift = (i & 4) << 1;
        r[i & 3] = static_cast<uint16_t>((r[i & 3] & ~(0xFFu << shift)) | ((v & 0xFFu) << shift));
    }
    template <bool W>
    uint32_t GetReg(unsigned i) const {
        if constexpr (W)
            return r[i];
        else
            return Get8(i);
    }
    template <bool W>
    void SetReg(unsigned i, uint32_t v) {
        if constexpr (W)
            r[i] = static_cast<uint16_t>(v);
        else
            Set8(i, v);
    }

    // ---- ModR/M ----
    unsigned RegField() const { return (modrm >> 3) & 7; }
    bool RmIsReg() const { return modrm >= 0xC0; }
    // Reads the ModR/M byte and, for a memory operand, its displacement: ea is then its linear address.
    [[gnu::always_inline]] void DecodeModRm() {
        modrm = Fetch8();
        if (modrm < 0xC0) DecodeAddress();
    }
    [[gnu::always_inline]] void DecodeAddress() {
        unsigned mod = modrm >> 6;
        uint16_t off;
        int seg = kDS;
        switch (modrm & 7) {
        case 0:
            off = static_cast<uint16_t>(r[kBX] + r[kSI]);
            break;
        case 1:
            off = static_cast<uint16_t>(r[kBX] + r[kDI]);
            break;
        case 2:
            off = static_cast<uint16_t>(r[kBP] + r[kSI]), seg = kSS;
            break;
        case 3:
            off = static_cast<uint16_t>(r[kBP] + r[kDI]), seg = kSS;
            break;
        case 4:
            off = r[kSI];
            break;
        case 5:
            off = r[kDI];
            break;
        case 6:
            if (mod == 0) {
                off = Fetch16();
            } else {
                off = r[kBP];
                seg = kSS;
            }
            break;
        default:
            off = r[kBX];
            break;
        }
        if (mod == 1)
            off = static_cast<uint16_t>(off + static_cast<int8_t>(Fetch8()));
        else if (mod == 2)
            off = static_cast<uint16_t>(off + Fetch16());
        if (segOverride >= 0) seg = segOverride;
        eaOff = off;
        ea = sbase[seg] + off;
    }
    // The word after a memory operand (the second half of a far pointer or a bound), like the second
    // byte of a word, is the next linear address: no wrap at the end of the segment, as on later
    // processors.
    uint32_t EaPlus2() const { return ea + 2; }
    template <bool W>
    [[gnu::always_inline]] uint32_t ReadRm() {
        return RmIsReg() ? GetReg<W>(modrm & 7) : Read<W>(ea);
    }
    template <bool W>
    [[gnu::always_inline]] void WriteRm(uint32_t v) {
        if (RmIsReg())
            SetReg<W>(modrm & 7, v);
        else
            Write<W>(ea, v);
    }

    // ---- stack ----
    [[gnu::always_inline]] void Push(uint16_t v) {
        r[kSP] = static_cast<uint16_t>(r[kSP] - 2);
        Write16(sbase[kSS] + r[kSP], v);
    }
    [[gnu::always_inline]] uint16_t Pop() {
        uint16_t v = Read16(sbase[kSS] + r[kSP]);
        r[kSP] = static_cast<uint16_t>(r[kSP] + 2);
        return v;
    }

    // ---- flags ----
    bool CF() const { return aux >> 31; }
    bool OF() const { return ((aux >> 31) ^ (aux >> 30)) & 1; }
    bool AF() const { return (aux >> 3) & 1; }
    bool ZF() const { return res == 0; }
    bool SF() const { return ((res >> 31) ^ (aux >> 4)) & 1; }
    bool PF() const { return kParityEven[(res ^ (aux >> 8)) & 0xFF]; }
    bool DF() const { return flagsKept & kFlagDF; }
    uint16_t FlagsWord() const {
        return static_cast<uint16_t>(CF() | PF() << 2 | AF() << 4 | ZF() << 6 | SF() << 7 | OF() << 11 |
                                     flagsKept | kFlagsFixed);
    }
    // The six arithmetic flags from a word in PUSHF's layout.
    void SetArithmeticFlags(uint16_t f) {
        bool cf = f & kFlagCF, pf = f & kFlagPF, af = f & kFlagAF, zf = f & kFlagZF, sf = f & kFlagSF,
             of = f & kFlagOF;
        res = zf ? 0 : 1;
        // The low byte of res is 0 or 1; the correction byte gives it the parity asked for.
        uint32_t parityFix = zf ? !pf : pf;
        aux = (cf ? kAuxCf : 0) | ((cf != of) ? kAuxPo : 0) | (af ? kAuxAf : 0) | (sf ? kAuxSf : 0) |
              parityFix << 8;
    }
    void SetFlagsWord(uint16_t f) {
        SetArithmeticFlags(f);
        flagsKept = f & kFlagsKept;
        // The run loop switches to single steps.
        if (f & kFlagTF) event = true;
    }
    // CF and OF replaced, SF, ZF, AF and PF kept, as rotates and a few others leave them.
    void SetCarryOverflow(bool cf, bool of) {
        aux = (aux & ~(kAuxCf | kAuxPo)) | (cf ? kAuxCf : 0) | ((cf != of) ? kAuxPo : 0);
    }
    void SetCarry(bool cf) { SetCarryOverflow(cf, OF()); }
    template <bool W>
    void SetArith(uint32_t result, uint32_t carries) {
        res = SignExtend<W>(result);
        aux = ((carries << (W ? 16 : 24)) & (kAuxCf | kAuxPo)) | (carries & kAuxAf);
    }
    template <bool W>
    void SetLogic(uint32_t result) {
        res = SignExtend<W>(result);
        aux = 0;
    }
    // SF, ZF and PF from the result, CF and OF as given, AF clear.
    template <bool W>
    void SetResultCarryOverflow(uint32_t result, bool cf, bool of) {
        res = SignExtend<W>(result);
        aux = (cf ? kAuxCf : 0) | ((cf != of) ? kAuxPo : 0);
    }
    // The condition of Jcc, SETcc-like tests and LOOPcc: the low four bits of the Jcc opcode.
    bool Condition(unsigned cc) const {
        bool v;
        switch (cc >> 1) {
        case 0:
            v = OF();
            break;
        case 1:
            v = CF();
            break;
        case 2:
            v = ZF();
            break;
        case 3:
            v = CF() || ZF();
            break;
        case 4:
            v = SF();
            break;
        case 5:
            v = PF();
            break;
        case 6:
            v = SF() != OF();
            break;
        default:
            v = ZF() || (SF() != OF());
            break;
        }
        return v != (cc & 1);
    }

    // ---- the interpreter (cpu_execute.cpp and the units of its instruction groups) ----
    CpuStop Run(uint64_t maxSteps, uint64_t &done);
    void Execute(uint64_t room);
    bool Settle(uint64_t &done, CpuStop &stop);
    void BeginCheckedFetch();
    void CheckFetch();

    // cpu_alu.h: arithmetic, logic and shifts, inline for speed.
    template <bool W>
    uint32_t Add(uint32_t a, uint32_t b, uint32_t carry);
    template <bool W>
    uint32_t Sub(uint32_t a, uint32_t b, uint32_t borrow);
    template <bool W>
    uint32_t Alu(unsigned op, uint32_t a, uint32_t b);
    template <bool W>
    uint32_t IncDec(uint32_t a, bool dec);
    template <bool W, unsigned op>
    void AluRmReg();
    template <bool W, unsigned op>
    void AluRegRm();
    template <bool W, unsigned op>
    void AluAccImm();
    template <unsigned cc>
    void JumpIf();
    template <bool W>
    void Group1(bool signExtendedByte);
    template <bool W>
    void ShiftGroup(unsigned count);

    // cpu_muldiv.cpp: multiplication, division and the decimal adjustments.
    template <bool W>
    void Group3();
    void MultiplyImmediate(bool byteImmediate);
    void DecimalAdjust(uint8_t opcode);
    void AsciiAdjustMultiply();
    void AsciiAdjustDivide();

    // cpu_string.cpp: the string instructions with and without a repeat prefix; a repeated one handles
    // at most `room` elements.
    void StringOp(uint8_t opcode, uint64_t room);
    bool StringBlock(uint8_t opcode, uint32_t count, uint32_t budget);
    void EndRepeat(uint32_t elements, bool unfinished);

    // cpu_control.cpp: far transfers, interrupts, the stack frame instructions and other rare ones.
    void CallFarImmediate();
    void JumpFarImmediate();
    void ReturnFar(uint16_t release);
    void InterruptReturn();
    void Group5();
    void Group4();
    void Enter();
    void Leave();
    void PushAll();
    void PopAll();
    void Bound();
    void LoadFarPointer(int seg);
    void Interrupt(uint8_t vector, uint32_t opcodePc);
    void PortAccess(uint16_t port, bool output);
    bool LockAllowed() const;
};
