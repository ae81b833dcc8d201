// asm86: the checked program, as the reading and checking stage hands it to the encoder. Everything in
// it has been checked against the dialect: names are resolved, operand sizes agree, the segment register
// of every memory operand is chosen. Only offsets and encodings are left to decide.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asm86.h"

namespace asm86 {

// The largest load image: all that DOS can load below 1 MiB.
inline constexpr uint32_t kImageLimit = 0xFFFF0;

// Register numbers as the 8086 encodes them.
enum Reg8 : uint8_t { AL, CL, DL, BL, AH, CH, DH, BH };
enum Reg16 : uint8_t { AX, CX, DX, BX, SP, BP, SI, DI };
enum Sreg : uint8_t { ES, CS, SS, DS };

enum class Mnemonic : uint8_t {
    kMov,
    kAdd,
    kSub,
    kCmp,
    kAnd,
    kOr,
    kXor,
    kPush,
    kPop,
    kInc,
    kDec,
    kNeg,
    kMul,
    kDiv,
    kLea,
    kInt,
    kCall,
    kRet,
    kRetf,
    kJmp,
    kJe,
    kJne,
    kJg,
    kJge,
    kJl,
    kJle,
    kLoop,
    kRepMovsb,
    kStd,
    kCld
};

enum class OperandKind : uint8_t {
    kNone,
    kReg8,    // reg
    kReg16,   // reg
    kSreg,    // reg
    kImm,     // value, 0 to FFFFh
    kMem,     // [symbol + base + index + disp] with size 1, 2, or 0 for lea's operand
    kSegment, // the paragraph of segment `symbol` (an index into Program::segments)
    kLabel    // a code label or procedure: symbol
};

struct Operand {
    OperandKind kind = OperandKind::kNone;
    uint8_t reg = 0;
    uint8_t size = 0;   // 1 byte, 2 word; Mem 0: no size (lea)
    int8_t prefix = -1; // Mem: the segment register to address it through; -1 the default one
    int8_t base = -1;   // Mem: BX or BP, or -1
    int8_t index = -1;  // Mem: SI or DI, or -1
    int32_t value = 0;  // Imm
    int32_t disp = 0;   // Mem: the number added to the address
    int symbol = -1;    // Mem: a data name or -1; Segment: a segment; Label: a code label
};

struct Instruction {
    Mnemonic mnemonic = Mnemonic::kRet;
    bool isShort = false; // jmp short
    uint8_t count = 0;
    Operand op[2];
};

// Where a name lies: its offset is that of the statement that defines it. The name itself is the reading
// stage's (its table keeps it as first written, for the messages); the encoder needs only the segment.
struct Symbol {
    int segment = -1;
};

// One statement of the checked program: 4 bytes, since a listing has tens of thousands and the encoder
// walks them all several times. The segment the statements lie in is told where it changes, by a
// statement of kind kSegment; a program with statements outside any segment has errors and is not encoded.
// The line of each is kept apart (StatementLines), as only the messages and the line map ask for it.
// No member has an initializer, so that the room made for the statements (RoomVector) is left as it is
// until each is written; Statement{} is a Define of symbol 0.
struct Statement {
    // Of the size of `ref`, so that the two bit fields share one word on Windows too.
    enum class Kind : uint32_t { kDefine, kData, kInstruction, kSegment };
    Kind kind : 2;
    // Define: the name defined here (Program::symbols); Data: its items (Program::data); Instruction: its
    // index in Program::instructions, shared by repeats; Segment: the segment of the statements after it
    uint32_t ref : 30;
};
static_assert(sizeof(Statement) == 4, "a Statement is small");

// The allocator of a vector whose room, made by resize, is not written until its elements are: the pages
// of the room left over are never touched, and the room is made without a pass over it.
template <class T>
struct RoomAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = RoomAllocator<U>;
    };
    RoomAllocator() = default;
    template <class U>
    RoomAllocator(const RoomAllocator<U> &) {}
    template <class U>
    void construct(U *p) {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using RoomVector = std::vector<T, RoomAllocator<T>>;

// The source line of each statement, as the step from the line of the statement before it: one byte for
// a statement, where its line as a number would take four, as the statements follow the lines in order.
// A step of kFar stands for a line kept whole in `far` (a step of that much or more, or one back).
struct StatementLines {
    static constexpr uint8_t kFar = 255;
    RoomVector<uint8_t> steps;
    std::vector<int32_t> far;
    // The line of statement i, from `line`, the line of the statement before it; `nextFar` counts the
    // lines of `far` taken so far. The statements' lines are reckoned from the first by it.
    int32_t NextLine(size_t i, int32_t line, size_t &nextFar) const {
        return steps[i] == kFar ? far[nextFar++] : line + steps[i];
    }
    // The line of statement `at`, reckoned from the first: for the messages, which are few.
    int32_t LineOf(size_t at) const {
        int32_t line = 0;
        size_t nextFar = 0;
        for (size_t i = 0; i <= at && i < steps.size(); ++i) line = NextLine(i, line, nextFar);
        return line;
    }
};

// The items of one data statement: a run of Program::dataValues.
struct DataItemsAt {
    uint32_t first = 0;
    uint32_t count = 0;
    uint8_t size = 0; // 1 (db) or 2 (dw)
};

struct Segment {
    std::string name;
    int line = 0; // of its SEGMENT
    bool stack = false;
};

struct Program {
    std::vector<Segment> segments; // in the order of the source, which is the order in the image
    std::vector<Symbol> symbols;
    RoomVector<Statement> statements;      // in the order of the source
    StatementLines statementLines;         // the line of each statement
    std::vector<Instruction> instructions; // each different one once
    std::vector<DataItemsAt> data;         // the items of each data statement
    std::vector<int32_t> dataValues;       // all data items, statement after statement; -1 for '?'
    int startSymbol = -1;                  // the label named by END
    int stackSegment = -1;
    uint32_t stackSize = 0; // the STACK segment's size: the initial SP
};

// The result of reading and checking a whole source file.
struct CheckedSource {
    std::vector<Diagnostic> errors; // sorted by line
    Program program;
    std::vector<LineInfo> lines; // one per source line (with the line map): line, segment, emits, text
};

// Splits the file's bytes into lines: CR LF, a lone LF or a lone CR end a line; Ctrl-Z ends the file.
std::vector<std::string_view> SplitLineViews(std::string_view bytes);
std::vector<std::string> SplitLines(std::string_view bytes);

// Reads and checks the whole dialect of the file's bytes; `lines` is filled only with lineMap.
CheckedSource Check(std::string_view source, bool lineMap = true);

} // namespace asm86
