// Far transfers, interrupts, groups 4 and 5, the stack frame instructions of the 80186, BOUND, LES and
// LDS, the I/O ports and the LOCK prefix. An instruction that loads CS reads everything it needs first,
// so that a fault on the way leaves CS as it was.
#include "cpu_alu.h"

void Cpu8086::Core::CallFarImmediate() {
    uint16_t ip = Fetch16();
    uint16_t cs = Fetch16();
    Push(sreg[kCS]);
    Push(Ip());
    if (!stopping) JumpFar(cs, ip);
}

void Cpu8086::Core::JumpFarImmediate() {
    uint16_t ip = Fetch16();
    uint16_t cs = Fetch16();
    JumpFar(cs, ip);
}

void Cpu8086::Core::ReturnFar(uint16_t release) {
    uint16_t ip = Pop();
    uint16_t cs = Pop();
    if (stopping) return;
    r[kSP] = static_cast<uint16_t>(r[kSP] + release);
    JumpFar(cs, ip);
}

void Cpu8086::Core::InterruptReturn() {
    uint16_t ip = Pop();
    uint16_t cs = Pop();
    uint16_t flags = Pop();
    if (stopping) return;
    JumpFar(cs, ip);
    SetFlagsWord(flags);
}

// FEh: INC and DEC of a byte.
void Cpu8086::Core::Group4() {
    DecodeModRm();
    unsigned op = RegField();
    if (op > 1) return Stop(CpuStop::kInvalidOpcode);
    WriteRm<false>(IncDec<false>(ReadRm<false>(), op == 1));
}

// FFh: INC, DEC, CALL, CALL far, JMP, JMP far, PUSH of a word; a far pointer must be in memory.
void Cpu8086::Core::Group5() {
    DecodeModRm();
    unsigned op = RegField();
    if (op == 7 || ((op == 3 || op == 5) && RmIsReg())) return Stop(CpuStop::kInvalidOpcode);
    switch (op) {
    case 0:
    case 1:
        WriteRm<true>(IncDec<true>(ReadRm<true>(), op == 1));
        return;
    case 2: {
        uint16_t target = static_cast<uint16_t>(ReadRm<true>());
        Push(Ip());
        if (!stopping) Jump(target);
        return;
    }
    case 4: {
        uint16_t target = static_cast<uint16_t>(ReadRm<true>());
        if (!stopping) Jump(target);
        return;
    }
    case 6: {
        // PUSH SP, as here through its ModR/M form too, pushes SP as it was before.
        uint16_t v = static_cast<uint16_t>(ReadRm<true>());
        Push(v);
        return;
    }
    default: { // 3: CALL far, 5: JMP far
        uint16_t ip = Read16(ea);
        uint16_t cs = Read16(EaPlus2());
        if (op == 3) {
            Push(sreg[kCS]);
            Push(Ip());
        }
        if (!stopping) JumpFar(cs, ip);
        return;
    }
    }
}

// ENTER size, level: BP pushed, level - 1 frame pointers copied from the frame before, the new frame
// pointer pushed last when the level is not 0; the level is taken modulo 32.
void Cpu8086::Core::Enter() {
    uint16_t size = Fetch16();
    unsigned level = Fetch8() & 0x1F;
    uint32_t ss = sbase[kSS];
    uint16_t frame = static_cast<uint16_t>(r[kSP] - 2);
    Write16(ss + frame, r[kBP]);
    if (level != 0) {
        for (unsigned i = 1; i < level; ++i) {
            uint16_t v = Read16(ss + static_cast<uint16_t>(r[kBP] - 2 * i));
            Write16(ss + static_cast<uint16_t>(frame - 2 * i), v);
        }
        Write16(ss + static_cast<uint16_t>(frame - 2 * level), frame);
    }
    if (stopping) return;
    r[kBP] = frame;
    r[kSP] = static_cast<uint16_t>(frame - size - 2 * level);
}

void Cpu8086::Core::Leave() {
    uint16_t bp = Read16(sbase[kSS] + r[kBP]);
    if (stopping) return;
    r[kSP] = static_cast<uint16_t>(r[kBP] + 2);
    r[kBP] = bp;
}

// PUSHA: AX, CX, DX, BX, SP as it was, BP, SI, DI.
void Cpu8086::Core::PushAll() {
    uint16_t sp = r[kSP];
    for (unsigned i = 0; i < 8; ++i) Push(i == kSP ? sp : r[i]);
}

// POPA: the reverse, skipping the stored SP.
void Cpu8086::Core::PopAll() {
    uint16_t v[8];
    for (unsigned i = 8; i-- > 0;) v[i] = Pop();
    if (stopping) return;
    for (unsigned i = 0; i < 8; ++i)
        if (i != kSP) r[i] = v[i];
}

void Cpu8086::Core::Bound() {
    DecodeModRm();
    if (RmIsReg()) return Stop(CpuStop::kInvalidOpcode);
    int16_t index = static_cast<int16_t>(r[RegField()]);
    int16_t low = static_cast<int16_t>(Read16(ea));
    int16_t high = static_cast<int16_t>(Read16(EaPlus2()));
    if (!stopping && (index < low || index > high)) Stop(CpuStop::kBoundRange);
}

// LES and LDS: offset into the register, segment into ES or DS.
void Cpu8086::Core::LoadFarPointer(int seg) {
    DecodeModRm();
    if (RmIsReg()) return Stop(CpuStop::kInvalidOpcode);
    uint16_t off = Read16(ea);
    uint16_t segment = Read16(EaPlus2());
    if (stopping) return;
    r[RegField()] = off;
    SetSegValue(seg, segment);
}

void Cpu8086::Core::Interrupt(uint8_t vector, uint32_t opcodePc) {
    if (stopping) return;
    ev.vector = vector;
    ev.length = static_cast<uint8_t>(pc - startPc);
    ev.opcodeIp = static_cast<uint16_t>(opcodePc - sbase[kCS]);
    Stop(CpuStop::kInterrupt);
}

void Cpu8086::Core::PortAccess(uint16_t port, bool output) {
    if (stopping) return;
    ev.port = port;
    ev.output = output;
    Stop(CpuStop::kPortAccess);
}

// LOCK is taken only before an instruction that reads, changes and writes back a memory operand; before
// anything else later processors refuse the instruction.
bool Cpu8086::Core::LockAllowed() const {
    uint32_t at = pc;
    uint8_t op = m[at];
    for (unsigned i = 0; i < kLongestInstruction; ++i) {
        bool prefix =
            op == 0x26 || op == 0x2E || op == 0x36 || op == 0x3E || op == 0xF0 || op == 0xF2 || op == 0xF3;
        if (!prefix) break;
        op = m[++at];
    }
    uint8_t modrmByte = m[at + 1];
    unsigned reg = (modrmByte >> 3) & 7;
    if (modrmByte >= 0xC0) return false;
    if (op < 0x40) return (op & 7) < 2 && (op >> 3) != 7; // not CMP
    switch (op) {
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
        return reg != 7;
    case 0x86:
    case 0x87:
        return true;
    case 0xF6:
    case 0xF7:
        return reg == 2 || reg == 3;
    case 0xFE:
    case 0xFF:
        return reg < 2;
    default:
        return false;
    }
}
