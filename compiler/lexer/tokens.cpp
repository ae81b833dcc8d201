#include "lexer/tokens.h"

#include "lexer/scanner.h"
#include "platform/textfile.h"
#include "report/errors.h"
#include "report/outputfiles.h"
#include "report/recorder.h"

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

char TokenClassLetter;
int TokenValue;
uint16_t TokenKey;
uint32_t CurrentTokenNo;

static uint32_t TokensRead;
// The current token's bytes as the file has them: the class letter and at most two digits.
static char TokenText[3];
static uint8_t TokenTextSize;

static TextFile TokenFile;

void CreateTokenFile() {
    if (!CreateForWriting(TokenFile, kTokenFileName)) ReportError(kErrorFileOpen);
    TokenFileOpen = true;
}

void FinishTokenFile() {
    CloseFile(TokenFile);
}

// The file stays open for the whole lexical phase; it is flushed on every way out of the process, so it
// always holds exactly the tokens written so far.
void WriteToken(std::string_view text) {
    if (!TokenFileOpen) CreateTokenFile();
    WriteText(TokenFile, text);
    if (RecorderOn) NoteTokenWritten(text, Lexeme, SourceLineNo);
}

// Built in place: the lexical phase writes a token for nearly every lexeme.
void WriteNumberedToken(char classLetter, unsigned n) {
    char text[16] = {classLetter};
    char *end = std::to_chars(text + 1, text + sizeof text, n).ptr;
    WriteToken(std::string_view(text, static_cast<size_t>(end - text)));
}

void WriteKeywordToken() {
    if (KeywordMatch.ClassLetter == kKeywordClass && KeywordMatch.Number == kKeyBegin)
        DeclarationMode = false;
    WriteNumberedToken(KeywordMatch.ClassLetter, KeywordMatch.Number);
}

void WriteSeparatorToken() {
    WriteNumberedToken(SeparatorMatch.ClassLetter, SeparatorMatch.Number);
}

bool OpenTokenFile() {
    return OpenForReading(TokenFile, kTokenFileName);
}

void CloseTokenFile() {
    CloseFile(TokenFile);
}

static bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

// The bytes that begin a token: the five class letters.
struct ClassLetters {
    bool begins[256] = {};
    constexpr ClassLetters() {
        for (char c : {kNumberClass, kIdentClass, kLiteralClass, kSeparatorClass, kKeywordClass})
            begins[static_cast<unsigned char>(c)] = true;
    }
};
static constexpr ClassLetters kClassLetters;

// Decodes the current token from its text: the letter, the number after it, the key when the number is
// written as the lexical phase writes one (one digit, or two without a leading zero).
static void DecodeTokenText() {
    const size_t size = TokenTextSize;
    TokenClassLetter = size == 0 ? 0 : TokenText[0];
    int value = 0;
    for (size_t i = 1; i < size; ++i) {
        if (!IsDigit(static_cast<unsigned char>(TokenText[i]))) {
            value = 0;
            break;
        }
        value = value * 10 + (TokenText[i] - '0');
    }
    TokenValue = value;
    const bool plain = size == 2 || (size == 3 && TokenText[1] != '0');
    TokenKey = plain ? TokenKeyOf(TokenClassLetter, static_cast<unsigned>(value)) : 0;
}

// A token whose bytes are c (a class letter) and the digits d1 and d2 (d2 < 0: one digit; d1 < 0: none).
static void SetToken(char c, int d1, int d2) {
    CurrentTokenNo = ++TokensRead;
    TokenClassLetter = c;
    TokenText[0] = c;
    if (d1 < 0) {
        TokenTextSize = 1;
        TokenValue = 0;
        TokenKey = 0;
    } else if (d2 < 0) {
        TokenText[1] = static_cast<char>('0' + d1);
        TokenTextSize = 2;
        TokenValue = d1;
        TokenKey = TokenKeyOf(c, static_cast<unsigned>(d1));
    } else {
        TokenText[1] = static_cast<char>('0' + d1);
        TokenText[2] = static_cast<char>('0' + d2);
        TokenTextSize = 3;
        TokenValue = d1 * 10 + d2;
        TokenKey = d1 == 0 ? 0 : TokenKeyOf(c, static_cast<unsigned>(TokenValue));
    }
}

static void SetNoToken() {
    CurrentTokenNo = 0;
    TokenClassLetter = 0;
    TokenTextSize = 0;
    TokenValue = 0;
    TokenKey = 0;
}

static int DigitOf(int c) {
    return IsDigit(c) ? c - '0' : -1;
}

std::string_view CurrentTokenText() {
    return std::string_view(TokenText, TokenTextSize);
}

// Reads one token byte by byte, where the block may end inside it. The number after the class letter
// has at most two digits; a byte after one digit is left to the next read, a byte after the letter
// alone is passed over.
static void ReadTokenByBytes() {
    int c = ReadChar(TokenFile);
    while (c == '#') {
        ++TokenLineNo;
        c = ReadChar(TokenFile);
    }
    if (c < 0 || !kClassLetters.begins[c]) return SetNoToken();
    const int d1 = DigitOf(ReadChar(TokenFile));
    if (d1 < 0) return SetToken(static_cast<char>(c), -1, -1);
    const int next = ReadChar(TokenFile);
    const int d2 = DigitOf(next);
    if (d2 < 0 && next >= 0) --TokenFile.receivedPos;
    SetToken(static_cast<char>(c), d1, d2);
}

// The token read byte by byte, and noted when the compile is recorded. Kept out of NextToken, whose
// common case then stays short.
[[gnu::noinline]] static void ReadRecordedToken() {
    ReadTokenByBytes();
    if (RecorderOn && TokenClassLetter != 0) NoteTokenRead(CurrentTokenText(), static_cast<int>(TokenLineNo));
}

// The syntax phase reads every token of the file, a million for a long program, so the common case
// decodes the token from the received block in place, where the block holds the token and the byte
// after it; only near the block's end, and while the compile is recorded, is it read byte by byte.
void NextToken() {
    const char *block = TokenFile.received.data();
    size_t pos = TokenFile.receivedPos;
    const size_t size = TokenFile.receivedSize;
    while (pos != size && block[pos] == '#') {
        ++TokenLineNo;
        ++pos;
    }
    TokenFile.receivedPos = pos;
    if (size - pos < 3 || RecorderOn) [[unlikely]]
        return ReadRecordedToken();
    const unsigned char c = static_cast<unsigned char>(block[pos]);
    const unsigned d1 = static_cast<unsigned char>(block[pos + 1]) - unsigned{'0'};
    const unsigned d2 = static_cast<unsigned char>(block[pos + 2]) - unsigned{'0'};
    if (!kClassLetters.begins[c] || d1 > 9) [[unlikely]]
        return ReadRecordedToken();
    CurrentTokenNo = ++TokensRead;
    TokenClassLetter = static_cast<char>(c);
    TokenText[0] = static_cast<char>(c);
    TokenText[1] = block[pos + 1];
    if (d2 > 9) {
        TokenTextSize = 2;
        TokenValue = static_cast<int>(d1);
        TokenKey = TokenKeyOf(static_cast<char>(c), d1);
        TokenFile.receivedPos = pos + 2;
    } else {
        TokenText[2] = block[pos + 2];
        TokenTextSize = 3;
        TokenValue = static_cast<int>(d1 * 10 + d2);
        TokenKey = d1 == 0 ? 0 : TokenKeyOf(static_cast<char>(c), d1 * 10 + d2);
        TokenFile.receivedPos = pos + 3;
    }
}

static int DigitsValue(std::string_view digits) {
    if (digits.empty()) return 0;
    int value = 0;
    for (char c : digits) {
        if (!IsDigit(static_cast<unsigned char>(c))) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

int StripTokenClass() {
    if (TokenTextSize != 0) {
        for (size_t i = 1; i < TokenTextSize; ++i) TokenText[i - 1] = TokenText[i];
        --TokenTextSize;
    }
    DecodeTokenText();
    return DigitsValue(CurrentTokenText());
}
