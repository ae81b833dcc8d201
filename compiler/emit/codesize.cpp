/*
 * Works out from the listing's text how many bytes of 8086 machine code it becomes, without
 * assembling it, and whether the sum fits one segment. CodeFitsSegment reads the file line by line
 * and adds up CodeBytesBound between the lines that open and close the code segment. There a line
 * loses its comment and label; then its mnemonic picks a fixed length or sends the operands
 * through Classify, whose Operand record the move and arithmetic rules turn into a count. Nothing
 * is kept between calls, and the string views point into the caller's line.
 */
#include "emit/codesize.h"

#include "platform/textfile.h"
#include "report/errors.h"

#include <span>
#include <string>

static const uint32_t kSegmentBytes = 65536;
static const uint32_t kLongestInstruction = 7; // six bytes and a segment prefix
static const char kAsmFileName[] = "EndFil.asm";
// CodeFitsSegment compares whole lines with these two, so they must match the lines of the frame
// byte for byte, tab and double space included. If the opening line is never met, nothing is
// counted and the code passes as fitting.
static const std::string_view kCodeStart = "\tCODESG  SEGMENT";
static const std::string_view kCodeEnd = "\tCODESG  ENDS";

// Words of the listing in lower case; the listing's own are compared without regard to case.
static constexpr std::string_view kRegisters16[] = {"ax", "cx", "dx", "bx", "sp", "bp",
                                                    "si", "di", "es", "cs", "ss", "ds"};
static constexpr std::string_view kRegisters8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
// A mnemonic missing from these tables is no error: InstructionBytes then counts it at the longest
// length.
static constexpr std::string_view kConditionalJumps[] = {"je", "jne", "jg",  "jge",
                                                         "jl", "jle", "jnz", "loop"};
static constexpr std::string_view kSingleByte[] = {"ret", "retf", "cld", "std", "movsb", "pushf", "popf"};
static constexpr std::string_view kArithmetic[] = {"add", "sub", "cmp", "and", "or", "xor"};
static constexpr std::string_view kOneOperand[] = {"neg", "mul", "div", "not"};
static constexpr std::string_view kDirectives[] = {"assume", "page", "title", "end"};
// These stand second on their line, after the name they open or close ("MAIN PROC"), while a
// directive is looked for as the first word.
static constexpr std::string_view kBlockWords[] = {"segment", "ends", "proc", "endp"};
static constexpr std::string_view kIndexRegisters[] = {"bx", "si", "di", "bp"};

static char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` is `word` in any case of letters.
static bool SameWord(std::string_view text, std::string_view word) {
    // Only `text` is folded to lower case, so `word` must be given in lower case or it never
    // matches.
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerAscii(text[i]) != word[i]) return false;
    return true;
}

static bool IsOneOf(std::string_view text, std::span<const std::string_view> words) {
    for (std::string_view word : words)
        if (SameWord(text, word)) return true;
    return false;
}

static bool StartsWithWord(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && SameWord(text.substr(0, word.size()), word);
}

static std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The carriage return goes too, so a line ending in CR LF leaves none stuck to its last
    // operand.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The first word of text, and what follows it.
static size_t WordEnd(std::string_view text) {
    // A text that starts with a blank has an empty first word, so callers trim it first. Without
    // any blank the end is the text's size, and what follows the word is empty.
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
    return end;
}
static std::string_view FirstWord(std::string_view text) {
    return text.substr(0, WordEnd(text));
}
static std::string_view AfterFirstWord(std::string_view text) {
    return Trim(text.substr(WordEnd(text)));
}

// What an operand is, as far as its encoding's length goes.
struct Operand {
    // Memory is the default because Classify falls back to it for whatever is neither a register
    // nor a number.
    enum Kind { Register16, Register8, Immediate, Memory } kind = Memory;
    bool isAccumulator = false; // AX or AL
    bool prefix = false;        // a segment override: one byte more
    uint32_t displacement = 0;  // bytes of address in the instruction
    bool byteSized = false;     // "byte ptr", or an immediate that fits a signed byte
};

// A hexadecimal number has to start with a digit ("0ffh"), which keeps it apart from a name.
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
                                              : static_cast<uint32_t>(LowerAscii(c) - 'a' + 10);
        value = value * (hex ? 16 : 10) + digit;
        // Leaving at the first value beyond 16 bits also keeps a long run of digits from wrapping
        // round.
        if (value > 0xFFFF) return false;
    }
    // Two's complement in 16 bits: -128 becomes 0xFF80 and still fits, -129 becomes 0xFF7F and
    // does not. The mask turns -0 back into 0.
    if (negative) value = (0x10000 - value) & 0xFFFF;
    return value <= 0x7F || value >= 0xFF80;
}

static Operand Classify(std::string_view text) {
    Operand op;
    text = Trim(text);
    if (StartsWithWord(text, "byte ptr") || StartsWithWord(text, "word ptr")) {
        op.byteSized = LowerAscii(text[0]) == 'b';
        // Both size words are eight characters long, so one offset serves for either.
        text = Trim(text.substr(8));
    }
    if (IsOneOf(text, kRegisters16)) {
        op.kind = Operand::Register16;
        op.isAccumulator = SameWord(text, "ax");
        return op;
    }
    if (IsOneOf(text, kRegisters8)) {
        op.kind = Operand::Register8;
        op.isAccumulator = SameWord(text, "al");
        return op;
    }
    if (!text.empty() && StartsNumber(text.front())) {
        op.kind = Operand::Immediate;
        op.byteSized = op.byteSized || FitsSignedByte(text);
        return op;
    }
    size_t open = text.find('[');
    if (open == std::string_view::npos) {
        op.displacement = 2; // a variable, or a segment's name: a 16-bit address either way
        return op;
    }
    // Without a colon, find gives npos, the largest value, so the comparison is false and no
    // prefix is counted.
    op.prefix = text.find(':') < open;
    // Inside the brackets: index registers only, or a name or number as well (a 16-bit displacement;
    // based on BP alone the encoding needs one byte of displacement too).
    std::string_view inside = text.substr(open + 1, text.find(']', open) - open - 1);
    // Stays true only while each part is BP: "[bp]" ends with one displacement byte, "[bp+si]"
    // with none, and "[bp+4]" already has two from the number.
    bool onlyBp = true;
    while (!inside.empty()) {
        size_t end = inside.find_first_of("+-");
        std::string_view part = Trim(inside.substr(0, end));
        if (!part.empty()) {
            if (!IsOneOf(part, kIndexRegisters)) op.displacement = 2;
            if (!SameWord(part, "bp")) onlyBp = false;
        }
        inside = end == std::string_view::npos ? std::string_view() : inside.substr(end + 1);
    }
    if (onlyBp && op.displacement == 0) op.displacement = 1;
    return op;
}

static uint32_t MemoryBytes(const Operand &m) {
    // Only what comes on top of the opcode and addressing byte, which callers add as 2: "es:[di]"
    // gives 1, a plain variable 2.
    return (m.prefix ? 1 : 0) + m.displacement;
}

static uint32_t MoveBytes(const Operand &to, const Operand &from) {
    const bool toRegister = to.kind == Operand::Register16 || to.kind == Operand::Register8;
    const bool fromRegister = from.kind == Operand::Register16 || from.kind == Operand::Register8;
    if (toRegister && fromRegister) return 2;
    // A byte register takes one byte of value, a word register always two, however small the
    // number: "mov ax,0" counts 3.
    if (toRegister && from.kind == Operand::Immediate) return to.kind == Operand::Register8 ? 2 : 3;
    if (to.kind == Operand::Memory && from.kind == Operand::Immediate)
        return 2 + MemoryBytes(to) + (to.byteSized || from.byteSized ? 1 : 2);
    const Operand &memory = toRegister ? from : to;
    const Operand &reg = toRegister ? to : from;
    // AX and AL move to and from a plain address in three bytes.
    if (reg.isAccumulator && !memory.prefix && memory.displacement == 2) return 3;
    return 2 + MemoryBytes(memory);
}

static uint32_t ArithmeticBytes(const Operand &to, const Operand &from) {
    if (from.kind != Operand::Immediate) {
        const Operand &memory = to.kind == Operand::Memory ? to : from;
        return 2 + (memory.kind == Operand::Memory ? MemoryBytes(memory) : 0);
    }
    if (to.kind == Operand::Register8) return to.isAccumulator ? 2 : 3;
    // A small number is stored as one sign-extended byte: "cmp bx,5" counts 3, "cmp bx,1000"
    // counts 4, and "cmp ax,1000" counts 3 through the accumulator's own form.
    if (to.kind == Operand::Register16) return from.byteSized || to.isAccumulator ? 3 : 4;
    return 2 + MemoryBytes(to) + (to.byteSized || from.byteSized ? 1 : 2);
}

// An instruction without its label and comment: the mnemonic and its operands.
static uint32_t InstructionBytes(std::string_view instruction) {
    const std::string_view mnemonic = FirstWord(instruction);
    const std::string_view rest = AfterFirstWord(instruction);
    if (IsOneOf(mnemonic, kSingleByte)) return 1;
    // The prefix is one byte and the repeated instruction is measured by the same rules: "rep
    // movsb" counts 2.
    if (SameWord(mnemonic, "rep")) return 1 + InstructionBytes(rest);
    if (IsOneOf(mnemonic, kConditionalJumps)) return 2;
    if (SameWord(mnemonic, "jmp") || SameWord(mnemonic, "call")) return 3;
    if (SameWord(mnemonic, "int")) return 2;
    // The operands, split at a comma outside quotes.
    size_t comma = std::string_view::npos;
    bool quoted = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Quotes are tracked so that in "cmp al,','" only the first comma splits the operands.
        if (rest[i] == '\'') quoted = !quoted;
        if (rest[i] == ',' && !quoted) {
            if (comma != std::string_view::npos) return kLongestInstruction; // three operands
            comma = i;
        }
    }
    if (comma == std::string_view::npos && !rest.empty()) {
        const Operand op = Classify(rest);
        const bool isRegister = op.kind == Operand::Register16 || op.kind == Operand::Register8;
        if (SameWord(mnemonic, "push") || SameWord(mnemonic, "pop"))
            return isRegister ? 1 : 2 + MemoryBytes(op);
        if (SameWord(mnemonic, "inc") || SameWord(mnemonic, "dec")) {
            // Word registers have a one-byte form of inc and dec; byte registers need two.
            if (op.kind == Operand::Register16) return 1;
            return isRegister ? 2 : 2 + MemoryBytes(op);
        }
        if (IsOneOf(mnemonic, kOneOperand)) return isRegister ? 2 : 2 + MemoryBytes(op);
    }
    if (comma != std::string_view::npos) {
        const Operand to = Classify(rest.substr(0, comma));
        const Operand from = Classify(rest.substr(comma + 1));
        if (SameWord(mnemonic, "mov")) return MoveBytes(to, from);
        if (SameWord(mnemonic, "lea")) return 2 + MemoryBytes(from);
        if (IsOneOf(mnemonic, kArithmetic)) return ArithmeticBytes(to, from);
    }
    // Reached by an unknown mnemonic or an operand count that does not suit it, so the count errs
    // on the high side.
    return kLongestInstruction;
}

uint32_t CodeBytesBound(std::string_view line) {
    // A comment, after the first ';' outside quotes, and a label before the instruction count nothing.
    bool quoted = false;
    // The comment must go before the label is looked for, or a colon inside it could be taken for
    // the label's end.
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\'') quoted = !quoted;
        if (line[i] == ';' && !quoted) {
            line = line.substr(0, i);
            break;
        }
    }
    // Only a line starting in the first column can carry a label; the colon of an indented "mov
    // es:[di],al" is left alone. "endo1:" has nothing after its colon and counts 0.
    if (!line.empty() && line.front() != '\t' && line.front() != ' ') {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return 0;
        line.remove_prefix(colon + 1);
    }
    line = Trim(line);
    if (line.empty()) return 0;
    // Directives, and names that open or close a segment or a procedure.
    if (IsOneOf(FirstWord(line), kDirectives)) return 0;
    if (IsOneOf(FirstWord(AfterFirstWord(line)), kBlockWords)) return 0;
    return InstructionBytes(line);
}

bool CodeFitsSegment(uint64_t from, uint64_t to) {
    if (to - from <= kSegmentBytes) return true;
    TextFile file;
    if (!OpenForReading(file, kAsmFileName, from)) ReportError(kErrorFileOpen);
    std::string line;
    bool inCode = false;
    uint64_t bytes = 0;
    // Reading stops as soon as the sum passes the limit, since further lines cannot change the
    // answer. Exactly 65536 bytes still fit.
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
