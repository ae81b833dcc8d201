// asm86: reading a line of the source: its lines one by one, its characters, the registers and reserved
// words, and its tokens.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace asm86 {

// Whether n bytes at a and at b are the same, eight at a time: for the short lines and names that are
// compared, the library's comparison costs more in its call than in its work.
inline bool SameBytes(const char *a, const char *b, size_t n) {
    if (n < 8) {
        for (size_t k = 0; k < n; ++k)
            if (a[k] != b[k]) return false;
        return true;
    }
    uint64_t x, y;
    for (size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8); // the last eight, overlapping those compared
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

// The lines of a text one by one, as views of it: CR LF, a lone LF or a lone CR end a line; Ctrl-Z ends
// the text.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes) {
        bytes = bytes.substr(0, bytes.find('\x1a')); // Ctrl-Z ends a DOS text file
        p_ = bytes.data();
        end_ = p_ + bytes.size();
    }
    bool Next(std::string_view &line) {
        if (p_ >= end_) return false;
        // the line ends at the first CR or LF: look for LF, then for a CR before it
        const char *lf = static_cast<const char *>(std::memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
        const char *stop = lf ? lf : end_;
        const char *eol = stop;
        if (stop > p_ && stop[-1] == '\r') --eol; // CR LF: a CR further on would end the line sooner
        const char *cr = static_cast<const char *>(std::memchr(p_, '\r', static_cast<size_t>(eol - p_)));
        if (cr) eol = cr;
        line = std::string_view(p_, static_cast<size_t>(eol - p_));
        p_ = eol == end_ ? end_ : eol + (*eol == '\r' && eol + 1 < end_ && eol[1] == '\n' ? 2 : 1);
        return true;
    }

    // Whether the next line is `expected` (a line without CR or LF), read when it is: its bytes are
    // compared where they stand, with no search for its end.
    bool NextIs(std::string_view expected, std::string_view &line) {
        const size_t n = expected.size();
        if (p_ >= end_ || static_cast<size_t>(end_ - p_) < n || !SameBytes(p_, expected.data(), n))
            return false;
        const char *eol = p_ + n;
        if (eol != end_ && *eol != '\n' && *eol != '\r') return false;
        line = std::string_view(p_, n);
        p_ = eol == end_ ? end_ : eol + (*eol == '\r' && eol + 1 < end_ && eol[1] == '\n' ? 2 : 1);
        return true;
    }

  private:
    const char *p_ = nullptr, *end_ = nullptr;
};

// Letters and digits are those of ASCII: a byte of code page 866 above 7Fh is neither.
constexpr bool IsLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

std::string Lower(std::string s);

constexpr bool IsNameStart(unsigned char c) {
    return IsLetter(c) || c == '$' || c == '@' || c == '_';
}
constexpr bool IsNameChar(unsigned char c) {
    return IsLetter(c) || IsDigit(c) || c == '$' || c == '@' || c == '_';
}

// For each byte, as one lookup (the lines' names and the blanks between them are most of their bytes):
// whether it may stand in a name, its lower case where it may and 0 where it may not (no byte of a name
// is 0), and whether it is a blank. The reader of tokens and the line sizer both find their words and
// blanks by it.
struct LineBytes {
    bool inName[256] = {};
    char nameLower[256] = {};
    bool blank[256] = {};
    constexpr LineBytes() {
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<unsigned char>(c);
            inName[c] = IsNameChar(b);
            if (inName[c]) nameLower[c] = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
            blank[c] = b == ' ' || b == '\t' || b == '\f' || b == '\v';
        }
    }
};
inline constexpr LineBytes kLineBytes;

// A hash of a text eight bytes at a time: the lines and names asm86 looks up are short, and the
// library's hash of strings costs more than the rest of the lookup.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 32;
        }
        uint64_t w = 0;
        const size_t rest = s.size() - i;
        if (rest && s.size() >= 8) { // the last eight bytes, those already taken shifted out
            std::memcpy(&w, s.data() + s.size() - 8, 8);
            w >>= 8 * (8 - rest);
        } else {
            for (size_t k = 0; k < rest; ++k) w |= uint64_t{static_cast<unsigned char>(s[i + k])} << 8 * k;
        }
        // a product carries a byte's difference only to the bits above it: the high half is folded in
        // and mixed again, and the high half of that taken, so that the last bytes of a text (where the
        // compiler's names and lines differ) reach the low bits, which choose a table's slot
        h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
        h = (h ^ (h >> 32)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32);
    }
};

int Reg8Number(std::string_view l);
int Reg16Number(std::string_view l);
int SregNumber(std::string_view l);
bool IsRegister(std::string_view l);

// A word of up to eight letters as one number, its first letter highest: numbers sort as the words do.
constexpr uint64_t PackWord(std::string_view w) {
    uint64_t v = 0;
    for (size_t i = 0; i < w.size() && i < 8; ++i)
        v |= uint64_t{static_cast<unsigned char>(w[i])} << (56 - 8 * i);
    return v;
}

// The number of a word for a WordSet: 0, in no set, for a word that is empty or longer than eight letters.
constexpr uint64_t WordKey(std::string_view w) {
    return w.size() <= 8 ? PackWord(w) : 0;
}

// A fixed set of words of up to eight letters, sorted so that a lookup is a binary search over numbers:
// nothing to build when asm86 starts, and no text compared.
template <size_t N>
struct WordSet {
    std::array<uint64_t, N> keys{};
    constexpr explicit WordSet(const std::string_view (&words)[N]) {
        for (size_t i = 0; i < N; ++i) keys[i] = words[i].size() <= 8 ? PackWord(words[i]) : 0;
    }
    bool Count(std::string_view w) const { return CountKey(WordKey(w)); }
    // The same for a word already packed by WordKey: a name checked against several sets is packed once.
    bool CountKey(uint64_t key) const {
        return key != 0 && std::binary_search(keys.begin(), keys.end(), key);
    }
    constexpr bool Sorted() const { return std::is_sorted(keys.begin(), keys.end()) && keys[0] != 0; }
    // Every word begins with a lower case letter (the first letter is the key's highest byte).
    constexpr bool LettersFirst() const { return keys[0] >> 56 >= 'a' && keys[N - 1] >> 56 <= 'z'; }
};

// The words of the 386 registers, the mnemonics of the dialect, its directives and operators, and the
// further words of a Microsoft macro assembler.
extern const WordSet<19> kReg386;
extern const WordSet<31> kDialectMnemonics;
extern const WordSet<17> kDialectKeywords;
extern const WordSet<144> kOtherReserved;

// Limits of the assembler that asm86 stands in for: the characters of a line, of a name and of a quoted
// string.
const size_t kMaxLineLength = 512;
const size_t kMaxNameLength = 247;
const size_t kMaxStringLength = 255;

enum class Tok { kName, kNumber, kString, kPunct };

// A token's characters: a view of its line, or of that line in lower case, so that splitting a line
// copies none of its text. It joins a message as a string does.
struct TokenText : std::string_view {
    constexpr TokenText() = default;
    constexpr TokenText(std::string_view v) : std::string_view(v) {}
};
inline std::string operator+(std::string a, TokenText b) {
    return a.append(b);
}
inline std::string operator+(const char *a, TokenText b) {
    return std::string(a).append(b);
}
inline std::string operator+(TokenText a, const char *b) {
    return std::string(a).append(b);
}

struct Token {
    Tok kind = Tok::kPunct;
    char punct = 0;
    TokenText text;  // as written
    TokenText lower; // names: lower case
    uint64_t value = 0;
};
std::string StringChars(const Token &t);

using Tokens = std::span<const Token>; // some tokens of a line

// The tokens of a line view the line, which must outlive them, and `lowered`, the line in lower case
// (a vector, whose bytes stay where they are when the tokens are moved).
struct LineTokens {
    std::vector<Token> toks;
    std::string error; // non-empty: the line could not be split into tokens
    std::vector<char> lowered;
};

// The value of a number's digits as a line writes them: decimal, or hexadecimal ending in h; a value
// beyond 32 bits is kept as 2^32, too large for any operand or item. False for digits that make no number.
bool NumberValue(std::string_view digits, uint64_t &value);

// Splits one line into tokens, dropping the comment. Numbers: decimal digits, or hexadecimal digits that
// begin with a decimal digit and end in h. Strings: '...' with '' standing for one quote.
LineTokens Tokenize(std::string_view line);
// The same into `out`, whose room is used again: for a reader of many lines.
void Tokenize(std::string_view line, LineTokens &out);

inline bool IsPunct(const Token &t, char p) {
    return t.kind == Tok::kPunct && t.punct == p;
}
inline bool IsWord(const Token &t, std::string_view w) {
    return t.kind == Tok::kName && t.lower == w;
}

} // namespace asm86
