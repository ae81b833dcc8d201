// Arithmetic, logic, increments and shifts: inline, since nearly every instruction a program runs is
// one of them. The flags they set are only recorded here (see cpu_core.h).
#pragma once

#include "cpu_core.h"

// ADD and ADC: the carries out of every bit are (a & b) | ((a | b) & ~r).
template <bool W>
inline uint32_t Cpu8086::Core::Add(uint32_t a, uint32_t b, uint32_t carry) {
    uint32_t r = a + b + carry;
    SetArith<W>(r, (a & b) | ((a | b) & ~r));
    return r & kMask<W>;
}

// SUB, SBB, CMP and NEG: the borrows out of every bit are (~a & b) | ((~a | b) & r).
template <bool W>
inline uint32_t Cpu8086::Core::Sub(uint32_t a, uint32_t b, uint32_t borrow) {
    uint32_t r = a - b - borrow;
    SetArith<W>(r, (~a & b) | ((~a | b) & r));
    return r & kMask<W>;
}

// The eight operations of opcodes 00h-3Fh and of group 1, in their encoding order; with `op` known
// when compiling, the switch goes away.
template <bool W>
inline uint32_t Cpu8086::Core::Alu(unsigned op, uint32_t a, uint32_t b) {
    switch (op) {
    case 0:
        return Add<W>(a, b, 0);
    case 1:
        a |= b;
        break;
    case 2:
        return Add<W>(a, b, CF());
    case 3:
        return Sub<W>(a, b, CF());
    case 4:
        a &= b;
        break;
    case 5:
        return Sub<W>(a, b, 0);
    case 6:
        a ^= b;
        break;
    default:
        Sub<W>(a, b, 0);
        return a; // CMP: the operand stays
    }
    SetLogic<W>(a);
    return a;
}

// INC and DEC keep CF.
template <bool W>
inline uint32_t Cpu8086::Core::IncDec(uint32_t a, bool dec) {
    bool cf = CF();
    uint32_t r = dec ? Sub<W>(a, 1, 0) : Add<W>(a, 1, 0);
    SetCarryOverflow(cf, OF());
    return r;
}

// op r/m, reg (opcodes x0h, x1h)
template <bool W, unsigned op>
inline void Cpu8086::Core::AluRmReg() {
    DecodeModRm();
    uint32_t r = Alu<W>(op, ReadRm<W>(), GetReg<W>(RegField()));
    if (op != 7) WriteRm<W>(r);
}

// op reg, r/m (opcodes x2h, x3h)
template <bool W, unsigned op>
inline void Cpu8086::Core::AluRegRm() {
    DecodeModRm();
    uint32_t r = Alu<W>(op, GetReg<W>(RegField()), ReadRm<W>());
    if (op != 7) SetReg<W>(RegField(), r);
}

// op AL/AX, immediate (opcodes x4h, x5h)
template <bool W, unsigned op>
inline void Cpu8086::Core::AluAccImm() {
    uint32_t imm = W ? Fetch16() : Fetch8();
    uint32_t r = Alu<W>(op, GetReg<W>(kAX), imm);
    if (op != 7) SetReg<W>(kAX, r);
}

// Group 1 (80h-83h): op r/m, immediate; 83h takes a byte and extends its sign.
template <bool W>
[[gnu::always_inline]] inline void Cpu8086::Core::Group1(bool signExtendedByte) {
    DecodeModRm();
    uint32_t imm = !W ? Fetch8() : signExtendedByte ? (SignExtend<false>(Fetch8()) & 0xFFFF) : Fetch16();
    uint32_t v = ReadRm<W>();
    switch (RegField()) {
    case 0:
        WriteRm<W>(Alu<W>(0, v, imm));
        return;
    case 1:
        WriteRm<W>(Alu<W>(1, v, imm));
        return;
    case 2:
        WriteRm<W>(Alu<W>(2, v, imm));
        return;
    case 3:
        WriteRm<W>(Alu<W>(3, v, imm));
        return;
    case 4:
        WriteRm<W>(Alu<W>(4, v, imm));
        return;
    case 5:
        WriteRm<W>(Alu<W>(5, v, imm));
        return;
    case 6:
        WriteRm<W>(Alu<W>(6, v, imm));
        return;
    default:
        Alu<W>(7, v, imm);
        return;
    }
}

// Jcc: the condition is one of the sixteen, known when compiling.
template <unsigned cc>
inline void Cpu8086::Core::JumpIf() {
    int8_t d = static_cast<int8_t>(Fetch8());
    if (Condition(cc)) Jump(static_cast<uint16_t>(Ip() + d));
}

// Rotates and shifts (C0h, C1h, D0h-D3h), with the ModR/M byte already decoded. The count is taken
// modulo 32 and a count of 0 changes nothing. Flags as later processors leave them, those they leave
// undefined included: OF from the last step for every count, AF clear after a shift.
template <bool W>
inline void Cpu8086::Core::ShiftGroup(unsigned count) {
    constexpr unsigned kBits = W ? 16 : 8;
    constexpr uint32_t kTop = 1u << (kBits - 1);
    count &= 0x1F;
    if (count == 0) return;
    uint32_t v = ReadRm<W>();
    uint32_t r;
    switch (RegField()) {
    case 0: { // ROL
        unsigned c = count & (kBits - 1);
        r = ((v << c) | (v >> ((kBits - c) & (kBits - 1)))) & kMask<W>;
        SetCarryOverflow(r & 1, ((r & kTop) != 0) != ((r & 1) != 0));
        break;
    }
    case 1: { // ROR
        unsigned c = count & (kBits - 1);
        r = ((v >> c) | (v << ((kBits - c) & (kBits - 1)))) & kMask<W>;
        SetCarryOverflow(r & kTop, ((r & kTop) != 0) != ((r & (kTop >> 1)) != 0));
        break;
    }
    case 2: { // RCL: through CF, a rotate of kBits + 1 bits
        unsigned c = count % (kBits + 1);
        if (c == 0) return;
        uint32_t wide = v | (static_cast<uint32_t>(CF()) << kBits);
        uint32_t rotated = ((wide << c) | (wide >> (kBits + 1 - c))) & ((2u << kBits) - 1);
        r = rotated & kMask<W>;
        SetCarryOverflow(rotated >> kBits, ((v ^ r) & kTop) != 0);
        break;
    }
    case 3: { // RCR
        unsigned c = count % (kBits + 1);
        if (c == 0) return;
        uint32_t wide = v | (static_cast<uint32_t>(CF()) << kBits);
        uint32_t rotated = ((wide >> c) | (wide << (kBits + 1 - c))) & ((2u << kBits) - 1);
        r = rotated & kMask<W>;
        SetCarryOverflow(rotated >> kBits, ((v ^ r) & kTop) != 0);
        break;
    }
    case 4:
    case 6: { // SHL, and its alias SAL
        uint32_t before = v << (count - 1);
        r = (before << 1) & kMask<W>;
        SetResultCarryOverflow<W>(r, before & kTop, ((before ^ r) & kTop) != 0);
        break;
    }
    case 5: { // SHR
        uint32_t before = v >> (count - 1);
        r = before >> 1;
        SetResultCarryOverflow<W>(r, before & 1, ((before ^ r) & kTop) != 0);
        break;
    }
    default: { // SAR
        int32_t before = static_cast<int32_t>(SignExtend<W>(v)) >> (count - 1);
        r = static_cast<uint32_t>(before >> 1) & kMask<W>;
        SetResultCarryOverflow<W>(r, before & 1, false);
        break;
    }
    }
    WriteRm<W>(r);
}
