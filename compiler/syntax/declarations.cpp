#include "syntax/declarations.h"
#include "symbols/vartable.h"

#include "emit/frame.h"
#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "report/dialogue.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/dataname.h"
#include "syntax/statements.h"
#include "tools/asm86/asm86.h"

static const size_t kFieldSize = 20;
static const char kNoDataNotice[] = "Блок данных отсутствует !!";
static const uint32_t kMaxArrayBound = 65535;

static void StoreField(std::string &field, const std::string &text) {
    field = text.substr(0, kFieldSize);
}

static void StoreVarName(char classLetter, int n) {
    if (classLetter == kKeywordClass && n >= 1 && n <= kKeywordCount) {
        StoreField(VarTable[VarCount].Name, KeywordTable[n - 1]);
        VarTable[VarCount].DataName = DataItemName(VarTable[VarCount].Name);
    } else if (classLetter == kIdentClass)
        DeclareVarName(n);
}

static void SetElemSize(int keyword, int record) {
    uint16_t &size = VarTable[record].ElemSize;
    if (keyword == kKeyChar || keyword == kKeyByte) size = 1;
    if (keyword == kKeyInteger || keyword == kKeyWord) size = 2;
    if (keyword == kKeyString) size = 256;
}

// Reports error 3 for a wrong separator and error 4 for a token that is no separator at all.
[[noreturn]] static void SeparatorError() {
    ReportError(TokenClass() == kSeparatorClass ? kErrorWrongSeparator : kErrorSeparatorMissing);
}

// Tokens ARRAY have been read; accepts [ number ] OF type, returning the element type keyword.
// Sets the array bound into *bound.
static int ParseArrayType(uint16_t &bound) {
    const ProcedureScope scope("ParseArrayType");
    NextToken();
    if (!AtSeparator(kSepOpenBracket)) SeparatorError();
    NextToken();
    // The bound must be a number token naming a number from 1 to 65535.
    if (TokenClass() != kNumberClass) ReportError(kErrorWrongType);
    std::string digits;
    FetchEntry(NumberTable, TokenNumber(), digits);
    uint32_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > kMaxArrayBound) ReportError(kErrorWrongType);
    }
    if (value < 1) ReportError(kErrorWrongType);
    bound = static_cast<uint16_t>(value);
    NextToken();
    if (!AtSeparator(kSepCloseBracket)) SeparatorError();
    NextToken();
    if (!AtKeyword(kKeyOf)) ReportError(kErrorWrongType);
    NextToken();
    if (TokenClass() != kKeywordClass) ReportError(kErrorWrongType);
    int e = StripTokenClass();
    if (!((e >= kKeyChar && e <= kKeyShortint) || e == kKeyString || e == kKeyBoolean))
        ReportError(kErrorWrongType);
    return e;
}

// Gives a type to record `to` and to the records of a pending comma list.
static void GiveType(int first, int last, const VarRecord &type, int keyword) {
    for (int r = first; r <= last; ++r) {
        VarTable[r].TypeName = type.TypeName;
        VarTable[r].ElemTypeName = type.ElemTypeName;
        VarTable[r].Type = TypeCodeOf(type.TypeName);
        VarTable[r].ElemType = TypeCodeOf(type.ElemTypeName);
        VarTable[r].ElemCount = type.ElemCount;
        SetElemSize(keyword, r);
    }
}

// PROGRAM name ; [ VAR name {, name} : type ; {...} | token ] BEGIN
static void ParseDeclarations() {
    const ProcedureScope scope("ParseDeclarations");
    NextToken();
    if (!AtKeyword(kKeyProgram)) ReportError(kErrorProgramMissing);
    NextToken();
    if (TokenClass() != kIdentClass) ReportError(kErrorWrongProgramName);
    NextToken();
    if (!AtSeparator(kSepSemicolon))
        ReportError(AtKeyword(kKeyVar) ? kErrorSeparatorMissing : kErrorWrongSeparator);
    NextToken();
    if (!AtKeyword(kKeyBegin) && !AtKeyword(kKeyVar)) {
        NextToken();
        if (!AtKeyword(kKeyBegin)) ReportError(kErrorVarDeclarationMissing);
    }
    if (AtKeyword(kKeyBegin)) {
        Say(kNoDataNotice);
        return;
    }
    NextToken();
    if (TokenClass() != kIdentClass) ReportError(kErrorIdentifierMissing);

    bool listPending = false;
    int listStart = 1;
    while (!NoCurrentToken() && !AtKeyword(kKeyBegin)) {
        // Record n - 1 belongs to identifier n: a name that is not an identifier would take a record
        // without taking a number, and every later variable would get its neighbour's type.
        if (TokenClass() != kIdentClass) ReportError(kErrorIdentifierMissing);
        // A record beyond the table has no room.
        if (VarCount >= kVarTableSize) ReportError(kErrorNameTableFull);
        ++VarCount;
        StoreVarName(TokenClass(), TokenNumber());
        NextToken();
        if (AtSeparator(kSepComma)) {
            if (!listPending) {
                listPending = true;
                listStart = VarCount;
            }
            NextToken();
            continue;
        }
        if (!AtSeparator(kSepColon)) SeparatorError();
        NextToken();
        if (TokenClass() != kKeywordClass) ReportError(kErrorWrongType);
        VarRecord type{};
        int keyword;
        if (AtKeyword(kKeyArray)) {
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
        if (DataSegmentSize() > asm86::kMaxSegmentSize) ReportError(kErrorWrongType);
        listPending = false;
        NextToken();
        if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSeparatorMissing);
        NextToken();
    }
}

void RunSyntaxPhase() {
    if (!OpenTokenFile()) ReportError(kErrorFileOpen);
    ParseDeclarations();
    CompileBody();
    CloseTokenFile();
}
