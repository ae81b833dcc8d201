#include "syntax/read.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/labels.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"

#include <string>
#include <string_view>

// Advanced by 7 by every READ; with c its new value the statement uses vvod(c) and dalshe(c) for its
// input loop, dalshe(c+1) for the check of a CHAR input, dalshe(c+2) for the check that the line still has
// room, dalshe(c+3) for the check that a number was typed at all, and @@@(c+1) to @@@(c+6) for the
// number conversion.
static int ReadLabelCounter;

// The typed line is kept at the bottom of the program's 256-byte stack segment (offsets 1 up to its
// length, then "$") while the live stack grows down from offset 256: the prologue's ten words, the word
// READ saves, the element offset it keeps, a word per enclosing FOR loop and the frames of the interrupts
// taken while the program waits for a key. A line of at most 100 characters ends at offset 101 and leaves
// the stack 130 bytes, room for the interrupt frames inside some 40 nested loops; the 101st character
// typed ends the program through the error exit instead of overwriting the stack.
static const int kReadLineRoom = 100;

// What READ does with the typed line, chosen by the variable's type.
enum TargetKind { kNumberTarget, kCharTarget, kStringTarget, kNoTarget };

// The digit's value times its place value added to BP; the place value times ten.
static const char *const kAddDigit[] = {
    "",
    "\t\tand\tax,000Fh         ",
    "\t\tpush\tdx",
    "\t\tmul\tdx",
    "\t\tpop\tdx",
    "\t\tadd\tbp,ax           ;результат 16-й",
    "\t\tmov\tax,dx",
    "\t\tmul\tcx",
    "\t\tmov\tdx,ax",
    "\t\tdec\tbx",
};

// The length into the length byte (stored as a word, its high byte is overwritten by the first character),
// then the characters and the "$" after them; DS back to the data segment.
static const char *const kStringCopy[] = {
    "\t\tmov     es:[di],bx           ;первый байт строки - длина",
    "\t\tinc     di",
    "\t\tmov     cx,bx",
    "\t\tinc     cx      ;длина передаваемой строки +\"$\"",
    "\t\trep     movsb",
    "\t\tpop      ax",
    "\t\tmov      ds,ax         ;восст сегм данн",
    "",
};

// DS saved (not counted: it is back before anything can leave) and pointed at the typed line.
static const char *const kStackAsData[] = {
    "\t\tmov      ax,ds",
    "\t\tpush     ax           ;сохр сегм данн",
    "\t\tmov      ax,ss", // DS addresses the stack segment, ES still the data segment
    "\t\tmov      ds,ax        ;сегм данн на стек",
    "\t\tmov     si,01h",
};

// A new line after the echo, and CX back.
static const char *const kReadTail[] = {
    "\t\tmov     ah,09           ;перевод строки",
    "\t\tlea     dx,$ln",
    "\t\tint     21h",
    "\t\tpop     cx",
    "\t\tsub      [@@SchPu],1",
    ";------------- конец ввода ------------",
};

static LabelText Label(LabelStem stem, int number) {
    return LabelText(kLabelStems[stem], number);
}

// The error exit with AX = 1, taken when the check before it fails.
static void EmitWrongInput() {
    if (!ListingOn()) return;
    Emit("\t\tmov    ax,1");
    Emit("\t\tjmp    endo");
}

static TargetKind KindOf(const VarRecord &v) {
    const VarType type = v.Type == VarType::kArray ? v.ElemType : v.Type;
    if (type == VarType::kChar) return kCharTarget;
    if (type == VarType::kString) return kStringTarget;
    if (v.Type == VarType::kInteger || v.Type == VarType::kByte || v.Type == VarType::kArray)
        return kNumberTarget;
    return kNoTarget;
}

// One line from the keyboard with echo, up to Enter, into the stack segment from offset 1; BX counts it.
static void EmitInputLoop(int c) {
    if (!ListingOn()) return;
    Emit("\t\tmov      si,1h");
    Emit("\t\tmov      bx,0h");
    Emit({Label(kInputStem, c), ":"});
    EmitText("\t\tmov\tah,01h\t\t;функция чтения с клавиатуры и эхо");
    EmitText("\t\tint\t21h\t\t;передача управления в BIOS");
    EmitText("\t\tcmp\tal,0dh\t\t;сравнивание с Enter");
    Emit({"\t\tje\tshort\t", Label(kInputSkipStem, c)});
    Emit({"\t\tcmp\tbx,", LabelText(kReadLineRoom), Cp866("          ;есть место для символа ?")});
    Emit({"\t\tjl\t", Label(kInputSkipStem, c + 2)});
    EmitWrongInput();
    Emit({Label(kInputSkipStem, c + 2), ":"});
    Emit("\t\tmov\tss:[si],al");
    Emit("\t\tinc\tsi");
    EmitText("\t\tinc\tbx              ;длина вводимого");
    Emit({"\t\tjmp\t", Label(kInputStem, c)});
    Emit({Label(kInputSkipStem, c), ":"});
    Emit("\t\tmov   ss:[si],byte ptr '$'");
}

// The typed digits, with an optional leading minus, into BP, from the last character to the first.
static void EmitNumberConversion(int c, bool byteTarget) {
    if (!ListingOn()) return;
    EmitText("\t\tcmp\tbx,0            ;введено ли число ?");
    Emit({"\t\tjne\t", Label(kInputSkipStem, c + 3)});
    EmitWrongInput();
    Emit({Label(kInputSkipStem, c + 3), ":"});
    EmitText(";-----------16-е преобразование------------");
    Emit("\t\tmov\tcx,10");
    EmitText("\t\tlea\tsi,ss:[0]       ;число начин-ся с [1]");
    EmitText("\t\t;bx=длина числа");
    Emit("\t\tmov\tdx,1h");
    Emit("\t\tmov\tbp,0");
    Emit({Label(kCompareStem, c + 1), ":"});
    if (byteTarget) Emit("\t\tmov    ax,0");
    Emit("\t\tmov    al,ss:[si+bx]");
    Emit(Cp866("\t\tcmp    al,2Dh          ; это \"-\" ?"));
    Emit({"\t\tjne\t", Label(kCompareStem, c + 4), ";<>"});
    EmitText("\t\tcmp    bx,1h          ; это последн знак");
    Emit({"\t\tje\t", Label(kCompareStem, c + 5), ";="});
    EmitWrongInput();
    Emit({Label(kCompareStem, c + 5), ":"});
    Emit("\t\tneg\tbp");
    Emit({"\t\tjmp\t", Label(kCompareStem, c + 6)});
    Emit({Label(kCompareStem, c + 4), ":"});
    Emit("");
    Emit("\t\tcmp\tal,30h");
    Emit({"\t\tjge\t", Label(kCompareStem, c + 2), ";>="});
    EmitWrongInput();
    Emit({Label(kCompareStem, c + 2), ":"});
    Emit("\t\tcmp\tal,39h");
    Emit({"\t\tjle\t", Label(kCompareStem, c + 3), ";<="});
    EmitWrongInput();
    Emit({Label(kCompareStem, c + 3), ":"});
    EmitLines(kAddDigit);
    Emit({"\t\tjnz     ", Label(kCompareStem, c + 1)});
    EmitText(";-----------конец 16-го преобразования------------");
    Emit({Label(kCompareStem, c + 6), ":"});
}

// The element offset that waited on the stack during the input, back into SI.
static void EmitElementOffsetBack() {
    EmitText("\t\tpop     si   ;вынимаем смещение");
    Emit("\t\tsub      [@@SchPu],1");
}

static void EmitNumberStore(const VarRecord &v, std::string_view name) {
    if (!ListingOn()) return;
    if (v.Type == VarType::kArray) {
        EmitElementOffsetBack();
        Emit({"\t\tlea     bx,", name, Cp866("    ;куда выводить")});
        if (v.ElemType == VarType::kInteger) {
            EmitText("\t\tmov     [bx+si],bp    ;занесение результата");
        } else {
            Emit("\t\tmov     ax,bp");
            EmitText("\t\tmov     [bx+si],al    ;занесение результата");
        }
    } else if (v.Type == VarType::kInteger) {
        Emit({"\t\tmov\t", name, Cp866(",bp    ;занесение результата")});
    } else {
        Emit("\t\tmov     ax,bp");
        Emit({"\t\tmov     ", name, Cp866(",al    ;занесение результата")});
    }
}

// Exactly one character typed: it is stored into the variable or the element.
static void EmitCharStore(int c, bool element, std::string_view name) {
    if (!ListingOn()) return;
    EmitText("\t\tcmp\tbx,1        ;введден один символ ?");
    Emit({"\t\tje\t", Label(kInputSkipStem, c + 1)});
    EmitWrongInput();
    Emit({Label(kInputSkipStem, c + 1), ":"});
    Emit("\t\tmov    si,1h");
    Emit("\t\tmov    al,byte ptr ss:[si]");
    if (element) {
        EmitElementOffsetBack();
        Emit({"\t\tlea     bx,", name, Cp866("    ;куда выводить")});
        EmitText("\t\tmov     [bx+si],al    ;занесение результата");
    } else {
        Emit({"\t\tmov\t", name, Cp866(",al    ;занесение результата")});
    }
}

// The length, the characters and the "$" after them, copied from the stack segment into the variable or
// the element; ES addresses the data segment while DS addresses the stack segment.
static void EmitStringStore(bool element, std::string_view name) {
    if (!ListingOn()) return;
    if (element) {
        EmitElementOffsetBack();
        Emit({"\t\tlea     di,", name, Cp866("      ;адрес куда")});
        EmitText("\t\tadd     di,si        ;адрес элемента");
        EmitLines(kStackAsData);
    } else {
        EmitLines(kStackAsData);
        Emit({"\t\tlea     di,", name, Cp866("      ;адрес куда")});
    }
    EmitLines(kStringCopy);
}

// READ ( identifier [ "[" index "]" ] ) ;
void CompileRead() {
    const ProcedureScope scope("CompileRead");
    TargetType = VarType::kNone;
    ReadLabelCounter += 7;
    const int c = ReadLabelCounter;
    if (!NextTokenIsSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
    NextToken();
    if (TokenClass() != kIdentClass) ReportError(kErrorIdentifierLiteralOrKeywordMissing);
    const int n = TokenNumber();
    const VarRecord &v = IdentRecord(n);
    // The name of the variable's data item is only written.
    const std::string_view name = ListingOn() ? std::string_view(IdentName(n)) : std::string_view();
    const bool element = v.Type == VarType::kArray;
    // Arrays of other element types (WORD, REAL, ...) have no store, and some not even a data item.
    if (element && v.ElemType != VarType::kInteger && v.ElemType != VarType::kByte &&
        v.ElemType != VarType::kChar && v.ElemType != VarType::kString)
        ReportError(kErrorWrongType);

    if (ListingOn()) {
        EmitText(";------------- начало ввода ------------");
        Emit("\t\tpush     cx");
        Emit("\t\tadd      [@@SchPu],1");
    }
    if (element) {
        CompileOperand();
        if (ListingOn()) {
            Emit("\t\tpush     si");
            Emit("\t\tadd      [@@SchPu],1");
        }
    }
    EmitInputLoop(c);
    switch (KindOf(v)) {
    case kNumberTarget:
        EmitNumberConversion(c, v.Type == VarType::kByte);
        EmitNumberStore(v, name);
        break;
    case kCharTarget:
        EmitCharStore(c, element, name);
        break;
    case kStringTarget:
        EmitStringStore(element, name);
        break;
    case kNoTarget:
        break;
    }
    EmitLines(kReadTail);

    if (!element) NextToken();
    if (!AtSeparator(kSepCloseParen)) ReportError(kErrorCloseParenMissing);
    NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    NextTokenAfterStatement();
}
