#include "syntax/expression.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/labels.h"
#include "symbols/vartable.h"

#include <string>

VarType TargetType;
VarType TargetElementType;
bool LoadByteOperands;
bool InCondition;
int16_t IndexDepth;
bool InLengthArgument;
bool InSubexpression;

// Every operand takes three numbers from here for its "@Bz" label, every division one for "noterr".
// Counted in 32 bits: in 16 a long program's labels would turn negative ("@Bz-32420") and then repeat.
static int32_t OperandLabelCounter;
static int32_t DivisionLabelCounter;

static const char kPushSum[] = "\t\tpush     ax      ; встретили э+э - сохраняем ах";
static const char kPushAx[] = "\t\tpush     ax";
static const char kCountPush[] = "\t\tadd      [@@SchPu],1";
static const char kPopBx[] = "\t\tpop      bx";
static const char kCountPop[] = "\t\tsub      [@@SchPu],1";
static const char kAddBx[] = "\t\tadd      ax,bx";
static const char kSubtractAx[] = "\t\tsub      bx,ax";
static const char kMoveBxToAx[] = "\t\tmov      ax,bx";
static const char kMultiply[] = "\t\tmul      bx";

// The divisor arrives in AX, the dividend on the stack: swap them and stop at a zero divisor.
static const char kPushDividend[] = "\t\tpush     ax      ; деление - сохраняем ах";
static const char *const kDivisionSwap[] = {
    "\t\tpop      bx",
    "\t\tsub      [@@SchPu],1",
    "\t\tmov      dx,ax   ; меняем  ",
    "\t\tmov      ax,bx   ; ах и bx ",
    "\t\tmov      bx,dx   ; местами ",
    "\t\tmov      dx,0",
    "\t\tcmp      bx,0    ;проверка деления на 0",
};
static const char kJumpNoError[] = "\t\tjne      ";
static const char kDivisionError[] = "\t\tmov    ax,1";
static const char kJumpErrorExit[] = "\t\tjmp      endo";
static const char kDivide[] = "\t\tdiv      bx";
static const char kTakeRemainder[] = "\t\tmov      ax,dx  ;возвращ остаток";

static const char kLoadNumber[] = "\t\tmov      ax,";
static const char kNumberNote[] = "     ;заносим в ах число";
static const char kLoadWord[] = "\t\tmov      ax,";
static const char kWordNote[] = "     ;заносим в ах идентиф-р или смещение";
static const char kClearAx[] = "\t\txor      ax,ax";
static const char kLoadByte[] = "\t\tmov      al, ";
static const char kByteNote[] = "     ;заносим в аl идентиф-р или смещение";
static const char kStringAddress[] = "\t\tlea      si,";
static const char kNegateWord[] = "\t\tneg      ax";
static const char kNegateByte[] = "\t\tneg      al";

// Sign extension of a byte value in AL into AH.
static const char kTestSign[] = "\t\tcmp      al,0";
static const char kJumpPositive[] = "\t\tjge       ";
static const char kPositiveNote[] = ";     >0";
static const char kFillSign[] = "\t\tmov      ah,0ffh";

// Scaling of an index to the byte offset of the element: index * size - size.
struct Scaling {
    VarType elementType;
    const char *const lines[3];
};
static const Scaling kScalings[] = {
    {VarType::kInteger,
     {"\t\tmov      bx,2     ;заносим в bх размер типа", "\t\tmul      bx       ;получаем в ах смещение",
      "\t\tsub      ax,2     ;т к начинается с 0"}},
    {VarType::kByte, {"\t\tsub      ax,1     ;т к начинается с 0", nullptr, nullptr}},
    {VarType::kChar, {"\t\tsub      ax,1     ;т к начинается с 0", nullptr, nullptr}},
    {VarType::kString,
     {"\t\tmov      bx,256   ;заносим в bх размер типа", "\t\tmul      bx       ;получаем в ах смещение",
      "\t\tsub      ax,256   ;т к начинается с 0"}},
};
static const char kOffsetToSi[] = "\t\tmov      si,ax     ;заносим в si смещение";

// A CHAR element compared in an IF: its value in AL, its address in SI.
static const char kConditionArray[] = "\t\tlea      bx,";
static const char kConditionArrayNote[] = "  ;находимся в if  ";
static const char *const kConditionCharLoad[] = {
    "\t\tadd      si,bx      ;сравниваем типы char ",
    "\t\txor      ax,ax      ;",
    "\t\tmov      al,[si]    ;возвращ-м значение",
};

static const char kArrayBase[] = "\t\tlea      bx,";
static const char kArrayNote[] = "      ;массив";
static const char kLoadWordElement[] = "\t\tmov      ax,[bx+si]       ;возвращ значение";
static const char kClearAxForElement[] = "\t\tmov      ax,0";
static const char kLoadByteElement[] = "\t\tmov      al,byte ptr [bx+si]       ;возвращ значение";

static const char kLengthOfElement[] = "\t\tmov      al,byte ptr [bx+si]       ;это LENGTH";
static const char kLengthOfString[] = "\t\tmov      al,byte ptr [bx]       ;это LENGTH";

// Whether the assignment target has this type or is an array of elements of it.
static bool TargetIs(VarType type) {
    return TargetType == type || (TargetType == VarType::kArray && TargetElementType == type);
}

static bool IsCharOrString(VarType type) {
    return type == VarType::kChar || type == VarType::kString;
}

static bool IsNumeric(VarType type) {
    return type == VarType::kInteger || type == VarType::kByte;
}

static void EmitSignExtension(int k, bool withNote) {
    if (!ListingOn()) return;
    EmitText(kTestSign);
    Emit({kJumpPositive, LabelText(kLabelStems[kSignStem], k), (withNote ? kPositiveNote : "")});
    EmitText(kFillSign);
    Emit({LabelText(kLabelStems[kSignStem], k), ": "});
}

template <bool kRecorded>
static void CompileTerm();

// "+" term: the sum so far waits on the stack. The operators are compiled apart from CompileExpression
// and CompileTerm, which then keep nothing across their calls: most expressions are one operand alone.
template <bool kRecorded>
[[gnu::noinline]] static void CompileAddition() {
    NextToken();
    EmitText(kPushSum);
    EmitText(kCountPush);
    CompileTerm<kRecorded>();
    EmitText(kPopBx);
    EmitText(kCountPop);
    EmitText(kAddBx);
}

// "-" term
template <bool kRecorded>
[[gnu::noinline]] static void CompileSubtraction() {
    NextToken();
    EmitText(kPushAx);
    EmitText(kCountPush);
    CompileTerm<kRecorded>();
    EmitText(kPopBx);
    EmitText(kCountPop);
    EmitText(kSubtractAx);
    EmitText(kMoveBxToAx);
}

// expression = term { ("+" | "-") term }
template <bool kRecorded>
static void CompileExpressionIn() {
    const ProcedureScopeIn<kRecorded> scope("CompileExpression");
    CompileTerm<kRecorded>();
    while (AtSeparator(kSepPlus) || AtSeparator(kSepMinus)) {
        if (AtSeparator(kSepPlus))
            CompileAddition<kRecorded>();
        else
            CompileSubtraction<kRecorded>();
    }
}

// The expressions and their operands are built in the two forms of ProcedureScopeIn: an operand is
// most of the tokens of a program, and each passes through several of their scopes.
void CompileExpression() {
    if (RecorderOn) [[unlikely]]
        return CompileExpressionIn<true>();
    CompileExpressionIn<false>();
}

template <bool kRecorded>
static void CompileOperandIn();

// The lines of a division after its divisor, with the test for zero and its label.
[[gnu::noinline]] static void EmitDivision(bool remainder) {
    for (const char *line : kDivisionSwap) EmitText(line);
    const LabelText k(DivisionLabelCounter);
    Emit({kJumpNoError, kLabelStems[kDivisionStem], k});
    EmitText(kDivisionError);
    EmitText(kJumpErrorExit);
    Emit({kLabelStems[kDivisionStem], k, ":"});
    EmitText(kDivide);
    if (remainder) EmitText(kTakeRemainder);
}

// "/" operand, or "//" operand for the remainder: unsigned division with a run-time test for zero
template <bool kRecorded>
[[gnu::noinline]] static void CompileDivision() {
    const ProcedureScopeIn<kRecorded> scope("CompileDivision");
    NextToken();
    bool remainder = AtSeparator(kSepSlash);
    if (remainder) NextToken();
    EmitText(kPushDividend);
    EmitText(kCountPush);
    CompileOperandIn<kRecorded>();
    ++DivisionLabelCounter;
    if (ListingOn()) EmitDivision(remainder);
}

// "*" operand
template <bool kRecorded>
[[gnu::noinline]] static void CompileMultiplication() {
    NextToken();
    EmitText(kPushAx);
    EmitText(kCountPush);
    CompileOperandIn<kRecorded>();
    EmitText(kPopBx);
    EmitText(kCountPop);
    EmitText(kMultiply);
}

// term = operand { ("*" | "/" | "//") operand }
template <bool kRecorded>
static void CompileTerm() {
    const ProcedureScopeIn<kRecorded> scope("CompileTerm");
    CompileOperandIn<kRecorded>();
    while (AtSeparator(kSepTimes) || AtSeparator(kSepSlash)) {
        if (AtSeparator(kSepTimes))
            CompileMultiplication<kRecorded>();
        else
            CompileDivision<kRecorded>();
    }
}

// What an operand found on entry: the flags that its nested expressions may change.
struct OperandEntry {
    int k; // number of its "@Bz" label
    bool inLength;
    bool inSubexpression;
    bool loadBytes;
    bool negative;
};

// The numbers of the number table as the operands load them, one slot per token number (a token's
// number is one byte of its word; the table's entries end at 99): the text, taken from the table the
// first time the number is used (a long program loads the same few numbers many thousands of times), and
// apart from the texts what is known of it, so that the common number is told by one byte.
enum class NumberState : uint8_t { kNotTaken, kFits, kBeyond16Bits };
static std::string NumberTexts[256];
static NumberState NumberStates[256];

// Takes the number with token number n from the table, the first time, and tells whether it fits in 16
// bits. The number is loaded into AX as written: beyond 16 bits the listing could not be assembled.
[[gnu::noinline]] static void CheckNumber(uint8_t n) {
    if (NumberStates[n] == NumberState::kNotTaken) {
        FetchEntry(NumberTable, n, NumberTexts[n]);
        uint32_t value = 0;
        NumberStates[n] = NumberState::kFits;
        for (char c : NumberTexts[n])
            if ((value = value * 10 + static_cast<uint32_t>(c - '0')) > 65535) {
                NumberStates[n] = NumberState::kBeyond16Bits;
                break;
            }
    }
    if (NumberStates[n] == NumberState::kBeyond16Bits) ReportError(kErrorWrongExpression);
}

// The lines of the operands are put together apart from the checks: past the segment none is written,
// and the operand then only reads its tokens and checks them.
[[gnu::noinline]] static void EmitNumberLoad(uint8_t n) {
    Emit({kLoadNumber, NumberTexts[n], Cp866(kNumberNote)});
}

// number, with a minus before it or not -- each kind of operand is a procedure of its own, which the
// operand passes on to as its last step: the common ones, a number and a plain variable, then keep
// (nearly) nothing across their calls.
template <bool kRecorded, bool kNegative>
[[gnu::noinline]] static void CompileNumber() {
    const ProcedureScopeIn<kRecorded> scope("CompileNumber");
    const uint8_t n = static_cast<uint8_t>(TokenNumber());
    if (NumberStates[n] != NumberState::kFits) [[unlikely]]
        CheckNumber(n);
    if (ListingOn()) EmitNumberLoad(static_cast<uint8_t>(TokenNumber()));
    NextToken();
    if (kNegative) EmitText(kNegateWord);
}

// "(" expression ")"
static void CompileParenthesised() {
    const ProcedureScope scope("CompileParenthesised");
    NextToken();
    InSubexpression = true;
    CompileExpression();
    InSubexpression = false;
    if (!AtSeparator(kSepCloseParen)) ReportError(kErrorWrongSyntax);
    NextToken();
}

// Which plain variables a target accepts; numbers are accepted everywhere.
[[gnu::always_inline]] static inline void CheckVariableAgainstTarget(VarType v) {
    if (TargetType == VarType::kArray) {
        if (TargetElementType == VarType::kByte && v != VarType::kByte) ReportError(kErrorTypeMismatch);
        if (TargetElementType == VarType::kInteger && v == VarType::kChar) ReportError(kErrorTypeMismatch);
        if (TargetElementType == VarType::kChar && v != VarType::kChar) ReportError(kErrorTypeMismatch);
    }
    if (TargetType == VarType::kInteger && !IsNumeric(v)) ReportError(kErrorTypeMismatch);
    if (TargetType == VarType::kByte && v != VarType::kByte) ReportError(kErrorTypeMismatch);
}

// The lines that load the plain variable of identifier n, of type v. Nothing between the operand's
// entry and these lines changes the flags or the label count, so they are read here.
[[gnu::noinline]] static void EmitVariableLoad(VarType v, int n) {
    const std::string &name = IdentName(n);
    if (v == VarType::kInteger) {
        Emit({kLoadWord, name, Cp866(kWordNote)});
    } else if (v == VarType::kByte) {
        EmitText(kClearAx);
        Emit({kLoadByte, name, Cp866(kByteNote)});
        if (TargetType == VarType::kInteger ||
            (TargetType == VarType::kArray && TargetElementType == VarType::kInteger && LoadByteOperands))
            EmitSignExtension(OperandLabelCounter + 2, true);
    } else if (v == VarType::kChar) {
        if (LoadByteOperands) {
            EmitText(kClearAx);
            Emit({kLoadByte, name, Cp866(kByteNote)});
        }
    } else if (v == VarType::kString) {
        Emit({kStringAddress, name});
    }
}

// variable, of type v; `inLength` tells an argument of LENGTH
template <bool kRecorded>
[[gnu::noinline]] static void CompilePlainVariable(VarType v, bool inLength) {
    const ProcedureScopeIn<kRecorded> scope("CompilePlainVariable");
    if (IndexDepth == 0) CheckVariableAgainstTarget(v);
    if (IndexDepth > 0 && !inLength && IsCharOrString(v)) ReportError(kErrorTypeMismatch);
    // A string or a character has no place in a parenthesis but as LENGTH's argument; this is told on the
    // token after it, which is read first (the test is made before the lines and the read, so that only
    // its outcome is kept across them, and the read then ends the procedure).
    const bool unfitInSubexpression = InSubexpression && !inLength && IsCharOrString(v);
    if (ListingOn()) EmitVariableLoad(v, TokenNumber());
    if (unfitInSubexpression) [[unlikely]] {
        NextToken();
        ReportError(kErrorTypeMismatch);
    }
    NextToken();
}

// The lines that turn the index in AX into the offset in SI of an element of type e of the array of
// identifier n (and load a CHAR element compared in an IF).
[[gnu::noinline]] static void EmitElementOffset(VarType e, int n, bool loadBytes) {
    for (const Scaling &s : kScalings)
        if (e == s.elementType)
            for (const char *line : s.lines)
                if (line) EmitText(line);
    EmitText(kOffsetToSi);
    if (e == VarType::kChar && loadBytes && InCondition) {
        Emit({kConditionArray, IdentName(n), Cp866(kConditionArrayNote)});
        for (const char *line : kConditionCharLoad) EmitText(line);
    }
}

// The lines that load the element at SI of the array of identifier n with `load`.
[[gnu::noinline]] static void EmitElementLoad(int n, const char *load) {
    Emit({kArrayBase, IdentName(n), Cp866(kArrayNote)});
    EmitText(load);
}

// The index most elements have, a number or a plain INTEGER or BYTE variable with "]" after it on the
// same line, compiled at once to what the expression would make of it: the operand's label numbers,
// its checks and lines, the flags it leaves, and "]" as the current token. The two levels of the
// expression, the operand's and the read of "]" in place are then passed by. False, with nothing read
// or changed, for any other index, and always while the compile is recorded (each level is noted).
template <bool kRecorded>
[[gnu::always_inline]] static inline bool CompileOneTokenIndex() {
    if constexpr (kRecorded) return false;
    const unsigned char *p = TokenCursor;
    // The bytes after the cursor are always there to be read, as for NextTokenIs.
    if (p[0] != static_cast<unsigned char>(kSeparatorClass) ||
        TokenPairNumber(kTokenReadTables.digits.pair[p[1] | unsigned{p[2]} << 8]) != kSepCloseBracket)
        return false;
    const char indexClass = TokenClass();
    if (indexClass == kNumberClass) {
        OperandLabelCounter += 3;
        const uint8_t n = static_cast<uint8_t>(TokenNumber());
        if (NumberStates[n] != NumberState::kFits) [[unlikely]]
            CheckNumber(n);
        if (ListingOn()) EmitNumberLoad(n);
    } else {
        if (indexClass != kIdentClass) return false;
        const VarType v = IdentRecord(TokenNumber()).Type;
        if (v != VarType::kInteger && v != VarType::kByte) return false;
        OperandLabelCounter += 3;
        LoadByteOperands = true;
        if (ListingOn()) EmitVariableLoad(v, TokenNumber());
    }
    LoadByteOperands = false;
    InSubexpression = false;
    TokenWord = TokenWordOf(kSeparatorClass, kSepCloseBracket);
    TokenCursor = p + TokenPairSize(TokenWord);
    return true;
}

// array "[" index "]" -- the element's offset in SI; numeric elements also load their value
// (It takes what the operand found on entry itself: nothing has changed it on the way here.)
template <bool kRecorded>
[[gnu::noinline]] static void CompileArrayElement(VarType e, bool inLength, bool negative) {
    const ProcedureScopeIn<kRecorded> scope("CompileArrayElement");
    const OperandEntry entry{OperandLabelCounter + 2, inLength, InSubexpression, LoadByteOperands, negative};
    const int n = TokenNumber();
    if (!NextTokenIsSeparator(kSepOpenBracket)) ReportError(kErrorOpenBracketMissing);
    NextToken();
    if (TokenClass() == kIdentClass) {
        const VarRecord &index = IdentRecord(TokenNumber());
        if (IsCharOrString(index.Type) || IsCharOrString(index.ElemType))
            ReportError(kErrorIndexNotIntegerOrByte);
    }
    char indexClass = TokenClass();
    if (!CompileOneTokenIndex<kRecorded>() &&
        (indexClass == kIdentClass || indexClass == kNumberClass || indexClass == kKeywordClass)) {
        ++IndexDepth;
        InSubexpression = true;
        LoadByteOperands = true;
        CompileExpressionIn<kRecorded>();
        LoadByteOperands = false;
        InSubexpression = false;
        --IndexDepth;
    }
    if (ListingOn()) EmitElementOffset(e, n, entry.loadBytes);
    if (!AtSeparator(kSepCloseBracket)) ReportError(kErrorCloseBracketMissing);
    NextToken();
    if (entry.inSubexpression && !entry.inLength && IsCharOrString(e)) ReportError(kErrorTypeMismatch);

    if (e == VarType::kInteger) {
        if (ListingOn()) EmitElementLoad(n, kLoadWordElement);
        if (IndexDepth == 0 &&
            (TargetIs(VarType::kByte) || TargetIs(VarType::kChar) || TargetIs(VarType::kString)))
            ReportError(kErrorTypeMismatch);
        if (entry.negative) EmitText(kNegateWord);
    } else if (e == VarType::kByte) {
        if (entry.loadBytes && ListingOn()) {
            EmitText(kClearAxForElement);
            EmitElementLoad(n, kLoadByteElement);
        }
        if (TargetIs(VarType::kChar) || TargetIs(VarType::kString)) ReportError(kErrorTypeMismatch);
        if (TargetIs(VarType::kInteger) && entry.loadBytes) EmitSignExtension(entry.k, false);
        if (entry.negative) EmitText(TargetIs(VarType::kInteger) ? kNegateWord : kNegateByte);
    } else if (e == VarType::kChar) {
        if (TargetIs(VarType::kInteger) || TargetIs(VarType::kByte)) ReportError(kErrorTypeMismatch);
    } else if (e == VarType::kString) {
        if (!entry.inLength && (TargetIs(VarType::kInteger) || TargetIs(VarType::kByte)))
            ReportError(kErrorTypeMismatch);
    }
}

// The lines that load the length of the argument of LENGTH, identifier n of type t (an array's element
// at SI).
[[gnu::noinline]] static void EmitLengthLoad(int n, VarType t) {
    EmitText(kClearAxForElement);
    Emit({kArrayBase, IdentName(n), Cp866(kArrayNote)});
    if (t == VarType::kArray)
        EmitText(kLengthOfElement);
    else if (t == VarType::kString)
        EmitText(kLengthOfString);
}

// LENGTH "(" ( string | array "[" index "]" ) ")" -- compiled only for a numeric target or none
[[gnu::noinline]] static void CompileLength() {
    const ProcedureScope scope("CompileLength");
    InLengthArgument = true;
    if (TokenNumber() != kKeyLength) ReportError(kErrorWrongExpression);
    if (TargetType == VarType::kInteger || TargetType == VarType::kByte || TargetType == VarType::kNone ||
        IsNumeric(TargetElementType)) {
        if (!NextTokenIsSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
        NextToken();
        if (TokenClass() != kIdentClass) ReportError(kErrorIdentifierMissing);
        int n = TokenNumber();
        const VarRecord &argument = IdentRecord(n);
        if (IsNumeric(argument.Type) || IsNumeric(argument.ElemType)) ReportError(kErrorLengthNotOfString);
        bool isArray = argument.Type == VarType::kArray;
        if (isArray) CompileOperand();
        if (ListingOn()) EmitLengthLoad(n, argument.Type);
        if (argument.Type == VarType::kString) NextToken();
        if (!AtSeparator(kSepCloseParen)) ReportError(kErrorCloseParenMissing);
    }
    InLengthArgument = false;
    NextToken();
}

// A minus before a variable, a parenthesis or LENGTH negates by the target's width; outside assignments
// it writes nothing.
template <bool kRecorded>
[[gnu::always_inline]] static inline void CompileClosingMinus(bool negative) {
    const ProcedureScopeIn<kRecorded> scope("CompileClosingMinus");
    if (!negative) return;
    if (TargetType == VarType::kInteger) EmitText(kNegateWord);
    if (TargetType == VarType::kByte) EmitText(kNegateByte);
    if (TargetType == VarType::kArray && TargetElementType == VarType::kByte) EmitText(kNegateByte);
    if (TargetType == VarType::kArray && TargetElementType == VarType::kInteger) EmitText(kNegateWord);
}

// number | variable | array "[" index "]" | LENGTH "(" argument ")" | "(" expression ")" -- the operand
// after its sign. A number or a plain variable is most operands, so those are told first. It is built
// into each of its two callers: an operand without a minus, the common one, then keeps no sign across
// its calls.
template <bool kRecorded>
[[gnu::always_inline]] static inline void CompileUnsignedOperand(bool inLength, bool negative) {
    const char tokenClass = TokenClass();
    if (tokenClass == kNumberClass)
        return negative ? CompileNumber<kRecorded, true>() : CompileNumber<kRecorded, false>();
    if (tokenClass == kIdentClass) {
        const VarRecord &record = IdentRecord(TokenNumber());
        if (record.Type == VarType::kArray) {
            return CompileArrayElement<kRecorded>(record.ElemType, inLength, negative);
        }
        CompilePlainVariable<kRecorded>(record.Type, inLength);
    } else if (AtSeparator(kSepOpenParen)) {
        CompileParenthesised();
    } else if (tokenClass == kKeywordClass) {
        CompileLength();
    } else {
        ReportError(kErrorWrongSyntax);
    }
    CompileClosingMinus<kRecorded>(negative);
}

// "-" operand
template <bool kRecorded>
[[gnu::noinline]] static void CompileNegatedOperand(bool inLength) {
    NextToken();
    CompileUnsignedOperand<kRecorded>(inLength, true);
}

// operand = [ "-" ] ( number | variable | array "[" index "]" | LENGTH "(" argument ")" | "(" expression ")"
// )
template <bool kRecorded>
static void CompileOperandIn() {
    const ProcedureScopeIn<kRecorded> scope("CompileOperand");
    OperandLabelCounter += 3;
    const bool inLength = InLengthArgument;
    InLengthArgument = false;
    if (AtSeparator(kSepMinus)) [[unlikely]]
        CompileNegatedOperand<kRecorded>(inLength);
    else
        CompileUnsignedOperand<kRecorded>(inLength, false);
}

void CompileOperand() {
    if (RecorderOn) [[unlikely]]
        return CompileOperandIn<true>();
    CompileOperandIn<false>();
}

// expression ";"
void CompileRightSide() {
    const ProcedureScope scope("CompileRightSide");
    CompileExpression();
    if (TokenClass() != kSeparatorClass) ReportError(kErrorSeparatorMissing);
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorWrongSeparator);
}
