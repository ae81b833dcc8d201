#include "syntax/write.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/labels.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"

#include <cstdint>
#include <span>
#include <string>

// Every numeric and keyword item takes three numbers from here for its "next" labels (in 32 bits, so
// that a long program's labels neither turn negative nor repeat).
static int32_t WriteLabelCounter;

static const char kWriteStart[] = ";----------- Write ---------------";
static const char kWriteEnd[] = ";----------- End Write ---------------";
static const char *const kSaveCx[] = {
    "\t\tpush     cx",
    "\t\tadd      [@@SchPu],1",
};
static const char *const kRestoreCx[] = {
    "\t\tpop     cx",
    "\t\tsub      [@@SchPu],1",
};
static const char *const kNewLineAlone[] = {
    "\t\tmov     ah,09",
    "\t\tlea     dx,$ln",
    "\t\tint     21h",
};
static const char *const kNewLineAfterItems[] = {
    "\t\tmov     ah,09       ;перевод строки",
    "\t\tlea     dx,$ln",
    "\t\tint     21h",
    "",
};

static const char kPrintFunction[] = "\t\tmov     ah,09";
static const char kLiteralAddress[] = "\t\tlea     dx,$";
static const char kCallDos[] = "\t\tint     21h";

// The text of a number or a character is built downward from offset 0Bh of the stack segment, with the
// "$" that ends it at 0Ch.
static const char *const kScratchStart[] = {
    "\t\tmov      di,0Ch",
    "\t\tmov      ss:[di],byte ptr '$'",
    "\t\tdec      di",
};

// The lines of a number that differ between a word and a byte value.
struct NumberForm {
    const char *saveSign;
    const char *testValue;
    const char *makePositive;
    const char *testSign;
    const char *negate;
};
static const NumberForm kWordForm = {
    "\t\tmov      bx,ax        ;ниже будет проверка на знак",
    "\t\tcmp      ax,0",
    "\t\tneg      ax        ;перевод в положительн",
    "\t\tcmp      bx,0",
    "\t\tneg      ax",
};
static const NumberForm kByteForm = {
    "\t\tmov      bl,al        ;ниже будет проверка на знак",
    "\t\tcmp      al,0",
    "\t\tneg      al        ;перевод в положительн",
    "\t\tcmp      bl,0",
    "\t\tneg      al",
};
static const char kJumpPositive[] = "\t\tjge       ";
static const char kPositiveNote[] = "    ;>";

// Digits by repeated division by 10, stored from right to left.
static const char kTen[] = "\t\tmov      cx,10";
static const char *const kDigit[] = {
    "\t\tmov      dx,0",       "\t\tdiv      cx", "\t\t or      dl,30h",
    "\t\tmov      ss:[di],dl", "\t\tdec      di", "\t\tcmp      ax,0",
};
static const char kJumpMoreDigits[] = "\t\tjne      ";
static const char *const kPutMinus[] = {
    "\t\tmov      ss:[di],byte ptr 2Dh  ;помещаем \"-\"",
    "\t\tdec      di",
};
static const char kFirstCharacter[] = "\t\tinc      di";

// Prints the text at SS:DI, with DS pointed at the stack segment for the time of the call.
static const char *const kPrintBlock[] = {
    "\t\tmov      ax,ds",
    "\t\tpush     ax           ;сохр сегм данн",
    "\t\tmov      ax,ss",
    "\t\tmov      ds,ax        ;сегм данн на стек",
    "\t\tlea      dx,ss:[di]",
    "\t\tmov      ah,09h",
    "\t\tint      21h",
    "\t\tpop      ax",
    "\t\tmov      ds,ax         ;восст сегм данн",
    "",
};

static const char kElementBase[] = "\t\tlea      bx,";
static const char kAddElementOffset[] = "\t\tadd      bx,si        ;+смещение в массиве";
static const char kLoadCharacter[] = "\t\tmov      al,";
static const char kLoadCharacterElement[] = "\t\tmov      al,byte ptr [bx]";
static const char kStoreCharacter[] = "\t\tmov      byte ptr ss:[di],al";

static const char kStringAddress[] = "\t\tlea      dx,";
static const char kAddStringOffset[] = "\t\tadd      dx,si        ;+смещение в массиве";
static const char *const kPrintString[] = {
    "\t\tinc      dx       ;первый байт - длина",
    "\t\tmov      ah,09h",
    "\t\tint      21h",
    "",
};

static bool IsItemStart(char tokenClass) {
    return tokenClass == kIdentClass || tokenClass == kLiteralClass || tokenClass == kKeywordClass;
}

// The lines that print literal number m. The items' lines are put together apart from their tokens:
// once the listing has stopped an item only reads its tokens and checks them.
[[gnu::noinline]] static void EmitLiteralItem(int m) {
    EmitText(kPrintFunction);
    Emit({kLiteralAddress, LabelText(m)});
    EmitText(kCallDos);
    Emit("");
}

// literal
static void CompileLiteralItem() {
    const ProcedureScope scope("CompileLiteralItem");
    if (ListingOn()) EmitLiteralItem(TokenNumber());
    NextToken();
}

static void EmitDigits(int k) {
    if (!ListingOn()) return;
    EmitText(kTen);
    Emit({LabelText(kLabelStems[kDigitStem], k), ":"});
    EmitLines(kDigit);
    Emit({kJumpMoreDigits, LabelText(kLabelStems[kDigitStem], k)});
    Emit("");
}

// expression -- printed in decimal with its sign
static void CompileNumericItem(const NumberForm &form) {
    const ProcedureScope scope("CompileNumericItem");
    WriteLabelCounter += 3;
    int k = WriteLabelCounter;
    EmitLines(kScratchStart);
    CompileExpression();
    // What follows only writes lines.
    if (!ListingOn()) return;
    EmitText(form.saveSign);
    EmitText(form.testValue);
    Emit({kJumpPositive, LabelText(kLabelStems[kDigitStem], k + 2), kPositiveNote});
    EmitText(form.makePositive);
    Emit({LabelText(kLabelStems[kDigitStem], k + 2), ":"});
    EmitDigits(k);
    EmitText(form.testSign);
    Emit({kJumpPositive, LabelText(kLabelStems[kDigitStem], k + 1)});
    EmitText(form.negate);
    EmitLines(kPutMinus);
    Emit({LabelText(kLabelStems[kDigitStem], k + 1), ":"});
    EmitText(kFirstCharacter);
    EmitLines(kPrintBlock);
}

// LENGTH ... -- printed in decimal without a sign
static void CompileKeywordItem() {
    const ProcedureScope scope("CompileKeywordItem");
    WriteLabelCounter += 3;
    int k = WriteLabelCounter;
    EmitLines(kScratchStart);
    CompileExpression();
    EmitDigits(k);
    EmitText(kFirstCharacter);
    EmitLines(kPrintBlock);
}

// The lines that print the character of v (of an element, whose offset is in SI).
[[gnu::noinline]] static void EmitCharacterItem(const VarRecord &v, bool element) {
    if (element) {
        Emit({kElementBase, v.DataName});
        EmitText(kAddElementOffset);
    }
    EmitLines(kScratchStart);
    if (element)
        EmitText(kLoadCharacterElement);
    else
        Emit({kLoadCharacter, v.DataName});
    EmitText(kStoreCharacter);
    Emit("");
    EmitLines(kPrintBlock);
}

// character | array "[" index "]"
static void CompileCharacterItem(const VarRecord &v) {
    const ProcedureScope scope("CompileCharacterItem");
    bool element = v.Type == VarType::kArray;
    if (element) CompileOperand();
    if (ListingOn()) EmitCharacterItem(v, element);
    if (!element) NextToken();
}

// The lines that print the string of v (of an element, whose offset is in SI).
[[gnu::noinline]] static void EmitStringItem(const VarRecord &v, bool element) {
    Emit({kStringAddress, v.DataName});
    if (element) EmitText(kAddStringOffset);
    EmitLines(kPrintString);
}

// string | array "[" index "]"
static void CompileStringItem(const VarRecord &v) {
    const ProcedureScope scope("CompileStringItem");
    bool element = v.Type == VarType::kArray;
    if (element) CompileOperand();
    if (ListingOn()) EmitStringItem(v, element);
    if (!element) NextToken();
}

// An item that begins with an identifier, by the type of that identifier. One of no printable type
// writes nothing and is left for the check after the item.
static void CompileVariableItem() {
    const ProcedureScope scope("CompileVariableItem");
    const VarRecord &v = IdentRecord(TokenNumber());
    bool element = v.Type == VarType::kArray;
    const VarType type = element ? v.ElemType : v.Type;
    if (type == VarType::kInteger) {
        CompileNumericItem(kWordForm);
    } else if (type == VarType::kByte) {
        // A BYTE element yields its value, not its offset, only while one-byte operands are loaded.
        if (element) LoadByteOperands = true;
        CompileNumericItem(kByteForm);
    } else if (type == VarType::kChar) {
        CompileCharacterItem(v);
    } else if (type == VarType::kString) {
        CompileStringItem(v);
    }
}

// ( WRITE | WRITELN ) [ "(" item { "," item } ")" ] ";"
void CompileWrite() {
    const ProcedureScope scope("CompileWrite");
    EmitText(kWriteStart);
    bool newLine = TokenNumber() == kKeyWriteln;
    NextToken();
    if (TokenClass() != kSeparatorClass) ReportError(kErrorSeparatorMissing);
    EmitLines(kSaveCx);
    if (AtSeparator(kSepSemicolon)) {
        if (newLine) EmitLines(kNewLineAlone);
    } else {
        if (!AtSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
        NextToken();
        if (!IsItemStart(TokenClass())) ReportError(kErrorIdentifierLiteralOrKeywordMissing);
        Emit("");
        while (!AtSeparator(kSepCloseParen)) {
            switch (TokenClass()) {
            case kLiteralClass:
                CompileLiteralItem();
                break;
            case kIdentClass:
                CompileVariableItem();
                break;
            case kKeywordClass:
                CompileKeywordItem();
                break;
            default:
                ReportError(kErrorIdentifierLiteralOrKeywordMissing);
            }
            if (AtSeparator(kSepComma)) {
                NextToken();
                if (AtSeparator(kSepCloseParen)) ReportError(kErrorIdentifierLiteralOrKeywordMissing);
            } else if (!AtSeparator(kSepCloseParen)) {
                ReportError(kErrorCloseParenMissing);
            }
        }
        NextToken();
        if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
        if (newLine) EmitLines(kNewLineAfterItems);
    }
    EmitLines(kRestoreCx);
    EmitText(kWriteEnd);
    NextTokenAfterStatement();
}
