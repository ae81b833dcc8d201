/*
 * Answers the harness's questions about one instruction by matching its bytes, and the registers
 * before it, against a constant table. Decode splits off the prefixes and finds the opcode and
 * ModR/M byte; Applies then tests a row against them, and the public functions gather what the
 * matching rows say. Flag questions join the masks of all matching rows, while questions about a
 * reason take the first match, so row order matters only for the reasons. Nothing is kept between
 * calls. RefusalReason needs the text of the core's fault and so can be asked only after the core
 * has run; the others need just the state before the instruction.
 */
#include "choices.h"

#include <array>

namespace {

// Bit masks in PUSHF's layout, so a row's mask can be applied directly to the FLAGS values of both
// engines.
constexpr uint16_t CF = 0x0001, PF = 0x0004, AF = 0x0010, ZF = 0x0040, SF = 0x0080, OF = 0x0800;

// The kind selects which public function looks at a row; rows of other kinds are passed over. One
// instruction can match rows of several kinds: SHL of a memory word by CL has undefined flags and
// a flag that Unicorn gets wrong.
enum class Kind {
    kUndefinedFlags,   // the flags in `flags` are not compared
    kRefusedByCore,    // the core stops (invalid opcode, or its fault for I/O ports); Unicorn runs it
    kUnicornCannotRun, // not given to Unicorn at all
    kNotCompared,      // Unicorn runs it otherwise than the processors it stands for: the run ends
    kUnicornFlagsWrong // Unicorn's flags in `flags` are wrong now and then: where they differ the run ends
};

// Told apart by the mod field: a ModR/M byte of C0h or more names a register, a lower one memory.
enum class Operand { kAny, kRegister, kMemory };

// When a row applies beyond its opcodes and ModR/M reg field.
enum class When {
    kAlways,
    kCountNotOne,      // shifts and rotates whose count (modulo 32) is not 1
    kCountAtLeastSize, // shifts whose count (modulo 32) is at least the operand's size in bits
    kNearSegmentEnd,   // instructions that start in the last 20 bytes of their code segment
    kLocked,           // instructions with a LOCK prefix
    kNestedFrame,      // ENTER with a nesting level (modulo 32) of 2 or more
    kInterruptsOff,    // IF clear before the instruction
};

// Opcode range, reg field, operand and condition must all hold for a row to match. Rows may
// overlap, and several do on purpose: the shifts have one row for OF, one for AF and one for CF,
// each with its own condition.
struct Choice {
    // Both ends belong to the range. A range of 00h to FFh leaves the choice to `when` alone.
    uint8_t first, last; // the opcodes
    int reg;             // the ModR/M reg field, or -1 for any (and for opcodes without ModR/M)
    Operand operand;
    When when;
    Kind kind;
    // Used by the two flag kinds; the rows that only give a reason have 0 here.
    uint16_t flags;
    // Must not be empty in a row whose reason is returned, since callers take "" to mean that no
    // row matched. For the two flag kinds it only documents the row.
    const char *reason;
    // Compared with the start of the fault's text, so details after it do not matter. A row whose
    // opcode matches but whose fault does not explains nothing, and an unexpected fault of the
    // core is not excused by it.
    const char *coreFault = "invalid opcode"; // kRefusedByCore: how the core's fault begins
};

// clang-format off
constexpr std::array kChoices = {
    // Flags that the processor leaves undefined: both engines set something, neither is wrong.
    Choice{0x08, 0x0D, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "OR leaves AF undefined"},
    Choice{0x20, 0x25, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "AND leaves AF undefined"},
    Choice{0x30, 0x35, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "XOR leaves AF undefined"},
    Choice{0x84, 0x85, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "TEST leaves AF undefined"},
    Choice{0xA8, 0xA9, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "TEST leaves AF undefined"},
    Choice{0x80, 0x83, 1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "OR leaves AF undefined"},
    Choice{0x80, 0x83, 4, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "AND leaves AF undefined"},
    Choice{0x80, 0x83, 6, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "XOR leaves AF undefined"},
    Choice{0xF6, 0xF7, 0, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "TEST leaves AF undefined"},
    Choice{0xF6, 0xF7, 4, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, SF | ZF | AF | PF,
           "MUL defines only CF and OF"},
    Choice{0xF6, 0xF7, 5, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, SF | ZF | AF | PF,
           "IMUL defines only CF and OF"},
    Choice{0x69, 0x69, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, SF | ZF | AF | PF,
           "IMUL defines only CF and OF"},
    Choice{0x6B, 0x6B, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, SF | ZF | AF | PF,
           "IMUL defines only CF and OF"},
    Choice{0xF6, 0xF7, 6, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, CF | PF | AF | ZF | SF | OF,
           "DIV leaves all six flags undefined"},
    Choice{0xF6, 0xF7, 7, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, CF | PF | AF | ZF | SF | OF,
           "IDIV leaves all six flags undefined"},
    Choice{0x27, 0x27, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, OF, "DAA leaves OF undefined"},
    Choice{0x2F, 0x2F, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, OF, "DAS leaves OF undefined"},
    Choice{0x37, 0x37, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, OF | SF | ZF | PF,
           "AAA defines only AF and CF"},
    Choice{0x3F, 0x3F, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, OF | SF | ZF | PF,
           "AAS defines only AF and CF"},
    Choice{0xD4, 0xD5, -1, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, OF | AF | CF,
           "AAM and AAD define only SF, ZF and PF"},
    Choice{0xC0, 0xC1, -1, Operand::kAny, When::kCountNotOne, Kind::kUndefinedFlags, OF,
           "shifts and rotates define OF only for a count of 1"},
    Choice{0xD0, 0xD3, -1, Operand::kAny, When::kCountNotOne, Kind::kUndefinedFlags, OF,
           "shifts and rotates define OF only for a count of 1"},
    Choice{0xC0, 0xC1, 4, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xC0, 0xC1, 5, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xC0, 0xC1, 6, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xC0, 0xC1, 7, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xD0, 0xD3, 4, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xD0, 0xD3, 5, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xD0, 0xD3, 6, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xD0, 0xD3, 7, Operand::kAny, When::kAlways, Kind::kUndefinedFlags, AF, "shifts leave AF undefined"},
    Choice{0xC0, 0xC1, 4, Operand::kAny, When::kCountAtLeastSize, Kind::kUndefinedFlags, CF,
           "SHL leaves CF undefined for a count of at least the operand's size"},
    Choice{0xC0, 0xC1, 5, Operand::kAny, When::kCountAtLeastSize, Kind::kUndefinedFlags, CF,
           "SHR leaves CF undefined for a count of at least the operand's size"},
    Choice{0xD0, 0xD3, 4, Operand::kAny, When::kCountAtLeastSize, Kind::kUndefinedFlags, CF,
           "SHL leaves CF undefined for a count of at least the operand's size"},
    Choice{0xD0, 0xD3, 5, Operand::kAny, When::kCountAtLeastSize, Kind::kUndefinedFlags, CF,
           "SHR leaves CF undefined for a count of at least the operand's size"},

    // Instructions of later processors, which the core refuses with the invalid-opcode fault.
    Choice{0x0F, 0x0F, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "0Fh begins the two-byte opcodes of the 80286 and later (POP CS on the 8086)"},
    Choice{0x64, 0x65, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "the FS and GS prefixes are the 80386's"},
    Choice{0x66, 0x67, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "the operand-size and address-size prefixes are the 80386's"},
    Choice{0xD8, 0xDF, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "coprocessor instructions: the machine has no 8087"},
    Choice{0xD6, 0xD6, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "D6h (SALC) was never a documented instruction"},
    Choice{0xF1, 0xF1, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "F1h (ICEBP) is the 80386's"},
    Choice{0x8C, 0x8C, 4, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "FS is the 80386's"},
    Choice{0x8C, 0x8C, 5, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "GS is the 80386's"},
    Choice{0x8E, 0x8E, 4, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "FS is the 80386's"},
    Choice{0x8E, 0x8E, 5, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "GS is the 80386's"},
    // The I/O ports: the machine has no devices, so the core stops with its port fault.
    Choice{0x6C, 0x6F, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "INS and OUTS: no device answers (Unicorn reads 0 and drops what is written)", "unsupported "},
    Choice{0xE4, 0xE7, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "IN and OUT: no device answers (Unicorn reads 0 and drops what is written)", "unsupported "},
    Choice{0xEC, 0xEF, -1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "IN and OUT: no device answers (Unicorn reads 0 and drops what is written)", "unsupported "},
    // HLT with interrupts disabled.
    Choice{0xF4, 0xF4, -1, Operand::kAny, When::kInterruptsOff, Kind::kRefusedByCore, 0,
           "HLT with interrupts disabled: no interrupt could wake the processor, so the core ends the run "
           "with its fault; Unicorn returns to its caller",
           "HLT with interrupts disabled"},
    // The end of the code segment.
    Choice{0x00, 0xFF, -1, Operand::kAny, When::kNearSegmentEnd, Kind::kRefusedByCore, 0,
           "code running on past offset FFFFh: later processors stop at the segment's limit and so does "
           "the core (general protection fault); Unicorn runs on past the segment",
           "general protection fault"},

    Choice{0x00, 0xFF, -1, Operand::kAny, When::kLocked, Kind::kRefusedByCore, 0,
           "LOCK before an instruction that does not change a memory operand: later processors refuse it, "
           "Unicorn ignores the prefix"},
    Choice{0x8F, 0x8F, 1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /1 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 2, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /2 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 3, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /3 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 4, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /4 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 5, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /5 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 6, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /6 is no instruction; Unicorn runs it as POP"},
    Choice{0x8F, 0x8F, 7, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0, "8Fh /7 is no instruction; Unicorn runs it as POP"},

    Choice{0xC6, 0xC6, 1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /1 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 2, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /2 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 3, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /3 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 4, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /4 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 5, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /5 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 6, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /6 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC6, 0xC6, 7, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C6h /7 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 1, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /1 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 2, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /2 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 3, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /3 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 4, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /4 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 5, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /5 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 6, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /6 is no instruction; Unicorn runs it as MOV"},
    Choice{0xC7, 0xC7, 7, Operand::kAny, When::kAlways, Kind::kRefusedByCore, 0,
           "C7h /7 is no instruction; Unicorn runs it as MOV"},

    // Where Unicorn is not the processor it stands for.
    Choice{0xC8, 0xC8, -1, Operand::kAny, When::kNestedFrame, Kind::kNotCompared, 0,
           "ENTER with a nesting level of 2 or more: Unicorn copies other words than the outer frame "
           "pointers at BP-2, BP-4, ..."},

    Choice{0xD2, 0xD3, 4, Operand::kMemory, When::kAlways, Kind::kUnicornFlagsWrong, CF,
           "SHL of a memory operand by CL: Unicorn 2.0.1 may leave CF set (seen after CLC, STC, POPF and "
           "TEST)"},
    Choice{0xD2, 0xD3, 5, Operand::kMemory, When::kAlways, Kind::kUnicornFlagsWrong, CF,
           "SHR of a memory operand by CL: Unicorn 2.0.1 may leave CF set (seen after CLC, STC, POPF and "
           "TEST)"},
    Choice{0xD2, 0xD3, 6, Operand::kMemory, When::kAlways, Kind::kUnicornFlagsWrong, CF,
           "SAL of a memory operand by CL: Unicorn 2.0.1 may leave CF set (seen after CLC, STC, POPF and "
           "TEST)"},
    Choice{0xD2, 0xD3, 7, Operand::kMemory, When::kAlways, Kind::kUnicornFlagsWrong, CF,
           "SAR of a memory operand by CL: Unicorn 2.0.1 may leave CF set (seen after CLC, STC, POPF and "
           "TEST)"},

    // Encodings Unicorn cannot take.
    Choice{0xFF, 0xFF, 3, Operand::kRegister, When::kAlways, Kind::kUnicornCannotRun, 0,
           "a far CALL through a register: Unicorn 2.0.1 ends the process with abort()"},
    Choice{0xFF, 0xFF, 5, Operand::kRegister, When::kAlways, Kind::kUnicornCannotRun, 0,
           "a far JMP through a register: Unicorn 2.0.1 ends the process with abort()"},
};
// clang-format on

bool IsPrefix(uint8_t b) {
    // The segment overrides, LOCK and the two repeat prefixes. 64h to 67h are left out on purpose:
    // Decode then stops at them and reports them as the opcode, which is what lets their
    // kRefusedByCore rows match.
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

// Decides whether Decode reads a ModR/M byte. A wrong answer here would make the reg and operand
// tests of Applies work on 0 or on an immediate byte.
bool HasModRm(uint8_t op) {
    // Below 40h the opcodes come in groups of eight whose first four take a ModR/M byte: 01h (ADD
    // to a register or memory) has one, 05h (ADD AX with an immediate) has none. 0Fh has bit 2 set
    // and so counts as having none.
    if (op < 0x40) return (op & 4) == 0;
    return (op >= 0x62 && op <= 0x63) || op == 0x69 || op == 0x6B || (op >= 0x80 && op <= 0x8F) ||
           (op >= 0xC0 && op <= 0xC1) || (op >= 0xC4 && op <= 0xC7) || (op >= 0xD0 && op <= 0xD3) ||
           (op >= 0xD8 && op <= 0xDF) || op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// The shift count as the instruction takes it, modulo 32.
unsigned ShiftCount(const InstructionView &in, const Decoded &d) {
    // These two opcodes have no count byte; the count of 1 is part of the opcode.
    if (d.opcode == 0xD0 || d.opcode == 0xD1) return 1;
    // The low five bits of CX are those of CL, so CH needs no masking of its own.
    if (d.opcode == 0xD2 || d.opcode == 0xD3) return in.cx & 0x1F;
    // C0h, C1h: the immediate follows the ModR/M byte and its displacement.
    const uint8_t *p = in.bytes + d.lengthOfPrefixes + 2;
    // With 16-bit addressing, mod 1 has one displacement byte and mod 2 has two; mod 0 with rm 6
    // is a plain 16-bit address, also two bytes, and mod 3 is a register with none. For C1h 66h
    // 08h 04h, mod is 1 and rm is 6: the pointer starts at 08h, moves on by one and finds the
    // count 4.
    unsigned mod = d.modrm >> 6, rm = d.modrm & 7;
    if (mod == 1) p += 1;
    if (mod == 2 || (mod == 0 && rm == 6)) p += 2;
    return *p & 0x1F;
}

// The opcode test has to come first: ShiftCount treats any opcode but D0h to D3h as laid out like
// C0h, and the ENTER test reads a fixed offset. So a row with a shift condition may name only C0h,
// C1h and D0h to D3h, and one with kNestedFrame only C8h.
bool Applies(const Choice &c, const InstructionView &in, const Decoded &d) {
    if (d.opcode < c.first || d.opcode > c.last) return false;
    // For an opcode without a ModR/M byte Reg() gives 0, so a row for such opcodes must have -1
    // here rather than rely on the field.
    if (c.reg >= 0 && static_cast<int>(d.Reg()) != c.reg) return false;
    if (c.operand == Operand::kRegister && !d.RegisterOperand()) return false;
    if (c.operand == Operand::kMemory && d.RegisterOperand()) return false;
    switch (c.when) {
    case When::kAlways:
        return true;
    case When::kCountNotOne:
        // A count of 0 passes too, so OF is not compared for it either.
        return ShiftCount(in, d) != 1;
    case When::kCountAtLeastSize:
        // Bit 0 of these opcodes is set for words and clear for bytes. With CL = 29h the count is
        // 9: D2h, a byte shift, meets the condition (9 >= 8), D3h does not (9 < 16).
        return ShiftCount(in, d) >= ((d.opcode & 1) ? 16u : 8u);
    case When::kNearSegmentEnd:
        // True from FFECh to FFFFh. It looks only at where the instruction starts, not at whether
        // it crosses the end; the fault text asked for by the row settles that.
        return in.ip > 0xFFFF - 20;
    case When::kLocked:
        // Holds for any instruction with the prefix, even one that may be locked; the row counts
        // only because the core has already reported an invalid opcode.
        return d.lock;
    case When::kNestedFrame:
        // ENTER is C8h, a two-byte frame size, then the level, hence the offset of 3 past the
        // prefixes. A level byte of 22h gives 2 and matches; 21h gives 1 and does not.
        return (in.bytes[d.lengthOfPrefixes + 3] & 0x1F) >= 2;
    case When::kInterruptsOff:
        // 0200h is IF, taken from the flags before the instruction.
        return (in.flags & 0x0200) == 0;
    }
    return false;
}

// Returns the reason of the first matching row of that kind, or "" if there is none. The fault
// matters only for kRefusedByCore: with LOCK at offset FFF0h and an "invalid opcode" fault, the
// row for the segment's end matches the instruction but expects another fault, so the search goes
// on to the LOCK row.
std::string FirstReason(const InstructionView &in, Kind kind, const std::string &fault = "") {
    Decoded d = Decode(in.bytes);
    for (const Choice &c : kChoices)
        if (c.kind == kind && Applies(c, in, d) &&
            (kind != Kind::kRefusedByCore || fault.rfind(c.coreFault, 0) == 0))
            return c.reason;
    return "";
}

} // namespace

// Prefixes may come in any order and number up to the loop's limit. 26h F3h A4h gives two
// prefixes, rep set and opcode A4h. The prefix length is the base for every later offset into the
// bytes: the shift count, ENTER's level and, in the harness, the interrupt number.
Decoded Decode(const uint8_t *bytes) {
    Decoded d;
    unsigned i = 0;
    while (i < 15 && IsPrefix(bytes[i])) {
        if (bytes[i] == 0xF2 || bytes[i] == 0xF3) d.rep = true;
        if (bytes[i] == 0xF0) d.lock = true;
        ++i;
    }
    d.lengthOfPrefixes = i;
    d.opcode = bytes[i];
    // Otherwise modrm stays 0, which reads as reg 0 and a memory operand.
    if (HasModRm(d.opcode)) d.modrm = bytes[i + 1];
    return d;
}

// Joins the masks because separate rows cover separate flags. C1h /4 with a count of 20 gets OF
// (not 1), AF (always) and CF (20 >= 16), together 0811h. The harness clears these bits in both
// engines' flags before comparing, so a bit too many here would hide a real difference.
uint16_t UndefinedFlags(const InstructionView &in) {
    Decoded d = Decode(in.bytes);
    uint16_t flags = 0;
    for (const Choice &c : kChoices)
        if (c.kind == Kind::kUndefinedFlags && Applies(c, in, d)) flags |= c.flags;
    return flags;
}

// Asked after the core has faulted. A reason ends the run as agreed; "" makes the harness look for
// a matching exception in Unicorn instead.
std::string RefusalReason(const InstructionView &in, const std::string &fault) {
    return FirstReason(in, Kind::kRefusedByCore, fault);
}

// D3h /4 gives CF for a memory operand and 0 for a register. The harness removes the undefined
// flags first, so with a count of 16 or more CF is already out of the comparison and this mask
// does not end the run.
uint16_t UnicornFlagsWrong(const InstructionView &in) {
    Decoded d = Decode(in.bytes);
    uint16_t flags = 0;
    for (const Choice &c : kChoices)
        if (c.kind == Kind::kUnicornFlagsWrong && Applies(c, in, d)) flags |= c.flags;
    return flags;
}

// The harness acts on this before the core runs the instruction, so a match leaves the core's
// state as it was.
std::string NotCompared(const InstructionView &in) {
    return FirstReason(in, Kind::kNotCompared);
}

// Looked up before the core's step but acted on after it: the core must then stop with a fault,
// and running the instruction through counts as a difference.
std::string UnicornCannotRun(const InstructionView &in) {
    return FirstReason(in, Kind::kUnicornCannotRun);
}

// Covers MOVS, CMPS, STOS, LODS, SCAS, INS and OUTS; A8h and A9h between them are TEST and stay
// out. Both F2h and F3h count, wherever they stand among the prefixes, while a repeat prefix
// before any other opcode gives false. The harness relies on this to pass over Unicorn's repeated
// hooks at the same address.
bool RepeatedString(const InstructionView &in) {
    Decoded d = Decode(in.bytes);
    uint8_t op = d.opcode;
    return d.rep && ((op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF) || (op >= 0x6C && op <= 0x6F));
}
