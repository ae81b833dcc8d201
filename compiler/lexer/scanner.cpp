#include "lexer/scanner.h"

#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "lexer/tokenspans.h"
#include "platform/wordbytes.h"
#include "report/errors.h"
#include "report/outputfiles.h"
#include "report/recorder.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

TextFile SourceFile;
std::string SourceLine;
std::string Lexeme;
bool DeclarationMode;
size_t LexemeColumn;

namespace {

const size_t kMaxWordLength = 8;

// What a character can begin; the scanner looks each character of the line up once.
// A slash is a separator that may begin a comment; a CR, an LF or a Ctrl-Z ends the line.
enum CharKind : uint8_t {
    kBlankChar,
    kLineEndChar,
    kLetterChar,
    kDigitChar,
    kQuoteChar,
    kSeparatorChar,
    kSlashChar,
    kOtherChar
};

// The mark of a digit.
const uint8_t kDigit = 2;

// By character: its kind, its separator number (0 for none) and its marks, and a separator's token as
// the file writes it. Eight bytes, so that a character's place in the table is found by a shift.
struct CharInfo {
    CharKind kind;
    uint8_t separator;
    uint8_t marks;
    uint32_t token;
};
static_assert(sizeof(CharInfo) == 8);

const std::array<CharInfo, 256> kChars = [] {
    std::array<CharInfo, 256> chars{};
    for (int c = 0; c < 256; ++c) chars[c] = {kOtherChar, 0, 0, {}};
    for (int c = 'A'; c <= 'Z'; ++c) chars[c] = {kLetterChar, 0, 0, {}};
    for (int c = 'a'; c <= 'z'; ++c) chars[c] = {kLetterChar, 0, 0, {}};
    for (int c = '0'; c <= '9'; ++c) chars[c] = {kDigitChar, 0, kDigit, {}};
    for (char c : {' ', '\t'}) chars[static_cast<unsigned char>(c)].kind = kBlankChar;
    for (char c : {'\r', '\n', '\x1A'}) chars[static_cast<unsigned char>(c)].kind = kLineEndChar;
    chars['\''].kind = kQuoteChar;
    for (int k = kSeparatorCount; k >= 1; --k) {
        CharInfo &info = chars[static_cast<unsigned char>(SeparatorTable[k - 1])];
        info.kind = kSeparatorChar;
        info.separator = static_cast<uint8_t>(k);
        info.token = TokenTextWord(kSeparatorClass, static_cast<unsigned>(k));
    }
    chars['/'].kind = kSlashChar;
    return chars;
}();

const CharInfo &Info(char c) {
    return kChars[static_cast<unsigned char>(c)];
}

// The tokens of a class by number, each as the file writes it.
struct ClassTokenTexts {
    uint32_t of[kMaxTokenNumber + 1];
    constexpr explicit ClassTokenTexts(char classLetter) : of{} {
        for (unsigned n = 0; n <= kMaxTokenNumber; ++n) of[n] = TokenTextWord(classLetter, n);
    }
};
constexpr ClassTokenTexts kKeywordTokens(kKeywordClass);
constexpr ClassTokenTexts kIdentTokens(kIdentClass);
constexpr ClassTokenTexts kNumberTokens(kNumberClass);
constexpr ClassTokenTexts kLiteralTokens(kLiteralClass);

// The words by their keys (the lower-case letters and digits packed, the first in the lowest byte): the
// reserved words of at most kMaxWordLength letters from the start, and each identifier from its entry
// on, with the token each writes. A word is looked up once, whether it is a keyword or a name, and its
// token taken from its place. Open addressing from the place the key's hash names; 512 places for the
// 50 reserved words and the 99 names at most, so a search nearly always ends at its first place. (A
// longer word is refused before it is looked up; no word's key is 0, the key of a free place.)
// The token a place holds is the one the word writes without a closer look; it is 0, which is no
// token, where the word needs one: at a free place (a new name), and while the names are declared at a
// name's (a declaration) and at BEGIN's (which ends them). Beside it the place holds the key again
// where its token is written so (plainKey), and 0, which is no word's key, where it is not: so the
// common word is passed with the one test of its key.
struct WordSlot {
    uint64_t key;
    uint64_t plainKey;
    uint32_t token;
    uint8_t number; // the keyword's, or the identifier's in IdentTable
    bool keyword;
};

// The token the word of `slot` writes, whatever the mode.
uint32_t TokenOfWord(const WordSlot &slot) {
    return slot.keyword ? kKeywordTokens.of[slot.number] : kIdentTokens.of[slot.number];
}

// Whether the word of `slot`, a word entered, needs a closer look while the names are declared.
bool LookedAtWhileDeclaring(const WordSlot &slot) {
    return !slot.keyword || slot.number == kKeyBegin;
}

const int kWordSlotBits = 12;
const size_t kWordSlots = size_t{1} << kWordSlotBits;

size_t WordHome(uint64_t key) {
    return static_cast<size_t>((key * 0xFF51AFD7ED558CCDull) >> (64 - kWordSlotBits));
}

// The free place for `key`, or the one that holds it.
WordSlot &WordSlotOf(std::array<WordSlot, kWordSlots> &index, uint64_t key) {
    for (size_t slot = WordHome(key);; slot = (slot + 1) % kWordSlots) {
        WordSlot &s = index[slot];
        if (s.key == key || s.key == 0) return s;
    }
}

// The words of this compile's source: the reserved words and the names entered so far, and the places
// they take, which are all of the index that a compile touches.
std::array<WordSlot, kWordSlots> WordIndex;
std::array<uint16_t, kKeywordCount + kMaxNameEntries> WordPlaces;
size_t WordPlaceCount;

// Gives the word of `slot` `token` to write without a closer look (0: none).
void KeepPlainToken(WordSlot &slot, uint32_t token) {
    slot.token = token;
    slot.plainKey = token != 0 ? slot.key : 0;
}

// Enters `word` at its free place `slot`.
void EnterWord(WordSlot &slot, const WordSlot &word) {
    slot = word;
    WordPlaces[WordPlaceCount++] = static_cast<uint16_t>(&slot - WordIndex.data());
}

// Gives each word entered the token it writes without a closer look in the present mode.
void KeepPlainWordTokens() {
    for (size_t i = 0; i < WordPlaceCount; ++i) {
        WordSlot &slot = WordIndex[WordPlaces[i]];
        KeepPlainToken(slot, DeclarationMode && LookedAtWhileDeclaring(slot) ? 0 : TokenOfWord(slot));
    }
}

// Empties the index of the words of a compile before (in the same process) and enters the reserved
// words of at most kMaxWordLength letters.
void IndexKeywords() {
    for (size_t i = 0; i < WordPlaceCount; ++i) WordIndex[WordPlaces[i]] = {};
    WordPlaceCount = 0;
    for (int k = 1; k <= kKeywordCount; ++k) {
        const std::string_view word = KeywordTable[k - 1];
        if (word.size() > kMaxWordLength) continue;
        uint64_t key = 0;
        for (size_t i = 0; i < word.size(); ++i)
            key |= uint64_t{static_cast<unsigned char>(word[i] | 0x20)} << (8 * i);
        EnterWord(WordSlotOf(WordIndex, key), {key, 0, 0, static_cast<uint8_t>(k), true});
    }
    KeepPlainWordTokens();
}

// A token as the scanner finds it: its text, and where its lexeme's last character stands. The scanner
// finds it first and then writes it, the plain way or noting its columns.
struct ScannedToken {
    const char *last;
    uint32_t text;
};

// Where the scanner stands: the line being scanned, and on the plain way the place of the next token in
// the room made for the line's tokens (null on the way that writes each token as it comes). Both stay in
// registers while the line is scanned; LexemeColumn and the count of the token file's bytes are made
// from them only on the ways that may end in an error: an error, or a new entry of a name table.
struct ScanPlace {
    const char *line;
    char *roomNext;
};

// Brings LexemeColumn and the count of the token file's bytes up to date at the lexeme at `first`: an
// error then reports its column, and the file holds every token written before it.
[[gnu::noinline]] void KeepScanPlace(const char *first, ScanPlace place) {
    LexemeColumn = static_cast<size_t>(first - place.line) + 1;
    if (place.roomNext != nullptr)
        TokenWriter.pendingSize = static_cast<size_t>(place.roomNext - TokenWriter.pending.data());
}

// The name tables by the class letter of their tokens, with the lookup code of a new entry.
struct TableOfClass {
    char classLetter;
    NameTable *table;
    LookupCode newCode;
};
const TableOfClass kTablesOfClasses[] = {
    {kIdentClass, &IdentTable, NewIdent},
    {kNumberClass, &NumberTable, NewNumber},
    {kLiteralClass, &LiteralTable, NewLiteral},
};

// The lookup state that the token of class `classLetter` and number n leaves after the tokens before it,
// of which the highest number of each table's class is `highest` (by kTablesOfClasses).
void KeepStateOfToken(int classLetter, unsigned n, unsigned (&highest)[std::size(kTablesOfClasses)]) {
    if (classLetter == kKeywordClass) {
        LookupState = Keyword;
        KeywordMatch.Number = static_cast<uint16_t>(n);
    } else if (classLetter == kSeparatorClass) {
        LookupState = Found;
        SeparatorMatch.Number = static_cast<uint16_t>(n);
    }
    for (size_t i = 0; i < std::size(kTablesOfClasses); ++i) {
        if (classLetter != kTablesOfClasses[i].classLetter) continue;
        if (n > highest[i]) {
            highest[i] = n;
            LookupState = kTablesOfClasses[i].newCode;
        } else {
            LookupState = Found;
            kTablesOfClasses[i].table->FoundNumber = static_cast<uint16_t>(n);
        }
    }
}

// The plain way keeps no lookup state token by token (the keyword, separator and entry found last, and
// what the last search found); where it ends in an error the state is made from the token file, which
// holds every token written: the error then finds the state the way that notes each token leaves. A
// token's class and number tell it all, as the tables number their entries in the order they are
// entered: an entry is new where its number is above every number of its class before it.
void KeepLookupStateOfTokens() {
    HandOverTokens();
    TextFile file;
    if (!OpenForReading(file, kTokenFileName)) return;
    unsigned highest[std::size(kTablesOfClasses)] = {};
    int c = ReadChar(file);
    while (c != -1) {
        const int classLetter = c;
        unsigned n = 0;
        while ((c = ReadChar(file)) >= '0' && c <= '9') n = n * 10 + static_cast<unsigned>(c - '0');
        KeepStateOfToken(classLetter, n, highest);
    }
    CloseFile(file);
}

// Reports error n at the lexeme at `first`, with the lookup state that the lexeme's own search left
// (`state`), or that of the tokens before it where the lexeme searched for nothing.
[[noreturn, gnu::noinline]] void LexemeError(ErrorNumber n, const char *first, ScanPlace place,
                                             std::optional<LookupCode> state = std::nullopt) {
    KeepScanPlace(first, place);
    if (place.roomNext != nullptr) KeepLookupStateOfTokens();
    if (state) LookupState = *state;
    ReportError(n);
}

// Enters `text` with `key` as the next entry of `table`; returns its number. (The table may be full: a
// hundredth entry is refused, with the state of the tokens before it, as any error's.)
[[gnu::noinline]] uint8_t NewEntryNumber(NameTable &table, uint64_t key, std::string_view text,
                                         LookupCode newCode, ScanPlace place) {
    KeepScanPlace(text.data(), place);
    if (table.Count >= kMaxNameEntries && place.roomNext != nullptr) KeepLookupStateOfTokens();
    LookupState = newCode;
    ++table.Count;
    AddEntry(table, key, text);
    return static_cast<uint8_t>(table.Count);
}

// The number of the entry of `table` with `key` and `text`, entered when it is new. (A table without
// entries has a free index, in which nothing is found.)
uint8_t EntryNumber(NameTable &table, uint64_t key, std::string_view text, LookupCode newCode,
                    ScanPlace place) {
    const uint16_t number = FindEntry(table, key, text);
    if (number == 0) [[unlikely]]
        return NewEntryNumber(table, key, text, newCode, place);
    LookupState = Found;
    table.FoundNumber = number;
    return static_cast<uint8_t>(number);
}

// An identifier is declared by appearing before the first BEGIN; after it, it must be known. (The
// first identifier of all is entered wherever it stands.) `number` is what the search found; the
// declarations and a new name are the rare cases, kept out of the common one.
[[gnu::noinline]] uint8_t DeclaredIdentNumber(uint64_t key, std::string_view text, uint16_t number,
                                              ScanPlace place) {
    if (number == 0) {
        if (IdentTable.HasEntries && !DeclarationMode) {
            LexemeError(kErrorUnknownIdentifier, text.data(), place, NewIdent);
        }
        return NewEntryNumber(IdentTable, key, text, NewIdent, place);
    }
    LexemeError(kErrorDuplicateIdentifier, text.data(), place, Found);
}

// The state a word found at `slot` leaves, on the way that notes each token.
void NoteWordFound(const WordSlot &slot) {
    if (slot.keyword) {
        LookupState = Keyword;
        KeywordMatch.Number = slot.number;
    } else {
        LookupState = Found;
        IdentTable.FoundNumber = slot.number;
    }
}

// The token of a word whose place holds none: the first BEGIN, which ends the declarations, or a name
// that is new or declared, which takes its place `slot` in WordIndex when it is new.
// (A word whose home place another word holds is found here as well.)
[[gnu::noinline]] uint32_t WordTokenAside(uint64_t key, std::string_view text, ScanPlace place) {
    WordSlot &slot = WordSlotOf(WordIndex, key);
    if (slot.token != 0) {
        NoteWordFound(slot);
        return slot.token;
    }
    if (slot.keyword) {
        LookupState = Keyword;
        KeywordMatch.Number = slot.number;
        DeclarationMode = false;
        KeepPlainWordTokens();
        return slot.token;
    }
    const uint8_t number = DeclaredIdentNumber(key, text, slot.key == 0 ? 0 : slot.number, place);
    EnterWord(slot, {key, 0, 0, number, false});
    if (!DeclarationMode) KeepPlainToken(slot, TokenOfWord(slot));
    return TokenOfWord(slot);
}

// The eight bytes from p as one word, the first in its lowest byte, as a key packs them.
uint64_t LoadEight(const char *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t reversed = 0;
        for (int i = 0; i < 8; ++i, w >>= 8) reversed = reversed << 8 | (w & 0xFF);
        w = reversed;
    }
    return w;
}

// The place among the eight bytes of such a word of the lowest byte that is not 0 in `marks`. (Counted
// without a sign, the count takes no instruction to widen.)
size_t FirstMarkedByte(uint64_t marks) {
    return static_cast<unsigned>(std::countr_zero(marks)) / 8;
}

// The mask of the first n bytes of such a word, by n (0 to 8): one load where a shift by a count would
// take several instructions.
const std::array<uint64_t, 9> kFirstBytes = [] {
    std::array<uint64_t, 9> masks{};
    for (size_t n = 1; n <= 8; ++n) masks[n] = ~uint64_t{0} >> (64 - 8 * n);
    return masks;
}();

// The key of a number or a literal of fewer than eight bytes at `first` (TextKey's), from its bytes
// loaded as one word.
uint64_t ShortTextKey(const char *first, size_t size) {
    return (LoadEight(first) & kFirstBytes[size]) | uint64_t{size} << 56;
}

// The letters and digits among the eight bytes of w (the bytes that go on a word), as the high bits of
// their bytes: exact up to the lowest byte that is neither, and above it maybe not. A byte is told to lie
// in a range by two additions, one of which carries into its high bit from the range's first byte on
// and the other past its last. A byte beyond ASCII is in no range: its high bit is set by both sums or
// by neither, and the carry out of it that it may make reaches only the bytes above it.
uint64_t LettersAndDigits(uint64_t w) {
    const uint64_t lower = w | 0x20 * kByteOnes; // an upper-case letter as its lower-case one
    const uint64_t letters = (lower + (0x80 - 'a') * kByteOnes) & ~(lower + (0x7F - 'z') * kByteOnes);
    const uint64_t digits = (w + (0x80 - '0') * kByteOnes) & ~(w + (0x7F - '9') * kByteOnes);
    return (letters | digits) & kByteHighs;
}

// The word at `first`, a keyword or an identifier. Its end is found among the eight bytes after its
// first letter, loaded as one word: the first of them that goes on no word, without a loop whose length
// changes from word to word (where none is, the word is too long). Eight bytes can be read from any
// place of the line, and the line ends in a byte that goes on no word, so no test of the line's end is
// needed. The key is made from the eight bytes from the first letter on, loaded as one word: the bytes
// past the word cut off (the mask of every bit up to the end's mark: a mark in byte n of the bytes after
// the letter keeps bytes 0 to n of those from the letter on, the letter and the n after it), each
// letter made lower-case by its 0x20, which the digits have already. A word with a digit matches no
// keyword's key, and needs no test of its own. The word's home place nearly always holds it.
static_assert(kMaxWordLength == 8, "a word's end is sought among the eight bytes after its first letter");
template <bool kNoting>
[[gnu::always_inline]] inline ScannedToken ScanWord(const char *first, ScanPlace place) {
    const uint64_t rest = LoadEight(first + 1);
    const uint64_t ends = ~LettersAndDigits(rest) & kByteHighs;
    if (ends == 0) [[unlikely]]
        LexemeError(kErrorNameTooLong, first, place);
    const char *const last = first + FirstMarkedByte(ends);
    constexpr uint64_t kLowerCase = 0x20 * kByteOnes;
    const uint64_t key = (LoadEight(first) | kLowerCase) & (ends ^ (ends - 1));
    WordSlot &slot = WordIndex[WordHome(key)];
    if (slot.plainKey != key) [[unlikely]]
        return {last,
                WordTokenAside(key, std::string_view(first, static_cast<size_t>(last - first) + 1), place)};
    if constexpr (kNoting) NoteWordFound(slot);
    return {last, slot.token};
}

bool IsDigit(char c) {
    return (Info(c).marks & kDigit) != 0;
}

// The number at `first`; a short one's key is its digits loaded as one word, the bytes past it cut off.
template <bool kNoting>
[[gnu::always_inline]] inline ScannedToken ScanNumber(const char *first, ScanPlace place) {
    const char *p = first + 1;
    while (IsDigit(*p)) ++p;
    const std::string_view text(first, static_cast<size_t>(p - first));
    if (text.size() >= 8) [[unlikely]]
        return {p - 1,
                kNumberTokens.of[EntryNumber(NumberTable, SharedTextKey(text), text, NewNumber, place)]};
    // A short number is the same as another when its key is. Its home place nearly always holds it,
    // and a place that holds a key holds its entry's number: the search is made only where it does not.
    const uint64_t key = ShortTextKey(first, text.size());
    const NameSlot &home = NumberTable.Slots[HomeSlot(key)];
    uint16_t number = home.number;
    if (home.key != key) [[unlikely]] {
        number = FindEntryByKey(NumberTable, key);
        if (number == 0)
            return {p - 1, kNumberTokens.of[NewEntryNumber(NumberTable, key, text, NewNumber, place)]};
    }
    if constexpr (kNoting) {
        LookupState = Found;
        NumberTable.FoundNumber = number;
    }
    return {p - 1, kNumberTokens.of[number]};
}

bool IsLineEnd(char c) {
    return Info(c).kind == kLineEndChar;
}

// The apostrophes and the control characters (a line's end among them) of the eight bytes of w, as the
// high bits of their bytes: exact from the lowest such byte on, as a byte above one of them may be
// marked too.
uint64_t QuotesAndControls(uint64_t w) {
    return BytesEqualTo(w, '\'') | BytesBelowBlank(w);
}

// A literal closes on its own line; its text holds both apostrophes. Its bytes are passed eight at a
// time up to the first apostrophe or control character (the line's end, after which eight bytes can be
// read, is one); a tab is passed on.
ScannedToken ScanLiteral(const char *first, ScanPlace place) {
    const char *close = first + 1;
    for (;;) {
        const uint64_t stops = QuotesAndControls(LoadEight(close));
        if (stops == 0) {
            close += 8;
            continue;
        }
        close += FirstMarkedByte(stops);
        if (*close == '\'') break;
        if (IsLineEnd(*close)) LexemeError(kErrorUnclosedLiteral, first, place);
        ++close;
    }
    const std::string_view text(first, static_cast<size_t>(close - first) + 1);
    const uint64_t key = text.size() >= 8 ? SharedTextKey(text) : ShortTextKey(first, text.size());
    return {close, kLiteralTokens.of[EntryNumber(LiteralTable, key, text, NewLiteral, place)]};
}

template <bool kNoting>
ScannedToken SeparatorAt(const char *first, const CharInfo &info) {
    if constexpr (kNoting) {
        LookupState = Found;
        SeparatorMatch.Number = info.separator;
    }
    return {first, info.token};
}

// A comment "/* ... */" (its slash at `first`) closes on its own line; returns the place after it.
const char *PastComment(const char *first, ScanPlace place) {
    const char *close = first + 2;
    for (; close[0] != '*' || close[1] != '/'; ++close)
        if (IsLineEnd(*close)) LexemeError(kErrorUnclosedComment, first, place);
    return close + 2;
}

bool IsBlank(char c) {
    return Info(c).kind == kBlankChar;
}

// The blanks from p on: an indentation is passed eight bytes at a time, its end found from the first
// byte of a word of eight that is no space (the line's end is no blank, and the eight bytes from any
// place of the line can be read), and a tab is passed on to the blanks after it.
const char *PastBlanks(const char *p) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
    for (;;) {
        uint64_t w;
        while ((w = LoadEight(p) ^ kEightBlanks) == 0) p += 8;
        p += FirstMarkedByte(w);
        // The byte found is no space: the one other blank is a tab.
        if (*p != '\t') return p;
        ++p;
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

// Writes the token the general way, with its lexeme for the recorder and its columns.
void WriteNotedToken(const ScannedToken &token, const char *first, const char *line) {
    if (RecorderOn) Lexeme.assign(first, token.last + 1);
    WriteTokenText(token.text);
    NoteColumns(static_cast<size_t>(first - line) + 1, static_cast<size_t>(token.last - line) + 1);
}

// On the way that notes each token, LexemeColumn follows the lexemes as they are scanned.
template <bool kNoting>
void AtLexemeThatMayFail(const char *p, const char *line) {
    if constexpr (kNoting) LexemeColumn = static_cast<size_t>(p - line) + 1;
}

// The lexemes of the line at `line`, each at its place (the columns of LexemeColumn and the spans count
// from 1), up to the line's end, a CR, an LF or a Ctrl-Z, where the scanning stops: its place is
// returned. The line's end is found as its lexemes are, in the one pass over its bytes.
// Written once for the two ways of writing the tokens and the line mark after them: the plain one, into
// room made for the whole line's tokens, and the one that notes each token's lexeme and columns. On the
// plain way, LexemeColumn and the count of the token file's bytes that the room's tokens raise are
// brought up to date from the scanner's place only on the ways to an error (KeepScanPlace), and the count
// by the caller, which keeps `room` from line to line: the file then holds every token written before an
// error. The lookup state is kept token by token on the noting way alone; the plain way makes it at an
// error (KeepLookupStateOfTokens).
template <bool kNoting>
[[gnu::always_inline]] inline const char *ScanLine(const char *const line, LineTokenRoom &room) {
    if constexpr (!kNoting) RenewLineTokenRoom(room);
    const char *lexeme = nullptr;
    // Most lines begin with an indentation.
    const char *p = PastBlanks(line);
    for (;;) {
        const CharInfo &info = Info(*p);
        const ScanPlace place{line, room.next};
        ScannedToken token;
        // Nearly every other lexeme is a separator of one character, and most of the rest are words; a
        // blank after a lexeme is passed with it, so blanks are met here mostly at a line's beginning,
        // which PastBlanks has passed.
        if (info.kind == kSeparatorChar) {
            if constexpr (kNoting) lexeme = p;
            token = SeparatorAt<kNoting>(p, info);
        } else if (info.kind == kLetterChar) {
            if constexpr (kNoting) lexeme = p;
            AtLexemeThatMayFail<kNoting>(p, line);
            token = ScanWord<kNoting>(p, place);
        } else if (info.kind == kLineEndChar) {
            break;
        } else {
            // Then come numbers, slashes and literals; blanks are rare here.
            if (info.kind == kBlankChar) {
                ++p;
                if (IsBlank(*p)) p = PastBlanks(p);
                continue;
            }
            if constexpr (kNoting) lexeme = p;
            AtLexemeThatMayFail<kNoting>(p, line);
            switch (info.kind) {
            case kDigitChar:
                token = ScanNumber<kNoting>(p, place);
                break;
            case kSlashChar:
                // The line's end is none of "*".
                if (p[1] == '*') {
                    p = PastComment(p, place);
                    continue;
                }
                token = SeparatorAt<kNoting>(p, info);
                break;
            case kQuoteChar:
                token = ScanLiteral(p, place);
                break;
            default:
                LexemeError(kErrorInvalidCharacter, p, place, NoSeparator);
            }
        }
        if constexpr (kNoting)
            WriteNotedToken(token, p, line);
        else
            PutTokenInRoom(room, token.text);
        // Most lexemes are followed by one blank, passed here at once (the line's end is none). A branch,
        // not the sum of the test's outcome: the next lexeme is then begun before the byte is read.
        p = token.last + 1;
        if (*p == ' ') ++p;
    }
    if constexpr (kNoting) {
        if (lexeme != nullptr) LexemeColumn = static_cast<size_t>(lexeme - line) + 1;
        WriteLineMark();
    } else {
        PutLineMarkInRoom(room);
    }
    return p;
}

const char *ScanAnyLine(const char *line, bool noting) {
    LineTokenRoom room{};
    if (noting) return ScanLine<true>(line, room);
    room = MakeLineTokenRoom();
    const char *const stop = ScanLine<false>(line, room);
    KeepTokensInRoom(room);
    return stop;
}

// A line read apart (one in UTF-8, or at a block's end) is followed by its end and by room enough for
// the scanner to read eight bytes from any place of it.
void ScanLineReadApart(std::string &line, bool noting) {
    line.push_back('\n');
    line.append(8, '\0');
    ScanAnyLine(line.data(), noting);
}

// Each line begins with no lexeme scanned (on the plain way LexemeColumn is made at an error).
template <bool kNoting>
const char *ScanLineInBlock(const char *line, LineTokenRoom &room) {
    ++SourceLineNo;
    if constexpr (kNoting) LexemeColumn = 0;
    return ScanLine<kNoting>(line, room);
}

// The lines that lie whole in the source's block, in one loop for the block, without a call a line
// on the plain way. There the room for the tokens is kept from line to line and its tokens counted
// among the file's bytes when the block's lines are done, and before the rest of a long line is read,
// which may end the process should the reading fail.
void ScanLinesOfBlock(bool noting) {
    if (noting) {
        ScanLinesInBlock(SourceFile, LineTokenRoom{}, ScanLineInBlock<true>);
        return;
    }
    const LineTokenRoom room =
        ScanLinesInBlock(SourceFile, MakeLineTokenRoom(), [](const char *line, LineTokenRoom &lineRoom) {
            const char *const stop = ScanLineInBlock<false>(line, lineRoom);
            if (static_cast<size_t>(stop - line) >= kMaxLineSize) [[unlikely]]
                KeepTokensInRoom(lineRoom);
            return stop;
        });
    KeepTokensInRoom(room);
}

} // namespace

void RunLexicalPhase() {
    CreateTokenFile();
    IndexKeywords();
    const bool noting = TokenSpansOn || RecorderOn;
    for (;;) {
        ScanLinesOfBlock(noting);
        if (AtEnd(SourceFile)) break;
        ++SourceLineNo;
        LexemeColumn = 0;
        // A character of a UTF-8 source that code page 866 cannot hold is refused with its line.
        if (!ReadLine(SourceFile, SourceLine)) {
            if (!noting) KeepLookupStateOfTokens();
            ReportError(kErrorInvalidCharacter);
        }
        ScanLineReadApart(SourceLine, noting);
    }
    FinishTokenFile();
}
