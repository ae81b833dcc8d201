#include "syntax/strproc.h"

#include "emit/asmfile.h"
#include "emit/frame.h"
#include "lexer/nametable.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/expression.h"

#include <string>

// Each statement advances its counter by 4; with c the new value it numbers its labels c+1, c+2, c+3 and,
// for the count check of DEL and COPY, c+4 (a later statement of the kind begins at c+5).
static int DelLabelCounter;
static int CopyLabelCounter;
static int InsLabelCounter;

// A string argument: the identifier's token number, and what its record says of it, looked up once: a
// STRING variable, or an element of an array of STRING, whose "[" index "]" follows.
struct StringArgument {
    int n;
    bool variable;
    bool element;
};

// The procedures of the arguments below are written into each statement's own: each is a few tests of
// a token or two, and every DEL, INS and COPY calls them for each argument, so that a call of their own
// would cost about as much as their work.

// string argument = identifier
[[gnu::always_inline]] inline static StringArgument ReadStringArgument() {
    const ProcedureScope scope("ReadStringArgument");
    NextToken();
    if (TokenClass() != kIdentClass) ReportError(kErrorIdentifierMissing);
    const int n = TokenNumber();
    const VarRecord &v = IdentRecord(n);
    return {n, v.Type == VarType::kString, v.Type == VarType::kArray && v.ElemType == VarType::kString};
}

// Only a STRING variable or an element of an array of STRING is a string argument.
static void CheckStringArgument(const StringArgument &a) {
    if (!a.variable && !a.element) ReportError(kErrorStringIdentifierMissing);
}

// The code that leaves the string's address in SI; an element's "[" index "]" is compiled here. The
// name of the string's data item is looked up only where a line is written.
[[gnu::always_inline]] inline static void EmitStringAddress(const StringArgument &a) {
    if (a.element) {
        CompileOperand();
        if (!ListingOn()) return;
        Emit({"\t\tlea     bx,", IdentName(a.n)});
        Emit("\t\tadd     si,bx");
    } else if (ListingOn()) {
        Emit({"\t\tlea    si,", IdentName(a.n)});
    }
}

// The "," after a string argument; an element's tokens are already read.
[[gnu::always_inline]] inline static void EndStringArgument(const StringArgument &a) {
    const ProcedureScope scope("EndStringArgument");
    if (!a.element) NextToken();
    if (!AtSeparator(kSepComma)) ReportError(kErrorCommaMissing);
}

// numeric argument = expression that begins with an identifier or a number -- its value in AX. One-byte
// operands are loaded by their value, so that an element of a BYTE array counts as its value and not as
// its offset in the array; the flag is given back as it was.
[[gnu::always_inline]] inline static void CompileNumericArgument() {
    const ProcedureScope scope("CompileNumericArgument");
    NextToken();
    if (TokenClass() != kIdentClass && TokenClass() != kNumberClass) ReportError(kErrorIdentifierMissing);
    bool loadBytes = LoadByteOperands;
    LoadByteOperands = true;
    CompileExpression();
    LoadByteOperands = loadBytes;
}

// ")" ";"
[[gnu::always_inline]] inline static void EndStatement() {
    const ProcedureScope scope("EndStatement");
    if (!AtSeparator(kSepCloseParen)) ReportError(kErrorCloseParenMissing);
    NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    NextTokenAfterStatement();
}

// The way out of a failed run-time check, and the label at which the program goes on when it passed.
static void EmitErrorExit(std::string_view label) {
    if (!ListingOn()) return;
    Emit("\t\tmov     ax,1");
    Emit("\t\tjmp     endo");
    Emit({label, ":"});
}

// Refused at run time: an empty string, a position below 1 (position 0 would be the length byte), a
// count below 0 (the routine would move up to 64 KiB), and a span that ends beyond the string. The span
// is measured as the characters from the position to the end, which no position or count can make wrap
// round, rather than as position + count - 1, which large ones can.
// DEL "(" string "," position "," count ")" ";"
void CompileDel() {
    const ProcedureScope scope("CompileDel");
    RoutineFlags.Del = true;
    DelLabelCounter += 4;
    const LabelText la("@Dela", DelLabelCounter + 1);
    const LabelText lb("@Dela", DelLabelCounter + 2);
    const LabelText lc("@Dela", DelLabelCounter + 3);
    const LabelText ld("@Dela", DelLabelCounter + 4);
    if (!NextTokenIsSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
    const StringArgument s = ReadStringArgument();
    if (ListingOn()) {
        EmitText(";---------------- удаление -------------------");
        Emit("\t\tpush    cx");
        Emit("\t\tadd      [@@SchPu],1");
    }
    CheckStringArgument(s);
    EmitStringAddress(s);
    if (ListingOn()) {
        Emit("\t\txor     ax,ax");
        Emit("\t\tmov     al,byte ptr [si]");
        Emit("\t\tcmp     ax,0");
        Emit({"\t\tjg     ", lc, "        ;>"});
        EmitErrorExit(lc);
        Emit("\t\tpush     si");
        Emit("\t\tadd      [@@SchPu],1");
    }
    EndStringArgument(s);
    CompileNumericArgument();
    if (ListingOn()) {
        Emit("\t\tpush     ax");
        Emit("\t\tadd      [@@SchPu],1");
    }
    if (!AtSeparator(kSepComma)) ReportError(kErrorCommaMissing);
    CompileNumericArgument();
    if (ListingOn()) {
        EmitText("\t\tmov     cx,ax      ;сколько удалять");
        EmitText("\t\tpop     ax         ;c какого номера");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText("\t\tpop     bx         ;где");
        Emit("\t\tsub      [@@SchPu],1");
        Emit("\t\tcmp     ax,0");
        Emit({"\t\tjg     ", la, "        ;>"});
        EmitErrorExit(la);
        Emit("\t\tcmp     cx,0");
        Emit({"\t\tjge     ", ld, "        ;>="});
        EmitErrorExit(ld);
        EmitText("\t\tmov     bp,ax   ;c какого номера");
        EmitText("\t\tsub     bp,1    ;1-я буква в строке - индекс 1,а не 0");
        Emit("\t\txor     dx,dx");
        EmitText("\t\tmov     dl,byte ptr [bx] ;истинная длина строки");
        Emit("\t\tsub     dx,bp");
        EmitText("\t\tcmp     dx,cx   ;символов до конца не меньше, чем удалять");
        Emit({"\t\tjge     ", lb, "        ;>="});
        EmitErrorExit(lb);
        EmitText("\t\tcall    $Del       ;процедура удаления");
        Emit("\t\tpop     cx");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText(";---------------- конец удаления -------------------");
    }
    EndStatement();
}

// Refused at run time as for DEL: an empty source, a position below 1, a count below 0, and a span that
// ends beyond the source.
// COPY "(" destination "," source "," position "," count ")" ";"
void CompileCopy() {
    const ProcedureScope scope("CompileCopy");
    RoutineFlags.Copy = true;
    CopyLabelCounter += 4;
    const LabelText la("@Copya", CopyLabelCounter + 1);
    const LabelText lb("@Copya", CopyLabelCounter + 2);
    const LabelText lc("@Copya", CopyLabelCounter + 3);
    const LabelText ld("@Copya", CopyLabelCounter + 4);
    if (!NextTokenIsSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
    const StringArgument d = ReadStringArgument();
    if (ListingOn()) {
        EmitText(";---------------- копи -------------------");
        Emit("\t\tpush    cx");
        Emit("\t\tadd      [@@SchPu],1");
    }
    CheckStringArgument(d);
    EmitStringAddress(d);
    if (ListingOn()) {
        EmitText("\t\tpush     si        ;сохраняем куда");
        Emit("\t\tadd      [@@SchPu],1");
    }
    EndStringArgument(d);
    const StringArgument s = ReadStringArgument();
    CheckStringArgument(s);
    EmitStringAddress(s);
    if (ListingOn()) {
        Emit("\t\txor     ax,ax");
        Emit("\t\tmov     al,byte ptr [si]");
        Emit("\t\tcmp     ax,0");
        Emit({"\t\tjg     ", lc, "        ;>"});
        EmitErrorExit(lc);
        EmitText("\t\tpush     si        ;сохраняем куда");
        Emit("\t\tadd      [@@SchPu],1");
    }
    EndStringArgument(s);
    CompileNumericArgument();
    if (ListingOn()) {
        Emit("\t\tpush     ax");
        Emit("\t\tadd      [@@SchPu],1");
    }
    if (!AtSeparator(kSepComma)) ReportError(kErrorCommaMissing);
    CompileNumericArgument();
    if (ListingOn()) {
        EmitText("\t\tmov     cx,ax      ;сколько ");
        EmitText("\t\tpop     ax         ;c какого номера");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText("\t\tpop     si         ;откуда");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText("\t\tpop     di         ;куда");
        Emit("\t\tsub      [@@SchPu],1");
        Emit("\t\tcmp     ax,0");
        Emit({"\t\tjg     ", la, "        ;>"});
        EmitErrorExit(la);
        Emit("\t\tcmp     cx,0");
        Emit({"\t\tjge     ", ld, "        ;>="});
        EmitErrorExit(ld);
        EmitText("\t\tmov     bp,ax   ;c какого номера");
        EmitText("\t\tsub     bp,1    ;1-я буква в строке имеет индекс 1,а не 0");
        Emit("\t\txor     dx,dx");
        EmitText("\t\tmov     dl,byte ptr [si] ;истинная длина строки");
        Emit("\t\tsub     dx,bp");
        EmitText("\t\tcmp     dx,cx   ;символов до конца не меньше, чем копировать");
        Emit({"\t\tjge     ", lb, "        ;>="});
        EmitErrorExit(lb);
        EmitText("\t\tcall    $Copy       ;процедура удаления");
        Emit("\t\tpop     cx");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText(";---------------- конец копи -------------------");
    }
    EndStatement();
}

// Refused at run time: a result longer than 254 characters (the length byte and the "$" take the other
// two of the 256 bytes), a position below 1 and a position beyond the end of the target.
// INS "(" inserted "," target "," position ")" ";"
void CompileIns() {
    const ProcedureScope scope("CompileIns");
    RoutineFlags.Ins = true;
    InsLabelCounter += 4;
    const LabelText la("@Insa", InsLabelCounter + 1);
    const LabelText lb("@Insa", InsLabelCounter + 2);
    const LabelText lc("@Insa", InsLabelCounter + 3);
    if (!NextTokenIsSeparator(kSepOpenParen)) ReportError(kErrorOpenParenMissing);
    const StringArgument s = ReadStringArgument();
    if (ListingOn()) {
        EmitText(";---------------- вставка -------------------");
        Emit("\t\tpush    cx");
        Emit("\t\tadd      [@@SchPu],1");
    }
    CheckStringArgument(s);
    EmitStringAddress(s);
    if (ListingOn()) {
        EmitText("\t\tpush     si        ;сохраняем откуда");
        Emit("\t\tadd      [@@SchPu],1");
    }
    EndStringArgument(s);
    const StringArgument d = ReadStringArgument();
    CheckStringArgument(d);
    EmitStringAddress(d);
    if (ListingOn()) {
        EmitText("\t\tpush     si        ;сохраняем куда");
        Emit("\t\tadd      [@@SchPu],1");
    }
    EndStringArgument(d);
    CompileNumericArgument();
    if (ListingOn()) {
        EmitText("\t\tpop     di         ;куда");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText("\t\tpop     si         ;откуда, т е что");
        Emit("\t\tsub      [@@SchPu],1");
        Emit("\t\txor     bx,bx");
        Emit("\t\txor     dx,dx");
        Emit("\t\tmov     bl,byte ptr [di]");
        Emit("\t\tpush    bx");
        Emit("\t\tadd     [@@SchPu],1");
        Emit("\t\tmov     dl,byte ptr [si]");
        EmitText("\t\tadd     bx,dx     ;длина, кот получится после Ins ");
        EmitText("\t\tcmp     bx,254    ;тк размер + $ - два байта");
        Emit({"\t\tjle     ", la, "        ;<="});
        EmitErrorExit(la);
        Emit("\t\tcmp     ax,0");
        Emit({"\t\tjg     ", lb, "        ;>"});
        EmitErrorExit(lb);
        Emit("\t\tpop     cx");
        Emit("\t\tsub     [@@SchPu],1");
        Emit("\t\tadd     cx,1");
        Emit("\t\tcmp     ax,cx");
        Emit({"\t\tjle     ", lc, "        ;<="});
        EmitErrorExit(lc);
        EmitText("\t\tcall    $Ins       ;процедура удаления");
        Emit("\t\tpop     cx");
        Emit("\t\tsub      [@@SchPu],1");
        EmitText(";---------------- конец вставки -------------------");
    }
    EndStatement();
}
