// asm86: the lines of a text, the registers and reserved words, and the tokens of a line.
#include "tokens.h"

#include "program.h"

#include <algorithm>
#include <cstdio>

namespace asm86 {

std::vector<std::string_view> SplitLineViews(std::string_view bytes) {
    std::vector<std::string_view> lines;
    lines.reserve(bytes.size() / 16 + 1); // the compiler's lines are some 26 bytes long
    LineReader reader(bytes);
    for (std::string_view line; reader.Next(line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> SplitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    for (std::string_view l : SplitLineViews(bytes)) lines.emplace_back(l);
    return lines;
}

std::string Lower(std::string s) {
    for (auto &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// ---------------------------------------------------------------------------------------------------
// Registers and reserved words

const char *const kReg8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char *const kReg16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char *const kSreg[] = {"es", "cs", "ss", "ds"};

namespace {

// Registers have two letters: a word of another length is none.
int FindIn(const char *const *table, int n, std::string_view lower) {
    if (lower.size() != 2) return -1;
    for (int i = 0; i < n; ++i)
        if (lower[0] == table[i][0] && lower[1] == table[i][1]) return i;
    return -1;
}

} // namespace

int Reg8Number(std::string_view l) {
    return FindIn(kReg8, 8, l);
}
int Reg16Number(std::string_view l) {
    return FindIn(kReg16, 8, l);
}
int SregNumber(std::string_view l) {
    return FindIn(kSreg, 4, l);
}

constexpr WordSet<19> kReg386({"cr0", "cr2", "cr3", "dr0", "dr1", "dr2", "dr3", "dr6", "dr7", "eax", "ebp",
                               "ebx", "ecx", "edi", "edx", "esi", "esp", "fs", "gs"});

bool IsRegister(std::string_view l) {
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
static_assert(kReg386.Sorted() && kDialectMnemonics.Sorted() && kDialectKeywords.Sorted() &&
              kOtherReserved.Sorted());
// every directive and operator of the dialect is one of the further words too, so that a name is looked
// up in kOtherReserved alone for either (NewName)
static_assert(std::all_of(kDialectKeywords.keys.begin(), kDialectKeywords.keys.end(), [](uint64_t key) {
    return std::binary_search(kOtherReserved.keys.begin(), kOtherReserved.keys.end(), key);
}));
// a name of '$', '@' or '_' is looked up in none of them (CannotBeName)
static_assert(kReg386.LettersFirst() && kDialectMnemonics.LettersFirst() && kDialectKeywords.LettersFirst() &&
              kOtherReserved.LettersFirst());

// ---------------------------------------------------------------------------------------------------
// Tokens

// A string's characters: its text without the quotes, '' standing for one quote.
std::string StringChars(const Token &t) {
    std::string s;
    for (size_t j = 1; j + 1 < t.text.size(); ++j) {
        s += t.text[j];
        if (t.text[j] == '\'') ++j;
    }
    return s;
}

namespace {

bool Fail(std::string &error, std::string message) {
    error = std::move(message);
    return false;
}

// What each byte can begin: one lookup for each byte of a line, which the tokens are read from byte by
// byte (a name's bytes and their lower case are kLineBytes').
enum class Starts : uint8_t { kOther, kBlank, kName, kNumber, kString, kPunct, kComment };
struct ByteTable {
    Starts starts[256] = {};
    constexpr ByteTable() {
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<unsigned char>(c);
            starts[c] =
                kLineBytes.blank[c] ? Starts::kBlank
                : c == ';'          ? Starts::kComment
                : IsNameStart(b)    ? Starts::kName
                : IsDigit(b)        ? Starts::kNumber
                : c == '\''         ? Starts::kString
                : c != 0 && std::string_view(",:[]+-()?").find(static_cast<char>(c)) != std::string_view::npos
                    ? Starts::kPunct
                    : Starts::kOther;
        }
    }
};
constexpr ByteTable kBytes;

// A name from line[i]: letters, digits, '$', '@' and '_'; its lower case is written to the same place of
// `lowered`. False when it cannot be read, the error told.
bool ReadName(std::string_view line, size_t &i, Token &t, char *lowered, std::string &error) {
    size_t j = i, n = line.size();
    for (char ch; j < n && (ch = kLineBytes.nameLower[static_cast<unsigned char>(line[j])]) != 0; ++j)
        lowered[j] = ch;
    if (j - i > kMaxNameLength)
        return Fail(error, "name longer than " + std::to_string(kMaxNameLength) + " characters");
    t.kind = Tok::kName;
    t.text = line.substr(i, j - i);
    t.lower = std::string_view(lowered + i, j - i);
    i = j;
    return true;
}

// A number from line[i]: the letters and digits that follow a digit, decimal or (ending in h)
// hexadecimal; a value beyond 32 bits is kept as 2^32, too large for any operand or item.
bool ReadNumber(std::string_view line, size_t &i, Token &t, std::string &error) {
    size_t j = i, n = line.size();
    while (j < n &&
           (IsLetter(static_cast<unsigned char>(line[j])) || IsDigit(static_cast<unsigned char>(line[j]))))
        ++j;
    t.kind = Tok::kNumber;
    t.text = line.substr(i, j - i);
    i = j;
    if (!NumberValue(t.text, t.value))
        return Fail(error, "bad number '" + t.text + "' (decimal digits, or hexadecimal digits ending in h)");
    return true;
}

// A quoted string from line[i] (its quote): '...' with '' standing for one quote.
bool ReadString(std::string_view line, size_t &i, Token &t, std::string &error) {
    size_t j = i + 1, n = line.size();
    bool closed = false;
    size_t chars = 0;
    while (j < n) {
        if (line[j] == '\'') {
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
    if (!closed) return Fail(error, "string without its closing quote");
    if (chars > kMaxStringLength)
        return Fail(error, "string longer than " + std::to_string(kMaxStringLength) + " characters");
    t.kind = Tok::kString;
    t.text = line.substr(i, j - i);
    i = j;
    return true;
}

std::string UnexpectedByte(unsigned char c) {
    char buf[64];
    if (c >= 0x20 && c < 0x7f)
        std::snprintf(buf, sizeof buf, "unexpected character '%c'", c);
    else
        std::snprintf(buf, sizeof buf, "unexpected byte %02Xh outside a string or comment", c);
    return buf;
}

} // namespace

bool NumberValue(std::string_view digits, uint64_t &value) {
    int base = 10;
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
        else
            return false;
        v = v * base + dv;
        if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1; // saturate: too large anyway
    }
    value = v;
    return true;
}

// Splits one line into tokens, dropping the comment. Numbers: decimal digits, or hexadecimal digits that
// begin with a decimal digit and end in h. Strings: '...' with '' standing for one quote.
LineTokens Tokenize(std::string_view line) {
    LineTokens r;
    Tokenize(line, r);
    return r;
}

void Tokenize(std::string_view line, LineTokens &r) {
    r.toks.clear();
    r.error.clear();
    r.toks.reserve(8);
    if (r.lowered.size() < line.size()) r.lowered.resize(line.size());
    size_t i = 0, n = line.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        const Starts starts = kBytes.starts[c];
        if (starts == Starts::kBlank) { // blanks come in runs: the compiler aligns its operands with them
            while (++i < n && kBytes.starts[static_cast<unsigned char>(line[i])] == Starts::kBlank) {
            }
            continue;
        }
        if (starts == Starts::kComment) break;
        Token &t = r.toks.emplace_back(); // filled in place; on an error the tokens are dropped
        switch (starts) {
        case Starts::kName:
            ReadName(line, i, t, r.lowered.data(), r.error);
            break;
        case Starts::kNumber:
            ReadNumber(line, i, t, r.error);
            break;
        case Starts::kString:
            ReadString(line, i, t, r.error);
            break;
        case Starts::kPunct:
            t.kind = Tok::kPunct;
            t.punct = static_cast<char>(c);
            t.text = line.substr(i, 1);
            ++i;
            break;
        default:
            r.error = UnexpectedByte(c);
            break;
        }
        if (!r.error.empty()) return;
    }
}

} // namespace asm86
