#include "lexer/scanner.h"

#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "lexer/tokenspans.h"
#include "report/errors.h"
#include "report/recorder.h"

#include <array>
#include <string_view>
#include <vector>

TextFile SourceFile;
std::string SourceLine;
std::string Lexeme;
bool DeclarationMode;
size_t LexemeColumn;

static size_t ScanPos; // from 1, as the character positions of the line are counted

static const size_t kMaxWordLength = 8;

static char At(size_t pos) {
    return SourceLine[pos - 1];
}
static bool WithinLine(size_t pos) {
    return pos <= SourceLine.size();
}
static bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
static bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
static bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

static void LookupKeyword() {
    LookupState = NewIdent;
    KeywordMatch.Number = 0;
    std::string upper = Lexeme.substr(0, 15);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The table's words with their lengths, measured once, and by first letter the numbers of the words
    // that begin with it, in the table's order.
    static const auto keywords = [] {
        std::array<std::string_view, kKeywordCount> words;
        for (int k = 0; k < kKeywordCount; ++k) words[k] = KeywordTable[k];
        return words;
    }();
    static const auto byFirstLetter = [] {
        std::array<std::vector<int>, 26> numbers;
        for (int k = 1; k <= kKeywordCount; ++k) numbers[keywords[k - 1][0] - 'A'].push_back(k);
        return numbers;
    }();
    if (upper[0] < 'A' || upper[0] > 'Z') return;
    for (int k : byFirstLetter[upper[0] - 'A'])
        if (upper == keywords[k - 1]) {
            LookupState = Keyword;
            KeywordMatch.Number = static_cast<uint16_t>(k);
            return;
        }
}

// The separator's number by its character (0: no separator), made once from the table: nearly every
// other lexeme is a separator.
static void LookupSeparator() {
    static const auto numbers = [] {
        std::array<uint8_t, 256> byChar{};
        for (int k = kSeparatorCount; k >= 1; --k)
            byChar[static_cast<unsigned char>(SeparatorTable[k - 1])] = k;
        return byChar;
    }();
    SeparatorMatch.Number = numbers[static_cast<unsigned char>(Lexeme[0])];
    if (SeparatorMatch.Number != 0) LookupState = Found;
}

// Writes the token of a table entry found again.
static void WriteFoundToken(const NameTable &table) {
    WriteNumberedToken(table.ClassLetter, table.FoundNumber);
}

// The lexeme is taken from the line in one piece once its end is found.
static void ScanWord() {
    const size_t first = ScanPos;
    ++ScanPos;
    bool hasDigit = false;
    while (WithinLine(ScanPos) && (IsLetter(At(ScanPos)) || IsDigit(At(ScanPos)))) {
        hasDigit = hasDigit || IsDigit(At(ScanPos));
        ++ScanPos;
    }
    Lexeme.assign(SourceLine, first - 1, ScanPos - first);
    if (Lexeme.size() > kMaxWordLength) ReportError(kErrorNameTooLong);
    --ScanPos;
    if (hasDigit)
        LookupState = NewIdent;
    else
        LookupKeyword();
    if (LookupState == Keyword) {
        WriteKeywordToken();
    } else {
        if (IdentTable.HasEntries) SearchEntry(IdentTable, NewIdent);
        if (LookupState == NewIdent) {
            ++IdentTable.Count;
            AddEntry(IdentTable);
        } else if (DeclarationMode) {
            ReportError(kErrorDuplicateIdentifier);
        } else {
            WriteFoundToken(IdentTable);
        }
    }
    Lexeme.clear();
}

static void ScanNumber() {
    LookupState = NewNumber;
    const size_t first = ScanPos;
    while (WithinLine(ScanPos + 1) && IsDigit(At(ScanPos + 1))) ++ScanPos;
    Lexeme.assign(SourceLine, first - 1, ScanPos - first + 1);
    if (NumberTable.HasEntries) SearchEntry(NumberTable, NewNumber);
    if (LookupState == NewNumber) {
        ++NumberTable.Count;
        AddEntry(NumberTable);
    } else {
        WriteFoundToken(NumberTable);
    }
    Lexeme.clear();
}

static void ScanLiteral() {
    LookupState = NewLiteral;
    Lexeme += At(ScanPos);
    ++ScanPos;
    while (WithinLine(ScanPos) && At(ScanPos) != '\'') {
        Lexeme += At(ScanPos);
        ++ScanPos;
    }
    if (!WithinLine(ScanPos)) ReportError(kErrorUnclosedLiteral);
    Lexeme += '\'';
    if (LiteralTable.HasEntries) SearchEntry(LiteralTable, NewLiteral);
    if (LookupState == NewLiteral) {
        ++LiteralTable.Count;
        AddEntry(LiteralTable);
    } else {
        WriteFoundToken(LiteralTable);
    }
    Lexeme.clear();
}

// A comment "/* ... */" closes on its own line; otherwise the character is one of the separators.
// Returns whether a token was written (a comment writes none).
static bool ScanSeparator() {
    LookupState = NoSeparator;
    if (At(ScanPos) == '/' && WithinLine(ScanPos + 1) && At(ScanPos + 1) == '*') {
        for (size_t star = ScanPos + 2; WithinLine(star + 1); ++star)
            if (At(star) == '*' && At(star + 1) == '/') {
                ScanPos = star + 1;
                return false;
            }
        ReportError(kErrorUnclosedComment);
    }
    Lexeme = std::string(1, At(ScanPos));
    LookupSeparator();
    if (LookupState == Found)
        WriteSeparatorToken();
    else
        ReportError(kErrorInvalidCharacter);
    Lexeme.clear();
    return true;
}

// Scans the lexeme that begins with c at ScanPos, leaving ScanPos on its last character; returns whether
// it wrote a token.
static bool ScanLexeme(char c) {
    if (IsLetter(c)) {
        ScanWord();
    } else if (IsDigit(c)) {
        ScanNumber();
    } else if (c == '\'') {
        ScanLiteral();
    } else {
        return ScanSeparator();
    }
    return true;
}

void RunLexicalPhase() {
    CreateTokenFile();
    while (!AtEnd(SourceFile)) {
        ++SourceLineNo;
        LexemeColumn = 0;
        // A character of a UTF-8 source that code page 866 cannot hold is refused with its line.
        if (!ReadLine(SourceFile, SourceLine)) ReportError(kErrorInvalidCharacter);
        if (!SourceLine.empty()) {
            ScanPos = 1;
            for (;;) {
                char c = At(ScanPos);
                if (!IsBlank(c)) {
                    LexemeColumn = ScanPos;
                    if (ScanLexeme(c)) {
                        if (TokenSpansOn) NoteTokenSpan(SourceLineNo, LexemeColumn, ScanPos);
                        if (RecorderOn) NoteTokenColumns(LexemeColumn, ScanPos);
                    }
                }
                if (ScanPos >= SourceLine.size()) break;
                ++ScanPos;
            }
        }
        WriteToken("#");
    }
    FinishTokenFile();
}
