#include "lexer/tokens.h"

#include "lexer/scanner.h"
#include "lexer/tokenspans.h"
#include "platform/textfile.h"
#include "report/errors.h"
#include "report/outputfiles.h"
#include "report/recorder.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>

const char *const KeywordTable[kKeywordCount] = {
    "PROGRAM", "USES",   "LABEL",   "CONST",     "TYPE",     "VAR",    "CHAR", "BYTE",  "INTEGER",
    "WORD",    "REAL",   "LONGINT", "SHORTINT",  "LENGTH",   "DEL",    "INS",  "COPY",  "SET",
    "ARRAY",   "STRING", "BOOLEAN", "PROCEDURE", "FUNCTION", "BEGIN",  "END",  "FOR",   "TO",
    "DOWNTO",  "DO",     "IF",      "THEN",      "ELSE",     "CASE",   "OF",   "WHILE", "REPEAT",
    "UNTIL",   "WITH",   "WRITE",   "WRITELN",   "READ",     "READLN", "INC",  "DEC",   "ORD",
    "CHR",     "SUCC",   "PRED",    "DIV",       "PRESS",    "CLEAR"};

const char SeparatorTable[kSeparatorCount + 1] = "<>=*/+-,.();:^[]";

MatchRecord KeywordMatch;
MatchRecord SeparatorMatch;
bool TokenFileOpen;

uint32_t TokenWord;
uint32_t CurrentTokenNo;

static TextFile TokenFile;

TextFile TokenWriter;

void CreateTokenFile() {
    if (!CreateForWriting(TokenWriter, kTokenFileName)) ReportError(kErrorFileOpen);
    TokenFileOpen = true;
}

void FinishTokenFile() {
    CloseFile(TokenWriter);
}

void HandOverTokens() {
    MakeRoom(TokenWriter);
    std::fflush(TokenWriter.handle);
}

// The file stays open for the whole lexical phase; it is flushed on every way out of the process, so it
// always holds exactly the tokens written so far.
void WriteToken(std::string_view text) {
    if (!TokenFileOpen) CreateTokenFile();
    WriteText(TokenWriter, text);
    if (RecorderOn) NoteTokenWritten(text, Lexeme, SourceLineNo);
}

void WriteLineMark() {
    static const char kNothingMore[kShortTextRoom] = {};
    if (!RecorderOn && HasShortTextRoom(TokenWriter)) return PutShortText(TokenWriter, '#', kNothingMore, 1);
    WriteToken("#");
}

const unsigned char *TokenCursor;
constexpr TokenReadTables kTokenReadTables;
const unsigned char *TokenInPlaceEnd;
const unsigned char kNoTokenPlace[3] = {'#', '#', '#'};

// The count of tokens read while there is no current token, when CurrentTokenNo stands at 0.
static uint32_t TokensRead;

static const unsigned char *BlockStart() {
    return reinterpret_cast<const unsigned char *>(TokenFile.received.data());
}

// The block whose last line mark was sought, by its offset in the file and its size, and the mark's
// place in it (kNoMark: none). The mark is sought once a block: the cursor takes the block's place again
// after every read sent aside.
static constexpr size_t kNoMark = SIZE_MAX;
static uint64_t MarkBlockAt = UINT64_MAX;
static size_t MarkBlockSize;
static size_t MarkPos = kNoMark;

// The place of the block's last line mark with two bytes after it (the byte after the block among them,
// which its string always holds), where the decoding in place ends.
static size_t LastMarkOfBlock() {
    if (TokenFile.receivedAt != MarkBlockAt || TokenFile.receivedSize != MarkBlockSize) {
        MarkBlockAt = TokenFile.receivedAt;
        MarkBlockSize = TokenFile.receivedSize;
        MarkPos = kNoMark;
        const unsigned char *block = BlockStart();
        for (size_t i = TokenFile.receivedSize < 2 ? 0 : TokenFile.receivedSize - 1; i-- > 0;)
            if (block[i] == '#') {
                MarkPos = i;
                break;
            }
    }
    return MarkPos;
}

// Takes the file's place in its block as the cursor's. Tokens are decoded in place up to the block's
// last line mark, and not at all while the compile is recorded (every read is noted) or while the token
// spans are recorded (every read is counted): the cursor stands at a mark of its own.
static void TakeBlockPlace() {
    if (!RecorderOn && !TokenSpansOn) {
        const size_t mark = LastMarkOfBlock();
        if (mark != kNoMark && TokenFile.receivedPos <= mark) {
            TokenCursor = BlockStart() + TokenFile.receivedPos;
            TokenInPlaceEnd = BlockStart() + mark;
            return;
        }
    }
    TokenCursor = TokenInPlaceEnd = kNoTokenPlace;
}

bool OpenTokenFile() {
    if (!OpenForReading(TokenFile, kTokenFileName)) return false;
    MarkBlockAt = UINT64_MAX;
    TakeBlockPlace();
    return true;
}

void CloseTokenFile() {
    CloseFile(TokenFile);
}

// The word of a token whose bytes are the class letter c and the digits d1 and d2 (d2 > 9: one digit;
// d1 > 9: none).
static uint32_t WordOf(unsigned char c, unsigned d1, unsigned d2) {
    const char letter = static_cast<char>(c);
    if (d1 > 9) return TokenLetterPart(letter) | kTokenNoDigits;
    if (d2 > 9) return TokenWordOf(letter, d1);
    if (d1 == 0) return TokenLetterPart(letter) | d2 | kTokenLeadingZero;
    return TokenWordOf(letter, d1 * 10 + d2);
}

static unsigned DigitOf(int c) {
    return static_cast<unsigned>(c) - unsigned{'0'};
}

// The current token as the file has it, rebuilt from its word.
std::string_view CurrentTokenText() {
    static char text[3];
    const char c = TokenClass();
    if (c == 0) return {};
    size_t size = 0;
    text[size++] = c;
    if ((TokenWord & kTokenNoDigits) == 0) {
        const unsigned n = TokenWord & 0xFF;
        if (n >= 10 || (TokenWord & kTokenLeadingZero) != 0) text[size++] = static_cast<char>('0' + n / 10);
        text[size++] = static_cast<char>('0' + n % 10);
    }
    return std::string_view(text, size);
}

static void SetToken(uint32_t word) {
    CurrentTokenNo = (CurrentTokenNo != 0 ? CurrentTokenNo : TokensRead) + 1;
    TokenWord = word;
}

static void SetNoToken() {
    if (CurrentTokenNo != 0) TokensRead = CurrentTokenNo;
    CurrentTokenNo = 0;
    TokenWord = 0;
}

// Reads one token byte by byte, where the block may end inside it. The number after the class letter
// has at most two digits; a byte after one digit is left to the next read, a byte after the letter
// alone is passed over.
static void ReadBytesOfToken() {
    int c = ReadChar(TokenFile);
    while (c == '#') {
        ++TokenLineNo;
        c = ReadChar(TokenFile);
    }
    if (c < 0 || kTokenReadTables.letters.word[c] == kNoTokenPart) return SetNoToken();
    const unsigned d1 = DigitOf(ReadChar(TokenFile));
    if (d1 > 9) return SetToken(WordOf(static_cast<unsigned char>(c), d1, 0));
    const int next = ReadChar(TokenFile);
    const unsigned d2 = DigitOf(next);
    if (d2 > 9 && next >= 0) --TokenFile.receivedPos;
    SetToken(WordOf(static_cast<unsigned char>(c), d1, d2));
}

// The token read byte by byte, and noted when the compile is recorded: the file is given the cursor's
// place first and the cursor takes the file's place after. (Out of line: the read of a line mark and the
// token after it then keeps nothing of its own.)
[[gnu::noinline]] static void ReadRecordedToken() {
    if (TokenCursor != kNoTokenPlace) TokenFile.receivedPos = static_cast<size_t>(TokenCursor - BlockStart());
    ReadBytesOfToken();
    TakeBlockPlace();
    if (RecorderOn && !NoCurrentToken()) NoteTokenRead(CurrentTokenText(), static_cast<int>(TokenLineNo));
}

// A line mark comes once a source line; the token after it is most often decoded in place all the same.
// (NextToken calls this once the cursor's token was not taken in place, the end of a statement at once.)
void NextTokenAside() {
    const unsigned char *p = TokenCursor;
    const unsigned char *end = TokenInPlaceEnd;
    if (p < end && *p == '#') {
        uint32_t lineNo = TokenLineNo + 1;
        while (++p < end && *p == '#') ++lineNo;
        TokenLineNo = lineNo;
        TokenCursor = p;
    }
    if (TakeTokenInPlace()) return;
    ReadRecordedToken();
}

int StripTokenClassAside() {
    const int number = TokenNumber();
    if (NoCurrentToken() || (TokenWord & kTokenNoDigits) != 0) {
        TokenWord = 0;
        return number;
    }
    // What is left reads as a token of its own: its first digit in the place of the letter, and the
    // second, if any, as its number.
    const unsigned n = static_cast<unsigned>(number);
    if (n >= 10 || (TokenWord & kTokenLeadingZero) != 0)
        TokenWord = WordOf(static_cast<unsigned char>('0' + n / 10), n % 10, 10);
    else
        TokenWord = WordOf(static_cast<unsigned char>('0' + n), 10, 10);
    return number;
}
