// asm86: the reading and checking of a source, in two passes: pass 1 reads every line into a statement
// and defines its names, pass 2 checks every instruction against the dialect's forms and puts the
// program together. The class is written in three files: directives.cpp (the directives and data),
// instructions.cpp (the instruction lines) and translator.cpp (the lines and names, the passes, the
// sizing line by line).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "operands.h"
#include "program.h"
#include "symbols.h"

namespace asm86 {

// ---------------------------------------------------------------------------------------------------
// Statements (what pass 1 finds on each line)

enum class StKind : uint32_t { // of the size of Stmt's words, so that its bit fields share one
    kNone,
    kTitle,
    kPage,
    kSegBegin,
    kSegEnd,
    kProcBegin,
    kProcEnd,
    kAssume,
    kEnd,
    kData,
    kInstr,
    kLabel,  // a line of a label alone: Stmt::text is its symbol, the line has no text record
    kSkipped // a line refused (its error told), which lies in no segment for the line map
};

// What a line says beyond its kind; a line that repeats an earlier one shares its text, and one that says
// nothing has none.
struct StmtText {
    int labelSymbol = -1;    // a "name:" label on the line, defined in pass 1: its index in Program::symbols
    int nameSymbol = -1;     // PROC, a named db/dw: the name's index in Program::symbols
    std::string_view source; // Instr, ASSUME: the line, whose tokens pass 2 reads again
    uint16_t operandsAt = 0; // Instr, ASSUME: the index of the first operand among the line's tokens
    // Instr: where the name of a plain jump (PlainJumpLine) begins in `source`, which pass 2 reads
    // without its tokens; 0 for any other line
    uint16_t jumpNameAt = 0;
    int checked = -1;                   // Instr: the last of its entries in Translator::checks_, or -1
    int values = -1;                    // Data: its items (-1 = '?') in Translator::values_, or -1 for none
    uint8_t dataSize = 0;               // Data: 1 or 2
    bool farProc = false;               // ProcBegin
    Mnemonic mnemonic = Mnemonic::kRet; // Instr: its mnemonic, as the first reading found it
    bool shortJump = false;             // Instr: a plain jump written short
};
inline const StmtText kNoText;

// One a line read, in their order, so that a statement's line is its place: 4 bytes, since a listing has
// tens of thousands and each is a page of memory to be given for every 1024. The segment a line lies in
// is not kept either: a walk in order tells it (SegmentWalk).
struct Stmt {
    StKind kind : 4 = StKind::kNone; // in the low bits: read for every line, it is told by one mask
    int32_t text : 28 = -1;          // its entry in Translator::texts_ (kLabel: its symbol), or -1
};
// The text field counts to 2^27 - 1, more than the lines that say something in the largest source read.
static_assert(sizeof(Stmt) == 4, "a Stmt is small");

// The segment each statement lies in, told by walking them in order: a SEGMENT line opens the next
// segment (they are numbered as they are defined), its own line lies in it, and the lines from ENDS or
// END on lie in none.
struct SegmentWalk {
    int opened = 0;
    int open = -1;
    int Next(StKind kind) {
        if (kind == StKind::kSegBegin) open = opened++;
        const int at = open;
        if (kind == StKind::kSegEnd || kind == StKind::kEnd) open = -1;
        return at;
    }
};

// The items of a data line as they are read: all of them, or only how many there are where they are not
// to be kept.
struct DataItems {
    bool keep = true;
    std::vector<int32_t> values; // -1 for '?'
    uint64_t count = 0;
    void Add(int32_t v) {
        if (keep) values.push_back(v);
        ++count;
    }
};

// The lines read so far, each by its text, to the statement its first reading left (kept whole here, so
// that a repeat is read without a look at that reading, and its statement stored as it stands): open
// addressing in a table of a power of two slots, the hash kept beside each line so that a line is compared
// only with the lines of its hash. Each line also keeps the one that followed it the last time it was read,
// as the compiler writes its lines in runs that come again.
class LineIndex {
  public:
    static uint32_t Hash(std::string_view text) { return static_cast<uint32_t>(TextHash()(text)); }
    // The entry of the line of this text, or -1.
    int Find(std::string_view text, uint32_t hash) const {
        if (slots_.empty()) return -1;
        for (size_t k = hash & mask_;; k = (k + 1) & mask_) {
            const uint32_t e = slots_[k];
            if (e == 0) return -1;
            const Line &l = lines_[e - 1];
            if (l.hash == hash && l.size == text.size() && SameBytes(l.data, text.data(), text.size()))
                return static_cast<int>(e - 1);
        }
    }
    // The statement kept for an entry, its text, and the entry of the line read after it the last time (-1
    // for none; so for entry -1).
    Stmt StmtOf(int entry) const { return lines_[entry].stmt; }
    std::string_view Text(int entry) const {
        return std::string_view(lines_[entry].data, lines_[entry].size);
    }
    int After(int entry) const { return entry >= 0 ? lines_[entry].after : -1; }
    void Follow(int entry, int next) {
        if (entry >= 0) lines_[entry].after = next;
    }
    // Adds the line, which is not there (Find has said so); its entry.
    int Add(std::string_view text, uint32_t hash, Stmt stmt);
    void Reserve(size_t lines);
    void Clear() {
        slots_ = std::vector<uint32_t>();
        lines_ = std::vector<Line>();
    }

  private:
    struct Line {
        const char *data;
        uint32_t size;
        uint32_t hash;
        Stmt stmt;
        int after;
    };
    void Place(size_t line);
    std::vector<uint32_t> slots_; // 0 empty, else 1 + an index into lines_
    std::vector<Line> lines_;
    size_t mask_ = 0;
};

// The bytes of the lines sized so far, by their text: open addressing in a table of a power of two slots
// over one pool of the texts, so that a lookup neither allocates nor walks a chain of nodes, and emptying
// it (at each line that changes the state an instruction is read in) touches only the slots in use.
class SizeCache {
  public:
    // The bytes of the line of this text, or -1.
    int64_t Find(std::string_view text, uint32_t hash) const {
        if (slots_.empty()) return -1;
        for (size_t k = hash & mask_;; k = (k + 1) & mask_) {
            const uint32_t e = slots_[k];
            if (e == 0) return -1;
            const Entry &l = entries_[e - 1];
            if (l.hash == hash && l.size == text.size() &&
                SameBytes(pool_.data() + l.at, text.data(), text.size()))
                return l.bytes;
        }
    }
    // Adds the line, which is not there yet; false when there is no more room for texts.
    bool Add(std::string_view text, uint32_t hash, uint32_t bytes);
    // Room for lines of so many bytes in all, so many lines.
    void Reserve(size_t textBytes, size_t lines);
    void Clear();

  private:
    struct Entry {
        uint32_t at;   // its text in pool_
        uint32_t size; // of its text
        uint32_t hash;
        uint32_t bytes;
        uint32_t slot; // where it lies in slots_
    };
    void Place(Entry &e);
    std::vector<uint32_t> slots_; // 0 empty, else 1 + an index into entries_
    std::vector<Entry> entries_;
    std::string pool_; // the texts, one after another
    size_t mask_ = 0;
};

// An instruction text checked in one state (segment, ASSUME, far return): the instruction it gave, and the
// entry of the same text before it.
struct CheckedState {
    int state = -1; // its number in Translator::states_
    int instruction = -1;
    int next = -1;
};

// A line "[blanks] mnemonic blanks [short blanks] name [blanks] [;comment]" of a jump, call or loop: the
// line the compiler writes most often that is not seen before (each label is new, and so is every jump to
// it). Read without a token made: its mnemonic, whether it is short, and where its name lies in the line.
struct PlainJumpLine {
    Mnemonic mnemonic = Mnemonic::kRet;
    bool isShort = false;
    size_t nameAt = 0, nameLength = 0;
};
// False, with `jump` of no meaning, for a line of any other form.
bool ReadPlainJump(std::string_view text, PlainJumpLine &jump);

struct OpenState {
    int segment = -1;
    std::string segKey;
    std::string procKey;
};

struct Pass2State {
    int segment = -1;
    bool inProc = false;
    bool farProc = false;
    int assume[4] = {-2, -2, -2, -2}; // segment index, -1 NOTHING, -2 never assumed
};

class Translator {
  public:
    Translator(std::string_view source, bool lineMap) : source_(source), lineMap_(lineMap) {}
    CheckedSource Run();

    // Reading line by line, for LineSizer: each line read and checked at once, with the names it uses
    // that are not yet defined taken for code labels ahead; gives the bytes of its instruction, and
    // whether the same line read again gives the same bytes as long as SizingState() stays the same.
    struct SizedLine {
        uint32_t bytes = 0;
        bool repeats = false;
    };
    void StartSizing();
    SizedLine SizeLine(std::string_view text);
    // The number of the state lines are sized in: it changes at each line that says more than an
    // instruction or nothing (SEGMENT, ENDS, PROC, ENDP, ASSUME, data, END), which may change how an
    // instruction is read; never 0.
    uint64_t SizingState() const { return sizingState_; }
    // Lines that repeated, counted without their text as SizeLine would count them, in the state now.
    void CountRepeats(uint32_t lines, uint64_t bytes);

  private:
    void Error(int line, const std::string &msg) {
        ++errorCount_;
        if (out_.errors.size() < 200) out_.errors.push_back({line, msg});
    }

    // pass 1
    void Pass1();
    void Pass1Line(int lineNo, std::string_view text);
    bool Title(int lineNo, std::string_view text);
    bool LineLabel(int lineNo, int &symbol, const std::vector<Token> &t, size_t &pos);
    bool NamedDirective(int lineNo, Stmt &st, const std::vector<Token> &t, size_t pos);
    bool NamedSegment(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedEnds(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedProc(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedEndp(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedData(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args, int size);
    bool Directive(int lineNo, Stmt &st, const Token &first, size_t pos, const std::vector<Token> &t);
    void DataLine(int lineNo, Stmt &st, const std::vector<Token> &args, int size);
    void PageLine(int lineNo, Stmt &st, const std::vector<Token> &a);
    void EndLine(int lineNo, Stmt &st, const std::vector<Token> &a);
    bool InstructionLine(int lineNo, Stmt &st, std::vector<Token> &t, size_t pos, const Token *second);
    bool PlainLabel(int lineNo, std::string_view text);
    bool PlainJump(std::string_view text);
    NameInfo *NewName(int line, const Token &t);
    int Define(NameInfo &s, int line, const Token &t, SymKind kind, int segment, int size, bool far);
    bool ParseDataItem(int line, const std::vector<Token> &toks, size_t &pos, int size, DataItems &items,
                       int depth);
    bool ParseDup(int line, const std::vector<Token> &toks, size_t &pos, int size, DataItems &items,
                  int depth);
    bool ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size, DataItems &items,
                        int depth, char closer);
    DataItems NewDataItems() const;
    void KeepData(int lineNo, Stmt &st, DataItems &items, int size);

    // pass 2
    void Pass2();
    void Follow(const Stmt &st, int line, int segment);
    void Assume(const Stmt &st, int line);
    void CheckFrame();
    // An instruction line put into the program: most repeat a text already checked in the state now, whose
    // instruction is found in its chain here; the others are checked by CheckAndPut.
    void EmitInstr(const Stmt &st, int line, int segment) {
        const int state = StateNo();
        for (int k = texts_[st.text].checked; k >= 0; k = checks_[k].next)
            if (checks_[k].state == state) {
                Put(Statement::Kind::kInstruction, line, segment, checks_[k].instruction);
                return;
            }
        CheckAndPut(st, line, segment, state);
    }
    void CheckAndPut(const Stmt &st, int line, int segment, int state);
    bool CheckInstruction(int line, const StmtText &text, Instruction &in);
    bool CheckPlainJump(const StmtText &text, Instruction &in) const;
    uint32_t SizeStatement(const Stmt &st);
    void EmitData(const Stmt &st, int line, int segment);
    bool Need(int line, TokenText m, size_t have, size_t n);
    bool Mem(int line, const ParsedOperand &o, int size, Operand &out);
    bool RegOrMem(int line, const ParsedOperand &o, Operand &out);
    bool CodeTarget(int line, const ParsedOperand &o, TokenText what);
    bool CheckMovAlu(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckMovSreg(int line, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckMovAluImm(int line, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckPushPop(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckUnary(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckOthers(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckJump(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in);
    const StmtText &TextOf(const Stmt &st) const {
        return st.text >= 0 && st.kind != StKind::kLabel ? texts_[st.text] : kNoText;
    }
    StmtText &TextFor(Stmt &st) {
        if (st.text < 0) {
            st.text = static_cast<int32_t>(texts_.size());
            texts_.emplace_back();
        }
        return texts_[st.text];
    }
    const std::vector<int32_t> &ValuesOf(const Stmt &st) const {
        static const std::vector<int32_t> kNone;
        return TextOf(st).values >= 0 ? values_[TextOf(st).values] : kNone;
    }
    // Puts a statement that lies in `segment` into the program. The statements and their lines are written
    // where they go in room made for them (PutRoom), and the procedure is kept inline: it is called for most
    // lines of a listing, and a call or a vector's growing costs more than its work.
    [[gnu::always_inline]] void Put(Statement::Kind kind, int line, int segment, int ref) {
        if (segment != putSegment_ && segment >= 0) PutSegment(line, segment);
        if (putCount_ == putRoom_) PutRoom(2 * putRoom_ + 64);
        putStatements_[putCount_] = Statement{kind, static_cast<uint32_t>(ref)};
        const int64_t step = int64_t{line} - putLine_;
        if (step >= 0 && step < StatementLines::kFar) {
            putSteps_[putCount_] = static_cast<uint8_t>(step);
            putLine_ = line;
        } else {
            PutFarLine(line);
        }
        ++putCount_;
    }
    void PutSegment(int line, int segment);
    void PutFarLine(int line);
    void PutRoom(size_t statements);
    void PutEnd();
    void PutDefine(int line, int symbol);

    std::string_view source_;
    int lineCount_ = 0; // the lines read
    bool lineMap_;
    CheckedSource out_;
    std::vector<Stmt> stmts_;
    std::vector<StmtText> texts_;              // what the statements say beyond their kind
    int putSegment_ = -1;                      // the segment of the last statement put into the program
    size_t putCount_ = 0, putRoom_ = 0;        // the statements put and the room for them
    Statement *putStatements_ = nullptr;       // where they are written, in out_.program.statements
    uint8_t *putSteps_ = nullptr;              // and their lines' steps (StatementLines)
    int32_t putLine_ = 0;                      // the line of the last statement put
    std::vector<std::vector<int32_t>> values_; // the items of the data lines
    std::string_view lineText_;                // the line pass 1 is reading
    LineTokens lineTokens_;                    // its tokens
    LineTokens checkTokens_;                   // the tokens of the line pass 2 is checking
    std::vector<Tokens> checkParts_;           // its operands' tokens
    std::vector<ParsedOperand> checkOperands_; // its operands
    SymbolTable syms_;                         // its elements stay where they are
    LineIndex instrLines_; // a line's text -> the statement of an instruction line or of a blank line
    // An instruction line checked in the same state (segment, ASSUME, far return) is the same: the states
    // each instruction text was checked in and the instruction each gave, a chain for each text.
    std::vector<CheckedState> checks_;
    std::map<std::array<int, 6>, int> states_; // each state met in the second pass, to its number
    int stateNo_ = -1;                         // the number of the state now, -1 while it is to be found
    int StateNo() { return stateNo_ >= 0 ? stateNo_ : FindStateNo(); }
    int FindStateNo();
    std::vector<int> segSymbolLine_; // line of each segment's SEGMENT
    std::vector<uint64_t> segDataSize_;
    uint64_t keptData_ = 0;           // the data bytes of all segments that fit in 64 KiB
    bool tooLarge_ = false;           // they passed the largest load image
    std::vector<uint8_t> segHasCode_; // bytes, not bits: set at every instruction line
    std::vector<bool> segStack_;
    std::string endLabel_, endLabelText_;
    int endLine_ = 0;
    bool sawEnd_ = false;
    OpenState open_;
    Pass2State p2_;
    size_t errorCount_ = 0; // all the errors found, also those beyond the 200 kept

    // line by line (StartSizing)
    NameInfo ahead_;                 // the code label that a name not yet defined stands for
    std::vector<int64_t> symbolAt_;  // each symbol's offset: the data names', -1 for the code labels
    std::vector<int64_t> segmentAt_; // each segment's bytes so far
    SizeCache sized_;                // line -> its bytes
    SizeCache shapes_;               // a line with an operand taken out (OperandShape) -> its bytes
    uint64_t sizingState_ = 1;       // SizingState()
    // The bytes of a jump to a near label by its mnemonic and "short" (JumpToNearLabel), 0 where unknown.
    std::array<uint32_t, 2 * (static_cast<int>(Mnemonic::kLoop) - static_cast<int>(Mnemonic::kCall) + 1)>
        jumps_{};
    // The mnemonics of the words read first on the lines JumpToNearLabel looks at, by their packed
    // lower case (ShortWordKey): a handful of words begin most lines.
    std::array<std::pair<uint64_t, Mnemonic>, 16> firstWords_{};
    Mnemonic FirstWordMnemonic(std::string_view lower);
    int JumpToNearLabel(std::string_view text);
    size_t OperandShape(std::string_view text, char *shape) const;
    bool NewLabelLine(int lineNo, std::string_view text);
};

// The mnemonic of a word of the dialect (lower case); ret for any other.
Mnemonic MnemonicOf(std::string_view lower);
// Whether a word packed by WordKey is SEGMENT, ENDS, PROC, ENDP, db or dw, which follow a name.
bool IsNamedDirective(uint64_t word);

} // namespace asm86
