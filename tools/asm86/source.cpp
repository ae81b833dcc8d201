// asm86: reads and checks the dialect of Microsoft-style 8086 assembly that the compiler writes and
// hands the encoder a checked program: names resolved, operand forms and sizes checked, the segment
// register of every memory operand chosen by ASSUME. Also the sizing of a text line by line (LineSizer).
#include "program.h"

#include "encode.h"

#include "asmwords/reserved.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>

namespace asm86 {

using namespace std::string_view_literals;

namespace {

// The lines of a text one by one, as views of it: CR LF, a lone LF or a lone CR end a line; Ctrl-Z ends
// the text.
class LineReader {
  public:
    // Without a Ctrl-Z find gives npos, and substr keeps the whole text. The reader holds pointers
    // into the bytes, so these must outlive it and the lines it hands out.
    explicit LineReader(std::string_view bytes) {
        bytes = bytes.substr(0, bytes.find('\x1a')); // Ctrl-Z ends a DOS text file
        p_ = bytes.data();
        end_ = p_ + bytes.size();
    }
    // Returns false once the text is used up. A line end at the very end of the text opens no
    // further line: "a" LF gives one line, while "a" LF LF gives "a" and an empty one.
    bool Next(std::string_view &line) {
        if (p_ >= end_) return false;
        // the line ends at the first CR or LF: look for LF, then for a CR before it
        const char *lf = static_cast<const char *>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
        // Without an LF the search for a CR runs to the end of the text, so a text with lone CRs
        // is split as well.
        const char *stop = lf ? lf : end_;
        const char *eol = stop;
        if (stop > p_ && stop[-1] == '\r') --eol; // CR LF: a CR further on would end the line sooner
        const char *cr = static_cast<const char *>(std::memchr(p_, '\r', static_cast<size_t>(eol - p_)));
        // A CR before the end found so far is a line end by itself: "a" CR "b" LF gives "a" now
        // and "b" on the next call.
        if (cr) eol = cr;
        line = std::string_view(p_, static_cast<size_t>(eol - p_));
        // Steps over the line end: two bytes for CR LF, one for a lone CR or LF, none where the
        // text stopped without one. The test of eol + 1 keeps a CR in the last byte from being
        // followed by a read past the end.
        p_ = eol == end_ ? end_ : eol + (*eol == '\r' && eol + 1 < end_ && eol[1] == '\n' ? 2 : 1);
        return true;
    }

  private:
    const char *p_ = nullptr, *end_ = nullptr;
};

} // namespace

// The views point into `bytes`, which must live as long as they are used.
std::vector<std::string_view> SplitLineViews(std::string_view bytes) {
    std::vector<std::string_view> lines;
    // Room is reckoned at 16 bytes a line, less than the usual length, so that the vector seldom
    // has to grow: 2600 bytes make room for 163 lines where about 100 are likely.
    lines.reserve(bytes.size() / 16 + 1); // the compiler's lines are some 26 bytes long
    LineReader reader(bytes);
    for (std::string_view line; reader.Next(line);) lines.push_back(line);
    return lines;
}

// Copies each line, so this result does not depend on the life of `bytes`.
std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    for (std::string_view l : SplitLineViews(bytes)) lines.emplace_back(l);
    return lines;
}

namespace {

// Letters and digits are those of ASCII: a byte of code page 866 above 7Fh is neither.
bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Works on a copy and changes only A to Z, whatever the locale, so bytes above 7Fh stay as they
// are. Keys of the symbol table and words compared with the tables are in this form.
std::string Lower(std::string s) {
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A digit is left out here, which is how Tokenize tells a number from a name by its first
// character.
bool IsNameStart(unsigned char c) {
    return IsLetter(c) || c == '$' || c == '@' || c == '_';
}
bool IsNameChar(unsigned char c) {
    return IsLetter(c) || IsDigit(c) || c == '$' || c == '@' || c == '_';
}

// A hash of a text eight bytes at a time: the lines and names asm86 looks up are short, and the
// library's hash of strings costs more than the rest of the lookup.
struct TextHash {
    using is_transparent = void;
    // The length goes into the start value because the last bytes are padded with zeros: without
    // it a text and the same text with a zero byte after it would hash alike.
    size_t operator()(std::string_view s) const {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            // memcpy reads eight bytes from any address, as the text need not be aligned.
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        // The tail of 0 to 7 bytes fills the low places of a zeroed word. A text of 11 bytes takes
        // one round above and leaves 3 bytes for here.
        uint64_t w = 0;
        if (i < s.size()) std::memcpy(&w, s.data() + i, s.size() - i);
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        // Folds the high bits, where the multiplication mixes best, into the low ones.
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

// ---------------------------------------------------------------------------------------------------
// Registers and reserved words

const char *const kReg8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
// The place in the table is the register's number, so the order must stay that of Reg16: "bx"
// stands at 3 and BX is 3.
const char *const kReg16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
// In the order of Sreg. The same numbers index Pass2State::assume.
const char *const kSreg[] = {"es", "cs", "ss", "ds"};

// Registers have two letters: a word of another length is none.
int FindIn(const char *const *table, int n, const std::string &lower) {
    // Besides being quick, this test guards the loop, which reads two characters without asking
    // for the length. The word must already be in lower case.
    if (lower.size() != 2) return -1;
    for (int i = 0; i < n; ++i)
        if (lower[0] == table[i][0] && lower[1] == table[i][1]) return i;
    return -1;
}
int Reg8Number(const std::string &l) {
    return FindIn(kReg8, 8, l);
}
int Reg16Number(const std::string &l) {
    return FindIn(kReg16, 8, l);
}
int SregNumber(const std::string &l) {
    return FindIn(kSreg, 4, l);
}

// A word of up to eight letters as one number, its first letter highest: numbers sort as the words do.
constexpr uint64_t PackWord(std::string_view w) {
    // Each letter moves the ones before it up by eight bits, and zeros fill the places after the
    // word. "je" becomes 6A65000000000000h, below "jge" (6A67...), just as in the alphabet.
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v = v << 8 | (i < w.size() ? static_cast<unsigned char>(w[i]) : 0u);
    return v;
}

// A fixed set of words of up to eight letters, sorted so that a lookup is a binary search over numbers:
// nothing to build when asm86 starts, and no text compared.
template <size_t N>
struct WordSet {
    std::array<uint64_t, N> keys{};
    constexpr explicit WordSet(const std::string_view (&words)[N]) {
        // A word too long for eight bytes is stored as 0, which Sorted then refuses: a zero cannot
        // come first, and behind any other key it breaks the order.
        for (size_t i = 0; i < N; ++i) keys[i] = words[i].size() <= 8 ? PackWord(words[i]) : 0;
    }
    bool count(std::string_view w) const {
        // PackWord looks at eight letters only, so a longer word has to be turned away first, or
        // it would match a table word equal to its beginning.
        return !w.empty() && w.size() <= 8 && std::binary_search(keys.begin(), keys.end(), PackWord(w));
    }
    // Meant for a static_assert: the binary search in count finds words reliably only in a sorted
    // table.
    constexpr bool Sorted() const { return std::is_sorted(keys.begin(), keys.end()) && keys[0] != 0; }
};

// Kept apart from the 8086 registers so that a message can name the reason. IsRegister is false
// for these words, so wherever both sorts matter this table is asked as well.
constexpr WordSet<19> kReg386({"cr0", "cr2", "cr3", "dr0", "dr1", "dr2", "dr3", "dr6", "dr7", "eax", "ebp",
                               "ebx", "ecx", "edi", "edx", "esi", "esp", "fs", "gs"});

// Covers the byte, word and segment registers of the 8086.
bool IsRegister(const std::string &l) {
    return Reg8Number(l) >= 0 || Reg16Number(l) >= 0 || SregNumber(l) >= 0;
}

// The mnemonics of the dialect.
constexpr WordSet<31> kDialectMnemonics({"add", "and",  "call", "cld", "cmp",   "dec", "div", "inc",
                                         "int", "je",   "jg",   "jge", "jl",    "jle", "jmp", "jne",
                                         "jnz", "lea",  "loop", "mov", "movsb", "mul", "neg", "or",
                                         "pop", "push", "rep",  "ret", "std",   "sub", "xor"});

// The directives and operators of the dialect: they cannot be names.
constexpr WordSet<17> kDialectKeywords({"assume", "byte", "db", "dup", "dw", "end", "endp", "ends", "far",
                                        "near", "page", "proc", "ptr", "segment", "short", "title", "word"});

// Further words that a Microsoft macro assembler knows: not instructions of the dialect, and no names
// either, since that assembler refuses them as names (so do all the words of asmwords/reserved.txt).
constexpr WordSet<144> kOtherReserved{
    {"aaa",   "aad",    "aam",    "aas",     "adc",     "assume", "byte",  "cbw",   "clc",   "cli",
     "cmc",   "cmps",   "cmpsb",  "cmpsw",   "comment", "cwd",    "daa",   "das",   "db",    "dd",
     "dq",    "dt",     "dup",    "dw",      "dword",   "end",    "endp",  "ends",  "eq",    "equ",
     "esc",   "even",   "extern", "extrn",   "far",     "ge",     "group", "gt",    "high",  "hlt",
     "idiv",  "imul",   "in",     "include", "into",    "iret",   "ja",    "jae",   "jb",    "jbe",
     "jc",    "jcxz",   "jna",    "jnae",    "jnb",     "jnbe",   "jnc",   "jng",   "jnge",  "jnl",
     "jnle",  "jno",    "jnp",    "jns",     "jo",      "jp",     "jpe",   "jpo",   "js",    "jz",
     "label", "lahf",   "lds",    "le",      "length",  "les",    "lock",  "lods",  "lodsb", "lodsw",
     "loope", "loopne", "loopnz", "loopz",   "low",     "lt",     "mod",   "movs",  "movsw", "name",
     "ne",    "near",   "nop",    "not",     "nothing", "offset", "org",   "out",   "page",  "popf",
     "proc",  "ptr",    "public", "pushf",   "qword",   "rcl",    "rcr",   "repe",  "repne", "repnz",
     "repz",  "retf",   "retn",   "rol",     "ror",     "sahf",   "sal",   "sar",   "sbb",   "scas",
     "scasb", "scasw",  "seg",    "segment", "shl",     "short",  "shr",   "size",  "stc",   "sti",
     "stos",  "stosb",  "stosw",  "subttl",  "tbyte",   "test",   "this",  "title", "type",  "wait",
     "word",  "xchg",   "xlat",   "xlatb"}};
// A word added in the wrong place stops the build here, instead of being missed by the search when
// asm86 runs.
static_assert(kReg386.Sorted() && kDialectMnemonics.Sorted() && kDialectKeywords.Sorted() &&
              kOtherReserved.Sorted());

// ---------------------------------------------------------------------------------------------------
// Tokens

// Limits of the assembler that asm86 stands in for: the characters of a line, of a name and of a quoted
// string.
const size_t kMaxLineLength = 512;
// Checked by Tokenize, and again by JumpToNearLabel, which reads names without making tokens.
const size_t kMaxNameLength = 247;
// Counted in characters of the string, so a doubled quote counts once and the quotes around it do
// not count.
const size_t kMaxStringLength = 255;

enum class Tok { Name, Number, String, Punct };

// `text` keeps the spelling of the source for messages, for a string with its quotes. `lower` is
// filled for names only, and `value` for numbers only. Comparing names therefore means testing
// `kind` first or using IsWord.
struct Token {
    Tok kind = Tok::Punct;
    char punct = 0;
    std::string text;  // as written
    std::string lower; // names: lower case
    uint64_t value = 0;
};

// A string's characters: its text without the quotes, '' standing for one quote.
std::string StringChars(const Token &t) {
    // Expects a string token as Tokenize makes it: closed, and with each quote inside it doubled.
    std::string s;
    for (size_t j = 1; j + 1 < t.text.size(); ++j) {
        s += t.text[j];
        // Skips the second quote of a pair. For the text '''' (four quotes) j = 1 adds one quote,
        // j moves on to 3, and the loop ends with a single character.
        if (t.text[j] == '\'') ++j;
    }
    return s;
}

using Tokens = std::span<const Token>; // some tokens of a line

// When `error` is set the tokens may be incomplete, the last one barely begun, and must not be
// used.
struct LineTokens {
    std::vector<Token> toks;
    std::string error; // non-empty: the line could not be split into tokens
};

// Splits one line into tokens, dropping the comment. Numbers: decimal digits, or hexadecimal digits that
// begin with a decimal digit and end in h. Strings: '...' with '' standing for one quote.
LineTokens Tokenize(std::string_view line) {
    LineTokens r;
    r.toks.reserve(8);
    size_t i = 0, n = line.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // A semicolon inside a string does not come here, as the branch for strings takes the
        // whole string in one step.
        if (c == ';') break;
        Token &t = r.toks.emplace_back(); // filled in place; on an error the tokens are dropped
        if (IsNameStart(c)) {
            size_t j = i;
            while (j < n && IsNameChar(static_cast<unsigned char>(line[j]))) ++j;
            if (j - i > kMaxNameLength) {
                r.error = "name longer than " + std::to_string(kMaxNameLength) + " characters";
                return r;
            }
            t.kind = Tok::Name;
            t.text = line.substr(i, j - i);
            t.lower = t.text;
            for (char &ch : t.lower)
                if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            i = j;
        } else if (IsDigit(c)) {
            // Takes all letters and digits that follow, so `12ab` is one bad number and not a
            // number with a name behind it.
            size_t j = i;
            while (j < n && (IsLetter(static_cast<unsigned char>(line[j])) ||
                             IsDigit(static_cast<unsigned char>(line[j]))))
                ++j;
            t.kind = Tok::Number;
            std::string_view digits = line.substr(i, j - i);
            t.text = digits;
            i = j;
            int base = 10;
            // The h decides the base: 0Fh is 15, but 0F is refused, since F is no decimal digit.
            // FFh never gets here, because a word that begins with a letter is a name; it has to
            // be written 0FFh.
            if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
                base = 16;
                digits.remove_suffix(1);
            }
            uint64_t v = 0;
            for (char d : digits) {
                int dv;
                unsigned char x = static_cast<unsigned char>(d | 0x20); // a-f in either case
                if (IsDigit(static_cast<unsigned char>(d)))
                    dv = d - '0';
                else if (base == 16 && x >= 'a' && x <= 'f')
                    dv = x - 'a' + 10;
                else {
                    r.error =
                        "bad number '" + t.text + "' (decimal digits, or hexadecimal digits ending in h)";
                    return r;
                }
                v = v * base + dv;
                // Held at 100000000h, the value cannot wrap round however many digits follow: one
                // more step gives at most 16 times that plus 15, which fits in 64 bits. Every
                // range check downstream sees a number that is too large.
                if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1; // saturate: too large anyway
            }
            t.value = v;
        } else if (c == '\'') {
            size_t j = i + 1;
            bool closed = false;
            size_t chars = 0;
            while (j < n) {
                if (line[j] == '\'') {
                    // Two quotes together are one character and do not close the string. So ''' is
                    // left open: after the first quote the other two form a pair, and no closing
                    // quote remains.
                    if (j + 1 < n && line[j + 1] == '\'') {
                        ++chars;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++chars;
                ++j;
            }
            if (!closed) {
                r.error = "string without its closing quote";
                return r;
            }
            if (chars > kMaxStringLength) {
                r.error = "string longer than " + std::to_string(kMaxStringLength) + " characters";
                return r;
            }
            t.kind = Tok::String;
            // The text keeps both outer quotes, which StringChars relies on.
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c != 0 && std::strchr(",:[]+-()?", c) != nullptr) {
            // The test for zero ahead of the search matters, as strchr would find a zero byte at
            // the end of its own list and take it for punctuation.
            t.kind = Tok::Punct;
            t.punct = static_cast<char>(c);
            t.text.assign(1, static_cast<char>(c));
            ++i;
        } else {
            // A byte that is not printable ASCII is shown by its number, so that the message
            // itself stays readable.
            char buf[64];
            if (c >= 0x20 && c < 0x7f)
                std::snprintf(buf, sizeof buf, "unexpected character '%c'", c);
            else
                std::snprintf(buf, sizeof buf, "unexpected byte %02Xh outside a string or comment", c);
            r.error = buf;
            return r;
        }
    }
    return r;
}

bool IsPunct(const Token &t, char p) {
    return t.kind == Tok::Punct && t.punct == p;
}
// `w` must be in lower case, since it is compared with the token's lower-case form.
bool IsWord(const Token &t, std::string_view w) {
    return t.kind == Tok::Name && t.lower == w;
}

// ---------------------------------------------------------------------------------------------------
// Symbols

enum class SymKind { Segment, Proc, Label, Data };

// One entry for each name, under its lower-case spelling. Segments and the other names are
// numbered separately: `segment` counts in Program::segments, `index` in Program::symbols, and a
// segment's `index` stays -1.
struct NameInfo {
    SymKind kind;
    std::string name; // as first written
    int line = 0;
    int segment = -1; // for Proc, Label, Data: the segment it lies in; for Segment: its own index
    int size = 0;     // Data: 1 (db) or 2 (dw)
    bool far = false; // Proc
    int index = -1;   // Proc, Label, Data: its index in Program::symbols
};

using SymbolTable = std::unordered_map<std::string, NameInfo, TextHash, std::equal_to<>>;

// The article is part of the word, since the messages put it straight after "is".
const char *KindWord(SymKind k) {
    switch (k) {
    case SymKind::Segment:
        return "a segment";
    case SymKind::Proc:
        return "a procedure";
    case SymKind::Label:
        return "a code label";
    case SymKind::Data:
        return "a data name";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------
// Statements (what pass 1 finds on each line)

enum class StKind : uint8_t {
    // Also the kind of a line that holds a label and nothing else.
    None,
    Title,
    Page,
    SegBegin,
    SegEnd,
    ProcBegin,
    ProcEnd,
    Assume,
    End,
    Data,
    Instr
};

struct DataValue {
    int32_t v; // -1: uninitialised ('?')
};

// What a line says beyond its kind; a line that repeats an earlier one, or says nothing, has none.
struct StmtText {
    // Kept beside `kind` because a label can stand on the same line as an instruction or a
    // nameless data directive.
    std::string labelKey;        // a "name:" label on the line (lower case), defined in pass 1
    std::string nameKey;         // SEGMENT/ENDS/PROC/ENDP/data name (lower case)
    // For an instruction the operands only, without rep and mnemonic; for ASSUME everything after
    // the word. Views made by SplitOperands point into this vector.
    std::vector<Token> toks;     // the tokens after the name/mnemonic
    std::string mnemonic;        // Instr: lower case
    std::vector<int32_t> values; // Data: expanded items (-1 = '?')
};

// What Stmt::Get returns for a statement without text, so that readers need not test for one.
const StmtText kNoText;

// One a line: 24 bytes, since a listing has tens of thousands.
struct Stmt {
    int line = 0;
    StKind kind = StKind::None;
    bool rep = false;     // Instr: preceded by rep
    bool farProc = false; // ProcBegin
    uint8_t dataSize = 0; // Data: 1 or 2
    int segment = -1;     // the segment the line lies in
    // Points directly to a statement that was read itself, never to another repeat, so one step is
    // enough to reach the text.
    int sameAs = -1;      // Instr: an earlier statement of the same text, whose text is used
    std::unique_ptr<StmtText> text;

    // Reading through Get allocates nothing; Set makes the text on first use. Blank lines and
    // repeats stay small as long as they are read through Get alone.
    const StmtText &Get() const { return text ? *text : kNoText; }
    StmtText &Set() {
        if (!text) text = std::make_unique<StmtText>();
        return *text;
    }
};
// With 8-byte pointers: 4 for the line, 4 single bytes, 4 and 4 for the two numbers and 8 for the
// pointer make 24. The order of the members leaves no gap.
static_assert(sizeof(Stmt) <= 24, "a Stmt is small");

struct ParsedOperand;

// The items of a data line as they are read: all of them, or only how many there are where they are not
// to be kept.
struct DataItems {
    // With `keep` false only `count` grows, so sizes can still be checked while `values` stays
    // empty. The size of a line is therefore taken from `count` as long as it is being read.
    bool keep = true;
    std::vector<int32_t> values; // -1 for '?'
    uint64_t count = 0;
    void Add(int32_t v) {
        if (keep) values.push_back(v);
        ++count;
    }
};

// What pass 1 has open at the moment: -1 and an empty key mean no segment and no procedure.
// NamedSegment, NamedEnds, NamedProc and NamedEndp keep it up to date.
struct OpenState {
    int segment = -1;
    std::string segKey;
    std::string procKey;
};

// What pass 2 knows at the statement it has reached. `assume` is indexed by segment register
// number, ES 0 to DS 3. Its two negative values match no segment index, so comparing with a
// segment's number needs no extra test.
struct Pass2State {
    int segment = -1;
    bool inProc = false;
    bool farProc = false;
    int assume[4] = {-2, -2, -2, -2}; // segment index, -1 NOTHING, -2 never assumed
};

// Does the work in one of two ways. Run reads all lines into stmts_ (Pass1), checks the frame and
// then turns the statements into the program (Pass2), so names may be used before they are
// defined. For LineSizer, StartSizing and SizeLine take one line at a time through the same
// Pass1Line and CheckInstruction. An object serves one of the two, since both use the same state.
class Translator {
  public:
    Translator(std::string_view source, bool lineMap) : source_(source), lineMap_(lineMap) {}
    CheckedSource Run();

    // Reading line by line, for LineSizer: each line read and checked at once, with the names it uses
    // that are not yet defined taken for code labels ahead; returns the bytes of its instruction.
    void StartSizing();
    uint32_t SizeLine(std::string_view text);

  private:
    // Keeps the first 200 messages but counts them all. SizeLine compares errorCount_ before and
    // after a line because the list stops growing when it is full.
    void Error(int line, const std::string &msg) {
        ++errorCount_;
        if (out_.errors.size() < 200) out_.errors.push_back({line, msg});
    }

    // pass 1
    void Pass1();
    void Pass1Line(int lineNo, std::string_view text);
    bool Title(int lineNo, std::string_view text);
    bool NamedSegment(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedEnds(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedProc(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedEndp(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args);
    bool NamedData(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args, int size);
    bool Directive(int lineNo, Stmt &st, const Token &first, size_t pos, const std::vector<Token> &t);
    bool InstructionLine(int lineNo, Stmt &st, std::vector<Token> &t, size_t pos, const Token *second);
    bool CheckNewName(int line, const Token &t);
    void Define(int line, const Token &t, SymKind kind, int segment, int size, bool far);
    bool ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size, DataItems &items,
                        int depth, char closer);
    DataItems NewDataItems() const;
    void KeepData(int lineNo, Stmt &st, DataItems &items, int size);

    // pass 2
    void Pass2();
    void Assume(const Stmt &st);
    void CheckFrame();
    void EmitInstr(const Stmt &st);
    bool CheckInstruction(const Stmt &st, const Stmt &root, Instruction &in);
    uint32_t SizeStatement(const Stmt &st);
    void EmitData(Stmt &st);
    bool Need(int line, const std::string &m, size_t have, size_t n);
    bool Mem(int line, const ParsedOperand &o, int size, Operand &out);
    bool RegOrMem(int line, const ParsedOperand &o, Operand &out);
    bool CodeTarget(int line, const ParsedOperand &o, const std::string &what);
    bool CheckMovAlu(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckMovSreg(int line, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckMovAluImm(int line, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckPushPop(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckUnary(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckOthers(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in);
    bool CheckJump(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in);
    void Put(Statement st) { out_.program.statements.push_back(std::move(st)); }
    void PutDefine(int line, const std::string &key);

    std::string_view source_;
    int lineCount_ = 0; // the lines read
    bool lineMap_;
    CheckedSource out_;
    std::vector<Stmt> stmts_;
    SymbolTable syms_; // its elements stay where they are
    // The keys are views into source_, which outlives the map's use. A view of any other text must
    // not be put in here.
    std::unordered_map<std::string_view, int, TextHash>
        instrLines_; // instruction text -> its first statement
    // An instruction line checked in the same state (segment, ASSUME, far return) is the same: for each
    // statement that was read (by its index), the states it was checked in and the instruction it gave.
    std::vector<int> checkedSlot_; // for each statement read: its entry in checked_, or -1
    std::vector<std::vector<std::pair<std::array<int, 6>, size_t>>> checked_;
    // This and the other seg... vectors run parallel to Program::segments; NamedSegment adds to
    // all of them together, so one index fits each.
    std::vector<int> segSymbolLine_; // line of each segment's SEGMENT
    std::vector<uint64_t> segDataSize_;
    // Counts only the data lines that did not overfill their segment; KeepData holds it against
    // the image limit.
    uint64_t keptData_ = 0; // the data bytes of all segments that fit in 64 KiB
    bool tooLarge_ = false; // they passed the largest load image
    std::vector<bool> segHasCode_;
    std::vector<bool> segStack_;
    // The first is in lower case for the lookup, the second as written for the message in
    // CheckFrame.
    std::string endLabel_, endLabelText_;
    int endLine_ = 0;
    bool sawEnd_ = false;
    OpenState open_;
    Pass2State p2_;
    size_t errorCount_ = 0; // all the errors found, also those beyond the 200 kept

    // line by line (StartSizing)
    NameInfo ahead_;                 // the code label that a name not yet defined stands for
    // Handed to WidestSize. Grown with -1 for each new symbol and filled in when the symbol's data
    // line is sized.
    std::vector<int64_t> symbolAt_;  // each symbol's offset: the data names', -1 for the code labels
    std::vector<int64_t> segmentAt_; // each segment's bytes so far
    // Owns copies of the lines, unlike instrLines_, as the text given to SizeLine may be gone by
    // the next call.
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> sized_; // line -> its bytes
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> jumps_; // jump -> its bytes
    bool JumpToNearLabel(std::string_view text, std::string &jump) const;
};

// Tells the error itself and changes nothing, so callers test with it before they call Define. The
// narrower reasons come first, so that the message for `eax` speaks of a 386 register and not just
// of a reserved word.
bool Translator::CheckNewName(int line, const Token &t) {
    if (t.kind != Tok::Name) {
        Error(line, "'" + t.text + "' cannot be a name");
        return false;
    }
    if (t.lower == "$"sv) {
        Error(line, "'$' alone cannot be a name");
        return false;
    }
    if (IsRegister(t.lower)) {
        Error(line, "'" + t.text + "' is a register and cannot be a name");
        return false;
    }
    if (kReg386.count(t.lower)) {
        Error(line, "'" + t.text + "' is a 386 register name and cannot be a name");
        return false;
    }
    // every reserved word begins with a letter: a name of '$', '@' or '_' is looked up no further
    if (kDialectMnemonics.count(t.lower) || kDialectKeywords.count(t.lower) ||
        kOtherReserved.count(t.lower) || (IsLetter(t.lower[0]) && IsAssemblerReservedWord(t.lower))) {
        Error(line, "'" + t.text + "' is a reserved word and cannot be a name");
        return false;
    }
    // The key is in lower case, so `Start` and `START` are the same name.
    auto it = syms_.find(t.lower);
    if (it != syms_.end()) {
        Error(line, "'" + t.text + "' is already defined (line " + std::to_string(it->second.line) + ")");
        return false;
    }
    return true;
}

// Expects a name that CheckNewName has passed: an entry already there would be replaced, while its
// symbol stayed behind in the program.
void Translator::Define(int line, const Token &t, SymKind kind, int segment, int size, bool far) {
    NameInfo s;
    s.kind = kind;
    s.name = t.text;
    s.line = line;
    s.segment = segment;
    s.size = size;
    s.far = far;
    if (kind != SymKind::Segment) {
        // The size before the push is the index of the symbol pushed next. Segments get no symbol;
        // they are known by their number in Program::segments.
        s.index = static_cast<int>(out_.program.symbols.size());
        out_.program.symbols.push_back(Symbol{t.text, segment});
    }
    syms_.insert_or_assign(t.lower, std::move(s));
}

// Data items: item { "," item }, item = number | string | "?" | number "dup" "(" items ")".
bool Translator::ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size,
                                DataItems &items, int depth, char closer) {
    // The outermost list has depth 0 and each dup adds one, so eight nested dups pass and the
    // ninth is refused. This also bounds the recursion.
    if (depth > 8) {
        Error(line, "dup nested too deeply");
        return false;
    }
    const size_t limit = kMaxSegmentSize;
    // Each round reads one item and then needs a comma, the closer or the end of the line. `pos`
    // moves along for the caller.
    while (true) {
        // Met by an empty list and by a comma with nothing behind it, as in `db 1,`.
        if (pos >= toks.size()) {
            Error(line, "data item missing");
            return false;
        }
        const Token &t = toks[pos];
        if (IsPunct(t, '?')) {
            // Real items run from 0 to 0FFFFh, so -1 cannot be mistaken for one.
            items.Add(-1);
            ++pos;
        } else if (t.kind == Tok::String) {
            if (size != 1) {
                Error(line, "a string can only stand in db");
                return false;
            }
            std::string chars = StringChars(t);
            if (chars.empty()) {
                Error(line, "empty (null) string in db");
                return false;
            }
            // Taken as unsigned, so a letter of the upper half of the code page gives 128 to 255
            // and never the -1 of '?'.
            for (unsigned char c : chars) items.Add(c);
            ++pos;
        } else if (t.kind == Tok::Number) {
            if (pos + 1 < toks.size() && IsWord(toks[pos + 1], "dup")) {
                uint64_t count = t.value;
                pos += 2;
                if (pos >= toks.size() || !IsPunct(toks[pos], '(')) {
                    Error(line, "'(' expected after dup");
                    return false;
                }
                ++pos;
                // The list in parentheses is read once into a list of its own and then repeated.
                // `3 dup(1,2)` gives inner.count 2, and items grows by 1,2,1,2,1,2 and by a count
                // of 6.
                DataItems inner;
                inner.keep = items.keep;
                // On success `pos` is left standing on the closing parenthesis, which is stepped
                // over below.
                if (!ParseDataItems(line, toks, pos, size, inner, depth + 1, ')')) return false;
                if (pos >= toks.size() || !IsPunct(toks[pos], ')')) {
                    Error(line, "')' expected to close dup");
                    return false;
                }
                ++pos;
                // Tested before anything is copied, so a huge count costs no memory. The count
                // alone is compared first: with it and inner.count both within the limit, the
                // products below cannot overflow 64 bits.
                if (count > limit || (inner.count && count * inner.count * size > limit) ||
                    items.count * size + count * inner.count * size > limit) {
                    Error(line, "data too large for a segment (64 KiB)");
                    return false;
                }
                if (items.keep)
                    for (uint64_t k = 0; k < count; ++k)
                        items.values.insert(items.values.end(), inner.values.begin(), inner.values.end());
                items.count += count * inner.count;
            } else {
                // No sign can stand before a data item, so the range begins at 0 and only the
                // upper end has to be tested.
                uint64_t maxv = size == 1 ? 0xFF : 0xFFFF;
                if (t.value > maxv) {
                    Error(line, "value " + t.text +
                                    (size == 1 ? " does not fit in a byte" : " does not fit in a word"));
                    return false;
                }
                items.Add(static_cast<int32_t>(t.value));
                ++pos;
            }
        } else {
            Error(line, "'" + t.text + "' is not a data item (a number, a string, '?' or n dup(...))");
            return false;
        }
        // Counted in bytes, so words weigh double. A total equal to the limit still passes.
        if (items.count * size > limit) {
            Error(line, "data too large for a segment (64 KiB)");
            return false;
        }
        if (pos < toks.size() && IsPunct(toks[pos], ',')) {
            ++pos;
            continue;
        }
        // The end of the line is right for the outermost list (closer 0) but an error inside a
        // dup. The comma operator reports it and yields false.
        if (pos >= toks.size()) return closer == 0 ? true : (Error(line, "')' expected to close dup"), false);
        if (closer && IsPunct(toks[pos], closer)) return true;
        Error(line, "unexpected '" + toks[pos].text + "' in the data items");
        return false;
    }
}

// The compiler writes the same instruction lines over and over (a listing of 28,000 lines has some 4,000
// different ones), so an instruction line without a label is read once: a line of the same text inside
// a segment is the same statement. So is a line of the same text as an empty or comment line.
void Translator::Pass1() {
    LineReader reader(source_);
    std::string_view text;
    // sawEnd_ is set by Directive, so the END line itself is still read in full.
    while (!sawEnd_ && reader.Next(text)) { // like MASM: nothing after END is read
        int lineNo = ++lineCount_;
        auto seen = instrLines_.find(text);
        bool blank = seen != instrLines_.end() && stmts_[seen->second].kind == StKind::None;
        // A repeated instruction outside any segment takes the long way round, so that Pass1Line
        // reports it.
        if (seen != instrLines_.end() && (blank || open_.segment >= 0)) {
            Stmt st;
            st.line = lineNo;
            st.segment = open_.segment;
            if (!blank) {
                st.kind = StKind::Instr;
                // The text is looked up in the earlier statement later on. The segment is still
                // this line's own, as the same text can stand in several segments.
                st.sameAs = seen->second;
                segHasCode_[open_.segment] = true;
            }
            stmts_.push_back(std::move(st));
            continue;
        }
        size_t statements = stmts_.size(), errors = out_.errors.size();
        Pass1Line(lineNo, text);
        // Null when the line added no statement, that is when it was refused.
        const Stmt *last = stmts_.size() == statements + 1 ? &stmts_.back() : nullptr;
        // Remembered only when reading it again could do nothing else: a label would have to be
        // defined, or refused, each time, and a faulty line has to be reported at every place it
        // stands. `statements` is the index of the statement just added.
        if (last && out_.errors.size() == errors && last->Get().labelKey.empty() &&
            (last->kind == StKind::Instr || last->kind == StKind::None))
            instrLines_.emplace(text, static_cast<int>(statements));
    }
}

// TITLE takes the rest of the line as its text, whatever the bytes; true when the line is a TITLE.
bool Translator::Title(int lineNo, std::string_view text) {
    // Works on the raw line, before Tokenize, because a title may hold bytes or a lone quote that
    // could not be split into tokens.
    size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    // The first letter and the length are tested first, so most lines are passed over without
    // making a string. A blank or the end of the line must follow, so `titles` is not a TITLE.
    if (p < text.size() && (text[p] | 0x20) == 't' && text.size() - p >= 5 &&
        Lower(std::string(text.substr(p, 5))) == "title" &&
        (text.size() == p + 5 || text[p + 5] == ' ' || text[p + 5] == '\t')) {
        // `title db 1` would define data under a reserved name, so it gets the message for that
        // instead of being taken for a title beginning with "db".
        LineTokens after = Tokenize(text.substr(p + 5));
        if (after.error.empty() && !after.toks.empty() && after.toks[0].kind == Tok::Name &&
            (after.toks[0].lower == "db"sv || after.toks[0].lower == "dw"sv)) {
            Error(lineNo, "'" + std::string(text.substr(p, 5)) + "' is a reserved word and cannot be a name");
            return true;
        }
        // Adds the statement here, as Pass1Line returns at once when the result is true.
        Stmt st;
        st.line = lineNo;
        st.segment = open_.segment;
        st.kind = StKind::Title;
        stmts_.push_back(std::move(st));
        return true;
    }
    return false;
}

// name SEGMENT [PARA] [STACK]
bool Translator::NamedSegment(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    // All checks come before the first change, so a refused SEGMENT line leaves neither a name nor
    // an open segment behind.
    if (open_.segment >= 0) {
        Error(lineNo, "segment '" + first.text + "' inside segment '" +
                          out_.program.segments[open_.segment].name + "' (segments cannot nest)");
        return false;
    }
    // Either option may stand once, in any order; a second PARA falls through to the message.
    bool stack = false, para = false;
    for (const Token &a : args) {
        if (IsWord(a, "para") && !para)
            para = true;
        else if (IsWord(a, "stack") && !stack)
            stack = true;
        else {
            Error(lineNo, "'" + a.text + "' is not a SEGMENT option of this dialect (PARA, STACK)");
            return false;
        }
    }
    if (!CheckNewName(lineNo, first)) return false;
    // The number the new segment gets by being appended. It goes into the name table, into open_
    // and into the statement, and also fits the parallel vectors filled below.
    int idx = static_cast<int>(out_.program.segments.size());
    Define(lineNo, first, SymKind::Segment, idx, 0, false);
    out_.program.segments.push_back({first.text, lineNo, stack});
    segSymbolLine_.push_back(lineNo);
    segDataSize_.push_back(0);
    segHasCode_.push_back(false);
    segStack_.push_back(stack);
    open_.segment = idx;
    open_.segKey = first.lower;
    st.kind = StKind::SegBegin;
    st.Set().nameKey = first.lower;
    // Replaces the segment that Pass1Line had filled in, which was -1 since none was open before
    // this line.
    st.segment = idx;
    return true;
}

// name ENDS
bool Translator::NamedEnds(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    if (!args.empty()) {
        Error(lineNo, "unexpected '" + args[0].text + "' after ENDS");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "ENDS without an open segment");
        return false;
    }
    // Compared in lower case; the message shows the names as they were written.
    if (first.lower != open_.segKey) {
        Error(lineNo, "ENDS of '" + first.text + "' while segment '" +
                          out_.program.segments[open_.segment].name + "' is open");
        return false;
    }
    // The missing ENDP is told, but the segment still ends. The key is cleared so that the next
    // PROC is not reported as nested in this one.
    if (!open_.procKey.empty()) {
        Error(lineNo, "segment ends inside procedure '" + syms_[open_.procKey].name + "' (ENDP missing)");
        open_.procKey.clear();
    }
    // st.segment keeps the segment being closed, so the line map counts the ENDS line to it.
    st.kind = StKind::SegEnd;
    open_.segment = -1;
    open_.segKey.clear();
    return true;
}

// name PROC [FAR | NEAR]
bool Translator::NamedProc(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    // Without an argument the procedure is near.
    bool far = false;
    if (args.size() == 1 && IsWord(args[0], "far"))
        far = true;
    else if (args.size() == 1 && IsWord(args[0], "near"))
        far = false;
    else if (!args.empty()) {
        Error(lineNo, "PROC takes FAR or NEAR, not '" + args[0].text + "'");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "procedure '" + first.text + "' outside a segment");
        return false;
    }
    if (!open_.procKey.empty()) {
        Error(lineNo, "procedure '" + first.text + "' inside procedure '" + syms_[open_.procKey].name +
                          "' (procedures cannot nest)");
        return false;
    }
    if (!CheckNewName(lineNo, first)) return false;
    Define(lineNo, first, SymKind::Proc, open_.segment, 0, far);
    open_.procKey = first.lower;
    st.kind = StKind::ProcBegin;
    st.Set().nameKey = first.lower;
    // Carried to pass 2, where it decides whether a ret inside becomes a far return.
    st.farProc = far;
    return true;
}

// name ENDP
bool Translator::NamedEndp(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args) {
    if (!args.empty()) {
        Error(lineNo, "unexpected '" + args[0].text + "' after ENDP");
        return false;
    }
    if (open_.procKey.empty()) {
        Error(lineNo, "ENDP without an open procedure");
        return false;
    }
    if (first.lower != open_.procKey) {
        Error(lineNo,
              "ENDP of '" + first.text + "' while procedure '" + syms_[open_.procKey].name + "' is open");
        return false;
    }
    // The names agree, so the procedure is closed; ENDP does not touch the segment.
    st.kind = StKind::ProcEnd;
    st.Set().nameKey = first.lower;
    open_.procKey.clear();
    return true;
}

// name db|dw items
bool Translator::NamedData(int lineNo, Stmt &st, const Token &first, const std::vector<Token> &args,
                           int size) {
    if (open_.segment < 0) {
        Error(lineNo, "data outside a segment");
        return false;
    }
    // The items are read before the name is tested, so a line with bad items defines nothing, and
    // only its item error is told.
    size_t p = 0;
    DataItems items = NewDataItems();
    if (!ParseDataItems(lineNo, args, p, size, items, 0, 0)) return false;
    if (!CheckNewName(lineNo, first)) return false;
    Define(lineNo, first, SymKind::Data, open_.segment, size, false);
    st.Set().nameKey = first.lower;
    // Called after the name is defined: even if the data overfills the segment, the name is known,
    // and lines that use it bring no further errors.
    KeepData(lineNo, st, items, size);
    return true;
}

// A data line counted into its segment. Its items are kept only while the segment and the program can
// hold them: past that the assembly has failed, and a row of `db 65535 dup(?)` lines must not keep
// 256 KiB of items each.
DataItems Translator::NewDataItems() const {
    DataItems items;
    // Needs an open segment, which both callers have checked.
    items.keep = segDataSize_[open_.segment] <= kMaxSegmentSize && !tooLarge_;
    return items;
}

void Translator::KeepData(int lineNo, Stmt &st, DataItems &items, int size) {
    st.kind = StKind::Data;
    st.dataSize = static_cast<uint8_t>(size);
    // Uses the count and not the number of values, which is 0 when the items were not kept.
    uint64_t bytes = items.count * static_cast<uint64_t>(size);
    uint64_t &segment = segDataSize_[open_.segment];
    // Added even when it goes past the limit, so each later data line of this segment is reported
    // too, and NewDataItems stops keeping items.
    segment += bytes;
    if (segment > kMaxSegmentSize) {
        Error(lineNo, "segment larger than 64 KiB");
        return;
    }
    keptData_ += bytes;
    if (keptData_ > kImageLimit) {
        if (!tooLarge_) Error(0, "the program is larger than 1 MiB");
        tooLarge_ = true;
        return;
    }
    // Reached only when both limits hold, so the values stored for all segments together stay
    // within the image limit.
    st.Set().values = std::move(items.values);
}

// The directives without a name: db, dw, PAGE, ASSUME, END; true when the line is one of them (and
// has been taken or refused).
bool Translator::Directive(int lineNo, Stmt &st, const Token &first, size_t pos,
                           const std::vector<Token> &t) {
    const std::string &w = first.lower;
    if (w != "db"sv && w != "dw"sv && w != "segment"sv && w != "ends"sv && w != "proc"sv && w != "endp"sv &&
        w != "page"sv && w != "assume"sv && w != "end"sv && w != "title"sv)
        return false;
    // `pos` is 0, or 2 after a label, so the arguments begin one past the directive.
    std::vector<Token> args(t.begin() + static_cast<std::ptrdiff_t>(pos) + 1, t.end());
    if (w == "db"sv || w == "dw"sv) {
        int size = w == "db"sv ? 1 : 2;
        if (open_.segment < 0) {
            Error(lineNo, "data outside a segment");
            return true;
        }
        size_t p = 0;
        DataItems items = NewDataItems();
        if (!ParseDataItems(lineNo, args, p, size, items, 0, 0)) return true;
        KeepData(lineNo, st, items, size);
        // A directive that is accepted adds its own statement. The result true only says that the
        // line is dealt with, and Pass1Line adds nothing more.
        stmts_.push_back(std::move(st));
        return true;
    }
    if (w == "segment"sv || w == "ends"sv || w == "proc"sv || w == "endp"sv) {
        // Reached when the word comes first on the line. With a name before it the line has gone
        // to one of the Named methods.
        Error(lineNo, first.text + " needs a name before it");
        return true;
    }
    if (w == "page"sv) {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before PAGE");
            return true;
        }
        // page [lines][,columns]
        const std::vector<Token> &a = args;
        // Four forms pass: nothing, `60`, `60,132` and `,132`. The numbers are not used, as no
        // listing is written here.
        bool ok =
            a.empty() || (a.size() == 1 && a[0].kind == Tok::Number) ||
            (a.size() == 3 && a[0].kind == Tok::Number && IsPunct(a[1], ',') && a[2].kind == Tok::Number) ||
            (a.size() == 2 && IsPunct(a[0], ',') && a[1].kind == Tok::Number);
        if (!ok) {
            Error(lineNo, "PAGE takes [lines][,columns]");
            return true;
        }
        st.kind = StKind::Page;
        stmts_.push_back(std::move(st));
        return true;
    }
    if (w == "assume"sv) {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before ASSUME");
            return true;
        }
        st.kind = StKind::Assume;
        // Only stored for now: the segments it names may be defined further down, so Assume looks
        // them up in pass 2.
        st.Set().toks = args;
        stmts_.push_back(std::move(st));
        return true;
    }
    if (w == "end"sv) {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before END");
            return true;
        }
        const std::vector<Token> &a = args;
        // A missing or wrong start label does not keep END from ending the text. endLabel_ stays
        // empty then, and CheckFrame leaves the start label alone.
        if (a.size() != 1 || a[0].kind != Tok::Name) {
            Error(lineNo, a.empty() ? "END must name the start label" : "END takes one start label");
        } else {
            endLabel_ = a[0].lower;
            endLabelText_ = a[0].text;
        }
        if (open_.segment >= 0) {
            Error(lineNo,
                  "END inside segment '" + out_.program.segments[open_.segment].name + "' (ENDS missing)");
            open_.segment = -1;
        }
        // From here on Pass1 reads no more lines and SizeLine returns 0.
        sawEnd_ = true;
        endLine_ = lineNo;
        st.kind = StKind::End;
        stmts_.push_back(std::move(st));
        return true;
    }
    if (w == "title"sv) { // "title" directly followed by something else than a blank
        // Title has already taken every line that begins with the word and a blank. What is left
        // is a form such as `title;x`, or a title behind a label.
        Error(lineNo, "TITLE must be followed by a blank and its text");
        return true;
    }

    return false;
}

// [rep] mnemonic operands
bool Translator::InstructionLine(int lineNo, Stmt &st, std::vector<Token> &t, size_t pos,
                                 const Token *second) {
    // Moves from the start of the statement to the mnemonic, past a rep.
    size_t p = pos;
    if (t[p].lower == "rep"sv) {
        st.rep = true;
        ++p;
        if (p >= t.size() || t[p].kind != Tok::Name) {
            Error(lineNo, "rep must be followed by movsb");
            return false;
        }
    }
    const Token &m = t[p];
    if (m.kind != Tok::Name) {
        Error(lineNo, "'" + m.text + "' cannot begin a statement");
        return false;
    }
    // rep is in the table of mnemonics but is no instruction by itself, so a second rep is refused
    // here. The branches only choose the message: `a: b: ret` gets "cannot be a label" for b,
    // since Pass1Line takes one label a line.
    if (!kDialectMnemonics.count(m.lower) || m.lower == "rep"sv) {
        if (kOtherReserved.count(m.lower) && !IsRegister(m.lower))
            Error(lineNo, "'" + m.text + "' is not an instruction or directive of this dialect");
        else if (IsRegister(m.lower) || kReg386.count(m.lower))
            Error(lineNo, "'" + m.text + "' is a register, not an instruction");
        else if (second && IsPunct(*second, ':'))
            Error(lineNo, "'" + m.text + "' cannot be a label");
        else
            Error(lineNo, "unknown instruction or directive '" + m.text + "'");
        return false;
    }
    // This check and the next tie rep and movsb together, so from here on movsb alone stands for
    // the pair.
    if (st.rep && m.lower != "movsb"sv) {
        Error(lineNo, "rep must be followed by movsb, not '" + m.text + "'");
        return false;
    }
    if (!st.rep && m.lower == "movsb"sv) {
        Error(lineNo, "movsb is used only as 'rep movsb' in this dialect");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "instruction outside a segment");
        return false;
    }
    // Remembered for CheckFrame, which allows no instructions in the STACK segment.
    segHasCode_[open_.segment] = true;
    st.kind = StKind::Instr;
    // Copied before the tokens are erased below: `m` refers into `t` and does not survive that.
    st.Set().mnemonic = m.lower;
    // the line's tokens are not needed any more: the operands' move over
    t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(p) + 1);
    st.Set().toks = std::move(t);
    st.Set().toks.shrink_to_fit(); // kept until the second pass: no room to spare
    return true;
}

// Adds at most one statement to stmts_, and usually none for a refused line; Pass1 and SizeLine
// look at that afterwards. A line beyond the length limit is not read at all, not even its label.
void Translator::Pass1Line(int lineNo, std::string_view text) {
    if (text.size() > kMaxLineLength) {
        Error(lineNo, "line longer than " + std::to_string(kMaxLineLength) + " characters");
        return;
    }
    Stmt st;
    st.line = lineNo;
    // The segment open before the line is read. SEGMENT puts its own number in later.
    st.segment = open_.segment;

    if (Title(lineNo, text)) return;

    LineTokens lt = Tokenize(text);
    if (!lt.error.empty()) {
        Error(lineNo, lt.error);
        return;
    }
    std::vector<Token> &t = lt.toks;
    // The index of the first token after a label: 0 without one, 2 with one.
    size_t pos = 0;

    // "name:" label
    if (t.size() >= 2 && t[0].kind == Tok::Name && IsPunct(t[1], ':') && !IsRegister(t[0].lower)) {
        // A bad label does not end the line: the rest is read too, so its own errors are told at
        // once. labelKey is set only if the name was really defined, and pass 2 relies on that.
        if (open_.segment < 0) {
            Error(lineNo, "label '" + t[0].text + "' outside a segment");
        } else if (CheckNewName(lineNo, t[0])) {
            Define(lineNo, t[0], SymKind::Label, open_.segment, 0, false);
            st.Set().labelKey = t[0].lower;
        }
        pos = 2;
    } else if (t.size() >= 2 && t[0].kind == Tok::Name && IsPunct(t[1], ':') && IsRegister(t[0].lower) &&
               (t.size() == 2)) {
        // Only a bare `es:` gets this message. With more behind the colon the line goes on and is
        // refused as a register that is no instruction.
        Error(lineNo, "'" + t[0].text + "' is a register and cannot be a label");
        return;
    }
    // Empty, comment and label-only lines keep the kind None. The statement is still added, so
    // pass 2 finds the label.
    if (pos >= t.size()) {
        stmts_.push_back(std::move(st));
        return;
    }

    const Token &first = t[pos];
    if (first.kind != Tok::Name) {
        Error(lineNo, "'" + first.text + "' cannot begin a statement");
        return;
    }
    const Token *second = pos + 1 < t.size() ? &t[pos + 1] : nullptr;
    // Copies, since `first` and `second` still point into the tokens.
    auto rest = [&](size_t from) { return std::vector<Token>(t.begin() + from, t.end()); };

    // name SEGMENT / ENDS / PROC / ENDP / db / dw
    if (second && second->kind == Tok::Name &&
        (second->lower == "segment"sv || second->lower == "ends"sv || second->lower == "proc"sv ||
         second->lower == "endp"sv || second->lower == "db"sv || second->lower == "dw"sv)) {
        // These lines already begin with a name of their own, so a label in front is refused.
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before " + second->text);
            return;
        }
        const std::string &w = second->lower;
        std::vector<Token> args = rest(2);
        // Each of these returns true when `st` is filled in and is to be added, false when the
        // line was refused and the error told.
        bool ok = w == "segment"sv ? NamedSegment(lineNo, st, first, args)
                  : w == "ends"sv  ? NamedEnds(lineNo, st, first, args)
                  : w == "proc"sv  ? NamedProc(lineNo, st, first, args)
                  : w == "endp"sv  ? NamedEndp(lineNo, st, first, args)
                                   : NamedData(lineNo, st, first, args, w == "db"sv ? 1 : 2);
        if (ok) stmts_.push_back(std::move(st));
        return;
    }

    // Directive adds its statement itself, while InstructionLine leaves that to the line below.
    if (Directive(lineNo, st, first, pos, t)) return;
    if (InstructionLine(lineNo, st, t, pos, second)) stmts_.push_back(std::move(st));
}

// ---------------------------------------------------------------------------------------------------
// Operands

enum class OpKind { Reg8, Reg16, Sreg, Imm, Mem, SegRef, Code };

// Starts out with nothing set, with -1 for no register, override, base or index, and the parser
// fills in what it meets. `sym` points into the symbol table or to the label ahead, and `toks`
// into the line's tokens, so neither may go away while the operand is used.
struct ParsedOperand {
    OpKind kind = OpKind::Imm;
    int reg = -1;
    int64_t value = 0; // Imm
    int size = 0;      // 0 unknown, 1 byte, 2 word (Mem from its name or ptr; Imm from ptr)
    bool ptr = false;  // size was given with byte ptr / word ptr
    bool isShort = false;
    int seg = -1; // explicit segment override
    int base = -1, index = -1;
    int64_t disp = 0;
    bool hasDisp = false;
    const NameInfo *sym = nullptr; // Mem: data name; SegRef: the segment; Code: the label or procedure
    Tokens toks;                   // the operand as written, for messages

    // Joins the tokens with single blanks, so messages show `[bx+2]` as "[ bx + 2 ]".
    std::string Text() const {
        std::string r;
        for (size_t k = 0; k < toks.size(); ++k) {
            if (k) r += ' ';
            r += toks[k].text;
        }
        return r;
    }
};

// Turns the tokens of one operand into a ParsedOperand. It checks the form of the operand only;
// whether it suits the instruction is decided by the Check methods of Translator. It keeps
// references to the symbol table and the label ahead and changes neither.
class OperandParser {
  public:
    // With `ahead`, a name not yet defined is taken for that code label: the names a line uses need not
    // all be defined before it is read.
    OperandParser(const SymbolTable &syms, const NameInfo *ahead = nullptr) : syms_(syms), ahead_(ahead) {}
    // Parses the tokens of one operand; returns an error message or "".
    std::string Parse(Tokens t, ParsedOperand &op);

  private:
    std::string ParseEa(Tokens t, size_t &i, ParsedOperand &op);
    const SymbolTable &syms_;
    const NameInfo *ahead_;
};

std::string OperandParser::ParseEa(Tokens t, size_t &i, ParsedOperand &op) {
    // after '[': term { (+|-) term } ']'
    int sign = 1;
    // While this is true a term has to follow; a closing bracket then means a missing term.
    bool expectTerm = true;
    while (i < t.size()) {
        const Token &k = t[i];
        if (IsPunct(k, ']')) {
            if (expectTerm) return "missing term before ']'";
            ++i;
            return "";
        }
        if (!expectTerm) {
            if (IsPunct(k, '+'))
                sign = 1;
            else if (IsPunct(k, '-'))
                sign = -1;
            else
                return "'+' or ']' expected in an address, not '" + k.text + "'";
            expectTerm = true;
            ++i;
            continue;
        }
        // A minus in front of the first term. In `[-4+si]` it leaves sign at -1, the 4 gives disp
        // -4, and the plus and si then follow as usual. With a number or register already read, a
        // second sign is refused further down.
        if (IsPunct(k, '-') && sign == 1 && op.base < 0 && op.index < 0 && !op.hasDisp) {
            sign = -1;
            ++i;
            continue;
        }
        if (k.kind == Tok::Number) {
            if (k.value > 0xFFFF) return "displacement " + k.text + " does not fit in a word";
            // The sum may leave the range of a word while it is being added up; Mem tests the
            // final value.
            op.disp += sign * static_cast<int64_t>(k.value);
            op.hasDisp = true;
        } else if (k.kind == Tok::Name && Reg16Number(k.lower) >= 0) {
            int r = Reg16Number(k.lower);
            // Registers and names can only be added: the processor adds base, index and
            // displacement, and only a number can be negated beforehand.
            if (sign < 0) return "a register cannot be subtracted in an address";
            if (r == BX || r == BP) {
                // One of bx and bp and one of si and di may stand together, in any order, as in
                // `[di+bp]`.
                if (op.base >= 0) return "two base registers (bx, bp) in one address";
                op.base = r;
            } else if (r == SI || r == DI) {
                if (op.index >= 0) return "two index registers (si, di) in one address";
                op.index = r;
            } else {
                return "'" + k.text + "' cannot address memory (only bx, bp, si, di)";
            }
        } else if (k.kind == Tok::Name && (Reg8Number(k.lower) >= 0 || SregNumber(k.lower) >= 0)) {
            return "'" + k.text + "' cannot address memory (only bx, bp, si, di)";
        } else if (k.kind == Tok::Name && kReg386.count(k.lower)) {
            return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
        } else if (k.kind == Tok::Name && syms_.count(k.lower)) {
            // The pointer kept in op.sym below stays good when more names are defined, as an
            // unordered_map does not move its elements.
            const NameInfo &s = syms_.at(k.lower);
            if (s.kind != SymKind::Data)
                return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
            // Also refuses `a[b]`, where Parse has put the first name into op.sym.
            if (op.sym) return "two names in one address";
            if (sign < 0) return "a name cannot be subtracted in an address";
            op.sym = &s;
            // A name brings its size along unless ptr has set one.
            if (!op.ptr) op.size = s.size;
        } else if (k.kind == Tok::Name && !kDialectMnemonics.count(k.lower) &&
                   !kOtherReserved.count(k.lower) && k.lower != "$"sv) {
            // Even with a label ahead an unknown name is an error here, since brackets need a data
            // name and not a code label.
            return "undefined symbol '" + k.text + "'";
        } else {
            return "'" + k.text +
                   "' cannot stand inside brackets (registers bx, bp, si, di, numbers and data names)";
        }
        expectTerm = false;
        // The sign holds for one term; the next operator sets it anew.
        sign = 1;
        ++i;
    }
    return "']' missing";
}

// Takes the optional prefixes in the order ptr, short, segment, then one operand proper, and ends
// by asking that no token is left. `op` must be new for each call, because ParseEa adds to what it
// finds there.
std::string OperandParser::Parse(Tokens t, ParsedOperand &op) {
    op.toks = t;
    if (t.empty()) return "operand missing";
    size_t i = 0;
    // ptr needs both words. The branch after it reads t[i] without a test, which the check for an
    // empty operand above allows.
    if (i + 1 < t.size() && (IsWord(t[i], "byte") || IsWord(t[i], "word")) && IsWord(t[i + 1], "ptr")) {
        op.size = IsWord(t[i], "byte") ? 1 : 2;
        op.ptr = true;
        i += 2;
    } else if (IsWord(t[i], "byte") || IsWord(t[i], "word")) {
        return "'" + t[i].text + "' must be followed by ptr";
    }
    if (i < t.size() && IsWord(t[i], "short")) {
        if (op.ptr) return "short cannot follow ptr";
        op.isShort = true;
        ++i;
    }
    // A segment register counts as an override only with a colon behind it; otherwise it is read
    // below as a register operand.
    if (i + 1 < t.size() && t[i].kind == Tok::Name && SregNumber(t[i].lower) >= 0 && IsPunct(t[i + 1], ':')) {
        op.seg = SregNumber(t[i].lower);
        i += 2;
    } else if (i + 1 < t.size() && t[i].kind == Tok::Name && kReg386.count(t[i].lower) &&
               IsPunct(t[i + 1], ':')) {
        return "'" + t[i].text + "' is a 386 register; only 8086 registers are allowed";
    }
    // The prefixes may have used up all the tokens, as in `word ptr` alone.
    if (i >= t.size()) return "operand incomplete";
    const Token &k = t[i];
    if (IsPunct(k, '[')) {
        ++i;
        std::string e = ParseEa(t, i, op);
        if (!e.empty()) return e;
        op.kind = OpKind::Mem;
    } else if (k.kind == Tok::Number || k.kind == Tok::String) {
        // ptr, unlike an override, is allowed before a number: it gives the value a size that
        // CheckMovAluImm can use.
        if (op.seg >= 0) return "a segment override needs a memory operand";
        if (k.kind == Tok::String) {
            std::string chars = StringChars(k);
            if (chars.size() != 1) return "a character constant has exactly one character: " + k.text;
            // 'A' gives 65. The cast keeps characters above 7Fh positive, as FitsSize refuses
            // negative values.
            op.value = static_cast<unsigned char>(chars[0]);
        } else {
            if (k.value > 0xFFFF) return "value " + k.text + " does not fit in a word";
            op.value = static_cast<int64_t>(k.value);
        }
        op.kind = OpKind::Imm;
        ++i;
    } else if (IsPunct(k, '-')) {
        return "negative numbers are not part of this dialect";
    } else if (k.kind == Tok::Name) {
        ++i;
        if (Reg8Number(k.lower) >= 0 || Reg16Number(k.lower) >= 0 || SregNumber(k.lower) >= 0) {
            // Prefixes and leftover tokens are refused here, because this branch returns before
            // the common checks at the end.
            if (op.ptr || op.seg >= 0 || op.isShort) return "'" + k.text + "' is a register, not memory";
            if (i < t.size()) return "unexpected '" + t[i].text + "' after register " + k.text;
            if (Reg8Number(k.lower) >= 0) {
                op.kind = OpKind::Reg8;
                op.reg = Reg8Number(k.lower);
                op.size = 1;
            } else if (Reg16Number(k.lower) >= 0) {
                op.kind = OpKind::Reg16;
                op.reg = Reg16Number(k.lower);
                op.size = 2;
            } else {
                op.kind = OpKind::Sreg;
                op.reg = SregNumber(k.lower);
                op.size = 2;
            }
            return "";
        }
        if (kReg386.count(k.lower))
            return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
        if (k.lower == "$"sv) return "'$' (the location counter) is not part of this dialect";
        auto it = syms_.find(k.lower);
        if (it == syms_.end()) {
            if (kDialectMnemonics.count(k.lower) || kOtherReserved.count(k.lower))
                return "'" + k.text + "' cannot stand in an operand";
            // With a label ahead the unknown name goes on, but reserved words have been refused
            // just before and never pass for labels.
            if (!ahead_) return "undefined symbol '" + k.text + "'";
        }
        // For a name found this refers to the table's entry, otherwise to the one label that
        // stands for all names still to come.
        const NameInfo &s = it == syms_.end() ? *ahead_ : it->second;
        op.sym = &s;
        if (s.kind == SymKind::Data) {
            op.kind = OpKind::Mem;
            if (!op.ptr) op.size = s.size;
            // `tab[bx]` and `[tab+bx]` come out alike: a symbol, a base and no displacement.
            if (i < t.size() && IsPunct(t[i], '[')) {
                ++i;
                std::string e = ParseEa(t, i, op);
                if (!e.empty()) return e;
            }
        } else if (s.kind == SymKind::Segment) {
            // A segment name stands for its paragraph, a plain number, so a size, an override or
            // short before it has no meaning.
            if (op.ptr || op.seg >= 0 || op.isShort) return "segment name '" + k.text + "' used as memory";
            op.kind = OpKind::SegRef;
        } else {
            if (op.ptr || op.seg >= 0)
                return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
            // An instruction that wants data refuses this kind later on; only jumps, loop and call
            // accept it.
            op.kind = OpKind::Code;
        }
    } else {
        return "'" + k.text + "' cannot begin an operand";
    }
    if (i < t.size()) return "unexpected '" + t[i].text + "' in operand";
    // Left to the end because the kind of the operand is known only now.
    if (op.isShort && op.kind != OpKind::Code) return "short applies only to a jump target";
    return "";
}

// Splits the operand tokens at top-level commas, into views of them.
std::vector<Tokens> SplitOperands(const std::vector<Token> &t) {
    std::vector<Tokens> r;
    // An instruction without operands gives no parts. A comma with nothing after it gives an empty
    // last part, which Parse reports as missing.
    if (t.empty()) return r;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        if (IsPunct(k, '[') || IsPunct(k, '(')) ++depth;
        if (IsPunct(k, ']') || IsPunct(k, ')')) --depth;
        // Only a comma outside all brackets ends a part. For `ax, [bx]` the first view holds one
        // token and the second the three of the address.
        if (depth == 0 && IsPunct(k, ',')) {
            // The views point into `t`, so the vector must neither change nor go away while they
            // are used.
            r.emplace_back(t.data() + start, i - start);
            start = i + 1;
        }
    }
    r.emplace_back(t.data() + start, t.size() - start);
    return r;
}

std::string SizeWord(int s) {
    return s == 1 ? "byte" : "word";
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Pass 2: every instruction checked against the 8086 forms of the dialect and put into the program

namespace {

// Values count as unsigned: 255 fits in a byte, 256 and -1 do not.
bool FitsSize(int64_t v, int size) {
    return size == 1 ? (v >= 0 && v <= 0xFF) : (v >= 0 && v <= 0xFFFF);
}

struct MnemonicName {
    std::string_view name;
    Mnemonic mnemonic;
};

// jnz is a second name of jne, and movsb stands for the pair `rep movsb`. retf has no entry, as it
// is no word of the dialect: CheckOthers chooses it for a ret in a FAR procedure.
const MnemonicName kMnemonicNames[] = {
    {"mov", Mnemonic::Mov},   {"add", Mnemonic::Add}, {"sub", Mnemonic::Sub},   {"cmp", Mnemonic::Cmp},
    {"and", Mnemonic::And},   {"or", Mnemonic::Or},   {"xor", Mnemonic::Xor},   {"push", Mnemonic::Push},
    {"pop", Mnemonic::Pop},   {"inc", Mnemonic::Inc}, {"dec", Mnemonic::Dec},   {"neg", Mnemonic::Neg},
    {"mul", Mnemonic::Mul},   {"div", Mnemonic::Div}, {"lea", Mnemonic::Lea},   {"int", Mnemonic::Int},
    {"call", Mnemonic::Call}, {"ret", Mnemonic::Ret}, {"jmp", Mnemonic::Jmp},   {"je", Mnemonic::Je},
    {"jne", Mnemonic::Jne},   {"jnz", Mnemonic::Jne}, {"jg", Mnemonic::Jg},     {"jge", Mnemonic::Jge},
    {"jl", Mnemonic::Jl},     {"jle", Mnemonic::Jle}, {"loop", Mnemonic::Loop}, {"movsb", Mnemonic::RepMovsb},
    {"std", Mnemonic::Std},   {"cld", Mnemonic::Cld},
};

// A word that is not in the table gives Ret. InstructionLine lets only known mnemonics through,
// and JumpToNearLabel, which asks with any word, turns Ret away.
Mnemonic MnemonicOf(const std::string &lower) {
    for (const MnemonicName &n : kMnemonicNames)
        if (lower == n.name) return n.mnemonic;
    return Mnemonic::Ret;
}

// Segment registers are left out, since most instructions do not take them.
bool IsReg(const ParsedOperand &o) {
    return o.kind == OpKind::Reg8 || o.kind == OpKind::Reg16;
}

// For the three register kinds only: any other kind would come out as a segment register.
Operand RegOperand(const ParsedOperand &o) {
    Operand r;
    r.kind = o.kind == OpKind::Reg8    ? OperandKind::Reg8
             : o.kind == OpKind::Reg16 ? OperandKind::Reg16
                                       : OperandKind::Sreg;
    r.reg = static_cast<uint8_t>(o.reg);
    r.size = static_cast<uint8_t>(o.kind == OpKind::Reg8 ? 1 : 2);
    return r;
}

Operand ImmOperand(int64_t value, int size) {
    Operand r;
    r.kind = OperandKind::Imm;
    r.value = static_cast<int32_t>(value);
    r.size = static_cast<uint8_t>(size);
    return r;
}

} // namespace

// The key must be one that Define has stored, as the index operator would otherwise add an empty
// entry.
void Translator::PutDefine(int line, const std::string &key) {
    const NameInfo &n = syms_[key];
    Statement st;
    st.kind = Statement::Kind::Define;
    st.line = line;
    st.segment = n.segment;
    st.symbol = n.index;
    Put(std::move(st));
}

void Translator::EmitData(Stmt &st) {
    // The name goes before its items, so that its offset is that of the first one.
    if (!st.Get().nameKey.empty()) PutDefine(st.line, st.Get().nameKey);
    Statement d;
    d.kind = Statement::Kind::Data;
    d.line = st.line;
    d.segment = st.segment;
    d.dataSize = st.dataSize;
    // Moved and not copied, so the statement has lost its values afterwards and pass 2 can run
    // only once.
    d.values = std::move(st.Set().values);
    Put(std::move(d));
}

bool Translator::Need(int line, const std::string &m, size_t have, size_t n) {
    if (have == n) return true;
    Error(line, m + (n == 0 ? " takes no operands" : n == 1 ? " takes one operand" : " takes two operands"));
    return false;
}

// A memory operand with the segment register that ASSUME calls for; size 0 keeps the operand's own.
bool Translator::Mem(int line, const ParsedOperand &o, int size, Operand &out) {
    // An override written in the source is kept as it is, and ASSUME is then not asked.
    int seg = o.seg;
    if (o.sym && o.sym->kind == SymKind::Data && seg < 0) {
        int target = o.sym->segment;
        // The 8086 addresses through SS when bp is the base and through DS otherwise. `def` is
        // that register, for which no prefix is needed.
        int def = o.base == BP ? SS : DS;
        if (p2_.assume[def] != target) {
            // With ASSUME CS:CODE, DS:DATA a name in CODE fails for DS, SS and ES and is found at
            // CS, so the operand gets a CS prefix. If the default register fits, this is skipped
            // and seg stays -1.
            for (int r : {DS, SS, ES, CS})
                if (p2_.assume[r] == target) {
                    seg = r;
                    break;
                }
            if (seg < 0) {
                Error(line, "no segment register is assumed to segment '" +
                                out_.program.segments[target].name + "' of '" + o.sym->name + "' (ASSUME)");
                return false;
            }
        }
    }
    // Takes in both readings of a 16-bit word, signed from -8000h and unsigned up to 0FFFFh. Here
    // the sum of all numbers in the brackets is tested, which ParseEa leaves open.
    if (o.disp < -0x8000 || o.disp > 0xFFFF) {
        Error(line, "address out of range (-8000h to 0FFFFh)");
        return false;
    }
    out = Operand();
    out.kind = OperandKind::Mem;
    // A caller that knows the size passes it. With 0 the operand's own size is taken, which may
    // itself be 0 for an address such as `[bx]`.
    out.size = static_cast<uint8_t>(size ? size : o.size);
    out.prefix = static_cast<int8_t>(seg);
    out.base = static_cast<int8_t>(o.base);
    out.index = static_cast<int8_t>(o.index);
    out.disp = static_cast<int32_t>(o.disp);
    // An address without a name has no symbol; its offset is then just the registers and the
    // number.
    out.symbol = o.sym ? o.sym->index : -1;
    return true;
}

// Values, segment names and code names must be refused before this is called, as everything that
// is not a register is treated as memory.
bool Translator::RegOrMem(int line, const ParsedOperand &o, Operand &out) {
    if (IsReg(o) || o.kind == OpKind::Sreg) {
        out = RegOperand(o);
        return true;
    }
    return Mem(line, o, 0, out);
}

bool Translator::CodeTarget(int line, const ParsedOperand &o, const std::string &what) {
    if (o.kind != OpKind::Code) {
        if (o.kind == OpKind::Mem && o.sym)
            Error(line, what + " target '" + o.sym->name + "' is a data name, not a code label");
        else
            Error(line, what + " needs a code label, not '" + o.Text() + "'");
        return false;
    }
    // While sizing line by line, the label ahead is given the current segment beforehand, so names
    // not yet defined pass this test.
    if (o.sym->segment != p2_.segment) {
        Error(line, what + " target '" + o.sym->name + "' lies in another segment");
        return false;
    }
    // Jumps stay within the segment, so CS has to be assumed to it. An instruction before the
    // first ASSUME CS fails here if it jumps.
    if (p2_.assume[CS] != p2_.segment) {
        Error(line, "CS is not assumed to segment '" + out_.program.segments[p2_.segment].name +
                        "' (ASSUME CS:" + out_.program.segments[p2_.segment].name + ")");
        return false;
    }
    return true;
}

// mov and the arithmetic and logic instructions: register or memory with register, memory or value.
bool Translator::CheckMovAlu(int line, const std::string &m, std::vector<ParsedOperand> &ops,
                             Instruction &in) {
    // The order of the tests matters: wrong kinds go first, then segment registers and segment
    // names take their own ways, and what is left below is register or memory with register,
    // memory or value.
    if (!Need(line, m, ops.size(), 2)) return false;
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    bool isMov = m == "mov"sv;
    if (d.kind == OpKind::Imm || d.kind == OpKind::SegRef || d.kind == OpKind::Code) {
        Error(line, "the first operand of " + m + " must be a register or memory, not '" + d.Text() + "'");
        return false;
    }
    if (s.kind == OpKind::Code) {
        Error(line, "'" + s.Text() + "' is " + KindWord(s.sym->kind) + ", not data");
        return false;
    }
    // Comes ahead of the test for segment names, so that `mov ds, DATA` gets the message about
    // segment registers.
    if (d.kind == OpKind::Sreg || s.kind == OpKind::Sreg) {
        if (!isMov) {
            Error(line, m + " cannot work on a segment register");
            return false;
        }
        return CheckMovSreg(line, ops, in);
    }
    if (s.kind == OpKind::SegRef) {
        if (!isMov || d.kind != OpKind::Reg16) {
            Error(line, "a segment name can only be loaded into a word register with mov");
            return false;
        }
        in.op[0] = RegOperand(d);
        in.op[1].kind = OperandKind::Segment;
        in.op[1].size = 2;
        // Here `symbol` is an index into Program::segments and not into Program::symbols.
        in.op[1].symbol = s.sym->segment;
        return true;
    }
    if (d.kind == OpKind::Mem && s.kind == OpKind::Mem) {
        Error(line, "8086 has no memory-to-memory form of " + m);
        return false;
    }
    if (s.kind == OpKind::Imm) return CheckMovAluImm(line, ops, in);
    // A size of 0 is unknown and agrees with anything; `mov [bx], al` passes and becomes a byte
    // below.
    if (d.size && s.size && d.size != s.size) {
        Error(line, "operand sizes do not match");
        return false;
    }
    if (!RegOrMem(line, d, in.op[0]) || !RegOrMem(line, s, in.op[1])) return false;
    // memory without a size of its own takes the register's
    int size = d.size ? d.size : s.size;
    // At least one side is a register at this point, so `size` is 1 or 2, and both operands get
    // it.
    for (Operand &o : in.op) o.size = static_cast<uint8_t>(size);
    return true;
}

// Called for mov only, with a segment register on at least one side.
bool Translator::CheckMovSreg(int line, std::vector<ParsedOperand> &ops, Instruction &in) {
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    if (d.kind == OpKind::Sreg && s.kind == OpKind::Sreg) {
        Error(line, "8086 cannot move one segment register into another");
        return false;
    }
    // Reading CS, as in `mov ax, cs`, is allowed.
    if (d.kind == OpKind::Sreg && d.reg == CS) {
        Error(line, "CS cannot be loaded with mov");
        return false;
    }
    // The side that is not the segment register; the test above has made sure that there is just
    // one.
    const ParsedOperand &other = d.kind == OpKind::Sreg ? s : d;
    if (other.kind == OpKind::Imm || other.kind == OpKind::SegRef) {
        Error(line, "8086 cannot load a segment register with an immediate value");
        return false;
    }
    if (other.kind == OpKind::Reg8 || (other.kind == OpKind::Mem && other.size == 1)) {
        Error(line, "operand sizes do not match (a segment register is a word)");
        return false;
    }
    if (!RegOrMem(line, d, in.op[0]) || !RegOrMem(line, s, in.op[1])) return false;
    // Memory without a size, as in `mov es, [bx]`, becomes a word here. A byte was refused above.
    for (Operand &o : in.op)
        if (o.kind == OperandKind::Mem) o.size = 2;
    return true;
}

bool Translator::CheckMovAluImm(int line, std::vector<ParsedOperand> &ops, Instruction &in) {
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    int size = d.size;
    // A destination such as `[bx]` has no size, but the value may bring one: `mov [bx], byte ptr
    // 5` stores a byte. Without ptr on either side the line is refused, as 5 would fit both sizes.
    if (d.kind == OpKind::Mem && size == 0) size = s.ptr ? s.size : 0;
    if (size == 0) {
        Error(line, "operand size unknown: write byte ptr or word ptr");
        return false;
    }
    // For a register or a named operand the size is already known, and a ptr before the value has
    // to agree with it.
    if (s.ptr && s.size != size) {
        Error(line, "operand sizes do not match");
        return false;
    }
    // Values are never cut: `mov al, 300` is an error, while `mov ax, 300` passes.
    if (!FitsSize(s.value, size)) {
        Error(line, "value " + std::to_string(s.value) + " does not fit in a " + SizeWord(size));
        return false;
    }
    in.op[1] = ImmOperand(s.value, size);
    if (IsReg(d)) {
        in.op[0] = RegOperand(d);
        return true;
    }
    return Mem(line, d, size, in.op[0]);
}

bool Translator::CheckPushPop(int line, const std::string &m, std::vector<ParsedOperand> &ops,
                              Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    // The processors from the 80186 on can push a number; the 8086 cannot.
    if (o.kind == OpKind::Imm || o.kind == OpKind::SegRef) {
        Error(line, "8086 cannot " + m + " an immediate value");
        return false;
    }
    if (o.kind == OpKind::Code) {
        Error(line, "'" + o.Text() + "' is " + KindWord(o.sym->kind) + ", not data");
        return false;
    }
    if (o.kind == OpKind::Reg8 || (o.kind == OpKind::Mem && o.size == 1)) {
        Error(line, m + " works on words only");
        return false;
    }
    // `push cs` is allowed; only the pop is refused.
    if (o.kind == OpKind::Sreg && o.reg == CS && m == "pop"sv) {
        Error(line, "pop cs is not a valid 8086 instruction");
        return false;
    }
    // The size is always a word, so `push [bx]` needs no word ptr.
    if (o.kind == OpKind::Mem) return Mem(line, o, 2, in.op[0]);
    return RegOrMem(line, o, in.op[0]);
}

bool Translator::CheckUnary(int line, const std::string &m, std::vector<ParsedOperand> &ops,
                            Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    if (!IsReg(o) && o.kind != OpKind::Mem) {
        Error(line, m + " needs a register or memory operand, not '" + o.Text() + "'");
        return false;
    }
    // Nothing else on the line could tell the size here, unlike mov with a register: `inc [bx]`
    // has to name it.
    if (o.kind == OpKind::Mem && o.size == 0) {
        Error(line, "operand size unknown: write byte ptr or word ptr");
        return false;
    }
    return RegOrMem(line, o, in.op[0]);
}

// lea, int, ret and the instructions without operands.
bool Translator::CheckOthers(int line, const std::string &m, std::vector<ParsedOperand> &ops,
                             Instruction &in) {
    if (m == "lea"sv) {
        if (!Need(line, m, ops.size(), 2)) return false;
        if (ops[0].kind != OpKind::Reg16) {
            Error(line, "lea needs a word register as its first operand");
            return false;
        }
        if (ops[1].kind != OpKind::Mem) {
            Error(line, "lea needs a memory operand as its second operand, not '" + ops[1].Text() + "'");
            return false;
        }
        in.op[0] = RegOperand(ops[0]);
        // The operand still goes through Mem, so its range is tested and its name must be
        // reachable by ASSUME, although only the offset is loaded.
        if (!Mem(line, ops[1], 0, in.op[1])) return false;
        // Mem may have taken the size of a name; lea uses none, so `lea ax, tab` comes out alike
        // for bytes and words.
        in.op[1].size = 0;
        return true;
    }
    if (m == "int"sv) {
        if (!Need(line, m, ops.size(), 1)) return false;
        // Even `byte ptr 21h` is refused: the number stands alone.
        if (ops[0].kind != OpKind::Imm || ops[0].ptr || !FitsSize(ops[0].value, 1)) {
            Error(line, "int needs an interrupt number from 0 to 255");
            return false;
        }
        in.op[0] = ImmOperand(ops[0].value, 1);
        return true;
    }
    // Everything left, ret, std, cld and movsb, takes no operands.
    if (!Need(line, m, ops.size(), 0)) return false;
    // ret leaves a FAR procedure with a far return; movsb stands only after rep (checked in pass 1)
    if (m == "ret"sv && p2_.inProc && p2_.farProc) in.mnemonic = Mnemonic::Retf;
    return true;
}

bool Translator::CheckJump(int line, const std::string &m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    // The target must be a code name of the current segment, so nothing here needs a far form.
    if (!CodeTarget(line, o, m)) return false;
    // A FAR procedure returns with retf, which takes an offset and a segment from the stack, while
    // a near call pushes the offset only.
    if (m == "call"sv || m == "jmp"sv) {
        if (o.sym->kind == SymKind::Proc && o.sym->far) {
            Error(line, m + " of the FAR procedure '" + o.sym->name + "' is not part of this dialect");
            return false;
        }
        if (m == "call"sv && o.isShort) {
            Error(line, "call cannot be short");
            return false;
        }
    }
    // conditional jumps and loop are always short: never widened
    in.isShort = o.isShort;
    in.op[0].kind = OperandKind::Label;
    // The index of the symbol, through which the encoder finds the offset once the code is laid
    // out.
    in.op[0].symbol = o.sym->index;
    return true;
}

// Checks each different line once for each state and reuses the instruction for its repeats. That
// works because all names are defined by now, so only the state can change the outcome.
void Translator::EmitInstr(const Stmt &st) {
    const int line = st.line;
    // For a line that was read itself the root is its own index, found from its address, so `st`
    // must be an element of stmts_.
    int root = st.sameAs >= 0 ? st.sameAs : static_cast<int>(&st - stmts_.data());
    // Everything outside the line that the checks look at: the segment, what ASSUME says of the
    // four registers, and whether ret is far. Anything new that a check depends on has to be added
    // here, or repeats would get the wrong instruction.
    std::array<int, 6> state = {p2_.segment,   p2_.assume[0], p2_.assume[1],
                                p2_.assume[2], p2_.assume[3], p2_.inProc && p2_.farProc};
    if (checkedSlot_.size() < stmts_.size()) checkedSlot_.resize(stmts_.size(), -1);
    if (checkedSlot_[root] < 0) {
        checkedSlot_[root] = static_cast<int>(checked_.size());
        checked_.emplace_back();
    }
    // The reference stays good to the end of the method, as checked_ grows only above.
    std::vector<std::pair<std::array<int, 6>, size_t>> &states = checked_[checkedSlot_[root]];
    for (const auto &[seen, instruction] : states)
        if (seen == state) {
            Statement again;
            again.kind = Statement::Kind::Instruction;
            again.line = line;
            again.segment = st.segment;
            again.instruction = static_cast<int>(instruction);
            Put(std::move(again));
            return;
        }
    Instruction in;
    // A failure is not remembered, so every repeat of a faulty line is checked again and reported
    // under its own line.
    if (!CheckInstruction(st, stmts_[root], in)) return;
    Statement out;
    out.kind = Statement::Kind::Instruction;
    out.line = line;
    out.segment = st.segment;
    out.instruction = static_cast<int>(out_.program.instructions.size());
    out_.program.instructions.push_back(in);
    // Repeats share this index, so the program holds one instruction for many statements.
    states.push_back({state, out_.program.instructions.size() - 1});
    Put(std::move(out));
}

// The operands of an instruction line (whose text is that of `root`) parsed and checked against the
// dialect's forms; false when they do not pass, the error told.
bool Translator::CheckInstruction(const Stmt &st, const Stmt &root, Instruction &in) {
    // Errors are told for the line of `st`, while the text comes from `root`; for a line that is
    // no repeat they are the same.
    const int line = st.line;
    const std::string &m = root.Get().mnemonic;
    auto parts = SplitOperands(root.Get().toks);
    // Each operand starts from a new ParsedOperand, as Parse requires.
    std::vector<ParsedOperand> ops(parts.size());
    // ahead_ has an index only after StartSizing, so in a full run an unknown name stays an error.
    OperandParser parser(syms_, ahead_.index >= 0 ? &ahead_ : nullptr);
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string e = parser.Parse(parts[k], ops[k]);
        if (!e.empty()) {
            // Only the first faulty operand is reported.
            Error(line, e);
            return false;
        }
    }
    in.mnemonic = MnemonicOf(m);
    bool ok;
    switch (in.mnemonic) {
    case Mnemonic::Mov:
    case Mnemonic::Add:
    case Mnemonic::Sub:
    case Mnemonic::Cmp:
    case Mnemonic::And:
    case Mnemonic::Or:
    case Mnemonic::Xor:
        ok = CheckMovAlu(line, m, ops, in);
        break;
    case Mnemonic::Push:
    case Mnemonic::Pop:
        ok = CheckPushPop(line, m, ops, in);
        break;
    case Mnemonic::Inc:
    case Mnemonic::Dec:
    case Mnemonic::Neg:
    case Mnemonic::Mul:
    case Mnemonic::Div:
        ok = CheckUnary(line, m, ops, in);
        break;
    case Mnemonic::Lea:
    case Mnemonic::Int:
    case Mnemonic::Ret:
    case Mnemonic::Std:
    case Mnemonic::Cld:
    case Mnemonic::RepMovsb:
        ok = CheckOthers(line, m, ops, in);
        break;
    // What is left are call, jmp, the conditional jumps and loop.
    default:
        ok = CheckJump(line, m, ops, in);
        break;
    }
    if (!ok) return false;
    in.count = static_cast<uint8_t>(ops.size());
    return true;
}

// Takes the pairs from left to right, and a bad one ends the line, though the pairs before it stay
// in force. `DS:DATA, ES:NOTHING` sets assume[3] to the number of DATA and assume[0] to -1;
// registers not named keep what they had.
void Translator::Assume(const Stmt &st) {
    auto parts = SplitOperands(st.Get().toks);
    if (parts.empty()) Error(st.line, "ASSUME needs sreg:segment pairs");
    for (auto &p : parts) {
        if (p.size() != 3 || p[0].kind != Tok::Name || !IsPunct(p[1], ':') || p[2].kind != Tok::Name) {
            Error(st.line, "ASSUME takes sreg:segment pairs separated by commas");
            return;
        }
        int r = SregNumber(p[0].lower);
        if (r < 0) {
            Error(st.line, "'" + p[0].text + "' is not a segment register");
            return;
        }
        if (p[2].lower == "nothing"sv) {
            p2_.assume[r] = -1;
            continue;
        }
        auto it = syms_.find(p[2].lower);
        if (it == syms_.end() || it->second.kind != SymKind::Segment) {
            Error(st.line, "'" + p[2].text + "' is not a segment");
            return;
        }
        // For a segment, NameInfo::segment is its own number.
        p2_.assume[r] = it->second.segment;
    }
}

// Runs after pass 1 has seen the whole text, so every name is known, whether it is defined before
// or after its use. Segment, procedure and ASSUME state are followed again from the start, in the
// order of the source.
void Translator::Pass2() {
    p2_ = Pass2State();
    // a statement for every line and one for every name defined
    out_.program.statements.reserve(stmts_.size() + syms_.size());
    for (Stmt &st : stmts_) {
        // The label comes before what stands on its line, so it gets the offset of the instruction
        // or data there.
        if (!st.Get().labelKey.empty()) PutDefine(st.line, st.Get().labelKey);
        switch (st.kind) {
        case StKind::SegBegin:
            p2_.segment = st.segment;
            break;
        case StKind::SegEnd:
            p2_.segment = -1;
            break;
        case StKind::ProcBegin:
            p2_.inProc = true;
            p2_.farProc = st.farProc;
            // A procedure's name is defined like a label, at the place of its PROC line.
            PutDefine(st.line, st.Get().nameKey);
            break;
        case StKind::ProcEnd:
            p2_.inProc = false;
            p2_.farProc = false;
            break;
        case StKind::Assume:
            Assume(st);
            break;
        case StKind::Data:
            EmitData(st);
            break;
        case StKind::Instr:
            EmitInstr(st);
            break;
        // Blank, TITLE, PAGE and END lines put nothing into the program; a label on a blank line
        // has been taken care of above.
        default:
            break;
        }
    }
}

// The program frame: one STACK segment that holds data only, and a start label in code.
void Translator::CheckFrame() {
    // Uses only what pass 1 has gathered: segment flags, data sizes and the name after END. Errors
    // about a segment are put on its SEGMENT line.
    int stackSeg = -1;
    for (size_t i = 0; i < segStack_.size(); ++i)
        if (segStack_[i]) {
            // The first STACK segment stays the one used; each further one is reported.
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
        // A full segment of 64 KiB gives 0, which is right as an initial SP: the first push takes
        // it round to 0FFFEh.
        prog.stackSize = static_cast<uint32_t>(segDataSize_[stackSeg] & 0xFFFF);
    }
    if (sawEnd_ && !endLabel_.empty()) {
        // The start label must be code, and it may stand anywhere in the text, as all names are
        // defined by now.
        auto it = syms_.find(endLabel_);
        if (it == syms_.end())
            Error(endLine_, "start label '" + endLabelText_ + "' is not defined");
        else if (it->second.kind != SymKind::Proc && it->second.kind != SymKind::Label)
            Error(endLine_, "start label '" + it->second.name + "' is " + KindWord(it->second.kind) +
                                ", not a code label");
        else
            prog.startSymbol = it->second.index;
    }
}

// The order is fixed: pass 1 defines the names, the frame and the line map need its results, and
// pass 2 uses up the data. Pass 2 runs even after errors, so one run tells as many as possible.
CheckedSource Translator::Run() {
    open_ = OpenState();
    // the compiler's lines are some 26 bytes long, one in six is new and one in eighteen has a label
    stmts_.reserve(source_.size() / 16 + 1);
    instrLines_.reserve(source_.size() / 150 + 16);
    syms_.reserve(source_.size() / 450 + 16);
    Pass1();
    // Only pass 1 looks lines up by their text; the repeats keep their link in sameAs.
    instrLines_.clear();
    if (lineMap_) {
        // Splits the whole text again, so lines behind END are in the map too, without a segment
        // and emitting nothing.
        std::vector<std::string_view> lines = SplitLineViews(source_);
        out_.lines.resize(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            out_.lines[i].line = static_cast<int>(i + 1);
            out_.lines[i].text = lines[i];
        }
    }
    // With no END, the last line read is where the missing words are reported.
    int lastLine = lineCount_; // without END every line has been read
    if (!sawEnd_) {
        if (open_.segment >= 0)
            Error(lastLine,
                  "segment '" + out_.program.segments[open_.segment].name + "' is not closed (ENDS missing)");
        Error(lastLine, "END missing at the end of the file");
    }
    CheckFrame();
    for (const Stmt &st : stmts_) {
        // Statements count lines from 1, the map from 0. A line that was refused has no statement,
        // and its entry keeps the default values.
        if (st.line < 1 || !lineMap_) continue;
        LineInfo &l = out_.lines[st.line - 1];
        l.segment = st.segment;
        if (st.kind == StKind::Data || st.kind == StKind::Instr) l.emits = true;
    }
    Pass2();
    // Stable, so within one line the errors of pass 1 stay ahead of those of pass 2.
    std::stable_sort(out_.errors.begin(), out_.errors.end(),
                     [](const Diagnostic &a, const Diagnostic &b) { return a.line < b.line; });
    // Moves the result out, after which this object is spent.
    return std::move(out_);
}

// Has to be called once before the first SizeLine. Giving ahead_ an index is what turns on the
// reading of unknown names as code labels in CheckInstruction.
void Translator::StartSizing() {
    // The label ahead is symbol 0, never placed.
    ahead_.kind = SymKind::Label;
    ahead_.index = static_cast<int>(out_.program.symbols.size());
    out_.program.symbols.push_back(Symbol{"", -1});
}

// What the second pass does with a statement, at once; the bytes of an instruction.
uint32_t Translator::SizeStatement(const Stmt &st) {
    // Names or segments that this line has just defined get their places here, -1 for a symbol and
    // 0 bytes for a segment.
    symbolAt_.resize(out_.program.symbols.size(), -1);
    segmentAt_.resize(out_.program.segments.size(), 0);
    switch (st.kind) {
    case StKind::SegBegin:
        p2_.segment = st.segment;
        break;
    case StKind::SegEnd:
        p2_.segment = -1;
        break;
    case StKind::ProcBegin:
        p2_.inProc = true;
        p2_.farProc = st.farProc;
        break;
    case StKind::ProcEnd:
        p2_.inProc = false;
        p2_.farProc = false;
        break;
    case StKind::Assume:
        Assume(st);
        break;
    case StKind::Data: {
        // Taken before the bytes are added, so it is the offset of the first item.
        if (!st.Get().nameKey.empty()) symbolAt_[syms_.at(st.Get().nameKey).index] = segmentAt_[st.segment];
        segmentAt_[st.segment] += static_cast<int64_t>(st.Get().values.size() * st.dataSize);
        break;
    }
    case StKind::Instr: {
        // The label ahead counts as part of the current segment, or CodeTarget would refuse it as
        // lying in another one.
        ahead_.segment = p2_.segment;
        Instruction in;
        // An instruction that does not pass the checks is counted with kLongestInstruction, so the
        // sum goes on without it.
        uint32_t size = CheckInstruction(st, st, in) ? WidestSize(in, symbolAt_) : kLongestInstruction;
        segmentAt_[st.segment] += size;
        return size;
    }
    default:
        break;
    }
    return 0;
}

// A line "[blanks] mnemonic [short] name [blanks] [;comment]" of a jump, call or loop whose name is a
// near code label of the open segment, or not yet defined: its bytes do not depend on which label it
// names, and `jump` is the line without the label (the mnemonic in lower case, and "short").
bool Translator::JumpToNearLabel(std::string_view text, std::string &jump) const {
    if (text.size() > kMaxLineLength) return false;
    // Returns the first place from i on that is no blank; `word` below does the same for the
    // characters of a name.
    auto blanks = [&](size_t i) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\f' || text[i] == '\v'))
            ++i;
        return i;
    };
    auto word = [&](size_t i) {
        while (i < text.size() && IsNameChar(static_cast<unsigned char>(text[i]))) ++i;
        return i;
    };
    size_t start = blanks(0), end = word(start);
    // `jump` is written to even when the result turns out false, so the caller clears it in that
    // case.
    jump = Lower(std::string(text.substr(start, end - start)));
    const Mnemonic m = MnemonicOf(jump);
    // Relies on the order of Mnemonic, where kCall to kLoop hold the jumps with the two returns
    // among them. A word that is no mnemonic arrives as Ret and is turned away too.
    if (m < Mnemonic::Call || m > Mnemonic::Loop || m == Mnemonic::Ret || m == Mnemonic::Retf) return false;
    start = blanks(end);
    // Nothing was skipped, so the line ends here or goes on with another character, as in
    // `jmp[bx]`.
    if (start == end) return false; // a blank after the mnemonic
    end = word(start);
    std::string name = Lower(std::string(text.substr(start, end - start)));
    if (name == "short"sv && m != Mnemonic::Call) {
        // Makes a key of its own, so `jmp short` and `jmp` are remembered separately. For call the
        // word is left as the name and then refused as reserved.
        jump += " short";
        start = blanks(end);
        if (start == end) return false;
        end = word(start);
        name = Lower(std::string(text.substr(start, end - start)));
    }
    const size_t after = blanks(end);
    // Anything behind the name but a comment, such as a bracket, sends the line the long way
    // through Pass1Line.
    if (name.empty() || name.size() > kMaxNameLength || !IsNameStart(static_cast<unsigned char>(name[0])) ||
        (after < text.size() && text[after] != ';'))
        return false;
    // A name not yet defined passes if CheckNewName could still accept it, so the same tables are
    // asked. Words that can never be a label go the long way and get their error.
    auto it = syms_.find(name);
    if (it == syms_.end())
        return !IsRegister(name) && !kReg386.count(name) && !kDialectMnemonics.count(name) &&
               !kDialectKeywords.count(name) && !kOtherReserved.count(name) && name != "$"sv &&
               !(IsLetter(name[0]) && IsAssemblerReservedWord(name));
    const NameInfo &n = it->second;
    return (n.kind == SymKind::Label || (n.kind == SymKind::Proc && !n.far)) && n.segment == open_.segment;
}

// An instruction line without a label reads the same wherever it stands in a segment, as long as no
// SEGMENT, PROC or ASSUME line comes between: its bytes are looked up by its text, and those of a jump
// to a near label by its text without the label.
uint32_t Translator::SizeLine(std::string_view text) {
    // Tries the two tables of known sizes first and reads the line in full only if both fail. Its
    // result is the size of the instruction on the line, 0 for data and for lines without one.
    const int lineNo = ++lineCount_;
    if (sawEnd_) return 0;
    std::string jump;
    // The segment before the line is read, as the line itself may open or close one.
    const int segment = open_.segment;
    if (segment >= 0) {
        const uint32_t *known = nullptr;
        if (auto seen = sized_.find(text); seen != sized_.end())
            known = &seen->second;
        else if (!JumpToNearLabel(text, jump))
            jump.clear();
        else if (auto same = jumps_.find(jump); same != jumps_.end())
            known = &same->second;
        if (known) {
            // A known line is not read again, but it still takes up room, so later data names get
            // the right offsets.
            segmentAt_[segment] += *known;
            return *known;
        }
    }
    const size_t errors = errorCount_;
    stmts_.clear(); // each line's statement is done with once it is read
    Pass1Line(lineNo, text);
    if (stmts_.empty()) {
        // A refused line in a segment is counted as one instruction of the greatest length, since
        // it may have been meant as one. Outside a segment it counts nothing.
        if (errorCount_ == errors || segment < 0) return 0;
        segmentAt_[segment] += kLongestInstruction;
        return kLongestInstruction;
    }
    const Stmt &st = stmts_.back();
    const uint32_t size = SizeStatement(st);
    // A line of any other kind can change what the same text means: the segment, what ASSUME says,
    // a far ret, or a name taken for a label until now and defined as data here. So both tables
    // begin anew.
    if (st.kind != StKind::Instr && st.kind != StKind::None) {
        sized_.clear();
        jumps_.clear();
    } else if (segment >= 0 && st.Get().labelKey.empty() && errorCount_ == errors) {
        (jump.empty() ? sized_ : jumps_).emplace(jump.empty() ? std::string(text) : jump, size);
    }
    return size;
}

// A Translator set up for sizing from the start, so that a LineSizer never holds one without its
// label ahead. Its source text is empty, as the lines come in through SizeLine.
class LineSizer::Reader : public Translator {
  public:
    Reader() : Translator("", false) { StartSizing(); }
};

LineSizer::LineSizer() : reader_(std::make_unique<Reader>()) {}
// Defined here, where Reader is complete, because the unique_ptr must know the type to delete it.
LineSizer::~LineSizer() = default;

// The lines must come in the order of the text, as each is judged by the names, segment and ASSUME
// lines before it. The bytes are also added to codeBytes_; data lines add 0.
uint32_t LineSizer::Add(std::string_view line) {
    uint32_t size = reader_->SizeLine(line);
    codeBytes_ += size;
    return size;
}

// Each call makes a Translator of its own, so nothing is carried over from one source to the next.
CheckedSource Check(std::string_view source, bool lineMap) {
    Translator t(source, lineMap);
    return t.Run();
}

} // namespace asm86
