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

std::string CurrentToken;
uint32_t CurrentTokenNo;

static uint32_t TokensRead;

static TextFile TokenFile;
static bool LookaheadValid;
static int LookaheadChar;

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

namespace {

// The decimal digits of a token's number, one or two.
struct TokenDigits {
    char text[2];
    uint8_t size;
};

// The digits of every number a token can carry, made once: the lexical phase writes a token for nearly
// every lexeme, and a copy from this table costs less than a conversion.
constexpr auto kTokenDigits = [] {
    std::array<TokenDigits, kMaxTokenNumber + 1> digits{};
    for (unsigned n = 0; n <= kMaxTokenNumber; ++n)
        digits[n] = n < 10 ? TokenDigits{{static_cast<char>('0' + n), 0}, 1}
                           : TokenDigits{{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}, 2};
    return digits;
}();

} // namespace

void WriteNumberedToken(char classLetter, unsigned n) {
    if (n > kMaxTokenNumber) {
        // No table entry or reserved word has such a number; written out all the same.
        char text[16] = {classLetter};
        char *end = std::to_chars(text + 1, text + sizeof text, n).ptr;
        return WriteToken(std::string_view(text, static_cast<size_t>(end - text)));
    }
    if (!TokenFileOpen) CreateTokenFile();
    const TokenDigits &digits = kTokenDigits[n];
    const char text[kShortTextRoom] = {classLetter, digits.text[0], digits.text[1]};
    const size_t size = 1u + digits.size;
    WriteShortText(TokenFile, text, size);
    if (RecorderOn) NoteTokenWritten(std::string_view(text, size), Lexeme, SourceLineNo);
}

void WriteLineMark() {
    if (!TokenFileOpen) CreateTokenFile();
    const char text[kShortTextRoom] = {'#'};
    WriteShortText(TokenFile, text, 1);
    if (RecorderOn) NoteTokenWritten("#", Lexeme, SourceLineNo);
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

static bool IsClassLetter(int c) {
    return c == kNumberClass || c == kIdentClass || c == kLiteralClass || c == kSeparatorClass ||
           c == kKeywordClass;
}

// Reads one token; the number after the class letter has at most two digits. The token is gathered in
// a small buffer and given to CurrentToken in one assignment.
static void ReadToken() {
    CurrentTokenNo = 0;
    int c;
    if (LookaheadValid) {
        c = LookaheadChar;
        LookaheadValid = false;
    } else {
        c = ReadChar(TokenFile);
    }
    while (c == '#') {
        ++TokenLineNo;
        c = ReadChar(TokenFile);
    }
    char text[3];
    size_t size = 0;
    if (IsClassLetter(c)) {
        CurrentTokenNo = ++TokensRead;
        text[size++] = static_cast<char>(c);
        c = ReadChar(TokenFile);
        if (IsDigit(c)) {
            text[size++] = static_cast<char>(c);
            c = ReadChar(TokenFile);
            if (IsDigit(c)) {
                text[size++] = static_cast<char>(c);
            } else {
                LookaheadChar = c;
                LookaheadValid = true;
            }
        }
    }
    CurrentToken.assign(text, size);
}

void NextToken() {
    ReadToken();
    if (RecorderOn && !CurrentToken.empty()) NoteTokenRead(CurrentToken, static_cast<int>(TokenLineNo));
}

char TokenClass() {
    return CurrentToken.empty() ? 0 : CurrentToken[0];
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
    if (!CurrentToken.empty()) CurrentToken.erase(0, 1);
    return DigitsValue(CurrentToken);
}

// Whether CurrentToken is the token of class `classLetter` with the number n (1 to 99), as the token
// file writes it: the letter, then the number's one or two digits. Compared in place: the statements ask
// this several times for every token.
static bool IsCurrentToken(char classLetter, unsigned n) {
    const size_t size = CurrentToken.size();
    const char *text = CurrentToken.data();
    if (size < 2 || text[0] != classLetter) return false;
    if (n < 10) return size == 2 && text[1] == static_cast<char>('0' + n);
    return size == 3 && text[1] == static_cast<char>('0' + n / 10) &&
           text[2] == static_cast<char>('0' + n % 10);
}

bool AtKeyword(KeywordNumber k) {
    return IsCurrentToken(kKeywordClass, k);
}

bool AtSeparator(SeparatorNumber s) {
    return IsCurrentToken(kSeparatorClass, s);
}

int TokenNumber() {
    return CurrentToken.empty() ? 0 : DigitsValue(std::string_view(CurrentToken).substr(1));
}
