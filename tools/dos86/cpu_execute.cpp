// The run loop and the dispatcher: one switch on the opcode byte, each case a line or a call into the
// unit of its instruction group.
#include "cpu_alu.h"

const std::array<uint8_t, 256> kParityEven = [] {
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) table[i] = (std::popcount(i) % 2) == 0;
    return table;
}();

// The eight operations of 00h-3Fh in their six forms each.
#define PAS86_ALU_FORMS(first, op)                                                                           \
    case first + 0:                                                                                          \
        AluRmReg<false, op>();                                                                               \
        return;                                                                                              \
    case first + 1:                                                                                          \
        AluRmReg<true, op>();                                                                                \
        return;                                                                                              \
    case first + 2:                                                                                          \
        AluRegRm<false, op>();                                                                               \
        return;                                                                                              \
    case first + 3:                                                                                          \
        AluRegRm<true, op>();                                                                                \
        return;                                                                                              \
    case first + 4:                                                                                          \
        AluAccImm<false, op>();                                                                              \
        return;                                                                                              \
    case first + 5:                                                                                          \
        AluAccImm<true, op>();                                                                               \
        return;

// The sixteen conditional jumps.
#define PAS86_JUMP_IF(cc)                                                                                    \
    case 0x70 + cc:                                                                                          \
        JumpIf<cc>();                                                                                        \
        return;

// Runs one instruction from pc. Anything other than a plain completion sets `event`. `room` is the
// number of steps left in the run, which a repeated string instruction may take.
[[gnu::always_inline]] inline void Cpu8086::Core::Execute(uint64_t room) {
    uint8_t op = Fetch8();
dispatch:
    switch (op) {
        PAS86_ALU_FORMS(0x00, 0)
        PAS86_ALU_FORMS(0x08, 1)
        PAS86_ALU_FORMS(0x10, 2)
        PAS86_ALU_FORMS(0x18, 3)
        PAS86_ALU_FORMS(0x20, 4)
        PAS86_ALU_FORMS(0x28, 5)
        PAS86_ALU_FORMS(0x30, 6)
        PAS86_ALU_FORMS(0x38, 7)
    case 0x06:
        Push(sreg[kES]);
        return;
    case 0x0E:
        Push(sreg[kCS]);
        return;
    case 0x16:
        Push(sreg[kSS]);
        return;
    case 0x1E:
        Push(sreg[kDS]);
        return;
    case 0x07:
    case 0x17:
    case 0x1F: {
        uint16_t v = Pop();
        if (!stopping) SetSegValue(op >> 3, v);
        return;
    }
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
        segOverride = static_cast<int8_t>((op >> 3) & 3);
        goto prefix;
    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
        DecimalAdjust(op);
        return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x45:
    case 0x46:
    case 0x47:
        r[op & 7] = static_cast<uint16_t>(IncDec<true>(r[op & 7], false));
        return;
    case 0x48:
    case 0x49:
    case 0x4A:
    case 0x4B:
    case 0x4C:
    case 0x4D:
    case 0x4E:
    case 0x4F:
        r[op & 7] = static_cast<uint16_t>(IncDec<true>(r[op & 7], true));
        return;
    // PUSH SP pushes SP as it was before the push.
    case 0x50:
    case 0x51:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
    case 0x57:
        Push(r[op & 7]);
        return;
    case 0x58:
    case 0x59:
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5D:
    case 0x5E:
    case 0x5F: {
        uint16_t v = Pop();
        r[op & 7] = v;
        return;
    }
    case 0x60:
        PushAll();
        return;
    case 0x61:
        PopAll();
        return;
    case 0x62:
        Bound();
        return;
    case 0x68:
        Push(Fetch16());
        return;
    case 0x69:
        MultiplyImmediate(false);
        return;
    case 0x6A:
        Push(static_cast<uint16_t>(SignExtend<false>(Fetch8())));
        return;
    case 0x6B:
        MultiplyImmediate(true);
        return;
    case 0x6C:
    case 0x6D:
        PortAccess(r[kDX], false);
        return;
    case 0x6E:
    case 0x6F:
        PortAccess(r[kDX], true);
        return;
        PAS86_JUMP_IF(0x0)
        PAS86_JUMP_IF(0x1)
        PAS86_JUMP_IF(0x2)
        PAS86_JUMP_IF(0x3)
        PAS86_JUMP_IF(0x4)
        PAS86_JUMP_IF(0x5)
        PAS86_JUMP_IF(0x6)
        PAS86_JUMP_IF(0x7)
        PAS86_JUMP_IF(0x8)
        PAS86_JUMP_IF(0x9)
        PAS86_JUMP_IF(0xA)
        PAS86_JUMP_IF(0xB)
        PAS86_JUMP_IF(0xC)
        PAS86_JUMP_IF(0xD)
        PAS86_JUMP_IF(0xE)
        PAS86_JUMP_IF(0xF)
    case 0x80:
    case 0x82:
        Group1<false>(false);
        return;
    case 0x81:
        Group1<true>(false);
        return;
    case 0x83:
        Group1<true>(true);
        return;
    case 0x84:
        DecodeModRm();
        SetLogic<false>(ReadRm<false>() & Get8(RegField()));
        return;
    case 0x85:
        DecodeModRm();
        SetLogic<true>(ReadRm<true>() & r[RegField()]);
        return;
    case 0x86: {
        DecodeModRm();
        uint32_t v = ReadRm<false>();
        WriteRm<false>(Get8(RegField()));
        if (!stopping) Set8(RegField(), v);
        return;
    }
    case 0x87: {
        DecodeModRm();
        uint32_t v = ReadRm<true>();
        WriteRm<true>(r[RegField()]);
        if (!stopping) r[RegField()] = static_cast<uint16_t>(v);
        return;
    }
    case 0x88:
        DecodeModRm(), WriteRm<false>(Get8(RegField()));
        return;
    case 0x89:
        DecodeModRm(), WriteRm<true>(r[RegField()]);
        return;
    case 0x8A:
        DecodeModRm(), Set8(RegField(), ReadRm<false>());
        return;
    case 0x8B:
        DecodeModRm(), r[RegField()] = static_cast<uint16_t>(ReadRm<true>());
        return;
    case 0x8C:
        DecodeModRm();
        if (RegField() > 3) return Stop(CpuStop::kInvalidOpcode);
        // To a register the whole register is written; to memory one word.
        WriteRm<true>(sreg[RegField()]);
        return;
    case 0x8D:
        DecodeModRm();
        if (RmIsReg()) return Stop(CpuStop::kInvalidOpcode);
        r[RegField()] = eaOff;
        return;
    case 0x8E: {
        DecodeModRm();
        unsigned s = RegField();
        if (s > 3 || s == kCS) return Stop(CpuStop::kInvalidOpcode);
        uint16_t v = static_cast<uint16_t>(ReadRm<true>());
        if (!stopping) SetSegValue(static_cast<int>(s), v);
        return;
    }
    case 0x8F: {
        // The value is popped before the address is used; no 16-bit address form uses SP.
        uint16_t v = Pop();
        DecodeModRm();
        if (RegField() != 0) return Stop(CpuStop::kInvalidOpcode);
        WriteRm<true>(v);
        return;
    }
    case 0x90:
        return;
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x95:
    case 0x96:
    case 0x97: {
        uint16_t v = r[op & 7];
        r[op & 7] = r[kAX];
        r[kAX] = v;
        return;
    }
    case 0x98:
        r[kAX] = static_cast<uint16_t>(SignExtend<false>(r[kAX]));
        return;
    case 0x99:
        r[kDX] = (r[kAX] & 0x8000) ? 0xFFFF : 0;
        return;
    case 0x9A:
        CallFarImmediate();
        return;
    case 0x9B:
        return; // WAIT: there is no coprocessor to wait for
    case 0x9C:
        Push(FlagsWord());
        return;
    case 0x9D: {
        uint16_t f = Pop();
        if (!stopping) SetFlagsWord(f);
        return;
    }
    case 0x9E: // SAHF: SF, ZF, AF, PF and CF from AH; OF stays
        SetArithmeticFlags(static_cast<uint16_t>((Get8(4) & 0xD5) | (OF() ? kFlagOF : 0)));
        return;
    case 0x9F:
        Set8(4, FlagsWord() & 0xFF);
        return;
    case 0xA0:
        Set8(kAX, Read8(DataBase() + Fetch16()));
        return;
    case 0xA1:
        r[kAX] = Read16(DataBase() + Fetch16());
        return;
    case 0xA2:
        Write8(DataBase() + Fetch16(), Get8(kAX));
        return;
    case 0xA3:
        Write16(DataBase() + Fetch16(), r[kAX]);
        return;
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
    case 0xAA:
    case 0xAB:
    case 0xAC:
    case 0xAD:
    case 0xAE:
    case 0xAF:
        StringOp(op, room);
        return;
    case 0xA8:
        SetLogic<false>(Get8(kAX) & Fetch8());
        return;
    case 0xA9:
        SetLogic<true>(r[kAX] & Fetch16());
        return;
    case 0xB0:
    case 0xB1:
    case 0xB2:
    case 0xB3:
    case 0xB4:
    case 0xB5:
    case 0xB6:
    case 0xB7:
        Set8(op & 7, Fetch8());
        return;
    case 0xB8:
    case 0xB9:
    case 0xBA:
    case 0xBB:
    case 0xBC:
    case 0xBD:
    case 0xBE:
    case 0xBF:
        r[op & 7] = Fetch16();
        return;
    case 0xC0:
        DecodeModRm(), ShiftGroup<false>(Fetch8());
        return;
    case 0xC1:
        DecodeModRm(), ShiftGroup<true>(Fetch8());
        return;
    case 0xC2: {
        uint16_t release = Fetch16();
        uint16_t ip = Pop();
        if (stopping) return;
        r[kSP] = static_cast<uint16_t>(r[kSP] + release);
        Jump(ip);
        return;
    }
    case 0xC3: {
        uint16_t ip = Pop();
        if (!stopping) Jump(ip);
        return;
    }
    case 0xC4:
        LoadFarPointer(kES);
        return;
    case 0xC5:
        LoadFarPointer(kDS);
        return;
    case 0xC6:
        DecodeModRm();
        if (RegField() != 0) return Stop(CpuStop::kInvalidOpcode);
        WriteRm<false>(Fetch8());
        return;
    case 0xC7:
        DecodeModRm();
        if (RegField() != 0) return Stop(CpuStop::kInvalidOpcode);
        WriteRm<true>(Fetch16());
        return;
    case 0xC8:
        Enter();
        return;
    case 0xC9:
        Leave();
        return;
    case 0xCA:
        ReturnFar(Fetch16());
        return;
    case 0xCB:
        ReturnFar(0);
        return;
    case 0xCC:
        Interrupt(3, pc - 1);
        return;
    case 0xCD: {
        uint8_t vector = Fetch8();
        Interrupt(vector, pc - 2);
        return;
    }
    case 0xCE:
        if (OF()) Interrupt(4, pc - 1);
        return;
    case 0xCF:
        InterruptReturn();
        return;
    case 0xD0:
        DecodeModRm(), ShiftGroup<false>(1);
        return;
    case 0xD1:
        DecodeModRm(), ShiftGroup<true>(1);
        return;
    case 0xD2:
        DecodeModRm(), ShiftGroup<false>(Get8(kCX));
        return;
    case 0xD3:
        DecodeModRm(), ShiftGroup<true>(Get8(kCX));
        return;
    case 0xD4:
        AsciiAdjustMultiply();
        return;
    case 0xD5:
        AsciiAdjustDivide();
        return;
    case 0xD7:
        Set8(kAX, Read8(DataBase() + static_cast<uint16_t>(r[kBX] + Get8(kAX))));
        return;
    case 0xE0:
    case 0xE1:
    case 0xE2: {
        // LOOPNZ, LOOPZ, LOOP: CX counts down first; the flags are those of before.
        int8_t d = static_cast<int8_t>(Fetch8());
        r[kCX] = static_cast<uint16_t>(r[kCX] - 1);
        bool go = r[kCX] != 0 && (op == 0xE2 || ZF() == (op == 0xE1));
        if (go) Jump(static_cast<uint16_t>(Ip() + d));
        return;
    }
    case 0xE3: {
        int8_t d = static_cast<int8_t>(Fetch8());
        if (r[kCX] == 0) Jump(static_cast<uint16_t>(Ip() + d));
        return;
    }
    case 0xE4:
    case 0xE5:
        PortAccess(Fetch8(), false);
        return;
    case 0xE6:
    case 0xE7:
        PortAccess(Fetch8(), true);
        return;
    case 0xEC:
    case 0xED:
        PortAccess(r[kDX], false);
        return;
    case 0xEE:
    case 0xEF:
        PortAccess(r[kDX], true);
        return;
    case 0xE8: {
        uint16_t d = Fetch16();
        Push(Ip());
        if (!stopping) Jump(static_cast<uint16_t>(Ip() + d));
        return;
    }
    case 0xE9: {
        uint16_t d = Fetch16();
        Jump(static_cast<uint16_t>(Ip() + d));
        return;
    }
    case 0xEA:
        JumpFarImmediate();
        return;
    case 0xEB: {
        int8_t d = static_cast<int8_t>(Fetch8());
        Jump(static_cast<uint16_t>(Ip() + d));
        return;
    }
    case 0xF0:
        if (!LockAllowed()) return Stop(CpuStop::kInvalidOpcode);
        goto prefix;
    case 0xF2:
    case 0xF3:
        rep = op;
        goto prefix;
    // HLT: the next timer tick would wake it at once; with interrupts disabled nothing ever would.
    case 0xF4:
        if (!(flagsKept & kFlagIF)) return Stop(CpuStop::kHalted);
        return;
    case 0xF5:
        SetCarry(!CF());
        return;
    case 0xF6:
        Group3<false>();
        return;
    case 0xF7:
        Group3<true>();
        return;
    case 0xF8:
        SetCarry(false);
        return;
    case 0xF9:
        SetCarry(true);
        return;
    case 0xFA:
        flagsKept &= static_cast<uint16_t>(~kFlagIF);
        return;
    case 0xFB:
        flagsKept |= kFlagIF;
        return;
    case 0xFC:
        flagsKept &= static_cast<uint16_t>(~kFlagDF);
        return;
    case 0xFD:
        flagsKept |= kFlagDF;
        return;
    case 0xFE:
        Group4();
        return;
    case 0xFF:
        Group5();
        return;
    // 0Fh (POP CS on the 8086, an escape to longer opcodes later), 63h-67h, D6h, the coprocessor's
    // D8h-DFh and F1h: none of them is an instruction of this processor.
    default:
        return Stop(CpuStop::kInvalidOpcode);
    }
prefix:
    // At most 14 prefixes: the fifteenth makes the instruction longer than any processor takes. From
    // ten on, the instruction may grow past 15 bytes, which is checked once it has run.
    if (++prefixes == kLongestInstruction) return Stop(CpuStop::kGeneralProtection);
    if (prefixes == kLongestInstruction + 1 - kLongestBody) BeginCheckedFetch();
    event = true; // the prefixes are cleared after the instruction
    op = Fetch8();
    goto dispatch;
}

#undef PAS86_ALU_FORMS
#undef PAS86_JUMP_IF

// The instruction about to run is checked once it has run: for bytes read past 1 MiB, for more than
// 15 bytes, and for running across the end of its segment.
void Cpu8086::Core::BeginCheckedFetch() {
    if (checkFetch) return;
    checkFetch = true;
    fetchedEnd = 0;
    startCsBase = sbase[kCS];
    event = true;
}

// Turns an instruction that read past 1 MiB, grew longer than 15 bytes or ran past the end of its code
// segment into its fault, which comes before anything else the instruction did. Code may not run on
// past offset FFFFh: later processors stop there with a general protection fault (the segment's
// limit), where the 8086 would wrap around to offset 0.
void Cpu8086::Core::CheckFetch() {
    checkFetch = false;
    uint32_t end = fetchedEnd != 0 ? fetchedEnd : pc;
    uint32_t offsetEnd = end - startCsBase;
    bool pastSegment = offsetEnd > 0x10000 || (fetchedEnd == 0 && offsetEnd == 0x10000);
    CpuStop fault = CpuStop::kCount;
    if (end - startPc > kLongestInstruction || pastSegment) fault = CpuStop::kGeneralProtection;
    if (end > kMemorySize) fault = CpuStop::kOutsideMemory;
    if (fault == CpuStop::kCount) return;
    stopping = true;
    ev = CpuEvent{};
    ev.stop = fault;
    ev.address = startPc < kMemorySize ? kMemorySize : startPc;
    // A far jump that took effect is undone, so that the fault names the instruction's own CS:IP.
    if (sbase[kCS] != startCsBase) SetSegValue(kCS, static_cast<uint16_t>(startCsBase >> 4));
}

// After an instruction that set `event`: a stop is returned (the instruction is not counted and CS:IP
// goes back to its start), anything else counts the instruction and lets the loop go on. A repeated
// string instruction adds the steps of its further elements; one that stopped with elements left
// counts its steps but no instruction. Returns false when the run must stop with `stop`.
bool Cpu8086::Core::Settle(uint64_t &done, CpuStop &stop) {
    event = false;
    segOverride = -1;
    rep = 0;
    prefixes = 0;
    uint32_t more = repMore;
    bool unfinished = repUnfinished;
    repMore = 0;
    repUnfinished = false;
    if (checkFetch) CheckFetch();
    if (stopping) {
        stopping = false;
        pc = startPc;
        stop = ev.stop;
        return false;
    }
    done += 1 + more;
    unfinishedSteps += more + (unfinished ? 1 : 0);
    return true;
}

CpuStop Cpu8086::Core::Run(uint64_t maxSteps, uint64_t &done) {
    done = 0;
    unfinishedSteps = 0;
    CpuStop stop = CpuStop::kCount;
    while (done < maxSteps) {
        // With TF set, one instruction and then the trap.
        bool trap = flagsKept & kFlagTF;
        uint64_t limit = trap ? done + 1 : maxSteps;
        uint64_t n = done;
        for (; n < limit; ++n) {
            startPc = pc;
            if (pc >= carefulPc) [[unlikely]]
                BeginCheckedFetch();
            Execute(maxSteps - n);
            if (event) [[unlikely]]
                break;
        }
        done = n;
        if (event && !Settle(done, stop)) return stop;
        if (trap) return CpuStop::kSingleStep;
    }
    return CpuStop::kCount;
}
