// asm86: reads and checks the dialect of Microsoft-style 8086 assembly that the compiler writes and
// hands the encoder a checked program: names resolved, operand forms and sizes checked, the segment
// register of every memory operand chosen by ASSUME. Also the sizing of a text line by line (LineSizer).
#include "translator.h"

#include "encode.h"
#include "operands.h"

#include "asmwords/reserved.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace asm86 {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------------
// Symbols

const char *KindWord(SymKind k) {
    switch (k) {
    case SymKind::kSegment:
        return "a segment";
    case SymKind::kProc:
        return "a procedure";
    case SymKind::kLabel:
        return "a code label";
    case SymKind::kData:
        return "a data name";
    }
    return "";
}

// The entry of a name that is to be defined, made empty for Define; nullptr (the error told) when the
// token cannot be a new name. The names are looked up once, as most lines that define one are labels.
NameInfo *Translator::NewName(int line, const Token &t) {
    if (t.kind != Tok::kName) {
        Error(line, "'" + t.text + "' cannot be a name");
        return nullptr;
    }
    if (t.lower == "$"sv) {
        Error(line, "'$' alone cannot be a name");
        return nullptr;
    }
    if (IsRegister(t.lower)) {
        Error(line, "'" + t.text + "' is a register and cannot be a name");
        return nullptr;
    }
    // every register and reserved word begins with a letter: a name of '$', '@' or '_' (most of the
    // compiler's labels) is looked up no further
    if (IsLetter(t.lower[0])) {
        const uint64_t key = WordKey(t.lower);
        if (kReg386.CountKey(key)) {
            Error(line, "'" + t.text + "' is a 386 register name and cannot be a name");
            return nullptr;
        }
        // the dialect's keywords are among kOtherReserved (tokens.cpp)
        if (kDialectMnemonics.CountKey(key) || kOtherReserved.CountKey(key) ||
            IsAssemblerReservedWord(t.lower)) {
            Error(line, "'" + t.text + "' is a reserved word and cannot be a name");
            return nullptr;
        }
    }
    bool fresh = false;
    NameInfo &name = syms_.Add(t.lower, fresh);
    if (!fresh) {
        Error(line, "'" + t.text + "' is already defined (line " + std::to_string(name.line) + ")");
        return nullptr;
    }
    return &name;
}

// Defines the name in its entry made by NewName; its index in Program::symbols (-1 for a segment).
int Translator::Define(NameInfo &s, int line, const Token &t, SymKind kind, int segment, int size, bool far) {
    s.kind = kind;
    s.name = t.text;
    s.line = line;
    s.segment = segment;
    s.size = static_cast<int8_t>(size);
    s.far = far;
    if (kind != SymKind::kSegment) {
        s.index = static_cast<int>(out_.program.symbols.size());
        out_.program.symbols.push_back(Symbol{segment});
    }
    return s.index;
}

void LineIndex::Place(size_t line) {
    size_t k = lines_[line].hash & mask_;
    while (slots_[k] != 0) k = (k + 1) & mask_;
    slots_[k] = static_cast<uint32_t>(line + 1);
}

void LineIndex::Reserve(size_t lines) {
    lines_.reserve(lines);
    size_t size = 1024;
    while (size < 2 * lines) size *= 2;
    if (size <= slots_.size()) return;
    slots_.assign(size, 0);
    mask_ = size - 1;
    for (size_t i = 0; i < lines_.size(); ++i) Place(i);
}

int LineIndex::Add(std::string_view text, uint32_t hash, Stmt stmt) {
    if (2 * (lines_.size() + 1) > slots_.size()) Reserve(2 * (lines_.size() + 1));
    lines_.push_back({text.data(), static_cast<uint32_t>(text.size()), hash, stmt, -1});
    Place(lines_.size() - 1);
    return static_cast<int>(lines_.size() - 1);
}

// The compiler writes the same instruction lines over and over (a listing of 28,000 lines has some 4,000
// different ones), so an instruction line without a label is read once: a line of the same text inside
// a segment is the same statement. So is a line of the same text as an empty or comment line.
//
// It writes them in runs that come again with a few lines changed (a number, a label), so each known line
// keeps the known line that followed it, and the line that the last such run has at this place is tried
// first, by its bytes where they stand: most often it is the line, found without looking for its end or
// reckoning its hash. A new line takes the place of the run's line; a line that is not kept (a label,
// a directive) is passed over, and the known lines on either side of it follow each other.
void Translator::Pass1() {
    LineReader reader(source_);
    std::string_view text;
    int entry = -1;    // the last known line read, in instrLines_, or -1
    int run = -1;      // the line of the last run at the place of that line
    while (!sawEnd_) { // as with any assembler of this kind, nothing after END is read
        const int guess = instrLines_.After(run);
        int found = guess;
        uint32_t hash = 0;
        if (guess < 0 || !reader.NextIs(instrLines_.Text(guess), text)) {
            if (!reader.Next(text)) break;
            // a line that ends in its colon is most often a new label, which is never a known line: it is
            // tried first, before the line's hash is reckoned
            if (!text.empty() && text.back() == ':' && PlainLabel(lineCount_ + 1, text)) {
                ++lineCount_;
                continue;
            }
            hash = LineIndex::Hash(text);
            found = instrLines_.Find(text, hash);
        }
        if (found >= 0) {
            instrLines_.Follow(entry, found);
            entry = run = found;
        }
        int lineNo = ++lineCount_;
        if (found >= 0) {
            const Stmt seen = instrLines_.StmtOf(found);
            const bool blank = seen.kind == StKind::kNone;
            if (blank || open_.segment >= 0) {
                if (!blank) segHasCode_[open_.segment] = 1;
                stmts_.push_back(seen);
                continue;
            }
        }
        size_t statements = stmts_.size(), errors = errorCount_;
        // most new lines are labels and jumps, read without their tokens where they are plain
        if (!PlainJump(text)) Pass1Line(lineNo, text);
        if (stmts_.size() == statements) stmts_.emplace_back().kind = StKind::kSkipped;
        const Stmt *last = &stmts_.back();
        if (found < 0 && errorCount_ == errors && TextOf(*last).labelSymbol < 0 &&
            (last->kind == StKind::kInstr || last->kind == StKind::kNone)) {
            const int added = instrLines_.Add(text, hash, last->kind == StKind::kNone ? Stmt{} : *last);
            instrLines_.Follow(entry, added);
            entry = added;
            run = guess >= 0 ? guess : added;
        }
    }
}

// A "name:" label at the line's start, defined (`symbol`, or -1 where it is not); false when the line is
// refused. `pos` is moved past it.
bool Translator::LineLabel(int lineNo, int &symbol, const std::vector<Token> &t, size_t &pos) {
    if (t.size() >= 2 && t[0].kind == Tok::kName && IsPunct(t[1], ':') && !IsRegister(t[0].lower)) {
        if (open_.segment < 0) {
            Error(lineNo, "label '" + t[0].text + "' outside a segment");
        } else if (NameInfo *name = NewName(lineNo, t[0])) {
            symbol = Define(*name, lineNo, t[0], SymKind::kLabel, open_.segment, 0, false);
        }
        pos = 2;
    } else if (t.size() >= 2 && t[0].kind == Tok::kName && IsPunct(t[1], ':') && IsRegister(t[0].lower) &&
               (t.size() == 2)) {
        Error(lineNo, "'" + t[0].text + "' is a register and cannot be a label");
        return false;
    }
    return true;
}

void Translator::Pass1Line(int lineNo, std::string_view text) {
    if (text.size() > kMaxLineLength) {
        Error(lineNo, "line longer than " + std::to_string(kMaxLineLength) + " characters");
        return;
    }
    Stmt st;
    lineText_ = text;

    // TITLE takes the rest of its line whatever its bytes, which may not split into tokens: a line that
    // can be one begins with the token "title" all the same, and only such a line is looked at as one
    Tokenize(text, lineTokens_);
    if (!lineTokens_.toks.empty() && IsWord(lineTokens_.toks[0], "title"sv) && Title(lineNo, text)) return;
    if (!lineTokens_.error.empty()) {
        Error(lineNo, lineTokens_.error);
        return;
    }
    std::vector<Token> &t = lineTokens_.toks;
    size_t pos = 0;
    int label = -1;
    if (!LineLabel(lineNo, label, t, pos)) return;
    if (pos >= t.size()) { // a label alone, most of the labels, is told by its kind without a text record
        if (label >= 0) {
            st.kind = StKind::kLabel;
            st.text = label;
        }
        stmts_.push_back(std::move(st));
        return;
    }
    if (label >= 0) TextFor(st).labelSymbol = label;

    const Token &first = t[pos];
    if (first.kind != Tok::kName) {
        Error(lineNo, "'" + first.text + "' cannot begin a statement");
        return;
    }
    const Token *second = pos + 1 < t.size() ? &t[pos + 1] : nullptr;
    if (NamedDirective(lineNo, st, t, pos)) return;
    if (Directive(lineNo, st, first, pos, t)) return;
    if (InstructionLine(lineNo, st, t, pos, second)) stmts_.push_back(std::move(st));
}

// The statement that tells the segment the statements after it lie in.
void Translator::PutSegment(int line, int segment) {
    putSegment_ = segment;
    Put(Statement::Kind::kSegment, line, segment, segment);
}

// The line of a statement that lies 255 lines or more after the one before it.
void Translator::PutFarLine(int line) {
    putSteps_[putCount_] = StatementLines::kFar;
    out_.program.statementLines.far.push_back(line);
    putLine_ = line;
}

void Translator::PutRoom(size_t statements) {
    Program &p = out_.program;
    p.statements.resize(statements);
    p.statementLines.steps.resize(statements);
    putStatements_ = p.statements.data();
    putSteps_ = p.statementLines.steps.data();
    putRoom_ = statements;
}

// The statements put, the room after them given up.
void Translator::PutEnd() {
    out_.program.statements.resize(putCount_);
    out_.program.statementLines.steps.resize(putCount_);
    putRoom_ = putCount_;
}

void Translator::PutDefine(int line, int symbol) {
    Put(Statement::Kind::kDefine, line, out_.program.symbols[symbol].segment, symbol);
}

void Translator::Pass2() {
    p2_ = Pass2State();
    stateNo_ = -1;
    // a statement for every line and one for every name defined
    PutRoom(stmts_.size() + syms_.size());
    SegmentWalk walk;
    int line = 0;
    for (const Stmt &st : stmts_) {
        ++line;
        if (st.kind == StKind::kInstr) { // most lines: one that changes neither the segment nor the state
            const StmtText &text = texts_[st.text];
            if (text.labelSymbol >= 0) PutDefine(line, text.labelSymbol);
            EmitInstr(st, line, walk.open);
            continue;
        }
        const int segment = walk.Next(st.kind);
        if (st.kind == StKind::kLabel) {
            PutDefine(line, st.text);
            continue;
        }
        if (st.text < 0) { // a line that says nothing beyond its kind changes no state but by its kind
            if (st.kind != StKind::kNone && st.kind != StKind::kSkipped) Follow(st, line, segment);
            continue;
        }
        const StmtText &text = texts_[st.text];
        if (text.labelSymbol >= 0) PutDefine(line, text.labelSymbol);
        Follow(st, line, segment);
        if (st.kind == StKind::kProcBegin) PutDefine(line, text.nameSymbol);
        if (st.kind == StKind::kData) EmitData(st, line, segment);
    }
    PutEnd();
}

// The second pass's state after a statement that opens or closes a segment or a procedure, or that
// changes what the segment registers are assumed to hold; `segment` is the one the statement lies in.
void Translator::Follow(const Stmt &st, int line, int segment) {
    if (st.kind == StKind::kSegBegin || st.kind == StKind::kSegEnd || st.kind == StKind::kProcBegin ||
        st.kind == StKind::kProcEnd || st.kind == StKind::kAssume)
        stateNo_ = -1;
    switch (st.kind) {
    case StKind::kSegBegin:
        p2_.segment = segment;
        break;
    case StKind::kSegEnd:
        p2_.segment = -1;
        break;
    case StKind::kProcBegin:
        p2_.inProc = true;
        p2_.farProc = TextOf(st).farProc;
        break;
    case StKind::kProcEnd:
        p2_.inProc = false;
        p2_.farProc = false;
        break;
    case StKind::kAssume:
        Assume(st, line);
        break;
    default:
        break;
    }
}

// The program frame: one STACK segment that holds data only, and a start label in code.
void Translator::CheckFrame() {
    int stackSeg = -1;
    for (size_t i = 0; i < segStack_.size(); ++i)
        if (segStack_[i]) {
            if (stackSeg >= 0)
                Error(segSymbolLine_[i], "a second STACK segment");
            else
                stackSeg = static_cast<int>(i);
        }
    Program &prog = out_.program;
    if (prog.segments.empty() && sawEnd_) Error(endLine_, "the program has no segment");
    if (stackSeg < 0 && !prog.segments.empty()) Error(segSymbolLine_[0], "the program has no STACK segment");
    if (stackSeg >= 0 && segHasCode_[stackSeg])
        Error(segSymbolLine_[stackSeg], "the STACK segment holds instructions");
    if (stackSeg >= 0 && segDataSize_[stackSeg] == 0)
        Error(segSymbolLine_[stackSeg], "the STACK segment is empty");
    if (stackSeg >= 0) {
        prog.stackSegment = stackSeg;
        prog.stackSize = static_cast<uint32_t>(segDataSize_[stackSeg] & 0xFFFF);
    }
    if (sawEnd_ && !endLabel_.empty()) {
        const NameInfo *start = syms_.Find(endLabel_);
        if (!start)
            Error(endLine_, "start label '" + endLabelText_ + "' is not defined");
        else if (start->kind != SymKind::kProc && start->kind != SymKind::kLabel)
            Error(endLine_,
                  "start label '" + start->name + "' is " + KindWord(start->kind) + ", not a code label");
        else
            prog.startSymbol = start->index;
    }
}

CheckedSource Translator::Run() {
    open_ = OpenState();
    // the compiler's lines are some 26 bytes long, one in six is new, one in ten is a new instruction line
    // (the table of those is made for them at once: its slots are written to when it is made) and one in
    // eighteen has a label
    stmts_.reserve(source_.size() / 16 + 1);
    instrLines_.Reserve(source_.size() / 250 + 16);
    texts_.reserve(source_.size() / 100 + 16);
    checks_.reserve(source_.size() / 200 + 16);
    out_.program.instructions.reserve(source_.size() / 200 + 16);
    syms_.reserve(source_.size() / 450 + 16);
    out_.program.symbols.reserve(source_.size() / 200 + 16);
    Pass1();
    instrLines_.Clear();
    if (lineMap_) {
        std::vector<std::string_view> lines = SplitLineViews(source_);
        out_.lines.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            out_.lines[i].line = static_cast<int>(i + 1);
            out_.lines[i].text = lines[i];
        }
    }
    int lastLine = lineCount_; // without END every line has been read
    if (!sawEnd_) {
        if (open_.segment >= 0)
            Error(lastLine,
                  "segment '" + out_.program.segments[open_.segment].name + "' is not closed (ENDS missing)");
        Error(lastLine, "END missing at the end of the file");
    }
    CheckFrame();
    if (lineMap_) {
        SegmentWalk walk;
        for (size_t i = 0; i < stmts_.size(); ++i) {
            const Stmt &st = stmts_[i];
            const int segment = walk.Next(st.kind);
            if (st.kind == StKind::kSkipped) continue;
            LineInfo &l = out_.lines[i];
            l.segment = segment;
            if (st.kind == StKind::kData || st.kind == StKind::kInstr) l.emits = true;
        }
    }
    Pass2();
    std::stable_sort(out_.errors.begin(), out_.errors.end(),
                     [](const Diagnostic &a, const Diagnostic &b) { return a.line < b.line; });
    return std::move(out_);
}

void Translator::StartSizing() {
    // The label ahead is symbol 0, never placed.
    ahead_.kind = SymKind::kLabel;
    ahead_.index = static_cast<int>(out_.program.symbols.size());
    out_.program.symbols.push_back(Symbol{-1});
    // A listing defines a new label on one line in eighteen: room for those of some thousands of lines
    // from the start, instead of the names moved to a table twice the size again and again.
    syms_.reserve(1024);
    out_.program.symbols.reserve(4096);
    symbolAt_.reserve(4096);
    // The texts of the lines kept, with room enough from the start that they are not copied to a larger
    // pool again and again: the room is only taken (in pages) as it is written.
    sized_.Reserve(1 << 18, 8192);
    shapes_.Reserve(1 << 16, 2048);
}

// What the second pass does with a statement, at once; the bytes of an instruction. The statement has
// just been read, so the segment it lies in is the one open now (a SEGMENT line's own, once it is read).
uint32_t Translator::SizeStatement(const Stmt &st) {
    symbolAt_.resize(out_.program.symbols.size(), -1);
    segmentAt_.resize(out_.program.segments.size(), 0);
    const int segment = open_.segment;
    Follow(st, lineCount_, segment);
    switch (st.kind) {
    case StKind::kData: {
        if (TextOf(st).nameSymbol >= 0) symbolAt_[TextOf(st).nameSymbol] = segmentAt_[segment];
        segmentAt_[segment] += static_cast<int64_t>(ValuesOf(st).size() * TextOf(st).dataSize);
        break;
    }
    case StKind::kInstr: {
        ahead_.segment = p2_.segment;
        Instruction in;
        uint32_t size =
            CheckInstruction(lineCount_, TextOf(st), in) ? WidestSize(in, symbolAt_) : kLongestInstruction;
        segmentAt_[segment] += size;
        return size;
    }
    default:
        break;
    }
    return 0;
}

void SizeCache::Place(Entry &e) {
    size_t k = e.hash & mask_;
    while (slots_[k] != 0) k = (k + 1) & mask_;
    slots_[k] = static_cast<uint32_t>(&e - entries_.data() + 1);
    e.slot = static_cast<uint32_t>(k);
}

bool SizeCache::Add(std::string_view text, uint32_t hash, uint32_t bytes) {
    if (pool_.size() + text.size() > UINT32_MAX) return false; // too many texts to keep: sized again instead
    if (2 * (entries_.size() + 1) > slots_.size()) {
        const size_t size = slots_.empty() ? 1024 : 2 * slots_.size();
        slots_.assign(size, 0);
        mask_ = size - 1;
        for (Entry &e : entries_) Place(e);
    }
    entries_.push_back(
        {static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(text.size()), hash, bytes, 0});
    pool_.append(text);
    Place(entries_.back());
    return true;
}

void SizeCache::Reserve(size_t textBytes, size_t lines) {
    pool_.reserve(textBytes);
    entries_.reserve(lines);
}

void SizeCache::Clear() {
    for (const Entry &e : entries_) slots_[e.slot] = 0;
    entries_.clear();
    pool_.clear();
}

namespace {

// The words of the lines sized are found and lowered in one lookup a byte (kLineBytes), and the blanks
// between them, which are most of a line's bytes, passed in one.
bool IsBlank(char c) {
    return kLineBytes.blank[static_cast<unsigned char>(c)];
}

// The word from text[i] in lower case into `out` (room for `room` bytes); its end, or npos when it is
// longer than the room.
size_t LowerWord(std::string_view text, size_t i, char *out, size_t room, size_t &length) {
    const size_t stop = std::min(text.size(), i + room);
    size_t j = i;
    for (char c; j < stop && (c = kLineBytes.nameLower[static_cast<unsigned char>(text[j])]) != 0; ++j)
        out[j - i] = c;
    // a word longer than the room is passed to its end, unlowered
    while (j < text.size() && kLineBytes.nameLower[static_cast<unsigned char>(text[j])] != 0) ++j;
    length = j - i;
    return length > room ? std::string_view::npos : j;
}

size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

// A word of up to eight bytes as one number, its first byte lowest: made in as many steps as the word
// has bytes (most names looked up have two or three).
uint64_t ShortWordKey(std::string_view word) {
    uint64_t key = 0;
    for (size_t i = 0; i < word.size(); ++i) key |= uint64_t{static_cast<unsigned char>(word[i])} << 8 * i;
    return key;
}

// A reserved word's key (capital letters and digits, its first byte highest, not 0) in lower case, as
// PackWord packs the words of a WordSet: the bit 20h set in each byte of the word (a digit has it
// already), and the zero bytes after the word, the low ones, left as they are.
constexpr uint64_t LowerKey(uint64_t key) {
    return key | 0x2020202020202020ull << (std::countr_zero(key) & ~7);
}
static_assert(LowerKey(PackWord("MOVSB")) == PackWord("movsb") &&
              LowerKey(PackWord("CR0")) == PackWord("cr0"));

// Every word a new name cannot be, in lower case, in one table: the registers, the 386 registers, the
// dialect's mnemonics and keywords, the other words of the assembler and the reserved words, each
// packed by PackWord. A name not yet defined is checked against them once for each jump to it, again
// where it is defined (on one line in ten that the compiler writes), and each operand of a line that is
// a name alone: one lookup instead of a search of each set. Open addressing over a power of two slots, 0
// for an empty one (no word packs to 0). The table is made at the first lookup from the keys as the
// sets hold them, none unpacked nor packed again.
class RefusedWords {
  public:
    RefusedWords() : slots_(kSlots, 0) {
        for (char a = 'a'; a <= 'z'; ++a) // every register has two letters
            for (char b = 'a'; b <= 'z'; ++b)
                if (const char pair[2] = {a, b}; IsRegister(std::string_view(pair, 2)))
                    AddKey(PackWord(std::string_view(pair, 2)));
        for (uint64_t key : kReg386.keys) AddKey(key);
        for (uint64_t key : kDialectMnemonics.keys) AddKey(key);
        for (uint64_t key : kDialectKeywords.keys) AddKey(key);
        for (uint64_t key : kOtherReserved.keys) AddKey(key);
        for (uint64_t key : AssemblerReservedKeys()) AddKey(LowerKey(key));
    }
    // Whether the word (of one to eight bytes) is one of them.
    bool Has(std::string_view word) const { return HasKey(PackWord(word)); }

  private:
    // at least twice the words (some 970), so that a lookup takes one or two probes, in 16 KiB
    static constexpr size_t kSlots = 2048;
    static size_t SlotOf(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 53); }
    bool HasKey(uint64_t key) const {
        for (size_t k = SlotOf(key);; k = (k + 1) & (kSlots - 1)) {
            if (slots_[k] == key) return true;
            if (slots_[k] == 0) return false;
        }
    }
    void AddKey(uint64_t key) {
        if (key == 0 || HasKey(key)) return;
        size_t k = SlotOf(key);
        while (slots_[k] != 0) k = (k + 1) & (kSlots - 1);
        slots_[k] = key;
    }
    std::vector<uint64_t> slots_;
};

// Whether a name (lower case, not empty) is refused as a new name: '$' alone, a register or a reserved
// word. Every register and reserved word begins with a letter and has at most eight, so a name of '$',
// '@' or '_' (the compiler's labels) or a longer one is looked up no further.
bool CannotBeName(std::string_view name) {
    if (!IsLetter(static_cast<unsigned char>(name[0]))) return name == "$"sv;
    if (name.size() > 8) return false;
    static const RefusedWords refused;
    return refused.Has(name);
}

} // namespace

namespace {

// The end of the name that begins at text[i] (of name characters, none a blank).
size_t NameEnd(std::string_view text, size_t i) {
    while (i < text.size() && kLineBytes.inName[static_cast<unsigned char>(text[i])]) ++i;
    return i;
}

// The `length` bytes at `from` in lower case, written to `to`.
void LowerInto(const char *from, size_t length, char *to) {
    for (size_t k = 0; k < length; ++k)
        to[k] = from[k] >= 'A' && from[k] <= 'Z' ? static_cast<char>(from[k] - 'A' + 'a') : from[k];
}

// Whether the word of name characters at `word` is "short" in any case: setting the bit 20h makes a
// letter of a name character only where it was that letter in either case.
bool IsShortWord(const char *word, size_t length) {
    constexpr std::string_view kShort = "short";
    if (length != kShort.size()) return false;
    for (size_t k = 0; k < length; ++k)
        if ((word[k] | 0x20) != kShort[k]) return false;
    return true;
}

} // namespace

bool ReadPlainJump(std::string_view text, PlainJumpLine &jump) {
    if (text.size() > kMaxLineLength) return false;
    size_t start = SkipBlanks(text, 0);
    // every jump, call and loop begins with one of these letters: most other lines stop here
    if (start == text.size() ||
        ((text[start] | 0x20) != 'j' && (text[start] | 0x20) != 'c' && (text[start] | 0x20) != 'l'))
        return false;
    size_t end = NameEnd(text, start);
    char word[8];
    if (end - start > sizeof word) return false;
    LowerInto(text.data() + start, end - start, word);
    jump.mnemonic = MnemonicOf(std::string_view(word, end - start));
    if (jump.mnemonic < Mnemonic::kCall || jump.mnemonic > Mnemonic::kLoop ||
        jump.mnemonic == Mnemonic::kRet || jump.mnemonic == Mnemonic::kRetf)
        return false;
    jump.isShort = false;
    for (int words = 0;; ++words) { // the name, or short and the name
        start = SkipBlanks(text, end);
        end = NameEnd(text, start);
        if (end == start || end - start > kMaxNameLength ||
            !IsNameStart(static_cast<unsigned char>(text[start])))
            return false;
        if (words == 1 || !IsShortWord(text.data() + start, end - start)) break;
        jump.isShort = true;
    }
    jump.nameAt = start;
    jump.nameLength = end - start;
    const size_t after = SkipBlanks(text, end);
    return after == text.size() || text[after] == ';';
}

// A line "[blanks] name: [blanks] [;comment]" inside a segment: a label alone, the name defined (or
// refused, its error told) and the statement put as Pass1Line would do it. False, with nothing done, for
// any other line, and for a register before the colon, for which Pass1Line has a message of its own.
bool Translator::PlainLabel(int lineNo, std::string_view text) {
    if (open_.segment < 0 || text.size() > kMaxLineLength) return false;
    const size_t start = SkipBlanks(text, 0);
    if (start == text.size() || !IsNameStart(static_cast<unsigned char>(text[start]))) return false;
    const size_t end = NameEnd(text, start);
    if (end == text.size() || text[end] != ':') return false;
    const size_t after = SkipBlanks(text, end + 1);
    if (after < text.size() && text[after] != ';') return false;
    const size_t length = end - start;
    if (length > kMaxNameLength) return false;
    char word[kMaxNameLength];
    LowerInto(text.data() + start, length, word);
    Token label;
    label.kind = Tok::kName;
    label.text = text.substr(start, length);
    label.lower = std::string_view(word, length);
    if (IsRegister(label.lower)) return false;
    NameInfo *name = NewName(lineNo, label);
    // a name refused leaves a line that says nothing
    stmts_.push_back(
        name ? Stmt{StKind::kLabel, Define(*name, lineNo, label, SymKind::kLabel, open_.segment, 0, false)}
             : Stmt{});
    return true;
}

// A plain jump line inside a segment (ReadPlainJump) whose second word does not make it a directive
// (SEGMENT, PROC, db...): its statement put as Pass1Line would put it, with where its name lies.
bool Translator::PlainJump(std::string_view text) {
    PlainJumpLine jump;
    if (open_.segment < 0 || !ReadPlainJump(text, jump)) return false;
    if (!jump.isShort && jump.nameLength <= 8) {
        char word[8];
        LowerInto(text.data() + jump.nameAt, jump.nameLength, word);
        if (IsNamedDirective(WordKey(std::string_view(word, jump.nameLength)))) return false;
    }
    segHasCode_[open_.segment] = 1;
    Stmt st;
    st.kind = StKind::kInstr;
    StmtText &record = TextFor(st);
    record.source = text;
    record.operandsAt = 1;
    record.jumpNameAt = static_cast<uint16_t>(jump.nameAt);
    record.mnemonic = jump.mnemonic;
    record.shortJump = jump.isShort;
    stmts_.push_back(st);
    return true;
}

// A line "[blanks] mnemonic [short] name [blanks] [;comment]" of a jump, call or loop whose name is a
// near code label of the open segment, or not yet defined: its bytes do not depend on which label it
// names. Returns its entry in jumps_ (by the mnemonic and "short"), or -1 for any other line. Read
// without a token or a string made, as most lines the compiler writes that are not seen before are jumps.
Mnemonic Translator::FirstWordMnemonic(std::string_view lower) {
    const uint64_t key = ShortWordKey(lower);
    std::pair<uint64_t, Mnemonic> &seen = firstWords_[(key * 0x9E3779B97F4A7C15ull) >> 60];
    if (seen.first != key) seen = {key, MnemonicOf(lower)};
    return seen.second;
}

int Translator::JumpToNearLabel(std::string_view text) {
    if (text.size() > kMaxLineLength) return -1;
    char word[kMaxNameLength];
    size_t length = 0;
    size_t start = SkipBlanks(text, 0);
    // every jump, call and loop begins with one of these letters: most other lines stop here
    if (start == text.size() ||
        ((text[start] | 0x20) != 'j' && (text[start] | 0x20) != 'c' && (text[start] | 0x20) != 'l'))
        return -1;
    size_t end = LowerWord(text, start, word, 8, length);
    if (end == std::string_view::npos) return -1;
    if (length == 0) return -1;
    const Mnemonic m = FirstWordMnemonic(std::string_view(word, length));
    if (m < Mnemonic::kCall || m > Mnemonic::kLoop || m == Mnemonic::kRet || m == Mnemonic::kRetf) return -1;
    int key = 2 * (static_cast<int>(m) - static_cast<int>(Mnemonic::kCall));
    start = SkipBlanks(text, end);
    if (start == end) return -1; // a blank after the mnemonic
    end = LowerWord(text, start, word, kMaxNameLength, length);
    if (end == std::string_view::npos) return -1;
    std::string_view name(word, length);
    if (name == "short"sv && m != Mnemonic::kCall) {
        ++key;
        start = SkipBlanks(text, end);
        if (start == end) return -1;
        end = LowerWord(text, start, word, kMaxNameLength, length);
        if (end == std::string_view::npos) return -1;
        name = std::string_view(word, length);
    }
    const size_t after = SkipBlanks(text, end);
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0])) ||
        (after < text.size() && text[after] != ';'))
        return -1;
    const NameInfo *found = syms_.Find(name);
    if (!found) return CannotBeName(name) ? -1 : key; // a label ahead, unless the name cannot be one
    const NameInfo &n = *found;
    return (n.kind == SymKind::kLabel || (n.kind == SymKind::kProc && !n.far)) && n.segment == open_.segment
               ? key
               : -1;
}

// The bytes that stand for the name or the number taken out of a line's shape: a line that holds one
// before that operand has no shape.
constexpr char kNameMark = '\x01';
constexpr char kNumberMark = '\x02';
// The most bytes of a shape: the line, the mark and what the operand is.
constexpr size_t kMaxShapeLength = kMaxLineLength + 16;

// What decides the bytes of a number written alone as an operand (letters and digits from a digit on, as
// the full reading takes them): whether it fits a byte, a byte sign-extended to a word (up to 7Fh, and
// from FF80h on), a word, or none; -1 for digits that make no number.
static int ValueClass(std::string_view digits) {
    uint64_t v = 0;
    if (!NumberValue(digits, v)) return -1;
    return v <= 0x7F ? 0 : v <= 0xFF ? 1 : v < 0xFF80 ? 2 : v <= 0xFFFF ? 3 : 4;
}

// The shape of an instruction line "[blanks] mnemonic blanks operands [;comment]" with one operand that
// is a name alone (no register, no reserved word) or a number alone: the line with that operand taken
// out and, in its place, a mark and what decides its bytes. For a name, its kind, segment, size and
// distance (a name not yet defined, those of the label ahead that it stands for): the offset of a name
// alone is written in a word, so its value changes no byte count. For a number, its ValueClass. Two
// lines of the same shape read the same. The compiler writes such lines for each variable, literal and
// number it moves ("lea si,$12", "mov ax,sum", "mov ax,25"). Written into `shape` (kMaxShapeLength
// bytes); returns its length, or 0 for a line of no shape. The first operand that can be taken out is;
// a string or a mark before it leaves the line without a shape.
size_t Translator::OperandShape(std::string_view text, char *shape) const {
    if (text.size() > kMaxLineLength) return 0;
    size_t i = SkipBlanks(text, 0);
    const size_t mnemonic = i;
    while (i < text.size() && kLineBytes.inName[static_cast<unsigned char>(text[i])]) ++i;
    if (i == mnemonic || i == text.size() || !IsBlank(text[i])) return 0;
    char word[kMaxNameLength];
    char what[1 + 3 + sizeof(int32_t)];
    size_t whatSize = 0;
    for (size_t start = SkipBlanks(text, i); start < text.size();) {
        size_t length = 0;
        size_t end = start;
        const unsigned char first = static_cast<unsigned char>(text[start]);
        if (IsNameStart(first)) {
            end = LowerWord(text, start, word, kMaxNameLength, length);
            if (end == std::string_view::npos) return 0;
        } else if (IsDigit(first)) {
            while (end < text.size() && (IsLetter(static_cast<unsigned char>(text[end])) ||
                                         IsDigit(static_cast<unsigned char>(text[end]))))
                ++end;
        }
        const size_t after = SkipBlanks(text, end);
        if (end != start && (after == text.size() || text[after] == ',' || text[after] == ';')) {
            const std::string_view name(word, length);
            int valueClass = -1;
            if (length != 0 && !CannotBeName(name)) {
                const NameInfo *found = syms_.Find(name);
                const NameInfo &n = found ? *found : ahead_;
                const int32_t segment = found ? n.segment : p2_.segment;
                what[0] = kNameMark;
                what[1] = static_cast<char>(n.kind);
                what[2] = static_cast<char>(n.size);
                what[3] = static_cast<char>(n.far);
                std::memcpy(what + 4, &segment, sizeof segment);
                whatSize = 4 + sizeof segment;
            } else if (length == 0 && (valueClass = ValueClass(text.substr(start, end - start))) >= 0) {
                what[0] = kNumberMark;
                what[1] = static_cast<char>(valueClass);
                whatSize = 2;
            }
            if (whatSize != 0) {
                char *to = std::copy_n(text.data(), start, shape);
                to = std::copy_n(what, whatSize, to);
                to = std::copy(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), to);
                return static_cast<size_t>(to - shape);
            }
        }
        // on to the next operand
        size_t k = end;
        while (k < text.size() && text[k] != ',') {
            if (text[k] == ';' || text[k] == '\'' || text[k] == kNameMark || text[k] == kNumberMark) return 0;
            ++k;
        }
        if (k == text.size()) return 0;
        start = SkipBlanks(text, k + 1);
    }
    return 0;
}

// A line "[blanks] name: [blanks] [;comment]" inside a segment that defines a new code label, which
// is all it does: the name defined as the full reading of the line defines it. False, with nothing
// done, for any other line (a name that is defined already or cannot be one is left to that reading
// and its message). Read without a token made, as the compiler writes a new label on one line in
// eighteen.
bool Translator::NewLabelLine(int lineNo, std::string_view text) {
    if (text.size() > kMaxLineLength) return false;
    char word[kMaxNameLength];
    size_t length = 0;
    const size_t start = SkipBlanks(text, 0);
    if (start == text.size() || !IsNameStart(static_cast<unsigned char>(text[start]))) return false;
    const size_t end = LowerWord(text, start, word, kMaxNameLength, length);
    if (end == std::string_view::npos || end == text.size() || text[end] != ':') return false;
    const size_t after = SkipBlanks(text, end + 1);
    if (after < text.size() && text[after] != ';') return false;
    const std::string_view name(word, length);
    if (CannotBeName(name)) return false;
    bool fresh = false;
    NameInfo &entry = syms_.Add(name, fresh); // a name defined already is found and left as it is
    if (!fresh) return false;
    // Defined as Define defines a label, save its name as first written: that is read only for the
    // messages, and the sizer tells none, so the thousands of labels of a listing are not copied again.
    entry.kind = SymKind::kLabel;
    entry.line = lineNo;
    entry.segment = open_.segment;
    entry.size = 0;
    entry.far = false;
    entry.index = static_cast<int>(out_.program.symbols.size());
    out_.program.symbols.push_back(Symbol{open_.segment});
    symbolAt_.resize(out_.program.symbols.size(), -1);
    return true;
}

// Whether a line says nothing: blanks and a comment, or blanks alone, as the full reading finds (no
// token and no title). The compiler writes a comment of its own text on one line in seven.
static bool SaysNothing(std::string_view text) {
    if (text.size() > kMaxLineLength) return false;
    const size_t start = SkipBlanks(text, 0);
    return start == text.size() || text[start] == ';';
}

// An instruction line without a label reads the same wherever it stands in a segment, as long as no
// SEGMENT, PROC or ASSUME line comes between: its bytes are looked up by its text, those of a jump to a
// near label by its mnemonic alone, and those of a line with a name or a number alone as an operand by its
// shape.
Translator::SizedLine Translator::SizeLine(std::string_view text) {
    const int lineNo = ++lineCount_;
    if (sawEnd_) return {};
    int jump = -1;
    const int segment = open_.segment;
    // A line that ends in its colon is tried for a new label first, before its text is hashed and looked
    // up: the compiler writes one on one line in eighteen, each of a name not seen before, and no such
    // line is ever kept in sized_ nor is it a jump.
    const bool labelTried = segment >= 0 && !text.empty() && text.back() == ':';
    if (labelTried && NewLabelLine(lineNo, text)) return {};
    if (SaysNothing(text)) return {0, segment >= 0};
    const uint32_t hash = LineIndex::Hash(text);
    char shape[kMaxShapeLength];
    size_t shapeLength = 0;
    uint32_t shapeHash = 0;
    bool repeats = true;
    if (segment >= 0) {
        int64_t known = sized_.Find(text, hash);
        if (known < 0 && (jump = JumpToNearLabel(text)) >= 0 && jumps_[jump] != 0) known = jumps_[jump];
        if (known < 0 && jump < 0) {
            if (!labelTried && NewLabelLine(lineNo, text)) return {};
            if ((shapeLength = OperandShape(text, shape)) != 0) {
                shapeHash = LineIndex::Hash(std::string_view(shape, shapeLength));
                known = shapes_.Find(std::string_view(shape, shapeLength), shapeHash);
                // the same line again is then found by its text
                if (known >= 0) repeats = sized_.Add(text, hash, static_cast<uint32_t>(known));
            }
        }
        if (known >= 0) {
            segmentAt_[segment] += known;
            return {static_cast<uint32_t>(known), repeats};
        }
    }
    const size_t errors = errorCount_;
    stmts_.clear(); // each line's statement is done with once it is read
    texts_.clear();
    values_.clear();
    Pass1Line(lineNo, text);
    if (stmts_.empty()) {
        if (errorCount_ == errors || segment < 0) return {};
        segmentAt_[segment] += kLongestInstruction;
        return {kLongestInstruction, false};
    }
    const Stmt &st = stmts_.back();
    const uint32_t size = SizeStatement(st);
    if (st.kind != StKind::kInstr && st.kind != StKind::kNone) {
        sized_.Clear();
        shapes_.Clear();
        jumps_.fill(0);
        ++sizingState_;
    } else if (segment >= 0 && TextOf(st).labelSymbol < 0 && errorCount_ == errors) {
        if (jump >= 0) {
            jumps_[jump] = size;
            return {size, true};
        }
        if (shapeLength != 0 && st.kind == StKind::kInstr)
            shapes_.Add(std::string_view(shape, shapeLength), shapeHash, size);
        return {size, sized_.Add(text, hash, size)};
    }
    return {size, false};
}

void Translator::CountRepeats(uint32_t lines, uint64_t bytes) {
    lineCount_ += static_cast<int>(lines);
    if (!sawEnd_ && open_.segment >= 0) segmentAt_[open_.segment] += static_cast<int64_t>(bytes);
}

class LineSizer::Reader : public Translator {
  public:
    Reader() : Translator("", false) { StartSizing(); }
};

LineSizer::LineSizer() : reader_(std::make_unique<Reader>()) {}
LineSizer::~LineSizer() = default;

uint32_t LineSizer::Add(std::string_view line) {
    if (repeatedLines_ != 0) {
        reader_->CountRepeats(repeatedLines_, repeatedBytes_);
        repeatedLines_ = 0;
        repeatedBytes_ = 0;
    }
    const Translator::SizedLine sized = reader_->SizeLine(line);
    codeBytes_ += sized.bytes;
    lastRepeats_ = sized.repeats;
    state_ = reader_->SizingState();
    return sized.bytes;
}

CheckedSource Check(std::string_view source, bool lineMap) {
    Translator t(source, lineMap);
    return t.Run();
}

} // namespace asm86
