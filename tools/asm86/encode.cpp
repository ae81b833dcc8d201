// asm86: the 8086 encodings of the dialect's instruction forms, and the layout of the segments.
#include "encode.h"

#include <cstring>
#include <iterator>

namespace asm86 {

namespace {

// ---------------------------------------------------------------------------------------------------
// The instruction forms

// What an operand of a form accepts.
enum class K : uint8_t {
    None,
    R8,      // a byte register
    R16,     // a word register
    AL,      // the byte accumulator
    AX,      // the word accumulator
    SR,      // a segment register
    RM8,     // a byte register or byte memory
    RM16,    // a word register or word memory
    M8,      // byte memory
    M16,     // word memory
    M,       // memory of any size (lea)
    Moffs8,  // byte memory at a plain address, no base or index register
    Moffs16, // word memory at a plain address
    I8,      // a byte value
    I16,     // a word value
    IS8,     // a word value that a sign-extended byte gives
    Seg,     // a segment's paragraph, a word with a relocation
    Rel8If,  // a code label within reach of a short jump
    Rel8,    // a code label reached by a short jump, or an error
    Rel16    // a code label reached by a near jump or call
};

// How the register part of the form is encoded.
enum class Enc : uint8_t {
    Plain,   // opcode alone (with a ModR/M byte only when an operand is memory or rm)
    ModRM,   // ModR/M with reg = the register operand ("/r")
    Digit,   // ModR/M with reg = ext ("/digit")
    PlusReg, // the register operand's number added to the opcode
    PlusSreg // the segment register's number times 8 added to the opcode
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
    {M::Mov, K::AL, K::Moffs8, 0xA0, Enc::Plain},
    {M::Mov, K::AX, K::Moffs16, 0xA1, Enc::Plain},
    {M::Mov, K::Moffs8, K::AL, 0xA2, Enc::Plain},
    {M::Mov, K::Moffs16, K::AX, 0xA3, Enc::Plain},
    {M::Mov, K::RM8, K::R8, 0x88, Enc::ModRM},
    {M::Mov, K::RM16, K::R16, 0x89, Enc::ModRM},
    {M::Mov, K::R8, K::M8, 0x8A, Enc::ModRM},
    {M::Mov, K::R16, K::M16, 0x8B, Enc::ModRM},
    {M::Mov, K::RM16, K::SR, 0x8C, Enc::ModRM},
    {M::Mov, K::SR, K::RM16, 0x8E, Enc::ModRM},
    {M::Mov, K::R8, K::I8, 0xB0, Enc::PlusReg},
    {M::Mov, K::R16, K::I16, 0xB8, Enc::PlusReg},
    {M::Mov, K::R16, K::Seg, 0xB8, Enc::PlusReg},
    {M::Mov, K::M8, K::I8, 0xC6, Enc::Digit, 0},
    {M::Mov, K::M16, K::I16, 0xC7, Enc::Digit, 0},
    {M::Add, K::RM8, K::R8, 0x00, Enc::ModRM},
    {M::Add, K::RM16, K::R16, 0x01, Enc::ModRM},
    {M::Add, K::R8, K::M8, 0x02, Enc::ModRM},
    {M::Add, K::R16, K::M16, 0x03, Enc::ModRM},
    {M::Add, K::AL, K::I8, 0x04, Enc::Plain},
    {M::Add, K::RM16, K::IS8, 0x83, Enc::Digit, 0},
    {M::Add, K::AX, K::I16, 0x05, Enc::Plain},
    {M::Add, K::RM8, K::I8, 0x80, Enc::Digit, 0},
    {M::Add, K::RM16, K::I16, 0x81, Enc::Digit, 0},
    {M::Or, K::RM8, K::R8, 0x08, Enc::ModRM},
    {M::Or, K::RM16, K::R16, 0x09, Enc::ModRM},
    {M::Or, K::R8, K::M8, 0x0A, Enc::ModRM},
    {M::Or, K::R16, K::M16, 0x0B, Enc::ModRM},
    {M::Or, K::AL, K::I8, 0x0C, Enc::Plain},
    {M::Or, K::RM16, K::IS8, 0x83, Enc::Digit, 1},
    {M::Or, K::AX, K::I16, 0x0D, Enc::Plain},
    {M::Or, K::RM8, K::I8, 0x80, Enc::Digit, 1},
    {M::Or, K::RM16, K::I16, 0x81, Enc::Digit, 1},
    {M::And, K::RM8, K::R8, 0x20, Enc::ModRM},
    {M::And, K::RM16, K::R16, 0x21, Enc::ModRM},
    {M::And, K::R8, K::M8, 0x22, Enc::ModRM},
    {M::And, K::R16, K::M16, 0x23, Enc::ModRM},
    {M::And, K::AL, K::I8, 0x24, Enc::Plain},
    {M::And, K::RM16, K::IS8, 0x83, Enc::Digit, 4},
    {M::And, K::AX, K::I16, 0x25, Enc::Plain},
    {M::And, K::RM8, K::I8, 0x80, Enc::Digit, 4},
    {M::And, K::RM16, K::I16, 0x81, Enc::Digit, 4},
    {M::Sub, K::RM8, K::R8, 0x28, Enc::ModRM},
    {M::Sub, K::RM16, K::R16, 0x29, Enc::ModRM},
    {M::Sub, K::R8, K::M8, 0x2A, Enc::ModRM},
    {M::Sub, K::R16, K::M16, 0x2B, Enc::ModRM},
    {M::Sub, K::AL, K::I8, 0x2C, Enc::Plain},
    {M::Sub, K::RM16, K::IS8, 0x83, Enc::Digit, 5},
    {M::Sub, K::AX, K::I16, 0x2D, Enc::Plain},
    {M::Sub, K::RM8, K::I8, 0x80, Enc::Digit, 5},
    {M::Sub, K::RM16, K::I16, 0x81, Enc::Digit, 5},
    {M::Xor, K::RM8, K::R8, 0x30, Enc::ModRM},
    {M::Xor, K::RM16, K::R16, 0x31, Enc::ModRM},
    {M::Xor, K::R8, K::M8, 0x32, Enc::ModRM},
    {M::Xor, K::R16, K::M16, 0x33, Enc::ModRM},
    {M::Xor, K::AL, K::I8, 0x34, Enc::Plain},
    {M::Xor, K::RM16, K::IS8, 0x83, Enc::Digit, 6},
    {M::Xor, K::AX, K::I16, 0x35, Enc::Plain},
    {M::Xor, K::RM8, K::I8, 0x80, Enc::Digit, 6},
    {M::Xor, K::RM16, K::I16, 0x81, Enc::Digit, 6},
    {M::Cmp, K::RM8, K::R8, 0x38, Enc::ModRM},
    {M::Cmp, K::RM16, K::R16, 0x39, Enc::ModRM},
    {M::Cmp, K::R8, K::M8, 0x3A, Enc::ModRM},
    {M::Cmp, K::R16, K::M16, 0x3B, Enc::ModRM},
    {M::Cmp, K::AL, K::I8, 0x3C, Enc::Plain},
    {M::Cmp, K::RM16, K::IS8, 0x83, Enc::Digit, 7},
    {M::Cmp, K::AX, K::I16, 0x3D, Enc::Plain},
    {M::Cmp, K::RM8, K::I8, 0x80, Enc::Digit, 7},
    {M::Cmp, K::RM16, K::I16, 0x81, Enc::Digit, 7},
    {M::Push, K::R16, K::None, 0x50, Enc::PlusReg},
    {M::Push, K::SR, K::None, 0x06, Enc::PlusSreg},
    {M::Push, K::M16, K::None, 0xFF, Enc::Digit, 6},
    {M::Pop, K::R16, K::None, 0x58, Enc::PlusReg},
    {M::Pop, K::SR, K::None, 0x07, Enc::PlusSreg},
    {M::Pop, K::M16, K::None, 0x8F, Enc::Digit, 0},
    {M::Inc, K::R16, K::None, 0x40, Enc::PlusReg},
    {M::Inc, K::RM8, K::None, 0xFE, Enc::Digit, 0},
    {M::Inc, K::M16, K::None, 0xFF, Enc::Digit, 0},
    {M::Dec, K::R16, K::None, 0x48, Enc::PlusReg},
    {M::Dec, K::RM8, K::None, 0xFE, Enc::Digit, 1},
    {M::Dec, K::M16, K::None, 0xFF, Enc::Digit, 1},
    {M::Neg, K::RM8, K::None, 0xF6, Enc::Digit, 3},
    {M::Neg, K::RM16, K::None, 0xF7, Enc::Digit, 3},
    {M::Mul, K::RM8, K::None, 0xF6, Enc::Digit, 4},
    {M::Mul, K::RM16, K::None, 0xF7, Enc::Digit, 4},
    {M::Div, K::RM8, K::None, 0xF6, Enc::Digit, 6},
    {M::Div, K::RM16, K::None, 0xF7, Enc::Digit, 6},
    {M::Lea, K::R16, K::M, 0x8D, Enc::ModRM},
    {M::Int, K::I8, K::None, 0xCD, Enc::Plain},
    {M::Ret, K::None, K::None, 0xC3, Enc::Plain},
    {M::Retf, K::None, K::None, 0xCB, Enc::Plain},
    {M::Std, K::None, K::None, 0xFD, Enc::Plain},
    {M::Cld, K::None, K::None, 0xFC, Enc::Plain},
    {M::RepMovsb, K::None, K::None, 0xA4, Enc::Plain, 0, 0xF3},
    {M::Call, K::Rel16, K::None, 0xE8, Enc::Plain},
    {M::Jmp, K::Rel8If, K::None, 0xEB, Enc::Plain},
    {M::Jmp, K::Rel16, K::None, 0xE9, Enc::Plain},
    {M::Jmp, K::Rel8, K::None, 0xEB, Enc::Plain},
    {M::Je, K::Rel8, K::None, 0x74, Enc::Plain},
    {M::Jne, K::Rel8, K::None, 0x75, Enc::Plain},
    {M::Jl, K::Rel8, K::None, 0x7C, Enc::Plain},
    {M::Jge, K::Rel8, K::None, 0x7D, Enc::Plain},
    {M::Jle, K::Rel8, K::None, 0x7E, Enc::Plain},
    {M::Jg, K::Rel8, K::None, 0x7F, Enc::Plain},
    {M::Loop, K::Rel8, K::None, 0xE2, Enc::Plain},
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
    return o.kind == OperandKind::Mem && o.size == size;
}

bool IsPlainAddress(const Operand &o) {
    return o.kind == OperandKind::Mem && o.base < 0 && o.index < 0;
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
    case K::None:
        return o.kind == OperandKind::None;
    case K::R8:
        return o.kind == OperandKind::Reg8;
    case K::R16:
        return o.kind == OperandKind::Reg16;
    case K::AL:
        return o.kind == OperandKind::Reg8 && o.reg == AL;
    case K::AX:
        return o.kind == OperandKind::Reg16 && o.reg == AX;
    case K::SR:
        return o.kind == OperandKind::Sreg;
    case K::RM8:
        return o.kind == OperandKind::Reg8 || IsMem(o, 1);
    case K::RM16:
        return o.kind == OperandKind::Reg16 || IsMem(o, 2);
    case K::M8:
        return IsMem(o, 1);
    case K::M16:
        return IsMem(o, 2);
    case K::M:
        return o.kind == OperandKind::Mem;
    case K::Moffs8:
        return IsMem(o, 1) && IsPlainAddress(o);
    case K::Moffs16:
        return IsMem(o, 2) && IsPlainAddress(o);
    case K::I8:
        return o.kind == OperandKind::Imm && o.size == 1;
    case K::I16:
        return o.kind == OperandKind::Imm && o.size == 2;
    case K::IS8:
        return o.kind == OperandKind::Imm && o.size == 2 && (o.value <= 0x7F || o.value >= 0xFF80);
    case K::Seg:
        return o.kind == OperandKind::Segment;
    case K::Rel8If: {
        if (o.kind != OperandKind::Label || at.widest) return false;
        int64_t d = ShortDistance(in, at);
        return d >= -128 && d <= 127;
    }
    case K::Rel8:
        return o.kind == OperandKind::Label;
    case K::Rel16:
        return o.kind == OperandKind::Label && !in.isShort;
    }
    return false;
}

constexpr size_t kMnemonics = static_cast<size_t>(Mnemonic::Cld) + 1;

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
bool SizeMayChange(const Instruction &in) {
    if (in.mnemonic == Mnemonic::Jmp && !in.isShort) return true;
    for (const Operand &o : in.op)
        if (o.kind == OperandKind::Mem && o.symbol >= 0 && (o.base >= 0 || o.index >= 0)) return true;
    return false;
}

bool IsRmKind(K k) {
    return k == K::RM8 || k == K::RM16 || k == K::M8 || k == K::M16 || k == K::M;
}

// The bytes of one instruction, appended to `out`; relocations and errors are told to the writer.
class Writer {
  public:
    Writer(std::string &out, const Place &at, const std::vector<uint32_t> &paragraphs)
        : out_(&out), at_(at), paragraphs_(paragraphs) {}
    // A writer that only counts the bytes.
    Writer(const Place &at, const std::vector<uint32_t> &paragraphs)
        : out_(nullptr), at_(at), paragraphs_(paragraphs) {}

    uint32_t size = 0; // bytes written (or counted) so far

    std::string error;                 // set when the instruction cannot be encoded
    std::vector<uint32_t> relocations; // offsets in the segment of words that hold a paragraph

    void Write(const Instruction &in, const Form &f);

  private:
    void Byte(uint32_t b) {
        if (out_) *out_ += static_cast<char>(b & 0xFF);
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

    std::string *out_;
    const Place &at_;
    const std::vector<uint32_t> &paragraphs_;
};

// A segment register other than the one the address uses anyway (SS with BP, else DS) needs a prefix.
void Writer::SegmentPrefix(const Operand &m) {
    int def = m.base == BP ? SS : DS;
    if (m.prefix >= 0 && m.prefix != def) Byte(0x26 + 8 * static_cast<uint32_t>(m.prefix));
}

void Writer::ModRM(uint32_t reg, const Operand &rm) {
    if (rm.kind != OperandKind::Mem) {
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
    case K::I8:
    case K::IS8:
        Byte(static_cast<uint32_t>(o.value));
        break;
    case K::I16:
        Word(static_cast<uint32_t>(o.value));
        break;
    case K::Moffs8:
    case K::Moffs16: {
        int64_t a = Address(o);
        if (a < -0x8000 || a > 0xFFFF) error = "address out of range (-8000h to 0FFFFh)";
        Word(static_cast<uint32_t>(a));
        break;
    }
    case K::Seg:
        relocations.push_back(size - start);
        Word(out_ ? paragraphs_[o.symbol] : 0); // only its size while counting
        break;
    case K::Rel8If:
    case K::Rel8: {
        int64_t d = ShortDistance(in, at_);
        if (d < -128 || d > 127) error = kOutOfReach;
        Byte(static_cast<uint32_t>(d));
        break;
    }
    case K::Rel16:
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
        if (o.kind == OperandKind::Mem) mem = &o;
    if (mem) SegmentPrefix(*mem);
    if (f.prefix) Byte(f.prefix);
    const Operand &a = in.op[0], &b = in.op[1];
    bool aIsRm = IsRmKind(f.a);
    const Operand &rm = aIsRm ? a : b;
    const Operand &reg = aIsRm ? b : a;
    switch (f.enc) {
    case Enc::Plain:
        Byte(f.opcode);
        break;
    case Enc::ModRM:
        Byte(f.opcode);
        ModRM(reg.reg, rm);
        break;
    case Enc::Digit:
        Byte(f.opcode);
        ModRM(f.ext, aIsRm ? a : b);
        break;
    case Enc::PlusReg:
        Byte(f.opcode + a.reg);
        break;
    case Enc::PlusSreg:
        Byte(f.opcode + 8u * a.reg);
        break;
    }
    Immediate(f.a, a, in, start);
    Immediate(f.b, b, in, start);
}

// ---------------------------------------------------------------------------------------------------
// The passes

struct Layout {
    std::vector<int64_t> symbolAt;
    std::vector<uint32_t> statementAt, statementSize;
    std::vector<int64_t> segmentSize;
    std::vector<uint32_t> noParagraphs; // while sizing, every segment's paragraph counts as 0
    std::vector<const Form *> form;     // each instruction's form as last chosen
    std::vector<uint8_t> variable;      // each statement: an instruction whose size may change
    std::vector<int> twin;              // each statement: the first one with the same instruction, or -1
};

// The size of one instruction at its place: its bytes counted, not written.
uint32_t SizeOf(const Instruction &in, const Place &at, const Layout &l, const Form *&f) {
    f = Choose(in, at);
    if (!f) return 0;
    Writer w(at, l.noParagraphs);
    w.Write(in, *f);
    return w.size;
}

// The first sizing pass: every statement sized, and it is found which instructions may change their
// size and which repeat an earlier one.
void SizePass(const Program &program, Layout &l) {
    size_t n = program.statements.size();
    l.variable.assign(n, 0);
    l.twin.assign(n, -1);
    std::vector<int> first(program.instructions.size(), -1);
    std::fill(l.segmentSize.begin(), l.segmentSize.end(), 0);
    for (size_t i = 0; i < n; ++i) {
        const Statement &st = program.statements[i];
        int64_t &here = l.segmentSize[st.segment];
        uint32_t size = 0;
        if (st.kind == Statement::Kind::Define) {
            l.symbolAt[st.symbol] = here;
        } else if (st.kind == Statement::Kind::Data) {
            size = static_cast<uint32_t>(st.values.size() * st.dataSize);
        } else {
            const Instruction &in = program.instructions[st.instruction];
            l.variable[i] = SizeMayChange(in);
            int &f = first[st.instruction];
            if (f < 0) {
                f = static_cast<int>(i);
                size = SizeOf(in, Place{l.symbolAt, here}, l, l.form[i]);
            } else { // the same instruction has the same size and form anywhere
                l.twin[i] = f;
                size = l.statementSize[f];
                l.form[i] = l.form[f];
            }
        }
        l.statementAt[i] = static_cast<uint32_t>(here);
        l.statementSize[i] = size;
        here += size;
    }
}

// The statements a later pass must visit: the names' definitions and the instructions whose size may
// change. Between two of them (in the same segment) lie statements of fixed size, counted once as a gap.
struct Marks {
    std::vector<uint32_t> at;       // the statements, in the order of the source
    std::vector<int64_t> gapBefore; // for each: the fixed bytes since the one before it in its segment
    std::vector<int64_t> tail;      // for each segment: the fixed bytes after its last one
};

Marks FindMarks(const Program &program, const Layout &l) {
    Marks m;
    std::vector<int64_t> fixed(l.segmentSize.size(), 0);
    for (size_t i = 0, n = program.statements.size(); i < n; ++i) {
        const Statement &st = program.statements[i];
        if (st.kind == Statement::Kind::Define || l.variable[i]) {
            m.at.push_back(static_cast<uint32_t>(i));
            m.gapBefore.push_back(fixed[st.segment]);
            fixed[st.segment] = 0;
        } else {
            fixed[st.segment] += l.statementSize[i];
        }
    }
    m.tail = std::move(fixed);
    return m;
}

// A later pass: the names' offsets again, and the sizes of the instructions whose size may change; true
// when none changed.
bool ResizePass(const Program &program, const Marks &marks, Layout &l) {
    bool same = true;
    std::fill(l.segmentSize.begin(), l.segmentSize.end(), 0);
    for (size_t j = 0, n = marks.at.size(); j < n; ++j) {
        size_t i = marks.at[j];
        const Statement &st = program.statements[i];
        int64_t &here = l.segmentSize[st.segment];
        here += marks.gapBefore[j];
        if (st.kind == Statement::Kind::Define) {
            l.symbolAt[st.symbol] = here;
            continue;
        }
        uint32_t size = SizeOf(program.instructions[st.instruction], Place{l.symbolAt, here}, l, l.form[i]);
        if (size != l.statementSize[i]) same = false;
        l.statementSize[i] = size;
        here += size;
    }
    for (size_t s = 0; s < marks.tail.size(); ++s) l.segmentSize[s] += marks.tail[s];
    return same;
}

// Every statement's offset, once the sizes have settled.
void PlaceStatements(const Program &program, Layout &l) {
    std::fill(l.segmentSize.begin(), l.segmentSize.end(), 0);
    for (size_t i = 0, n = program.statements.size(); i < n; ++i) {
        int64_t &here = l.segmentSize[program.statements[i].segment];
        l.statementAt[i] = static_cast<uint32_t>(here);
        here += l.statementSize[i];
    }
}

// An instruction whose bytes are those of its earlier twin: neither depends on where it lies and it
// holds no paragraph.
bool CopiesItsTwin(const Instruction &in, bool variable) {
    if (variable) return false;
    for (const Operand &o : in.op)
        if (o.kind == OperandKind::Segment || o.kind == OperandKind::Label) return false;
    return true;
}

void PutData(const Statement &st, std::string &image, uint32_t at, uint32_t &initializedEnd) {
    for (size_t k = 0; k < st.values.size(); ++k) {
        int32_t v = st.values[k];
        uint32_t p = at + static_cast<uint32_t>(k) * st.dataSize;
        if (v < 0) continue; // '?' stays zero
        image[p] = static_cast<char>(v & 0xFF);
        if (st.dataSize == 2) image[p + 1] = static_cast<char>((v >> 8) & 0xFF);
        initializedEnd = p + st.dataSize;
    }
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

Encoded Encode(const Program &program) {
    Encoded e;
    size_t nseg = program.segments.size();
    Layout l;
    l.symbolAt.assign(program.symbols.size(), kUnplaced);
    l.statementAt.assign(program.statements.size(), 0);
    l.statementSize.assign(program.statements.size(), 0);
    l.form.assign(program.statements.size(), nullptr);
    l.segmentSize.assign(nseg, 0);
    l.noParagraphs.assign(nseg, 0);
    std::string scratch;
    // Jumps start short and displacements small; a pass moves the offsets after an instruction whose
    // size changed, and the next pass sees them. The sizes settle after a few passes; the bound only
    // guards against an endless swing.
    bool settled = false;
    SizePass(program, l);
    Marks marks = FindMarks(program, l);
    for (int pass = 1; pass < 100 && !settled; ++pass) settled = ResizePass(program, marks, l);
    if (!settled) {
        e.errors.push_back({0, "the sizes of the jumps do not settle"});
        return e;
    }
    PlaceStatements(program, l);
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
    e.image.assign(size_t{paragraph} * 16, '\0');
    // The bytes pass: every instruction with the offsets the sizes gave.
    for (size_t i = 0; i < program.statements.size(); ++i) {
        const Statement &st = program.statements[i];
        uint32_t base = e.paragraphs[st.segment] * 16;
        uint32_t at = l.statementAt[i];
        if (st.kind == Statement::Kind::Data) {
            PutData(st, e.image, base + at, e.initializedEnd);
        } else if (st.kind == Statement::Kind::Instruction && l.twin[i] >= 0 &&
                   CopiesItsTwin(program.instructions[st.instruction], l.variable[i])) {
            size_t t = static_cast<size_t>(l.twin[i]);
            const Statement &twin = program.statements[t];
            std::memcpy(e.image.data() + base + at,
                        e.image.data() + e.paragraphs[twin.segment] * 16 + l.statementAt[t],
                        l.statementSize[i]);
            e.initializedEnd = base + at + l.statementSize[i];
        } else if (st.kind == Statement::Kind::Instruction) {
            const Instruction &in = program.instructions[st.instruction];
            Place place{l.symbolAt, at};
            const Form *f = l.variable[i] ? Choose(in, place) : l.form[i];
            scratch.clear();
            Writer w(scratch, place, e.paragraphs);
            if (f) w.Write(in, *f);
            if (!f) w.error = "no 8086 form of this instruction";
            if (!w.error.empty() && e.errors.size() < 200) e.errors.push_back({st.line, w.error});
            e.image.replace(base + at, scratch.size(), scratch);
            for (uint32_t r : w.relocations) e.relocations.push_back({e.paragraphs[st.segment], at + r});
            if (!scratch.empty()) e.initializedEnd = base + at + static_cast<uint32_t>(scratch.size());
        }
    }
    e.statementAt = std::move(l.statementAt);
    e.statementSize = std::move(l.statementSize);
    return e;
}

} // namespace asm86
