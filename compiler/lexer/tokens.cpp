#include "lexer/tokens.h"

#include "lexer/scanner.h"
#include "platform/textfile.h"
#include "report/errors.h"
#include "report/outputfiles.h"
#include "report/recorder.h"

#include <array>
#include <cctype>
#include <charconv>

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

static uint32_t TokensRead;

static TextFile TokenFile;

TextFile TokenWriter;

void CreateTokenFile() {
    if (!CreateForWriting(TokenWriter, kTokenFileName)) ReportError(kErrorFileOpen);
    TokenFileOpen = true;
}

void FinishTokenFile() {
    CloseFile(TokenWriter);
}

// The file stays open for the whole lexical phase; it is flushed on every way out of the process, so it
// always holds exactly the tokens written so far.
void WriteToken(std::string_view text) {
    if (!TokenFileOpen) CreateTokenFile();
    WriteText(TokenWriter, text);
    if (RecorderOn) NoteTokenWritten(text, Lexeme, SourceLineNo);
}

// Made once: one copy from this table costs less than putting the digits together.
const std::array<TokenText, kMaxTokenNumber + 1> kTokenTexts = [] {
    std::array<TokenText, kMaxTokenNumber + 1> texts{};
    for (unsigned n = 0; n <= kMaxTokenNumber; ++n) {
        TokenText &t = texts[n];
        const size_t size = n < 10 ? 2 : 3;
        t.text[size - 1] = static_cast<char>('0' + n % 10);
        if (n >= 10) t.text[1] = static_cast<char>('0' + n / 10);
        t.text[kTokenTextRoom - 1] = static_cast<char>(size);
    }
    return texts;
}();

void WriteNumberedTokenText(char classLetter, unsigned n) {
    char text[16] = {classLetter};
    char *end = std::to_chars(text + 1, text + sizeof text, n).ptr;
    WriteToken(std::string_view(text, static_cast<size_t>(end - text)));
}

void WriteLineMark() {
    static const char kNothingMore[kShortTextRoom] = {};
    if (!RecorderOn && HasShortTextRoom(TokenWriter)) return PutShortText(TokenWriter, '#', kNothingMore, 1);
    WriteToken("#");
}

// The syntax phase's place in the token file's received block, and the block's end.
static const char *TokenCursor;
static const char *TokenBlockEnd;

// Takes the file's place in its block as the cursor's.
static void TakeBlockPlace() {
    TokenCursor = TokenFile.received.data() + TokenFile.receivedPos;
    TokenBlockEnd = TokenFile.received.data() + TokenFile.receivedSize;
}

bool OpenTokenFile() {
    if (!OpenForReading(TokenFile, kTokenFileName)) return false;
    TakeBlockPlace();
    return true;
}

void CloseTokenFile() {
    CloseFile(TokenFile);
}

// The word of each byte as the letter of a token: TokenWordOf(c, 0) for the five class letters, 0 for
// every other byte.
struct LetterWords {
    uint32_t word[256] = {};
    constexpr LetterWords() {
        for (char c : {kNumberClass, kIdentClass, kLiteralClass, kSeparatorClass, kKeywordClass})
            word[static_cast<unsigned char>(c)] = TokenWordOf(c, 0);
    }
};
static constexpr LetterWords kLetterWords;

// The word of a token whose letter has the word `letter` and whose digits are d1 and d2 (d2 > 9: one
// digit; d1 > 9: none).
static uint32_t WordOfLetter(uint32_t letter, unsigned d1, unsigned d2) {
    if (d1 > 9) return letter | kTokenNoDigits;
    if (d2 > 9) return letter | d1;
    return letter | (d1 * 10 + d2) | (d1 == 0 ? kTokenLeadingZero : 0);
}

// The word of a token whose bytes are the class letter c and the digits d1 and d2 (d2 > 9: one digit;
// d1 > 9: none).
static uint32_t WordOf(unsigned char c, unsigned d1, unsigned d2) {
    const uint32_t letter = TokenWordOf(static_cast<char>(c), 0);
    return WordOfLetter(letter, d1, d2);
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
    CurrentTokenNo = ++TokensRead;
    TokenWord = word;
}

static void SetNoToken() {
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
    if (c < 0 || kLetterWords.word[c] == 0) return SetNoToken();
    const unsigned d1 = DigitOf(ReadChar(TokenFile));
    if (d1 > 9) return SetToken(WordOf(static_cast<unsigned char>(c), d1, 0));
    const int next = ReadChar(TokenFile);
    const unsigned d2 = DigitOf(next);
    if (d2 > 9 && next >= 0) --TokenFile.receivedPos;
    SetToken(WordOf(static_cast<unsigned char>(c), d1, d2));
}

// The same from the cursor's place: the file is given that place first and the cursor takes the file's
// place after.
static void ReadTokenByBytes() {
    TokenFile.receivedPos = static_cast<size_t>(TokenCursor - TokenFile.received.data());
    ReadBytesOfToken();
    TakeBlockPlace();
}

// The token read byte by byte, and noted when the compile is recorded. Kept out of NextToken, whose
// common case then stays short.
[[gnu::noinline]] static void ReadRecordedToken() {
    ReadTokenByBytes();
    if (RecorderOn && !NoCurrentToken()) NoteTokenRead(CurrentTokenText(), static_cast<int>(TokenLineNo));
}

// The syntax phase reads every token of the file, a million for a long program, so the common case
// decodes the token from the received block in place, where the block holds the token and the byte
// after it; only near the block's end, and while the compile is recorded, is it read byte by byte.
void NextToken() {
    const char *p = TokenCursor;
    for (;;) {
        if (TokenBlockEnd - p < 3 || RecorderOn) [[unlikely]] {
            TokenCursor = p;
            return ReadRecordedToken();
        }
        if (*p != '#') break;
        ++TokenLineNo;
        ++p;
    }
    const uint32_t letter = kLetterWords.word[static_cast<unsigned char>(p[0])];
    const unsigned d1 = static_cast<unsigned char>(p[1]) - unsigned{'0'};
    const unsigned d2 = static_cast<unsigned char>(p[2]) - unsigned{'0'};
    if (letter == 0 || d1 > 9) [[unlikely]] {
        TokenCursor = p;
        return ReadRecordedToken();
    }
    CurrentTokenNo = ++TokensRead;
    TokenWord = WordOfLetter(letter, d1, d2);
    TokenCursor = p + (d2 > 9 ? 2 : 3);
}

int StripTokenClass() {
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
