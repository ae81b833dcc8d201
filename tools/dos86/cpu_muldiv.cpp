// Group 3 (TEST, NOT, NEG, MUL, IMUL, DIV, IDIV), IMUL with an immediate, and the decimal adjustments.
// Flags that the processor leaves undefined are set as later processors set them: after MUL and IMUL,
// SF, ZF and PF from the low half of the product and AF clear; DIV and IDIV change no flag.
#include "cpu_alu.h"

template <bool W>
void Cpu8086::Core::Group3() {
    DecodeModRm();
    switch (RegField()) {
    case 0:
        SetLogic<W>(ReadRm<W>() & (W ? Fetch16() : Fetch8()));
        return;
    case 2:
        WriteRm<W>(~ReadRm<W>() & kMask<W>);
        return;
    case 3:
        WriteRm<W>(Sub<W>(0, ReadRm<W>(), 0));
        return;
    case 4: { // MUL
        uint32_t product = GetReg<W>(kAX) * ReadRm<W>();
        bool high = product > kMask<W>;
        if constexpr (W) {
            r[kAX] = static_cast<uint16_t>(product);
            r[kDX] = static_cast<uint16_t>(product >> 16);
        } else {
            r[kAX] = static_cast<uint16_t>(product);
        }
        SetResultCarryOverflow<W>(product, high, high);
        return;
    }
    case 5: { // IMUL
        int32_t product = static_cast<int32_t>(SignExtend<W>(GetReg<W>(kAX))) *
                          static_cast<int32_t>(SignExtend<W>(ReadRm<W>()));
        uint32_t bits = static_cast<uint32_t>(product);
        bool high = SignExtend<W>(bits) != bits;
        if constexpr (W) {
            r[kAX] = static_cast<uint16_t>(bits);
            r[kDX] = static_cast<uint16_t>(bits >> 16);
        } else {
            r[kAX] = static_cast<uint16_t>(bits);
        }
        SetResultCarryOverflow<W>(bits, high, high);
        return;
    }
    case 6: { // DIV: the dividend is AX, or DX:AX
        uint32_t divisor = ReadRm<W>();
        uint32_t dividend = W ? (static_cast<uint32_t>(r[kDX]) << 16 | r[kAX]) : r[kAX];
        if (stopping) return;
        if (divisor == 0 || dividend / divisor > kMask<W>) return Stop(CpuStop::kDivisionFault);
        SetReg<W>(kAX, dividend / divisor);
        SetReg<W>(W ? unsigned{kDX} : 4u, dividend % divisor);
        return;
    }
    case 7: { // IDIV: the quotient must fit as a signed number
        int64_t divisor = static_cast<int32_t>(SignExtend<W>(ReadRm<W>()));
        int64_t dividend = W ? static_cast<int32_t>(static_cast<uint32_t>(r[kDX]) << 16 | r[kAX])
                             : static_cast<int16_t>(r[kAX]);
        if (stopping) return;
        if (divisor == 0) return Stop(CpuStop::kDivisionFault);
        int64_t quotient = dividend / divisor;
        int64_t limit = W ? 0x8000 : 0x80;
        if (quotient >= limit || quotient < -limit) return Stop(CpuStop::kDivisionFault);
        SetReg<W>(kAX, static_cast<uint32_t>(quotient));
        SetReg<W>(W ? unsigned{kDX} : 4u, static_cast<uint32_t>(dividend % divisor));
        return;
    }
    default:
        return Stop(CpuStop::kInvalidOpcode);
    }
}

template void Cpu8086::Core::Group3<false>();
template void Cpu8086::Core::Group3<true>();

// IMUL reg, r/m, immediate (69h, 6Bh): the product's low word; CF and OF when it does not fit.
void Cpu8086::Core::MultiplyImmediate(bool byteImmediate) {
    DecodeModRm();
    int32_t a = static_cast<int16_t>(ReadRm<true>());
    int32_t b = byteImmediate ? static_cast<int8_t>(Fetch8()) : static_cast<int16_t>(Fetch16());
    uint32_t bits = static_cast<uint32_t>(a * b);
    bool high = SignExtend<true>(bits) != bits;
    r[RegField()] = static_cast<uint16_t>(bits);
    SetResultCarryOverflow<true>(bits, high, high);
}

// DAA, DAS (OF cleared), AAA and AAS (SF, ZF, PF and OF kept), on AL and AF and CF.
void Cpu8086::Core::DecimalAdjust(uint8_t opcode) {
    uint8_t al = Get8(kAX);
    bool af = AF(), cf = CF();
    bool low = (al & 0x0F) > 9 || af;
    switch (opcode) {
    case 0x27: { // DAA
        uint8_t v = al;
        if (low) v = static_cast<uint8_t>(v + 6);
        bool carry = al > 0x99 || cf;
        if (carry) v = static_cast<uint8_t>(v + 0x60);
        Set8(kAX, v);
        res = SignExtend<false>(v);
        aux = (carry ? kAuxCf | kAuxPo : 0) | (low ? kAuxAf : 0);
        return;
    }
    case 0x2F: { // DAS
        uint8_t v = al;
        bool carry = false;
        if (low) {
            carry = al < 6 || cf;
            v = static_cast<uint8_t>(v - 6);
        }
        if (al > 0x99 || cf) {
            v = static_cast<uint8_t>(v - 0x60);
            carry = true;
        }
        Set8(kAX, v);
        res = SignExtend<false>(v);
        aux = (carry ? kAuxCf | kAuxPo : 0) | (low ? kAuxAf : 0);
        return;
    }
    default: { // AAA, AAS: AX moves by 106h up or down
        bool up = opcode == 0x37;
        uint16_t ax = r[kAX];
        if (low) ax = static_cast<uint16_t>(up ? ax + 0x106 : ax - 0x106);
        r[kAX] = static_cast<uint16_t>(ax & 0xFF0F);
        // SF, ZF, PF and OF stay; only AF and CF change.
        uint16_t flags = FlagsWord();
        flags = static_cast<uint16_t>((flags & ~(kFlagAF | kFlagCF)) | (low ? kFlagAF | kFlagCF : 0));
        SetArithmeticFlags(flags);
        return;
    }
    }
}

// AAM: AH = AL / base, AL = AL % base; a base of 0 is a division fault.
void Cpu8086::Core::AsciiAdjustMultiply() {
    uint8_t base = Fetch8();
    if (base == 0) return Stop(CpuStop::kDivisionFault);
    uint8_t al = Get8(kAX);
    r[kAX] = static_cast<uint16_t>((al / base) << 8 | (al % base));
    SetLogic<false>(al % base);
}

// AAD: AL = AH * base + AL, AH = 0.
void Cpu8086::Core::AsciiAdjustDivide() {
    uint8_t base = Fetch8();
    uint8_t al = static_cast<uint8_t>(Get8(4) * base + Get8(kAX));
    r[kAX] = al;
    SetLogic<false>(al);
}
