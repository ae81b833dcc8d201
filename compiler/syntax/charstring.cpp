#include "syntax/charstring.h"

#include "emit/asmfile.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"
#include "syntax/assign.h"
#include "syntax/expression.h"

#include <charconv>
#include <span>
#include <string>
#include <string_view>

static const char kAssignmentEndLine[] = ";------  конец присваивания -------";

static const char *const kPushSi[] = {
    "\t\tpush     si",
    "\t\tadd      [@@SchPu],1",
};
static const char *const kPopSi[] = {
    "\t\tpop      si",
    "\t\tsub      [@@SchPu],1",
};
static const char *const kPopDi[] = {
    "\t\tpop      di",
    "\t\tsub      [@@SchPu],1",
};
static const char kElementBase[] = "\t\tlea      bx,";
static const char kAddTargetBase[] = "\t\tadd      di,bx     ;смещение +ем";

// Stores of one character into a CHAR element (DI its address) or a CHAR variable.
static const char kLoadCharVariable[] = "\t\tmov      al,";
static const char kStoreIntoElement[] = "\t\tmov      [di],al";
static const char kSaveSourceOffset[] = "\t\tmov      bp,si";
static const char kSourceBase[] = "\t\tlea      si,";
static const char kAddSourceOffset[] = "\t\tadd      si,bp     ;смещение +ем";
static const char kLoadSourceChar[] = "\t\tmov      al,byte ptr [si]";
static const char kLoadLiteralChar[] = "\t\tmov     al,$";
static const char kStoreLiteralIntoElement[] = "\t\tmov     [di],al";
static const char kStringBase[] = "\t\tlea     si,";
static const char kAddCharIndex[] = "\t\tadd     si,ax";
static const char kAddElementCharIndex[] = "\t\tadd      si,ax     ;смещение +ем";
static const char kTabLoadChar[] = "\t\tmov\tal,";
static const char kTabStore[] = "\t\tmov\t";
static const char kSpaceStore[] = "\t\tmov      ";
static const char kFromAl[] = ",al";

// Block moves into a STRING element (DI its address) or a STRING variable.
static const char *const kSaveCx[] = {
    "\t\tpush    cx",
    "\t\tadd      [@@SchPu],1",
};
static const char *const kRestoreCx[] = {
    "\t\tpop     cx",
    "\t\tsub      [@@SchPu],1",
};
static const char *const kUncountRestoreCx[] = {
    "\t\tsub      [@@SchPu],1",
    "\t\tpop     cx",
};
static const char kMoveEnd[] = ";------  конец пересылки-------";
static const char *const kCopyAndClose[] = {
    "\t\trep     movsb",
    "\t\tmov     [di],byte ptr '$'",
};
static const char *const kWholeStringCount[] = {
    "\t\tmov     cl,[si]   ;размер строки",
    "\t\tadd     cx,1      ;т к байт размера тоже передаем",
};
static const char *const kLengthOneThenCharacter[] = {
    "\t\tmov     [di],cx      ;записываем размер строки",
    "\t\tinc     di",
};
static const char kClearCount[] = "\t\tmov     cx,0";
static const char kTargetAddress[] = "\t\tlea     di,";
static const char kSourceAddress[] = "\t\tlea     si,";
static const char kSourceElementBase[] = "\t\tlea     bx,";

// (a), (d): a whole string or one character of a string.
static const char kStringMoveStart[] = ";------  пересылка строки из одной переменной в другую-------";
static const char kKeepStringBase[] = "\t\tmov     bx,si";
static const char kAddBxToSi[] = "\t\tadd     si,bx";
static const char kAddCharIndexIntoElement[] = "\t\tadd     si,ax      ;+ смещение внутри строки";
static const char kOneCharIntoElement[] = "\t\tmov     cl,1   ;один символ";
static const char kAddBxToSiNoted[] = "\t\tadd     si,bx      ;+ смещени внутри строки";
static const char kAddCharIndexIntoVariable[] = "\t\tadd     si,ax       ;+ смещени внутри строки";
static const char kOneCharIntoVariable[] = "\t\tmov     cl,1   ;размер строки";

// (b), (e): one character as a string of length 1.
static const char kCharMoveStart[] = ";------  пересылка символа в строку -------";
static const char kLoadCharForMove[] = "\t\tmov     al,";
static const char *const kLengthOne[] = {
    "\t\tmov     cx,1",
    "\t\tmov     [di],cx      ;записываем размер строки",
    "\t\tinc     di",
};
static const char kLoadElementChar[] = "\t\tmov     al,byte ptr [si]";
static const char kStoreCharIntoElementString[] = "\t\tmov     [di],al";
static const char kStoreCharIntoVariableString[] = "\t\tmov    [di],al";
static const char *const kCloseAfterChar[] = {
    "\t\tinc     di",
    "\t\tmov     [di],byte ptr '$'",
};

// (c), (f): a literal, whose length is the distance to the data item after it, less its "$".
static const char kLiteralMoveStart[] = ";------  пересылка литерала в строку-------";
static const char kLiteralMoveEnd[] = ";------  конец пересылки литерала в строку-------";
static const char kLiteralAddress[] = "\t\tlea     si,$";
static const char kNextItemIntoBx[] = "\t\tlea     bx,$";
static const char *const kLiteralLengthInBx[] = {
    "\t\tsub     bx,si     ;в bx размер литерала",
    "\t\tsub     bx,1      ;т к литерал оканч-ся на $",
    "\t\tmov     cx,bx",
    "\t\tmov     [di],cx      ;записываем размер строки",
    "\t\tinc     di",
};
static const char kNextItemIntoDi[] = "\t\tlea     di,$";
static const char *const kLiteralLengthInDi[] = {
    "\t\tsub     di,si     ;в di размер литерала",
    "\t\tsub     di,1      ;т к $ не передаем",
    "\t\tmov     cx,di",
};
static const char *const kLengthByteThenText[] = {
    "\t\tmov     [di],cl        ;первый бай - размер",
    "\t\tinc     di             ;пишем со второго байта",
};

enum class SourceKind { Literal, CharVariable, CharElement, WholeString, CharOfString, None };

// The item on the right of ":=": its kind, whether it is an array element, and its name in the listing
// (for a literal the number of its data item). The name is a view: a variable's name stays in the
// variable table for the whole compile, a literal's number in the table below. It is looked up only while
// the listing runs (once the listing has stopped it stays so, and the name would never be written).
struct Source {
    SourceKind kind;
    bool element;
    std::string_view name;
    int number;
};

// The digits of a literal's number (a token's number, 0 to 255), each in a slot of its own.
static std::string_view LiteralNumberText(int m) {
    static char texts[256][4];
    char *text = texts[m & 0xFF];
    return std::string_view(text, static_cast<size_t>(std::to_chars(text, text + 4, m & 0xFF).ptr - text));
}

// The error of a token that is not the ":" or "=" it should be: error 4 when it is no separator at all.
static ErrorNumber AssignSignError() {
    return TokenClass() != kSeparatorClass ? kErrorSeparatorMissing : kErrorAssignMissing;
}

// ":" "=" -- both tokens must be separators
static void CompileAssignSign() {
    const ProcedureScope scope("CompileAssignSign");
    if (!AtSeparator(kSepColon)) ReportError(AssignSignError());
    if (!NextTokenIsSeparator(kSepEqual)) ReportError(AssignSignError());
    NextToken();
}

// literal | variable | array "[" index "]" -- and for a string a further "[" index "]" for one character
static Source CompileSource() {
    const ProcedureScope scope("CompileSource");
    int m = TokenNumber();
    const bool listing = ListingOn();
    if (TokenClass() == kLiteralClass)
        return {SourceKind::Literal, false, listing ? LiteralNumberText(m) : std::string_view(), m};
    if (m == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    const VarRecord &v = IdentRecord(m);
    bool element = v.Type == VarType::kArray;
    const VarType type = element ? v.ElemType : v.Type;
    Source source{SourceKind::None, element, listing ? std::string_view(IdentName(m)) : std::string_view(),
                  m};
    if (element) CompileOperand();
    if (type == VarType::kChar) source.kind = element ? SourceKind::CharElement : SourceKind::CharVariable;
    if (type == VarType::kString) {
        source.kind = SourceKind::WholeString;
        if (!element) NextToken();
        if (AtSeparator(kSepOpenBracket)) {
            EmitLines(kPushSi);
            source.kind = SourceKind::CharOfString;
            NextToken();
            CompileExpression();
            if (!AtSeparator(kSepCloseBracket)) ReportError(kErrorCloseBracketMissing);
            NextToken();
        }
    }
    return source;
}

// Literals are numbered with at most three digits where a character is stored.
static void CheckLiteralForChar(const Source &source) {
    if (source.kind == SourceKind::Literal && source.number > 999) ReportError(kErrorTypeMismatch);
}

// The lines that store one character into the CHAR element addressed by DI (a literal's number checked
// before).
static void StoreIntoCharElement(const Source &source) {
    switch (source.kind) {
    case SourceKind::CharVariable:
        Emit({kLoadCharVariable, source.name});
        EmitText(kStoreIntoElement);
        break;
    case SourceKind::CharElement:
        EmitText(kSaveSourceOffset);
        Emit({kSourceBase, source.name});
        EmitText(kAddSourceOffset);
        EmitText(kLoadSourceChar);
        EmitText(kStoreIntoElement);
        break;
    case SourceKind::Literal:
        Emit({kLoadLiteralChar, source.name});
        EmitText(kStoreLiteralIntoElement);
        break;
    case SourceKind::CharOfString:
        if (!source.element) {
            Emit({kStringBase, source.name});
            EmitText(kAddCharIndex);
        } else {
            EmitText(kSaveSourceOffset);
            Emit({kSourceBase, source.name});
            EmitText(kAddSourceOffset);
            EmitText(kAddElementCharIndex);
        }
        EmitText(kLoadSourceChar);
        EmitText(kStoreIntoElement);
        break;
    case SourceKind::WholeString:
    case SourceKind::None:
        break;
    }
}

// The lines that store one character into a CHAR variable (a literal's number checked before).
static void StoreIntoCharVariable(const Source &source, std::string_view t) {
    switch (source.kind) {
    case SourceKind::CharVariable:
        Emit({kTabLoadChar, source.name});
        Emit({kTabStore, t, kFromAl});
        break;
    case SourceKind::CharElement:
        EmitText(kSaveSourceOffset);
        Emit({kSourceBase, source.name});
        EmitText(kAddSourceOffset);
        EmitText(kLoadSourceChar);
        Emit({kTabStore, t, kFromAl});
        break;
    case SourceKind::Literal:
        Emit({kLoadLiteralChar, source.name});
        Emit({kTabStore, t, kFromAl});
        break;
    case SourceKind::CharOfString:
        if (!source.element) {
            Emit({kStringBase, source.name});
            EmitText(kAddCharIndex);
        } else {
            EmitText(kSaveSourceOffset);
            Emit({kSourceBase, source.name});
            EmitText(kAddSourceOffset);
            EmitText(kAddCharIndex);
        }
        EmitText(kLoadSourceChar);
        Emit({kSpaceStore, t, kFromAl});
        break;
    case SourceKind::WholeString:
    case SourceKind::None:
        break;
    }
}

// (a) a whole string, or one character of a string, into the STRING element addressed by DI
static void MoveStringIntoElement(const Source &source) {
    bool character = source.kind == SourceKind::CharOfString;
    EmitText(kStringMoveStart);
    EmitLines(kSaveCx);
    if (!source.element) {
        Emit({kSourceAddress, source.name});
        if (character) {
            EmitText(kKeepStringBase);
            EmitText(kAddCharIndexIntoElement);
        }
    } else {
        Emit({kSourceElementBase, source.name});
        EmitText(kAddBxToSi);
        if (character) EmitText(kAddCharIndexIntoElement);
    }
    EmitText(kClearCount);
    if (character) {
        EmitText(kOneCharIntoElement);
        EmitLines(kLengthOneThenCharacter);
    } else {
        EmitLines(kWholeStringCount);
    }
    EmitLines(kCopyAndClose);
    EmitLines(kRestoreCx);
    EmitText(kMoveEnd);
}

// (b) a character as a string of length 1 into the STRING element addressed by DI
static void MoveCharIntoElement(const Source &source) {
    EmitText(kCharMoveStart);
    EmitLines(kSaveCx);
    if (source.kind == SourceKind::CharVariable) {
        Emit({kLoadCharForMove, source.name});
    } else {
        Emit({kSourceElementBase, source.name});
        EmitText(kAddBxToSi);
    }
    EmitLines(kLengthOne);
    if (source.kind == SourceKind::CharElement) EmitText(kLoadElementChar);
    EmitText(kStoreCharIntoElementString);
    EmitLines(kCloseAfterChar);
    EmitLines(kRestoreCx);
    EmitText(kMoveEnd);
}

// (c) the text of a literal into the STRING element addressed by DI
static void MoveLiteralIntoElement(const Source &source) {
    EmitText(kLiteralMoveStart);
    EmitLines(kSaveCx);
    Emit({kLiteralAddress, LabelText(source.number)});
    Emit({kNextItemIntoBx, LabelText(source.number + 1)});
    EmitLines(kLiteralLengthInBx);
    EmitLines(kCopyAndClose);
    EmitLines(kUncountRestoreCx);
    EmitText(kLiteralMoveEnd);
}

// (d) a whole string, or one character of a string, into a STRING variable
static void MoveStringIntoVariable(const Source &source, std::string_view t) {
    bool character = source.kind == SourceKind::CharOfString;
    EmitText(kStringMoveStart);
    EmitLines(kSaveCx);
    Emit({kTargetAddress, t});
    if (source.element) {
        Emit({kSourceElementBase, source.name});
        EmitText(kAddBxToSiNoted);
    } else {
        Emit({kSourceAddress, source.name});
    }
    if (character) EmitText(kAddCharIndexIntoVariable);
    EmitText(kClearCount);
    if (character) {
        EmitText(kOneCharIntoVariable);
        EmitLines(kLengthOneThenCharacter);
    } else {
        EmitLines(kWholeStringCount);
    }
    EmitLines(kCopyAndClose);
    EmitLines(kUncountRestoreCx);
    EmitText(kMoveEnd);
}

// (e) a character as a string of length 1 into a STRING variable
static void MoveCharIntoVariable(const Source &source, std::string_view t) {
    EmitText(kCharMoveStart);
    EmitLines(kSaveCx);
    Emit({kTargetAddress, t});
    if (source.kind == SourceKind::CharVariable) {
        Emit({kLoadCharForMove, source.name});
    } else {
        Emit({kSourceElementBase, source.name});
        EmitText(kAddBxToSi);
    }
    EmitLines(kLengthOne);
    if (source.kind == SourceKind::CharElement) EmitText(kLoadElementChar);
    EmitText(kStoreCharIntoVariableString);
    EmitLines(kCloseAfterChar);
    EmitLines(kRestoreCx);
    EmitText(kMoveEnd);
}

// (f) the text of a literal into a STRING variable
static void MoveLiteralIntoVariable(const Source &source, std::string_view t) {
    EmitText(kLiteralMoveStart);
    EmitLines(kSaveCx);
    Emit({kLiteralAddress, LabelText(source.number)});
    Emit({kNextItemIntoDi, LabelText(source.number + 1)});
    EmitLines(kLiteralLengthInDi);
    Emit({kTargetAddress, t});
    EmitLines(kLengthByteThenText);
    EmitLines(kCopyAndClose);
    EmitLines(kUncountRestoreCx);
    EmitText(kLiteralMoveEnd);
}

// The string move, character move or literal move into a STRING element (DI) or variable (t).
static void MoveIntoString(const Source &source, bool element, std::string_view t) {
    switch (source.kind) {
    case SourceKind::WholeString:
    case SourceKind::CharOfString:
        if (element)
            MoveStringIntoElement(source);
        else
            MoveStringIntoVariable(source, t);
        break;
    case SourceKind::CharVariable:
    case SourceKind::CharElement:
        if (element)
            MoveCharIntoElement(source);
        else
            MoveCharIntoVariable(source, t);
        break;
    case SourceKind::Literal:
        if (element)
            MoveLiteralIntoElement(source);
        else
            MoveLiteralIntoVariable(source, t);
        break;
    case SourceKind::None:
        break;
    }
}

// target [ "[" index "]" ] ":" "=" source ";"
void CompileCharStringAssignment() {
    const ProcedureScope scope("CompileCharStringAssignment");
    TargetType = VarType::kNone;
    TargetElementType = VarType::kNone;
    int n = TokenNumber();
    EmitText(kAssignmentStartLine);
    if (n == kProgramNameIdent) ReportError(kErrorProgramNameUsed);
    const VarRecord &target = IdentRecord(n);
    // The target's name is only written, as the source's is.
    const std::string_view t = ListingOn() ? std::string_view(IdentName(n)) : std::string_view();
    bool element = target.Type == VarType::kArray;
    if (element) {
        // The index is compiled with no target; the element's offset waits on the stack.
        CompileOperand();
        EmitLines(kPushSi);
    } else {
        NextToken();
    }
    CompileAssignSign();
    if (TokenClass() != kIdentClass && TokenClass() != kLiteralClass)
        ReportError(kErrorIdentifierLiteralOrKeywordMissing);
    TargetType = target.Type;
    TargetElementType = target.ElemType;
    Source source = CompileSource();
    const VarType type = element ? target.ElemType : target.Type;
    if (ListingOn()) {
        if (source.kind == SourceKind::CharOfString) EmitLines(kPopSi);
        if (element) {
            EmitLines(kPopDi);
            Emit({kElementBase, t});
            EmitText(kAddTargetBase);
        }
    }
    if (type == VarType::kChar) CheckLiteralForChar(source);
    if (ListingOn()) {
        if (type == VarType::kChar && element)
            StoreIntoCharElement(source);
        else if (type == VarType::kChar)
            StoreIntoCharVariable(source, t);
        else
            MoveIntoString(source, element, t);
    }
    // A CHAR variable and a literal are the only sources whose token is still current.
    if (source.kind == SourceKind::CharVariable || source.kind == SourceKind::Literal) NextToken();
    if (!AtSeparator(kSepSemicolon)) ReportError(kErrorSemicolonMissing);
    NextTokenAfterStatement();
    EmitText(kAssignmentEndLine);
}
