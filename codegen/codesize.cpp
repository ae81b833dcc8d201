/*
 * Estimates from the text of the listing how many bytes of machine code it assembles to, and
 * decides whether they fit one segment. CodeFitsSegment reads the listing back and adds up
 * CodeBytesBound for the lines between the two code segment markers. CodeBytesBound strips comment
 * and label, settles fixed-length instructions by mnemonic, and for the others has Classify
 * describe the operands, from which MoveBytes, ArithmeticBytes and MemoryBytes work out the
 * length. The listing must be complete on disk before it is measured.
 */
#include "codegen/codesize.h"

#include "driver/errors.h"
#include "platform/textfile.h"

#include <span>
#include <string>
#include <vector>

// The reach of a 16-bit offset; a segment of exactly this size still fits.
static const uint32_t kSegmentBytes = 65536;
static const uint32_t kLongestInstruction = 7; // six bytes and a segment prefix
// Must stay the same as the name in codegen/asmfile.cpp, which creates the file.
static const char kAsmFileName[] = "EndFil.asm";
// Both markers are compared with whole lines, so the tab and the two spaces matter. If the
// writer's spacing changed, the start would not be recognised and nothing would be counted.
static const std::string_view kCodeStart = "\tCODESG  SEGMENT";
static const std::string_view kCodeEnd = "\tCODESG  ENDS";

// The segment registers belong here because push, pop and moves between registers take as many
// bytes with them as with the general ones.
static const char *const kRegisters16[] = {"ax", "cx", "dx", "bx", "sp", "bp",
                                           "si", "di", "es", "cs", "ss", "ds"};
static const char *const kRegisters8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
// LOOP is no conditional jump by name, but like them it is an opcode and an 8-bit distance.
static const char *const kConditionalJumps[] = {"je", "jne", "jg", "jge", "jl", "jle", "jnz", "loop"};
static const char *const kSingleByte[] = {"ret", "retf", "cld", "std", "movsb", "pushf", "popf"};
static const char *const kArithmetic[] = {"add", "sub", "cmp", "and", "or", "xor"};
static const char *const kOneOperand[] = {"neg", "mul", "div", "not"};

static const char *const kDirectives[] = {"assume", "page", "title", "end"};
static const char *const kBlockWords[] = {"segment", "ends", "proc", "endp"};

static bool IsOneOf(std::string_view word, std::span<const char *const> words) {
    for (const char *w : words)
        if (word == w) return true;
    return false;
}

static std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

static std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// What an operand is, as far as its encoding's length goes.
struct Operand {
    enum Kind { Register16, Register8, Immediate, Memory } kind = Memory;
    bool isAccumulator = false; // AX or AL
    bool prefix = false;        // a segment override: one byte more
    uint32_t displacement = 0;  // bytes of address in the instruction
    bool byteSized = false;     // "byte ptr", or an immediate that fits a signed byte
};

// A hexadecimal number that begins with a letter is written with a leading 0, as in "0ffh", so a
// first letter means a name.
static bool StartsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '\'' || c == '-';
}

// A number as the listing writes it ("10", "0ffh", "2Dh", "'$'"); true when it fits a signed byte.
static bool FitsSignedByte(std::string_view text) {
    if (text.size() >= 3 && text.front() == '\'') return true;
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    bool hex = !text.empty() && (text.back() == 'h' || text.back() == 'H');
    if (hex) text.remove_suffix(1);
    uint32_t value = 0;
    for (char c : text) {
        uint32_t digit = c >= '0' && c <= '9' ? static_cast<uint32_t>(c - '0')
                                              : static_cast<uint32_t>((c | 0x20) - 'a' + 10);
        value = value * (hex ? 16 : 10) + digit;
        // Stopping above 16 bits also keeps the 32-bit value from overflowing on a long number.
        if (value > 0xFFFF) return false;
    }
    // Negative numbers become their 16-bit two's complement, the mask turning -0 back into 0. So
    // -128 is FF80h and fits, -129 is FF7Fh and does not; 0ffh is 255, not -1, and does not fit
    // either.
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return value <= 0x7F || value >= 0xFF80;
}

// Takes the size words out first, so that the rest can be matched whole: registers, then numbers,
// and whatever is left counts as memory.
static Operand Classify(std::string_view text) {
    Operand op;
    std::string lower = Lower(Trim(text));
    for (const char *size : {"byte ptr", "word ptr"}) {
        size_t at = lower.find(size);
        if (at != std::string::npos) {
            op.byteSized = size[0] == 'b';
            lower.erase(at, std::string_view(size).size());
        }
    }
    std::string_view word = Trim(lower);
    if (IsOneOf(word, kRegisters16)) {
        op.kind = Operand::Register16;
        op.isAccumulator = word == "ax";
        return op;
    }
    if (IsOneOf(word, kRegisters8)) {
        op.kind = Operand::Register8;
        op.isAccumulator = word == "al";
        return op;
    }
    if (!word.empty() && StartsNumber(word.front())) {
        op.kind = Operand::Immediate;
        op.byteSized = op.byteSized || FitsSignedByte(word);
        return op;
    }
    size_t open = word.find('[');
    if (open == std::string_view::npos) {
        op.displacement = 2; // a variable, or a segment's name: a 16-bit address either way
        return op;
    }
    // Without a colon find returns npos, which is not below `open`, so no prefix is counted.
    op.prefix = word.find(':') < open;
    // Inside the brackets: registers only, or a name or number as well (a 16-bit displacement; based on
    // BP alone the encoding needs one byte of displacement too).
    std::string_view inside = word.substr(open + 1);
    std::string part;
    bool onlyBp = true;
    auto finish = [&] {
        if (part.empty()) return;
        if (part != "bx" && part != "si" && part != "di" && part != "bp") op.displacement = 2;
        if (part != "bp") onlyBp = false;
        part.clear();
    };
    for (char c : inside) {
        if (c == '+' || c == ']' || c == '-') {
            finish();
            if (c == ']') break;
        } else if (c != ' ') {
            part += c;
        }
    }
    // The encoding that would mean [bp] alone is taken by the plain 16-bit address, so [bp]
    // carries a zero displacement byte. [bp+si] has its own encoding and stays at 0.
    if (onlyBp && op.displacement == 0) op.displacement = 1;
    return op;
}

// The operands of an instruction, split at the commas outside quotes.
static std::vector<std::string_view> SplitOperands(std::string_view text) {
    std::vector<std::string_view> operands;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // In "al,','" the quoted comma is skipped and two operands result.
        if (text[i] == '\'') quoted = !quoted;
        if (text[i] == ',' && !quoted) {
            operands.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Blank text yields no operand, so an instruction without operands gives an empty list.
    if (!Trim(text.substr(start)).empty()) operands.push_back(text.substr(start));
    return operands;
}

// What a memory operand adds to opcode and address byte: es:[di] adds 1, a plain variable 2.
// Registers and numbers keep the defaults and add 0.
static uint32_t MemoryBytes(const Operand &m) {
    return (m.prefix ? 1 : 0) + m.displacement;
}

static uint32_t MoveBytes(const Operand &to, const Operand &from) {
    const bool toRegister = to.kind == Operand::Register16 || to.kind == Operand::Register8;
    const bool fromRegister = from.kind == Operand::Register16 || from.kind == Operand::Register8;
    if (toRegister && fromRegister) return 2;
    // The register is part of the opcode here, so only the number follows: "mov bl,5" takes 2
    // bytes, "mov bx,5" takes 3, however small the number.
    if (toRegister && from.kind == Operand::Immediate) return to.kind == Operand::Register8 ? 2 : 3;
    if (to.kind == Operand::Memory && from.kind == Operand::Immediate)
        return 2 + MemoryBytes(to) + (to.byteSized || from.byteSized ? 1 : 2);
    const Operand &memory = toRegister ? from : to;
    const Operand &reg = toRegister ? to : from;
    // AX and AL move to and from a plain address in three bytes.
    if (reg.isAccumulator && !memory.prefix && memory.displacement == 2) return 3;
    return 2 + MemoryBytes(memory);
}

// Unlike a move into a register, a 16-bit operation can store a small number as one sign-extended
// byte: "add bx,5" takes 3 bytes, "add bx,1000" takes 4. AX and AL have short forms without an
// address byte, so "add ax,1000" takes 3.
static uint32_t ArithmeticBytes(const Operand &to, const Operand &from) {
    if (from.kind != Operand::Immediate) {
        const Operand &memory = to.kind == Operand::Memory ? to : from;
        return 2 + (memory.kind == Operand::Memory ? MemoryBytes(memory) : 0);
    }
    if (to.kind == Operand::Register8) return to.isAccumulator ? 2 : 3;
    if (to.kind == Operand::Register16) return from.byteSized || to.isAccumulator ? 3 : 4;
    return 2 + MemoryBytes(to) + (to.byteSized || from.byteSized ? 1 : 2);
}

uint32_t CodeBytesBound(std::string_view line) {
    // A comment, after the first ';' outside quotes, and a label before the instruction count nothing.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'') quoted = !quoted;
        if (line[i] == ';' && !quoted) {
            line = line.substr(0, i);
            break;
        }
    }
    // Text in the first column is a label up to its colon. With no colon it is a name, as in "Main
    // PROC", and the line counts 0.
    if (!line.empty() && line.front() != '\t' && line.front() != ' ') {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return 0;
        line.remove_prefix(colon + 1);
    }
    line = Trim(line);
    if (line.empty()) return 0;
    size_t end = line.find_first_of(" \t");
    const std::string mnemonic = Lower(line.substr(0, end));
    const std::string_view rest = end == std::string_view::npos ? std::string_view() : Trim(line.substr(end));
    // Directives, and names that open or close a segment or a procedure.
    if (IsOneOf(mnemonic, kDirectives)) return 0;
    // Looks at the second word because the name of the segment or procedure comes first, even on
    // an indented line.
    const std::string second = Lower(rest.substr(0, rest.find_first_of(" \t")));
    if (IsOneOf(second, kBlockWords)) return 0;

    if (IsOneOf(mnemonic, kSingleByte)) return 1;
    // The prefix is one byte before the instruction it repeats, so "rep movsb" gives 2. The tabs
    // are needed: without them "movsb" would stand in the first column and count 0 as a name.
    if (mnemonic == "rep") return 1 + CodeBytesBound("\t\t" + std::string(rest));
    if (IsOneOf(mnemonic, kConditionalJumps)) return 2;
    // Counted in the near form, an opcode and a 16-bit distance, even where a short jump of 2
    // bytes would do.
    if (mnemonic == "jmp" || mnemonic == "call") return 3;
    if (mnemonic == "int") return 2;
    const std::vector<std::string_view> operands = SplitOperands(rest);
    if (operands.size() == 1) {
        const Operand op = Classify(operands[0]);
        const bool isRegister = op.kind == Operand::Register16 || op.kind == Operand::Register8;
        if (mnemonic == "push" || mnemonic == "pop") return isRegister ? 1 : 2 + MemoryBytes(op);
        if (mnemonic == "inc" || mnemonic == "dec") {
            // INC and DEC have a one-byte form for 16-bit registers only; "inc al" takes 2.
            if (op.kind == Operand::Register16) return 1;
            return isRegister ? 2 : 2 + MemoryBytes(op);
        }
        if (IsOneOf(mnemonic, kOneOperand)) return isRegister ? 2 : 2 + MemoryBytes(op);
    }
    if (operands.size() == 2) {
        const Operand to = Classify(operands[0]);
        const Operand from = Classify(operands[1]);
        if (mnemonic == "mov") return MoveBytes(to, from);
        if (mnemonic == "lea") return 2 + MemoryBytes(from);
        if (IsOneOf(mnemonic, kArithmetic)) return ArithmeticBytes(to, from);
    }
    // What no rule above knows counts as the longest, so a newly emitted instruction errs on the
    // high side: "shl ax,1" counts 7 although it takes 2.
    return kLongestInstruction;
}

bool CodeFitsSegment(uint64_t from, uint64_t to) {
    // A short stretch of listing is accepted without opening the file, since text is bulkier than
    // code: "ret" with its tab and CR LF is six bytes for one. `to` must not be below `from`, or
    // the unsigned difference wraps.
    if (to - from <= kSegmentBytes) return true;
    TextFile file;
    if (!OpenForReading(file, kAsmFileName, from)) ReportError(13);
    std::string line;
    bool inCode = false;
    uint64_t bytes = 0;
    // Once the limit is passed the answer is settled, so the rest is not read.
    while (!AtEnd(file) && bytes <= kSegmentBytes) {
        ReadLine(file, line);
        if (line == kCodeStart)
            inCode = true;
        else if (line == kCodeEnd)
            break;
        else if (inCode)
            bytes += CodeBytesBound(line);
    }
    CloseFile(file);
    return bytes <= kSegmentBytes;
}
