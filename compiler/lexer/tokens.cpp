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
        t.size = n < 10 ? 2 : 3;
        t.text[t.size - 1] = static_cast<char>('0' + n % 10);
        if (n >= 10) t.text[1] = static_cast<char>('0' + n / 10);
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
