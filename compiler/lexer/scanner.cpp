#include "lexer/scanner.h"

#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "lexer/tokenspans.h"
#include "report/errors.h"
#include "report/recorder.h"

#include <array>
#include <string_view>

TextFile SourceFile;
std::string SourceLine;
std::string Lexeme;
bool DeclarationMode;
size_t LexemeColumn;

namespace {

const size_t kMaxWordLength = 8;

// What a character can begin; the scanner looks each character of the line up once.
// A slash is a separator that may begin a comment.
enum CharKind : uint8_t {
    kBlankChar,
    kLetterChar,
    kDigitChar,
    kQuoteChar,
    kSeparatorChar,
    kSlashChar,
    kOtherChar
};

// The marks of a character that goes on a word, and of a digit.
const uint8_t kInWord = 1, kDigit = 2;

// By character: its kind, its separator number (0 for none), its form in a word's key (ASCII letters
// in upper case, as identifiers and keywords are the same in either case), and its marks. Four bytes, so
// that a character's place in the table is found by a shift.
struct CharInfo {
    CharKind kind;
    uint8_t separator;
    uint8_t upper;
    uint8_t marks;
};

const std::array<CharInfo, 256> kChars = [] {
    std::array<CharInfo, 256> chars{};
    for (int c = 0; c < 256; ++c) chars[c] = {kOtherChar, 0, static_cast<uint8_t>(c), 0};
    for (int c = 'A'; c <= 'Z'; ++c) chars[c] = {kLetterChar, 0, static_cast<uint8_t>(c), kInWord};
    for (int c = 'a'; c <= 'z'; ++c)
        chars[c] = {kLetterChar, 0, static_cast<uint8_t>(c - 'a' + 'A'), kInWord};
    for (int c = '0'; c <= '9'; ++c) chars[c] = {kDigitChar, 0, static_cast<uint8_t>(c), kInWord | kDigit};
    for (char c : {' ', '\t', '\r'}) chars[static_cast<unsigned char>(c)].kind = kBlankChar;
    chars['\''].kind = kQuoteChar;
    for (int k = kSeparatorCount; k >= 1; --k) {
        CharInfo &info = chars[static_cast<unsigned char>(SeparatorTable[k - 1])];
        info.kind = kSeparatorChar;
        info.separator = static_cast<uint8_t>(k);
    }
    chars['/'].kind = kSlashChar;
    return chars;
}();

const CharInfo &Info(char c) {
    return kChars[static_cast<unsigned char>(c)];
}

// The characters of line from first up to end.
std::string_view Piece(std::string_view line, size_t first, size_t end) {
    return std::string_view(line.data() + first, end - first);
}

// The reserved words of at most kMaxWordLength letters by their keys (the upper-case letters packed,
// the first in the lowest byte), in an open-addressing index of twice as many places as there are
// words; a longer word is refused before it is looked up.
struct KeywordSlot {
    uint64_t key;
    uint8_t number;
};

const size_t kKeywordSlots = 128;

size_t KeywordHome(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 57);
}

const std::array<KeywordSlot, kKeywordSlots> kKeywordIndex = [] {
    std::array<KeywordSlot, kKeywordSlots> index{};
    for (int k = 1; k <= kKeywordCount; ++k) {
        const std::string_view word = KeywordTable[k - 1];
        if (word.size() > kMaxWordLength) continue;
        uint64_t key = 0;
        for (size_t i = 0; i < word.size(); ++i)
            key |= uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
        size_t slot = KeywordHome(key);
        while (index[slot].number != 0) slot = (slot + 1) % kKeywordSlots;
        index[slot] = {key, static_cast<uint8_t>(k)};
    }
    return index;
}();

// The number of the reserved word with `key`; 0 for none.
uint8_t KeywordWithKey(uint64_t key) {
    for (size_t slot = KeywordHome(key);; slot = (slot + 1) % kKeywordSlots) {
        const KeywordSlot &s = kKeywordIndex[slot];
        if (s.number == 0 || s.key == key) return s.number;
    }
}

void KeepLexeme(std::string_view text) {
    Lexeme = std::string(text);
}

// The recorder shows each token beside its lexeme; only then is the lexeme's text kept.
inline void HoldLexeme(std::string_view text) {
    if (RecorderOn) KeepLexeme(text);
}

// Writes the token of the number or literal `text`, entering it when it is new.
void ScanEntry(NameTable &table, std::string_view text) {
    HoldLexeme(text);
    const uint64_t key = TextKey(text);
    const uint16_t number = table.HasEntries ? FindEntry(table, key, text) : 0;
    if (number == 0) {
        LookupState = table.ClassLetter == kNumberClass ? NewNumber : NewLiteral;
        ++table.Count;
        AddEntry(table, key, text);
    } else {
        LookupState = Found;
        table.FoundNumber = number;
        WriteNumberedToken(table.ClassLetter, number);
    }
}

// An identifier is declared by appearing before the first BEGIN; after it, it must be known. (The
// first identifier of all is entered wherever it stands.)
void ScanIdent(uint64_t key, std::string_view text) {
    HoldLexeme(text);
    const uint16_t number = IdentTable.HasEntries ? FindEntry(IdentTable, key, text) : 0;
    if (number == 0) {
        LookupState = NewIdent;
        if (IdentTable.HasEntries && !DeclarationMode) ReportError(kErrorUnknownIdentifier);
        ++IdentTable.Count;
        AddEntry(IdentTable, key, text);
    } else {
        LookupState = Found;
        if (DeclarationMode) ReportError(kErrorDuplicateIdentifier);
        IdentTable.FoundNumber = number;
        WriteNumberedToken(IdentTable.ClassLetter, number);
    }
}

// The word at line[first], a keyword or an identifier, its key made as its end is sought. Returns the
// place of its last character.
size_t ScanWord(std::string_view line, size_t first) {
    uint64_t key = 0;
    unsigned marks = 0;
    size_t end = first;
    do {
        if (end - first == kMaxWordLength) ReportError(kErrorNameTooLong);
        const CharInfo &info = Info(line[end]);
        marks |= info.marks;
        key |= uint64_t{info.upper} << (8 * (end - first));
        ++end;
    } while (end < line.size() && (Info(line[end]).marks & kInWord));
    const std::string_view text = Piece(line, first, end);
    const uint8_t keyword = (marks & kDigit) != 0 ? 0 : KeywordWithKey(key);
    if (keyword != 0) {
        HoldLexeme(text);
        LookupState = Keyword;
        KeywordMatch.Number = keyword;
        WriteKeywordToken();
    } else {
        ScanIdent(key, text);
    }
    return end - 1;
}

size_t ScanNumber(std::string_view line, size_t first) {
    size_t end = first + 1;
    while (end < line.size() && (Info(line[end]).marks & kDigit)) ++end;
    ScanEntry(NumberTable, Piece(line, first, end));
    return end - 1;
}

// A literal closes on its own line; its text holds both apostrophes.
size_t ScanLiteral(std::string_view line, size_t first) {
    const size_t close = line.find('\'', first + 1);
    if (close == std::string_view::npos) ReportError(kErrorUnclosedLiteral);
    ScanEntry(LiteralTable, Piece(line, first, close + 1));
    return close;
}

size_t ScanSeparator(std::string_view line, size_t first) {
    const uint8_t separator = Info(line[first]).separator;
    HoldLexeme(Piece(line, first, first + 1));
    LookupState = Found;
    SeparatorMatch.Number = separator;
    WriteSeparatorToken();
    return first;
}

// Whether a comment "/* ... */" begins at the slash line[first].
bool AtComment(std::string_view line, size_t first) {
    return first + 1 < line.size() && line[first + 1] == '*';
}

// A comment closes on its own line; returns the place of its closing "/".
size_t PastComment(std::string_view line, size_t first) {
    const size_t close = line.find("*/", first + 2);
    if (close == std::string_view::npos) ReportError(kErrorUnclosedComment);
    return close + 1;
}

// Scans the lexeme that begins with line[first], of kind `kind`; returns the place of its last
// character.
size_t ScanLexeme(CharKind kind, std::string_view line, size_t first) {
    switch (kind) {
    case kLetterChar:
        return ScanWord(line, first);
    case kDigitChar:
        return ScanNumber(line, first);
    case kQuoteChar:
        return ScanLiteral(line, first);
    case kSeparatorChar:
    case kSlashChar:
        return ScanSeparator(line, first);
    default:
        LookupState = NoSeparator;
        ReportError(kErrorInvalidCharacter);
    }
}

// Where the token just written stands on its line, for those who follow the tokens to their lexemes.
void NoteColumns(size_t first, size_t last) {
    if (TokenSpansOn) NoteTokenSpan(SourceLineNo, first, last);
    if (RecorderOn) {
        NoteTokenColumns(first, last);
        Lexeme.clear();
    }
}

// The lexemes of one line, each at its place (counted from 0 here, from 1 in LexemeColumn and the
// spans).
void ScanLine(std::string_view line) {
    const bool noteColumns = TokenSpansOn || RecorderOn;
    for (size_t pos = 0; pos < line.size(); ++pos) {
        const CharKind kind = Info(line[pos]).kind;
        if (kind == kBlankChar) continue;
        LexemeColumn = pos + 1;
        size_t last = pos;
        // Nearly every other lexeme is a separator of one character.
        if (kind == kSeparatorChar) {
            ScanSeparator(line, pos);
        } else if (kind == kSlashChar && AtComment(line, pos)) {
            pos = PastComment(line, pos);
            continue;
        } else {
            last = ScanLexeme(kind, line, pos);
        }
        if (noteColumns) NoteColumns(pos + 1, last + 1);
        pos = last;
    }
}

} // namespace

void RunLexicalPhase() {
    CreateTokenFile();
    while (!AtEnd(SourceFile)) {
        ++SourceLineNo;
        LexemeColumn = 0;
        // A character of a UTF-8 source that code page 866 cannot hold is refused with its line.
        std::string_view line;
        if (!ReadLine(SourceFile, SourceLine, line)) ReportError(kErrorInvalidCharacter);
        ScanLine(line);
        WriteLineMark();
    }
    FinishTokenFile();
}
