// asm86: the 8086 encodings of the dialect's instruction forms, and the layout of the segments.
#include "encode.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace asm86 {

namespace {

// ---------------------------------------------------------------------------------------------------
// The instruction forms

// What an operand of a form accepts.
enum class K : uint8_t {
    kNone,
    kR8,      // a byte register
    kR16,     // a word register
    AL,       // the byte accumulator
    AX,       // the word accumulator
    kSreg,    // a segment register
    kRm8,     // a byte register or byte memory
    kRm16,    // a word register or word memory
    kM8,      // byte memory
    kM16,     // word memory
    kM,       // memory of any size (lea)
    kMoffs8,  // byte memory at a plain address, no base or index register
    kMoffs16, // word memory at a plain address
    kI8,      // a byte value
    kI16,     // a word value
    kIs8,     // a word value that a sign-extended byte gives
    kSeg,     // a segment's paragraph, a word with a relocation
    kRel8If,  // a code label within reach of a short jump
    kRel8,    // a code label reached by a short jump, or an error
    kRel16    // a code label reached by a near jump or call
};

// How the register part of the form is encoded.
enum class Enc : uint8_t {
    kPlain,   // opcode alone (with a ModR/M byte only when an operand is memory or rm)
    kModRm,   // ModR/M with reg = the register operand ("/r")
    kDigit,   // ModR/M with reg = ext ("/digit")
    kPlusReg, // the register operand's number added to the opcode
    kPlusSreg // the segment register's number times 8 added to the opcode
};

struct Form {
    Mnemonic mnemonic;
    K a, b;
    uint8_t opcode;
    Enc enc;
    uint8_t ext = 0;    // Digit: the reg field
    uint8_t prefix = 0; // an opcode prefix (rep), 0 for none
};

using M = Mnemonic;

// One row a form; of the rows that accept an instruction's operands, the first is taken, so the
// shorter forms stand before the general ones (for the arithmetic: register and memory, the accumulator
// with a value, a sign-extended byte, then the full value).
// clang-format off
constexpr Form kForms[] = {
    {M::kMov, K::AL, K::kMoffs8, 0xA0, Enc::kPlain},
    {M::kMov, K::AX, K::kMoffs16, 0xA1, Enc::kPlain},
    {M::kMov, K::kMoffs8, K::AL, 0xA2, Enc::kPlain},
    {M::kMov, K::kMoffs16, K::AX, 0xA3, Enc::kPlain},
    {M::kMov, K::kRm8, K::kR8, 0x88, Enc::kModRm},
    {M::kMov, K::kRm16, K::kR16, 0x89, Enc::kModRm},
    {M::kMov, K::kR8, K::kM8, 0x8A, Enc::kModRm},
    {M::kMov, K::kR16, K::kM16, 0x8B, Enc::kModRm},
    {M::kMov, K::kRm16, K::kSreg, 0x8C, Enc::kModRm},
    {M::kMov, K::kSreg, K::kRm16, 0x8E, Enc::kModRm},
    {M::kMov, K::kR8, K::kI8, 0xB0, Enc::kPlusReg},
    {M::kMov, K::kR16, K::kI16, 0xB8, Enc::kPlusReg},
    {M::kMov, K::kR16, K::kSeg, 0xB8, Enc::kPlusReg},
    {M::kMov, K::kM8, K::kI8, 0xC6, Enc::kDigit, 0},
    {M::kMov, K::kM16, K::kI16, 0xC7, Enc::kDigit, 0},
    {M::kAdd, K::kRm8, K::kR8, 0x00, Enc::kModRm},
    {M::kAdd, K::kRm16, K::kR16, 0x01, Enc::kModRm},
    {M::kAdd, K::kR8, K::kM8, 0x02, Enc::kModRm},
    {M::kAdd, K::kR16, K::kM16, 0x03, Enc::kModRm},
    {M::kAdd, K::AL, K::kI8, 0x04, Enc::kPlain},
    {M::kAdd, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 0},
    {M::kAdd, K::AX, K::kI16, 0x05, Enc::kPlain},
    {M::kAdd, K::kRm8, K::kI8, 0x80, Enc::kDigit, 0},
    {M::kAdd, K::kRm16, K::kI16, 0x81, Enc::kDigit, 0},
    {M::kOr, K::kRm8, K::kR8, 0x08, Enc::kModRm},
    {M::kOr, K::kRm16, K::kR16, 0x09, Enc::kModRm},
    {M::kOr, K::kR8, K::kM8, 0x0A, Enc::kModRm},
    {M::kOr, K::kR16, K::kM16, 0x0B, Enc::kModRm},
    {M::kOr, K::AL, K::kI8, 0x0C, Enc::kPlain},
    {M::kOr, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 1},
    {M::kOr, K::AX, K::kI16, 0x0D, Enc::kPlain},
    {M::kOr, K::kRm8, K::kI8, 0x80, Enc::kDigit, 1},
    {M::kOr, K::kRm16, K::kI16, 0x81, Enc::kDigit, 1},
    {M::kAnd, K::kRm8, K::kR8, 0x20, Enc::kModRm},
    {M::kAnd, K::kRm16, K::kR16, 0x21, Enc::kModRm},
    {M::kAnd, K::kR8, K::kM8, 0x22, Enc::kModRm},
    {M::kAnd, K::kR16, K::kM16, 0x23, Enc::kModRm},
    {M::kAnd, K::AL, K::kI8, 0x24, Enc::kPlain},
    {M::kAnd, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 4},
    {M::kAnd, K::AX, K::kI16, 0x25, Enc::kPlain},
    {M::kAnd, K::kRm8, K::kI8, 0x80, Enc::kDigit, 4},
    {M::kAnd, K::kRm16, K::kI16, 0x81, Enc::kDigit, 4},
    {M::kSub, K::kRm8, K::kR8, 0x28, Enc::kModRm},
    {M::kSub, K::kRm16, K::kR16, 0x29, Enc::kModRm},
    {M::kSub, K::kR8, K::kM8, 0x2A, Enc::kModRm},
    {M::kSub, K::kR16, K::kM16, 0x2B, Enc::kModRm},
    {M::kSub, K::AL, K::kI8, 0x2C, Enc::kPlain},
    {M::kSub, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 5},
    {M::kSub, K::AX, K::kI16, 0x2D, Enc::kPlain},
    {M::kSub, K::kRm8, K::kI8, 0x80, Enc::kDigit, 5},
    {M::kSub, K::kRm16, K::kI16, 0x81, Enc::kDigit, 5},
    {M::kXor, K::kRm8, K::kR8, 0x30, Enc::kModRm},
    {M::kXor, K::kRm16, K::kR16, 0x31, Enc::kModRm},
    {M::kXor, K::kR8, K::kM8, 0x32, Enc::kModRm},
    {M::kXor, K::kR16, K::kM16, 0x33, Enc::kModRm},
    {M::kXor, K::AL, K::kI8, 0x34, Enc::kPlain},
    {M::kXor, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 6},
    {M::kXor, K::AX, K::kI16, 0x35, Enc::kPlain},
    {M::kXor, K::kRm8, K::kI8, 0x80, Enc::kDigit, 6},
    {M::kXor, K::kRm16, K::kI16, 0x81, Enc::kDigit, 6},
    {M::kCmp, K::kRm8, K::kR8, 0x38, Enc::kModRm},
    {M::kCmp, K::kRm16, K::kR16, 0x39, Enc::kModRm},
    {M::kCmp, K::kR8, K::kM8, 0x3A, Enc::kModRm},
    {M::kCmp, K::kR16, K::kM16, 0x3B, Enc::kModRm},
    {M::kCmp, K::AL, K::kI8, 0x3C, Enc::kPlain},
    {M::kCmp, K::kRm16, K::kIs8, 0x83, Enc::kDigit, 7},
    {M::kCmp, K::AX, K::kI16, 0x3D, Enc::kPlain},
    {M::kCmp, K::kRm8, K::kI8, 0x80, Enc::kDigit, 7},
    {M::kCmp, K::kRm16, K::kI16, 0x81, Enc::kDigit, 7},
    {M::kPush, K::kR16, K::kNone, 0x50, Enc::kPlusReg},
    {M::kPush, K::kSreg, K::kNone, 0x06, Enc::kPlusSreg},
    {M::kPush, K::kM16, K::kNone, 0xFF, Enc::kDigit, 6},
    {M::kPop, K::kR16, K::kNone, 0x58, Enc::kPlusReg},
    {M::kPop, K::kSreg, K::kNone, 0x07, Enc::kPlusSreg},
    {M::kPop, K::kM16, K::kNone, 0x8F, Enc::kDigit, 0},
    {M::kInc, K::kR16, K::kNone, 0x40, Enc::kPlusReg},
    {M::kInc, K::kRm8, K::kNone, 0xFE, Enc::kDigit, 0},
    {M::kInc, K::kM16, K::kNone, 0xFF, Enc::kDigit, 0},
    {M::kDec, K::kR16, K::kNone, 0x48, Enc::kPlusReg},
    {M::kDec, K::kRm8, K::kNone, 0xFE, Enc::kDigit, 1},
    {M::kDec, K::kM16, K::kNone, 0xFF, Enc::kDigit, 1},
    {M::kNeg, K::kRm8, K::kNone, 0xF6, Enc::kDigit, 3},
    {M::kNeg, K::kRm16, K::kNone, 0xF7, Enc::kDigit, 3},
    {M::kMul, K::kRm8, K::kNone, 0xF6, Enc::kDigit, 4},
    {M::kMul, K::kRm16, K::kNone, 0xF7, Enc::kDigit, 4},
    {M::kDiv, K::kRm8, K::kNone, 0xF6, Enc::kDigit, 6},
    {M::kDiv, K::kRm16, K::kNone, 0xF7, Enc::kDigit, 6},
    {M::kLea, K::kR16, K::kM, 0x8D, Enc::kModRm},
    {M::kInt, K::kI8, K::kNone, 0xCD, Enc::kPlain},
    {M::kRet, K::kNone, K::kNone, 0xC3, Enc::kPlain},
    {M::kRetf, K::kNone, K::kNone, 0xCB, Enc::kPlain},
    {M::kStd, K::kNone, K::kNone, 0xFD, Enc::kPlain},
    {M::kCld, K::kNone, K::kNone, 0xFC, Enc::kPlain},
    {M::kRepMovsb, K::kNone, K::kNone, 0xA4, Enc::kPlain, 0, 0xF3},
    {M::kCall, K::kRel16, K::kNone, 0xE8, Enc::kPlain},
    {M::kJmp, K::kRel8If, K::kNone, 0xEB, Enc::kPlain},
    {M::kJmp, K::kRel16, K::kNone, 0xE9, Enc::kPlain},
    {M::kJmp, K::kRel8, K::kNone, 0xEB, Enc::kPlain},
    {M::kJe, K::kRel8, K::kNone, 0x74, Enc::kPlain},
    {M::kJne, K::kRel8, K::kNone, 0x75, Enc::kPlain},
    {M::kJl, K::kRel8, K::kNone, 0x7C, Enc::kPlain},
    {M::kJge, K::kRel8, K::kNone, 0x7D, Enc::kPlain},
    {M::kJle, K::kRel8, K::kNone, 0x7E, Enc::kPlain},
    {M::kJg, K::kRel8, K::kNone, 0x7F, Enc::kPlain},
    {M::kLoop, K::kRel8, K::kNone, 0xE2, Enc::kPlain},
};
// clang-format on

// ---------------------------------------------------------------------------------------------------
// Choosing and writing a form

const char *const kOutOfReach =
    "jump out of range (conditional jumps and loop are short: -128 to +127 bytes)";

// The state of one pass: where each symbol lies (from this pass where it is already defined, else from
// the pass before) and where the instruction starts.
struct Place {
    const std::vector<int64_t> &symbolAt;
    int64_t here = 0;
    bool widest = false; // every jmp that is not short at its near form, wherever its label lies
};

bool IsMem(const Operand &o, int size) {
    return o.kind == OperandKind::kMem && o.size == size;
}

bool IsPlainAddress(const Operand &o) {
    return o.kind == OperandKind::kMem && o.base < 0 && o.index < 0;
}

// Where a symbol lies; in the first pass a symbol ahead is not yet placed (kUnplaced) and counts as lying
// here, so that every jump starts short and every displacement small.
constexpr int64_t kUnplaced = -1;

int64_t SymbolAt(const Place &at, int symbol) {
    int64_t v = at.symbolAt[symbol];
    return v == kUnplaced ? at.here : v;
}

// A short jump's distance, counted from the end of its two bytes.
int64_t ShortDistance(const Instruction &in, const Place &at) {
    int64_t target = at.symbolAt[in.op[0].symbol];
    return target == kUnplaced ? 0 : target - (at.here + 2);
}

bool Accepts(K k, const Operand &o, const Instruction &in, const Place &at) {
    switch (k) {
    case K::kNone:
        return o.kind == OperandKind::kNone;
    case K::kR8:
        return o.kind == OperandKind::kReg8;
    case K::kR16:
        return o.kind == OperandKind::kReg16;
    case K::AL:
        return o.kind == OperandKind::kReg8 && o.reg == AL;
    case K::AX:
        return o.kind == OperandKind::kReg16 && o.reg == AX;
    case K::kSreg:
        return o.kind == OperandKind::kSreg;
    case K::kRm8:
        return o.kind == OperandKind::kReg8 || IsMem(o, 1);
    case K::kRm16:
        return o.kind == OperandKind::kReg16 || IsMem(o, 2);
    case K::kM8:
        return IsMem(o, 1);
    case K::kM16:
        return IsMem(o, 2);
    case K::kM:
        return o.kind == OperandKind::kMem;
    case K::kMoffs8:
        return IsMem(o, 1) && IsPlainAddress(o);
    case K::kMoffs16:
        return IsMem(o, 2) && IsPlainAddress(o);
    case K::kI8:
        return o.kind == OperandKind::kImm && o.size == 1;
    case K::kI16:
        return o.kind == OperandKind::kImm && o.size == 2;
    case K::kIs8:
        return o.kind == OperandKind::kImm && o.size == 2 && (o.value <= 0x7F || o.value >= 0xFF80);
    case K::kSeg:
        return o.kind == OperandKind::kSegment;
    case K::kRel8If: {
        if (o.kind != OperandKind::kLabel || at.widest) return false;
        int64_t d = ShortDistance(in, at);
        return d >= -128 && d <= 127;
    }
    case K::kRel8:
        return o.kind == OperandKind::kLabel;
    case K::kRel16:
        return o.kind == OperandKind::kLabel && !in.isShort;
    }
    return false;
}

constexpr size_t kMnemonics = static_cast<size_t>(Mnemonic::kCld) + 1;

// The rows of each mnemonic, which stand together in the table: [first, end).
struct Rows {
    uint16_t first[kMnemonics] = {}, end[kMnemonics] = {};
    constexpr Rows() {
        for (size_t i = std::size(kForms); i-- > 0;) {
            size_t m = static_cast<size_t>(kForms[i].mnemonic);
            if (end[m] == 0) end[m] = static_cast<uint16_t>(i + 1);
            first[m] = static_cast<uint16_t>(i);
        }
    }
};
constexpr Rows kRows;

// The rows of a mnemonic must stand together for kRows.
constexpr bool RowsStandTogether() {
    for (size_t i = 0; i < std::size(kForms); ++i) {
        size_t m = static_cast<size_t>(kForms[i].mnemonic);
        if (i < kRows.first[m] || i >= kRows.end[m]) return false;
    }
    for (size_t m = 0; m < kMnemonics; ++m)
        for (size_t i = kRows.first[m]; i < kRows.end[m]; ++i)
            if (static_cast<size_t>(kForms[i].mnemonic) != m) return false;
    return true;
}
static_assert(RowsStandTogether(), "the rows of each mnemonic stand together in kForms");

const Form *Choose(const Instruction &in, const Place &at) {
    size_t m = static_cast<size_t>(in.mnemonic);
    for (size_t i = kRows.first[m]; i < kRows.end[m]; ++i) {
        const Form &f = kForms[i];
        if (Accepts(f.a, in.op[0], in, at) && Accepts(f.b, in.op[1], in, at)) return &f;
    }
    return nullptr;
}

// Whether the instruction's size can depend on where things lie: a jmp that may be short, or a
// displacement that holds a name's offset beside a register.
// An instruction whose bytes, when its size is fixed, are those of its first statement: they do not
// depend on where it lies and it holds no paragraph.
bool CopiesItsFirst(const Instruction &in) {
    for (const Operand &o : in.op)
        if (o.kind == OperandKind::kSegment || o.kind == OperandKind::kLabel) return false;
    return true;
}

bool SizeMayChange(const Instruction &in) {
    if (in.mnemonic == Mnemonic::kJmp && !in.isShort) return true;
    for (const Operand &o : in.op)
        if (o.kind == OperandKind::kMem && o.symbol >= 0 && (o.base >= 0 || o.index >= 0)) return true;
    return false;
}

bool IsRmKind(K k) {
    return k == K::kRm8 || k == K::kRm16 || k == K::kM8 || k == K::kM16 || k == K::kM;
}

// The room a writer writes into: more than any form's bytes, which are at most two prefixes, the opcode,
// ModR/M, a displacement and two values of two bytes each.
constexpr uint32_t kWriterRoom = 16;

// The bytes of one instruction, written to `out` (kWriterRoom bytes); relocations and errors are told to
// the writer.
class Writer {
  public:
    Writer(char *out, const Place &at, const std::vector<uint32_t> &paragraphs)
        : out_(out), at_(at), paragraphs_(paragraphs) {}
    // A writer that only counts the bytes.
    Writer(const Place &at, const std::vector<uint32_t> &paragraphs)
        : out_(nullptr), at_(at), paragraphs_(paragraphs) {}

    uint32_t size = 0; // bytes written (or counted) so far

    std::string error;                 // set when the instruction cannot be encoded
    std::vector<uint32_t> relocations; // offsets in the segment of words that hold a paragraph

    void Write(const Instruction &in, const Form &f);

  private:
    void Byte(uint32_t b) {
        if (out_ && size < kWriterRoom) out_[size] = static_cast<char>(b & 0xFF);
        ++size;
    }
    void Word(uint32_t w) {
        Byte(w);
        Byte(w >> 8);
    }
    int64_t Address(const Operand &m) const {
        int64_t v = m.symbol >= 0 ? at_.symbolAt[m.symbol] : 0;
        return (v == kUnplaced ? 0 : v) + m.disp;
    }
    void SegmentPrefix(const Operand &m);
    void ModRM(uint32_t reg, const Operand &rm);
    void Immediate(K k, const Operand &o, const Instruction &in, uint32_t start);

    char *out_;
    const Place &at_;
    const std::vector<uint32_t> &paragraphs_;
};

// A segment register other than the one the address uses anyway (SS with BP, else DS) needs a prefix.
void Writer::SegmentPrefix(const Operand &m) {
    int def = m.base == BP ? SS : DS;
    if (m.prefix >= 0 && m.prefix != def) Byte(0x26 + 8 * static_cast<uint32_t>(m.prefix));
}

void Writer::ModRM(uint32_t reg, const Operand &rm) {
    if (rm.kind != OperandKind::kMem) {
        Byte(0xC0 | reg << 3 | rm.reg);
        return;
    }
    int64_t a = Address(rm);
    if (a < -0x8000 || a > 0xFFFF) error = "address out of range (-8000h to 0FFFFh)";
    uint32_t w = static_cast<uint32_t>(a) & 0xFFFF;
    if (rm.base < 0 && rm.index < 0) {
        Byte(0x06 | reg << 3);
        Word(w);
        return;
    }
    // bx+si, bx+di, bp+si, bp+di, si, di, bp, bx
    uint32_t r = rm.index < 0  ? (rm.base == BP ? 6 : 7)
                 : rm.base < 0 ? (rm.index == SI ? 4 : 5)
                               : (rm.base == BP ? 2 : 0) + (rm.index == DI);
    int32_t s = static_cast<int16_t>(w);
    if (w == 0 && r != 6) {
        Byte(r | reg << 3);
    } else if (s >= -128 && s <= 127) {
        Byte(0x40 | r | reg << 3);
        Byte(static_cast<uint32_t>(s));
    } else {
        Byte(0x80 | r | reg << 3);
        Word(w);
    }
}

void Writer::Immediate(K k, const Operand &o, const Instruction &in, uint32_t start) {
    switch (k) {
    case K::kI8:
    case K::kIs8:
        Byte(static_cast<uint32_t>(o.value));
        break;
    case K::kI16:
        Word(static_cast<uint32_t>(o.value));
        break;
    case K::kMoffs8:
    case K::kMoffs16: {
        int64_t a = Address(o);
        if (a < -0x8000 || a > 0xFFFF) error = "address out of range (-8000h to 0FFFFh)";
        Word(static_cast<uint32_t>(a));
        break;
    }
    case K::kSeg:
        relocations.push_back(size - start);
        Word(out_ ? paragraphs_[o.symbol] : 0); // only its size while counting
        break;
    case K::kRel8If:
    case K::kRel8: {
        int64_t d = ShortDistance(in, at_);
        if (d < -128 || d > 127) error = kOutOfReach;
        Byte(static_cast<uint32_t>(d));
        break;
    }
    case K::kRel16:
        Word(static_cast<uint32_t>(SymbolAt(at_, o.symbol) - (at_.here + 3)));
        break;
    default:
        break;
    }
}

void Writer::Write(const Instruction &in, const Form &f) {
    uint32_t start = size;
    const Operand *mem = nullptr;
    for (const Operand &o : in.op)
        if (o.kind == OperandKind::kMem) mem = &o;
    if (mem) SegmentPrefix(*mem);
    if (f.prefix) Byte(f.prefix);
    const Operand &a = in.op[0], &b = in.op[1];
    bool aIsRm = IsRmKind(f.a);
    const Operand &rm = aIsRm ? a : b;
    const Operand &reg = aIsRm ? b : a;
    switch (f.enc) {
    case Enc::kPlain:
        Byte(f.opcode);
        break;
    case Enc::kModRm:
        Byte(f.opcode);
        ModRM(reg.reg, rm);
        break;
    case Enc::kDigit:
        Byte(f.opcode);
        ModRM(f.ext, aIsRm ? a : b);
        break;
    case Enc::kPlusReg:
        Byte(f.opcode + a.reg);
        break;
    case Enc::kPlusSreg:
        Byte(f.opcode + 8u * a.reg);
        break;
    }
    Immediate(f.a, a, in, start);
    Immediate(f.b, b, in, start);
}

// ---------------------------------------------------------------------------------------------------
// The passes

// What the passes keep is by instruction (Program::instructions), not by statement: the repeats of an
// instruction share its form and, where it cannot change, its size. All that a pass looks up for an
// instruction statement lies in one record, as the passes meet tens of thousands of them.
struct InstructionLayout {
    const Form *form = nullptr; // its form as first chosen
    uint32_t size = 0;          // its size where it was first met
    int32_t firstAt = -1;       // the bytes pass: where in the image its first bytes lie, or -1
    bool met = false;           // the first pass has sized it
    bool variable = false;      // its size may change
    bool copied = false;        // its repeats copy its first bytes
};

struct Layout {
    std::vector<int64_t> symbolAt;
    std::vector<int64_t> segmentSize;
    std::vector<uint32_t> noParagraphs; // while sizing, every segment's paragraph counts as 0
    std::vector<InstructionLayout> instructions;
};

// Whether a form and an instruction are a jump, call or loop to a code label: an opcode and a distance of
// one byte or two (WriteJump), nothing else.
bool IsJumpToLabel(const Form &f, const Instruction &in) {
    return f.enc == Enc::kPlain && f.prefix == 0 && f.b == K::kNone && in.op[0].kind == OperandKind::kLabel &&
           in.op[1].kind == OperandKind::kNone && (f.a == K::kRel16 || f.a == K::kRel8 || f.a == K::kRel8If);
}

// The size of one instruction at its place: its bytes counted, not written (those of a jump to a label
// known from its form).
uint32_t SizeOf(const Instruction &in, const Place &at, const Layout &l, const Form *&f) {
    f = Choose(in, at);
    if (!f) return 0;
    if (IsJumpToLabel(*f, in)) return f->a == K::kRel16 ? 3 : 2;
    Writer w(at, l.noParagraphs);
    w.Write(in, *f);
    return w.size;
}

// The same for an instruction whose size may change: a jmp that is not short takes its short form (2
// bytes) where its label lies within reach, else its near one (3), as its forms give; most of these
// instructions are such jumps, sized here without a walk of the forms.
uint32_t ResizedSize(const Instruction &in, const Place &at, const Layout &l) {
    if (!at.widest && in.mnemonic == Mnemonic::kJmp && !in.isShort && in.op[0].kind == OperandKind::kLabel &&
        in.op[1].kind == OperandKind::kNone) {
        const int64_t d = ShortDistance(in, at);
        return d >= -128 && d <= 127 ? 2 : 3;
    }
    const Form *f = nullptr;
    return SizeOf(in, at, l, f);
}

uint32_t DataBytes(const Program &program, const Statement &st) {
    return program.data[st.ref].count * program.data[st.ref].size;
}

// The statements a later pass must visit: the names' definitions, the instructions whose size may change
// and the changes of segment. Between two of them (in the same segment) lie statements of fixed size,
// counted once as a gap.
struct Mark {
    uint32_t at = 0;       // the statement
    uint32_t size = 0;     // an instruction's size in the last pass
    int64_t gapBefore = 0; // the fixed bytes since the one before it in its segment
};
struct Marks {
    std::vector<Mark> at;      // in the order of the source
    std::vector<int64_t> tail; // for each segment: the fixed bytes after its last one
};

// The first sizing pass: every statement sized (an instruction where it is first met; its repeats take
// that size and form), and the statements that later passes visit are marked. The open segment's offset
// and fixed bytes are kept at hand, and put aside where the segment changes.
Marks SizePass(const Program &program, Layout &l) {
    Marks m;
    l.instructions.assign(program.instructions.size(), InstructionLayout());
    std::fill(l.segmentSize.begin(), l.segmentSize.end(), 0);
    std::vector<int64_t> fixedBy(l.segmentSize.size(), 0);
    // room for the most marks there can be: what is not used is never touched, and the list is not
    // copied as it grows
    m.at.reserve(program.statements.size());
    size_t segment = 0;
    int64_t here = 0, fixed = 0;
    for (size_t i = 0, n = program.statements.size(); i < n; ++i) {
        const Statement &st = program.statements[i];
        const auto at = static_cast<uint32_t>(i);
        if (st.kind == Statement::Kind::kInstruction) {
            InstructionLayout &il = l.instructions[st.ref];
            if (!il.met) {
                const Instruction &in = program.instructions[st.ref];
                il.met = true;
                il.variable = SizeMayChange(in);
                il.copied = !il.variable && CopiesItsFirst(in);
                il.size = SizeOf(in, Place{l.symbolAt, here}, l, il.form);
            }
            if (il.variable) {
                m.at.push_back({at, il.size, fixed});
                fixed = 0;
            } else {
                fixed += il.size;
            }
            here += il.size;
        } else if (st.kind == Statement::Kind::kSegment) {
            l.segmentSize[segment] = here;
            fixedBy[segment] = fixed;
            segment = st.ref;
            here = l.segmentSize[segment];
            fixed = fixedBy[segment];
            m.at.push_back({at, 0, 0});
        } else if (st.kind == Statement::Kind::kDefine) {
            l.symbolAt[st.ref] = here;
            m.at.push_back({at, 0, fixed});
            fixed = 0;
        } else {
            const uint32_t size = DataBytes(program, st);
            fixed += size;
            here += size;
        }
    }
    if (!l.segmentSize.empty()) {
        l.segmentSize[segment] = here;
        fixedBy[segment] = fixed;
    }
    m.tail = std::move(fixedBy);
    return m;
}

// A later pass: the names' offsets again, and the sizes of the instructions whose size may change; true
// when none changed.
bool ResizePass(const Program &program, Marks &marks, Layout &l) {
    bool same = true;
    std::fill(l.segmentSize.begin(), l.segmentSize.end(), 0);
    size_t segment = 0;
    int64_t here = 0;
    for (Mark &mark : marks.at) {
        const Statement &st = program.statements[mark.at];
        if (st.kind == Statement::Kind::kSegment) {
            l.segmentSize[segment] = here;
            segment = st.ref;
            here = l.segmentSize[segment];
            continue;
        }
        here += mark.gapBefore;
        if (st.kind == Statement::Kind::kDefine) {
            l.symbolAt[st.ref] = here;
            continue;
        }
        const uint32_t size = ResizedSize(program.instructions[st.ref], Place{l.symbolAt, here}, l);
        if (size != mark.size) same = false;
        mark.size = size;
        here += size;
    }
    if (!l.segmentSize.empty()) l.segmentSize[segment] = here;
    for (size_t s = 0; s < marks.tail.size(); ++s) l.segmentSize[s] += marks.tail[s];
    return same;
}

void PutData(const Program &program, const Statement &st, std::string &image, uint32_t at,
             uint32_t &initializedEnd) {
    const DataItemsAt &items = program.data[st.ref];
    for (uint32_t k = 0; k < items.count; ++k) {
        int32_t v = program.dataValues[items.first + k];
        uint32_t p = at + k * items.size;
        if (v < 0) continue; // '?' stays zero
        image[p] = static_cast<char>(v & 0xFF);
        if (items.size == 2) image[p + 1] = static_cast<char>((v >> 8) & 0xFF);
        initializedEnd = p + items.size;
    }
}

// The bytes of an instruction copied: a few, so in one or two fixed moves chosen by their count rather than
// through a call (the two may overlap in `to`; `from` lies before it and does not).
void CopyBytes(char *to, const char *from, uint32_t size) {
    switch (size) {
    case 0:
        break;
    case 1:
        *to = *from;
        break;
    case 2:
        std::memcpy(to, from, 2);
        break;
    case 3:
        std::memcpy(to, from, 2);
        std::memcpy(to + 1, from + 1, 2);
        break;
    case 4:
        std::memcpy(to, from, 4);
        break;
    case 5:
    case 6:
    case 7:
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
        break;
    default:
        std::memcpy(to, from, size);
        break;
    }
}

// The bytes pass: every statement at the offsets the sizes gave, in the order of the source.
class BytesPass {
  public:
    BytesPass(const Program &program, Layout &l, Encoded &e)
        : program_(program), l_(l), e_(e), here_(program.segments.size(), 0) {}
    void Run(bool placeEach);

  private:
    uint32_t EncodeAt(size_t statement, size_t segment, uint32_t at);

    const Program &program_;
    Layout &l_;
    Encoded &e_;
    std::vector<int64_t> here_; // each segment's bytes so far, but the open one's
};

// A jump, call or loop to a code label, most of the instructions encoded at their place: its opcode and
// distance, as Writer::Write writes them for such a form, without the writer's walk of the operands.
// False, with nothing written, for any other instruction.
bool WriteJump(const Instruction &in, const Form &f, const Place &at, char *out, uint32_t &size,
               const char *&error) {
    if (!IsJumpToLabel(f, in)) return false;
    if (f.a == K::kRel16) {
        const auto w = static_cast<uint32_t>(SymbolAt(at, in.op[0].symbol) - (at.here + 3));
        out[0] = static_cast<char>(f.opcode);
        out[1] = static_cast<char>(w & 0xFF);
        out[2] = static_cast<char>((w >> 8) & 0xFF);
        size = 3;
        return true;
    }
    const int64_t d = ShortDistance(in, at);
    if (d < -128 || d > 127) error = kOutOfReach;
    out[0] = static_cast<char>(f.opcode);
    out[1] = static_cast<char>(static_cast<uint32_t>(d) & 0xFF);
    size = 2;
    return true;
}

// The bytes of one instruction statement at `at` of its segment, encoded; its size.
uint32_t BytesPass::EncodeAt(size_t statement, size_t segment, uint32_t at) {
    const Statement &st = program_.statements[statement];
    const uint32_t base = e_.paragraphs[segment] * 16;
    InstructionLayout &il = l_.instructions[st.ref];
    if (il.firstAt < 0) il.firstAt = static_cast<int32_t>(base + at);
    const asm86::Instruction &in = program_.instructions[st.ref];
    Place place{l_.symbolAt, at};
    const Form *f = il.variable ? Choose(in, place) : il.form;
    char bytes[kWriterRoom];
    uint32_t size = 0;
    const char *jumpError = nullptr;
    if (f && WriteJump(in, *f, place, bytes, size, jumpError)) {
        if (jumpError && e_.errors.size() < 200)
            e_.errors.push_back({program_.statementLines.LineOf(statement), jumpError});
    } else {
        Writer w(bytes, place, e_.paragraphs);
        if (f) w.Write(in, *f);
        if (!f) w.error = "no 8086 form of this instruction";
        if (!w.error.empty() && e_.errors.size() < 200)
            e_.errors.push_back({program_.statementLines.LineOf(statement), w.error});
        size = std::min(w.size, kWriterRoom);
        for (uint32_t r : w.relocations) e_.relocations.push_back({e_.paragraphs[segment], at + r});
    }
    const uint32_t to = base + at;
    if (to + size <= e_.image.size())
        std::memcpy(e_.image.data() + to, bytes, size);
    else
        e_.image.replace(to, size, bytes, size);
    if (size != 0) e_.initializedEnd = to + size;
    return size;
}

// Most instruction statements repeat one whose bytes are already in the image, and take a copy of them;
// the others are encoded by EncodeAt. The offset in the open segment, where that segment starts in the
// image, the end of the bytes written and the places of the lists are kept at hand, as the copies are
// written byte by byte and a byte's store may change any of them as far as the compiler knows.
void BytesPass::Run(bool placeEach) {
    if (placeEach) {
        e_.statementAt.assign(program_.statements.size(), 0);
        e_.statementSize.assign(program_.statements.size(), 0);
    }
    const Statement *const statements = program_.statements.data();
    const size_t count = program_.statements.size();
    const InstructionLayout *const layout = l_.instructions.data();
    char *const image = e_.image.data();
    size_t segment = 0;
    int64_t here = 0;
    uint32_t base = e_.paragraphs.empty() ? 0 : e_.paragraphs[0] * 16;
    uint32_t end = e_.initializedEnd;
    for (size_t i = 0; i < count; ++i) {
        const Statement st = statements[i];
        if (st.kind == Statement::Kind::kSegment) {
            here_[segment] = here;
            segment = st.ref;
            here = here_[segment];
            base = e_.paragraphs[segment] * 16;
        }
        const uint32_t at = static_cast<uint32_t>(here);
        uint32_t size = 0;
        if (st.kind == Statement::Kind::kInstruction) {
            const InstructionLayout &il = layout[st.ref];
            if (il.copied && il.firstAt >= 0) { // known by its record, the instruction not read
                size = il.size;
                CopyBytes(image + base + at, image + il.firstAt, size);
                end = base + at + size;
            } else {
                e_.initializedEnd = end;
                size = EncodeAt(i, segment, at);
                end = e_.initializedEnd;
            }
        } else if (st.kind == Statement::Kind::kData) {
            e_.initializedEnd = end;
            PutData(program_, st, e_.image, base + at, e_.initializedEnd);
            size = DataBytes(program_, st);
            end = e_.initializedEnd;
        }
        here += size;
        if (placeEach) {
            e_.statementAt[i] = at;
            e_.statementSize[i] = size;
        }
    }
    e_.initializedEnd = end;
}

} // namespace

uint32_t WidestSize(const Instruction &in, const std::vector<int64_t> &symbolAt) {
    const std::vector<uint32_t> noParagraphs;
    Place at{symbolAt, 0, true};
    const Form *f = Choose(in, at);
    if (!f) return kLongestInstruction;
    Writer w(at, noParagraphs);
    w.Write(in, *f);
    return w.size;
}

Encoded Encode(const Program &program, bool placeEach) {
    Encoded e;
    size_t nseg = program.segments.size();
    Layout l;
    l.symbolAt.assign(program.symbols.size(), kUnplaced);
    l.segmentSize.assign(nseg, 0);
    l.noParagraphs.assign(nseg, 0);
    // Jumps start short and displacements small; a pass moves the offsets after an instruction whose
    // size changed, and the next pass sees them. The sizes settle after a few passes; the bound only
    // guards against an endless swing.
    bool settled = false;
    Marks marks = SizePass(program, l);
    for (int pass = 1; pass < 100 && !settled; ++pass) settled = ResizePass(program, marks, l);
    if (!settled) {
        e.errors.push_back({0, "the sizes of the jumps do not settle"});
        return e;
    }
    uint32_t paragraph = 0;
    for (size_t s = 0; s < nseg; ++s) {
        if (l.segmentSize[s] > kMaxSegmentSize)
            e.errors.push_back({program.segments[s].line, "segment larger than 64 KiB"});
        e.paragraphs.push_back(paragraph);
        e.sizes.push_back(static_cast<uint32_t>(l.segmentSize[s]));
        paragraph += static_cast<uint32_t>((l.segmentSize[s] + 15) / 16);
    }
    // The image is only made when it can be loaded at all.
    if (e.errors.empty() && size_t{paragraph} * 16 > kImageLimit)
        e.errors.push_back({0, "the program is larger than 1 MiB"});
    if (!e.errors.empty()) return e;
    e.image.reserve(size_t{paragraph} * 16 + kMzHeaderRoom);
    e.image.assign(size_t{paragraph} * 16, '\0');
    BytesPass(program, l, e).Run(placeEach);
    e.symbolAt = std::move(l.symbolAt);
    return e;
}

} // namespace asm86
