#include "syntax/declarations.h"
#include "symbols/vartable.h"

#include "emit/frame.h"
#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "report/dialogue.h"
#include "report/errors.h"
#include "syntax/statements.h"

static const size_t kFieldSize = 20;
static const char kArrayTypeName[] = "@@arr@@";
static const char kNoDataNotice[] = "Блок данных отсутствует !!";
static const uint32_t kMaxArrayBound = 65535;

static void StoreField(std::string &field, const std::string &text) {
    field = text.substr(0, kFieldSize);
}

static void StoreVarName(char classLetter, int n) {
    if (classLetter == 'S' && n >= 1 && n <= kKeywordCount)
        StoreField(VarTable[VarCount].Name, KeywordTable[n - 1]);
    else if (classLetter == 'I')
        FetchEntry(IdentTable, n, VarTable[VarCount].Name);
}

static void SetElemSize(int keyword, int record) {
    uint16_t &size = VarTable[record].ElemSize;
    if (keyword == 7 || keyword == 8) size = 1;
    if (keyword == 9 || keyword == 10) size = 2;
    if (keyword == 20) size = 256;
}

// Reports error 3 for a wrong separator and error 4 for a token that is no separator at all.
[[noreturn]] static void SeparatorError() {
    ReportError(TokenClass() == 'R' ? 3 : 4);
}

// Tokens ARRAY have been read; accepts [ number ] OF type, returning the element type keyword.
// Sets the array bound into *bound.
static int ParseArrayType(uint16_t &bound) {
    NextToken();
    if (CurrentToken != "R15") SeparatorError();
    NextToken();
    // The bound must be a number token naming a number from 1 to 65535.
    if (TokenClass() != 'H') ReportError(1);
    std::string digits;
    FetchEntry(NumberTable, TokenNumber(), digits);
    uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > kMaxArrayBound) ReportError(1);
    }
    if (value < 1) ReportError(1);
    bound = static_cast<uint16_t>(value);
    NextToken();
    if (CurrentToken != "R16") SeparatorError();
    NextToken();
    if (CurrentToken != "S34") ReportError(1);
    NextToken();
    if (TokenClass() != 'S') ReportError(1);
    int e = StripTokenClass();
    if (!((e >= 7 && e <= 13) || e == 20 || e == 21)) ReportError(1);
    return e;
}

// Gives a type to record `to` and to the records of a pending comma list.
static void GiveType(int first, int last, const VarRecord &type, int keyword) {
    for (int r = first; r <= last; ++r) {
        VarTable[r].TypeName = type.TypeName;
        VarTable[r].ElemTypeName = type.ElemTypeName;
        VarTable[r].ElemCount = type.ElemCount;
        SetElemSize(keyword, r);
    }
}

// PROGRAM name ; [ VAR name {, name} : type ; {...} | token ] BEGIN
static void ParseDeclarations() {
    NextToken();
    if (CurrentToken != "S1") ReportError(2);
    NextToken();
    if (TokenClass() != 'I') ReportError(5);
    NextToken();
    if (CurrentToken != "R12") ReportError(CurrentToken == "S6" ? 4 : 3);
    NextToken();
    if (CurrentToken != "S24" && CurrentToken != "S6") {
        NextToken();
        if (CurrentToken != "S24") ReportError(6);
    }
    if (CurrentToken == "S24") {
        Say(kNoDataNotice);
        return;
    }
    NextToken();
    if (TokenClass() != 'I') ReportError(8);

    bool listPending = false;
    int listStart = 1;
    while (!CurrentToken.empty() && CurrentToken != "S24") {
        // Record n - 1 belongs to identifier n: a name that is not an identifier would take a record
        // without taking a number, and every later variable would get its neighbour's type.
        if (TokenClass() != 'I') ReportError(8);
        // A record beyond the table has no room.
        if (VarCount >= kVarTableSize) ReportError(41);
        ++VarCount;
        StoreVarName(TokenClass(), TokenNumber());
        NextToken();
        if (CurrentToken == "R8") {
            if (!listPending) {
                listPending = true;
                listStart = VarCount;
            }
            NextToken();
            continue;
        }
        if (CurrentToken != "R13") SeparatorError();
        NextToken();
        if (TokenClass() != 'S') ReportError(1);
        VarRecord type{};
        int keyword;
        if (CurrentToken == "S19") {
            keyword = ParseArrayType(type.ElemCount);
            type.TypeName = kArrayTypeName;
            StoreField(type.ElemTypeName, KeywordTable[keyword - 1]);
        } else {
            keyword = StripTokenClass();
            if (keyword >= 1 && keyword <= kKeywordCount)
                StoreField(type.TypeName, KeywordTable[keyword - 1]);
        }
        GiveType(listPending ? listStart : VarCount, VarCount, type, keyword);
        // Variables that do not fit in the one data segment could not be assembled.
        if (DataSegmentSize() > kMaxSegmentSize) ReportError(1);
        listPending = false;
        NextToken();
        if (CurrentToken != "R12") ReportError(4);
        NextToken();
    }
}

void RunSyntaxPhase() {
    if (!OpenTokenFile()) ReportError(13);
    ParseDeclarations();
    CompileBody();
    CloseTokenFile();
}
