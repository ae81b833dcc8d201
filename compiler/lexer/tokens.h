// Token codes and the token file "String.txt", through which the lexical phase hands the program to the
// syntax phase: a class letter (S keyword, R separator, I identifier, H number, L literal) and a decimal
// number per token, and the line mark "#" after every source line, all on one line.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/textfile.h"
#include "report/errors.h"
#include "report/recorder.h"

inline constexpr int kKeywordCount = 51;
inline constexpr int kSeparatorCount = 16;

// The class letter that begins every token of the file.
inline constexpr char kKeywordClass = 'S';
inline constexpr char kSeparatorClass = 'R';
inline constexpr char kIdentClass = 'I';
inline constexpr char kNumberClass = 'H';
inline constexpr char kLiteralClass = 'L';

// Keyword n, KeywordTable[n - 1], has the token "S" n: kKeyBegin (24) is "S24".
enum KeywordNumber : uint8_t {
    kKeyProgram = 1,
    kKeyUses,
    kKeyLabel,
    kKeyConst,
    kKeyType,
    kKeyVar,
    kKeyChar,
    kKeyByte,
    kKeyInteger,
    kKeyWord,
    kKeyReal,
    kKeyLongint,
    kKeyShortint,
    kKeyLength,
    kKeyDel,
    kKeyIns,
    kKeyCopy,
    kKeySet,
    kKeyArray,
    kKeyString,
    kKeyBoolean,
    kKeyProcedure,
    kKeyFunction,
    kKeyBegin,
    kKeyEnd,
    kKeyFor,
    kKeyTo,
    kKeyDownto,
    kKeyDo,
    kKeyIf,
    kKeyThen,
    kKeyElse,
    kKeyCase,
    kKeyOf,
    kKeyWhile,
    kKeyRepeat,
    kKeyUntil,
    kKeyWith,
    kKeyWrite,
    kKeyWriteln,
    kKeyRead,
    kKeyReadln,
    kKeyInc,
    kKeyDec,
    kKeyOrd,
    kKeyChr,
    kKeySucc,
    kKeyPred,
    kKeyDiv,
    kKeyPress,
    kKeyClear
};

// Separator n, SeparatorTable[n - 1], has the token "R" n: kSepSemicolon (12) is "R12".
enum SeparatorNumber : uint8_t {
    kSepLess = 1,
    kSepGreater,
    kSepEqual,
    kSepTimes,
    kSepSlash,
    kSepPlus,
    kSepMinus,
    kSepComma,
    kSepPeriod,
    kSepOpenParen,
    kSepCloseParen,
    kSepSemicolon,
    kSepColon,
    kSepCaret,
    kSepOpenBracket,
    kSepCloseBracket
};

// Reserved words in upper case; keyword n is KeywordTable[n - 1].
extern const char *const KeywordTable[kKeywordCount];
// Separator n is SeparatorTable[n - 1].
extern const char SeparatorTable[kSeparatorCount + 1];

struct MatchRecord {
    uint16_t Number;
    char ClassLetter;
};

extern MatchRecord KeywordMatch;
extern MatchRecord SeparatorMatch;
extern bool TokenFileOpen;
// True until the token of the first BEGIN has been written: names are declared by appearing before it.
extern bool DeclarationMode;

// The current token, decoded once as it is read into one word, so that the statements, which ask about
// it several times each, compare one number: the class letter in bits 8 to 15 (0 when the last read
// found no token), the number that follows it in bits 0 to 7, and above them the token's size in the
// file (2 or 3) where its number is written as the lexical phase writes one, or else a mark (no digits,
// a leading zero) in place of the size, so that such a token equals no keyword's or separator's word.
// The size is the one the token reader steps over: the word is then taken from the reader's tables as
// it stands.
extern uint32_t TokenWord;
inline constexpr unsigned kTokenSizeShift = 16;
inline constexpr uint32_t kTokenNoDigits = 1u << 18;
inline constexpr uint32_t kTokenLeadingZero = 1u << 19;
// Where the current token stands among the tokens of the file, counted from 1 (the token spans are
// numbered so); 0 when the last read found no token. Counted only while the token spans are recorded,
// which alone ask for it: every read is then sent aside, and the reads in place count nothing.
extern uint32_t CurrentTokenNo;

// The part of the word that the class letter gives.
inline constexpr uint32_t TokenLetterPart(char classLetter) {
    return static_cast<uint32_t>(static_cast<unsigned char>(classLetter)) << 8;
}
// The word of the token of class `classLetter` with the number n (0 to 99) written plainly.
inline constexpr uint32_t TokenWordOf(char classLetter, unsigned n) {
    return TokenLetterPart(classLetter) | n | (n < 10 ? 2u : 3u) << kTokenSizeShift;
}
// Whether a word is one of a token written plainly: it has a size.
inline constexpr bool IsPlainTokenWord(uint32_t word) {
    return (word >> kTokenSizeShift) - 2u <= 1u;
}

// Creates "String.txt" (emptying an earlier one) before the first source line is read; error 13 when it
// cannot be created.
void CreateTokenFile();
// Flushes and closes the token file at the end of the lexical phase.
void FinishTokenFile();
// Hands every token written so far to the file itself, which can then be read while it is written.
void HandOverTokens();
void WriteToken(std::string_view text);
// The largest number a token carries: a name table's last entry.
inline constexpr unsigned kMaxTokenNumber = 99;

// The token file while the lexical phase writes it.
extern TextFile TokenWriter;

// A token as the file writes it, "S24" or "I7", in four bytes copied as one piece: the class letter,
// the one or two digits of its number (at most kMaxTokenNumber), and in the last byte the token's size.
// The scanner passes it on as the word of those four bytes as they lie in memory.
inline constexpr size_t kTokenTextRoom = 4;
struct TokenText {
    char text[kTokenTextRoom];
};
inline constexpr uint32_t TokenTextWord(char classLetter, unsigned n) {
    TokenText t{{classLetter}};
    const size_t size = n < 10 ? 2 : 3;
    t.text[size - 1] = static_cast<char>('0' + n % 10);
    if (n >= 10) t.text[1] = static_cast<char>('0' + n / 10);
    t.text[kTokenTextRoom - 1] = static_cast<char>(size);
    // The bytes put together by hand: not every standard library the compiler is built with has bit_cast.
    const auto byte = [&t](size_t i) { return uint32_t{static_cast<unsigned char>(t.text[i])}; };
    if constexpr (std::endian::native == std::endian::little)
        return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    else
        return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}
// The size of the token whose text has the word `word`: its last byte.
inline size_t TokenTextSize(uint32_t word) {
    return std::endian::native == std::endian::little ? word >> 24 : word & 0xFF;
}

// Writes the token with the text word `word` where each token is noted (its span, the recorder); the
// plain scanner writes into room made for a line (PutTokenInRoom below). The common case (room in the
// block of the open file, no recorder) is tested at once and the text copied whole; the other cases take
// the general way. (Before the file is created its block has no room.)
inline void WriteTokenText(uint32_t word) {
    if (!RecorderOn && HasShortTextRoom(TokenWriter)) [[likely]] {
        std::memcpy(TokenWriter.pending.data() + TokenWriter.pendingSize, &word, kTokenTextRoom);
        TokenWriter.pendingSize += TokenTextSize(word);
        return;
    }
    char text[kTokenTextRoom];
    std::memcpy(text, &word, kTokenTextRoom);
    WriteToken(std::string_view(text, TokenTextSize(word)));
}

// Writes the mark "#" that ends a source line's tokens.
void WriteLineMark();

// The most a source line writes: a token of at most three bytes for each of its characters, the line
// mark, and the spare bytes of the last fixed-size copy.
inline constexpr size_t kLineTokenRoom = kMaxLineSize * 3 + 1 + kTokenTextRoom;

// The room made in the token file's block for the tokens of a whole line, which are then written
// without a test of room each: the lexical phase writes a token for nearly every lexeme. `next` is where
// the next token goes; `last` is the last place from which a line's tokens still fit in the block, so
// that lines scanned one after another test their room by one comparison of places.
struct LineTokenRoom {
    char *block;
    char *next;
    char *last;
};

// Makes the room for a line's tokens. (Before the file is created there is no block; the file is
// created first.)
inline LineTokenRoom MakeLineTokenRoom() {
    if (TokenWriter.pending.size() - TokenWriter.pendingSize < kLineTokenRoom) MakeRoom(TokenWriter);
    char *block = TokenWriter.pending.data();
    return {block, block + TokenWriter.pendingSize, block + (TokenWriter.pending.size() - kLineTokenRoom)};
}

// Writes a token into the room, while no recorder runs.
inline void PutTokenInRoom(LineTokenRoom &room, uint32_t word) {
    std::memcpy(room.next, &word, kTokenTextRoom);
    room.next += TokenTextSize(word);
}
// Writes the line mark the same way.
inline void PutLineMarkInRoom(LineTokenRoom &room) {
    *room.next++ = '#';
}
// Counts the tokens written into the room among the file's bytes: those are the bytes that reach the
// file, however the process ends.
inline void KeepTokensInRoom(const LineTokenRoom &room) {
    TokenWriter.pendingSize = static_cast<size_t>(room.next - room.block);
}
// Makes room for the next line's tokens after the lines before it, which have counted theirs only
// where they may end in an error: the room made last is kept while the line's tokens still fit in it.
inline void RenewLineTokenRoom(LineTokenRoom &room) {
    if (room.next > room.last) [[unlikely]] {
        KeepTokensInRoom(room);
        room = MakeLineTokenRoom();
    }
}

// Opens the token file for reading; false when it cannot be opened.
bool OpenTokenFile();
void CloseTokenFile();

// The syntax phase's place in the token file's received block. Tokens are decoded there in place up to
// the block's last line mark that has two bytes after it, which ends the place: every token before it
// is whole in the block with the byte after it, and the mark, which begins no token, stops the decoding
// without a test of the place against the end at each token. While the compile is recorded, while the
// token spans are recorded and past the block's last mark, the cursor stands at a line mark of its own
// (kNoTokenPlace), so that every read is sent aside.
extern const unsigned char *TokenCursor;
// The block's last line mark, where the place ends (kNoTokenPlace when there is none).
extern const unsigned char *TokenInPlaceEnd;
extern const unsigned char kNoTokenPlace[3];

// The two tables of the token reader give parts of the current token's word that are put together with
// one OR, which also tells, by its sign, whether the bytes make a token at all: kNoTokenPart stands in
// both tables for bytes that make none.
inline constexpr uint32_t kNoTokenPart = 1u << 31;

// The part of each byte as the letter of a token: TokenLetterPart(c) for the five class letters,
// kNoTokenPart for every other byte (the line mark among them).
struct TokenLetterWords {
    uint32_t word[256] = {};
    constexpr TokenLetterWords() {
        for (uint32_t &w : word) w = kNoTokenPart;
        for (char c : {kNumberClass, kIdentClass, kLiteralClass, kSeparatorClass, kKeywordClass})
            word[static_cast<unsigned char>(c)] = TokenLetterPart(c);
    }
};

// The part of the number and the size of a token by the two bytes after its letter, as one 16-bit index
// (the first byte in the low half): the number in the low byte and the size (2 or 3) where the word has it,
// where the first byte is a digit other than 0, so that one or two digits without a leading zero are
// read with one lookup; kNoTokenPart for every other pair. The bytes after the letter are the same few
// pairs all through a file.
struct TokenDigitPairs {
    uint32_t pair[65536] = {};
    constexpr TokenDigitPairs() {
        for (uint32_t &p : pair) p = kNoTokenPart;
        for (unsigned d1 = 1; d1 <= 9; ++d1)
            for (unsigned next = 0; next < 256; ++next) {
                const unsigned d2 = next - unsigned{'0'};
                pair[(unsigned{'0'} + d1) | next << 8] =
                    d2 <= 9 ? (3u << kTokenSizeShift | (d1 * 10 + d2)) : (2u << kTokenSizeShift | d1);
            }
    }
};
// The number and the size of a token from its pair's part.
inline constexpr unsigned TokenPairNumber(uint32_t part) {
    return part & 0xFF;
}
inline constexpr unsigned TokenPairSize(uint32_t part) {
    return part >> kTokenSizeShift;
}

// The two tables of the token reader side by side in one object: the reads of a token then address both
// from one base.
struct TokenReadTables {
    TokenLetterWords letters;
    TokenDigitPairs digits;
};
extern const TokenReadTables kTokenReadTables;

// Takes the token at `p` (the cursor, or the byte after a line mark at it) as the current one where it
// is the common token, a class letter and one or two digits without a leading zero; false, leaving all
// as it was, for any other. (The two bytes after `p` are always there to be read: the place ends two
// bytes before the block's end at the latest.)
inline bool TakeTokenAt(const unsigned char *p) {
    const uint32_t word =
        kTokenReadTables.letters.word[p[0]] | kTokenReadTables.digits.pair[p[1] | unsigned{p[2]} << 8];
    if (word & kNoTokenPart) return false;
    TokenWord = word;
    TokenCursor = p + TokenPairSize(word);
    return true;
}
inline bool TakeTokenInPlace() {
    return TakeTokenAt(TokenCursor);
}

// Every other read: line marks, the block's end, a token written otherwise, a recorded compile.
void NextTokenAside();

// The syntax phase reads every token of the file, a million for a long program, so the common token is
// decoded here at the place of the call, in a few instructions.
inline void NextToken() {
    if (!TakeTokenInPlace()) [[unlikely]]
        NextTokenAside();
}

// The read after the ";" that ends a statement, which most often ends its source line as well: the line
// mark is looked for first, without the attempt at a token in place that would fail on it. A single mark
// followed by a token written plainly, the common end of a line, is passed here at the place of the
// call; several marks in a row, the place's end and every other case are read aside. (A mark before the
// place's end has the two bytes after it in the block, so the byte after the mark is there to be read.)
inline void NextTokenAfterStatement() {
    const unsigned char *p = TokenCursor;
    if (p[0] == '#' && p[1] != '#' && p < TokenInPlaceEnd) {
        ++TokenLineNo;
        if (TakeTokenAt(p + 1)) return;
        TokenCursor = p + 1;
    }
    NextTokenAside();
}

// Reads the next token where a statement expects one token in particular, the keyword or separator
// that always follows the current one, and tells whether it is that one: where the cursor holds it,
// written plainly, it is taken at once; otherwise the token is read as NextToken reads it and compared.
inline bool NextTokenIs(char classLetter, unsigned n) {
    const unsigned char *p = TokenCursor;
    if (p[0] == static_cast<unsigned char>(classLetter)) {
        // A pair of bytes that makes no number has 0 for its number, which is no keyword's or separator's.
        const uint32_t digits = kTokenReadTables.digits.pair[p[1] | unsigned{p[2]} << 8];
        if (TokenPairNumber(digits) == n) {
            TokenWord = TokenWordOf(classLetter, n);
            TokenCursor = p + TokenPairSize(digits);
            return true;
        }
    }
    NextToken();
    return TokenWord == TokenWordOf(classLetter, n);
}
inline bool NextTokenIsSeparator(SeparatorNumber s) {
    return NextTokenIs(kSeparatorClass, s);
}
inline bool NextTokenIsKeyword(KeywordNumber k) {
    return NextTokenIs(kKeywordClass, k);
}

// The current token as the token file writes it ("S24"), or its digits once StripTokenClass has taken
// the letter off; empty when there is none.
std::string_view CurrentTokenText();

// The class letter of the current token, or 0 when there is none (after StripTokenClass, the first
// character of what is left).
inline char TokenClass() {
    return static_cast<char>(TokenWord >> 8 & 0xFF);
}
// Whether the last read found no token (the end of the file, or a byte that begins none).
inline bool NoCurrentToken() {
    return TokenClass() == 0;
}
// Whether the current token is the token of keyword k or separator s, exactly as the token file writes
// it (a number written with a leading zero names no keyword or separator).
inline bool AtKeyword(KeywordNumber k) {
    return TokenWord == TokenWordOf(kKeywordClass, k);
}
inline bool AtSeparator(SeparatorNumber s) {
    return TokenWord == TokenWordOf(kSeparatorClass, s);
}
// The number that follows the class letter of the current token, leaving the token as it is.
inline int TokenNumber() {
    return static_cast<int>(TokenWord & 0xFF);
}
// The word of the digits of a token with the number n written plainly, once its letter is taken off:
// the first digit in the place of the letter, and the second, if any, as its number.
struct StrippedTokenWords {
    uint32_t word[256] = {};
    constexpr StrippedTokenWords() {
        for (unsigned n = 0; n < 256; ++n)
            word[n] = n >= 10 ? TokenWordOf(static_cast<char>('0' + n / 10), n % 10)
                              : TokenLetterPart(static_cast<char>('0' + n)) | kTokenNoDigits;
    }
};
inline constexpr StrippedTokenWords kStrippedTokenWords;

// StripTokenClass for every other token: none, no digits, a leading zero.
int StripTokenClassAside();

// Removes the class letter of the current token and returns the number that followed it (0 when the
// rest is not a number); the token then reads as those digits alone. Every keyword statement begins so,
// and its token is most often written plainly.
inline int StripTokenClass() {
    const uint32_t word = TokenWord;
    if (!IsPlainTokenWord(word)) return StripTokenClassAside();
    TokenWord = kStrippedTokenWords.word[word & 0xFF];
    return static_cast<int>(word & 0xFF);
}
