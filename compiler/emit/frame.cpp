#include "emit/frame.h"

#include "emit/asmfile.h"
#include "emit/routines.h"
#include "lexer/nametable.h"
#include "report/recorder.h"
#include "symbols/vartable.h"

#include <cstdint>
#include <string>
#include <string_view>

RoutineUse RoutineFlags;

static const char *const kHeadStart[] = {
    "\tpage 60,132",
    "\tTITLE EndFil - результат работы компилятора",
    "\tSTSG    SEGMENT PARA STACK",
    "\t\tdw        128        dup(?)",
    "\tSTSG    ENDS",
    ";----------------------------------------",
    "\tDATASG  SEGMENT",
    "\t\t$Error\tdb\t'Ошибка !!!','$'",
    "\t\t$ln\tdb\t13,10,'$'",
};

static const char *const kHeadEnd[] = {
    "\t\t@@SchPu dw     0",
    "\tDATASG  ENDS",
    ";----------------------------------------",
    "\tCODESG  SEGMENT",
    "\tMAIN    PROC      FAR",
    "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG",
    "",
    "\t\tpush    ds          ;сохраняем вход PSP",
    "\t\tmov     ax,0",
    "\t\tpush    ax",
    "\t\tmov     ax,DATASG",
    "\t\tmov     ds,ax       ;установка сегмента данных",
    "\t\tmov     es,ax       ;установка сегмента данных",
    "",
    "\t\tpush    ax",
    "\t\tpush    bx",
    "\t\tpush    cx",
    "\t\tpush    dx",
    "\t\tpush    di",
    "\t\tpush    si",
    "\t\tpush    bp",
    "\t\tpush    sp",
};

static const char *const kTailMain[] = {
    "\t\tmov    ax,0h",
    "endo:",
    "\t\tcmp    ax,0h",
    "\t\tje     endo1",
    "\t\tmov     cx,@@SchPu",
    "EnCik:",
    "\t\tpop     bx",
    "\t\tloop    EnCik",
    "\t\tmov     ah,09",
    "\t\tlea     dx,$ln",
    "\t\tint     21h",
    "\t\tmov     ah,09",
    "\t\tlea     dx,$Error",
    "\t\tint     21h",
    "endo1:",
    "",
    "\t\tpop    sp",
    "\t\tpop    bp",
    "\t\tpop    si",
    "\t\tpop    di",
    "\t\tpop    dx",
    "\t\tpop    cx",
    "\t\tpop    bx",
    "\t\tpop    ax",
    "",
    "\t\tRET",
    "\tMAIN    ENDP",
};

static const char *const kTailEnd[] = {
    "\tCODESG  ENDS",
    "\t\tEND  MAIN",
};

// The data item of a variable, chosen by the first letters of its type name: the text that follows the
// name, and the bytes the item takes. Types without an item give an empty text.
struct DataItem {
    std::string text;
    uint32_t size;
};

static DataItem VariableItem(const VarRecord &v) {
    const std::string &t = v.TypeName;
    char first = t.empty() ? 0 : t[0];
    char second = t.size() < 2 ? 0 : t[1];
    if (first == 'C' || (first == 'B' && second == 'Y')) return {"\tdb\t?", 1};
    if (first == 'I' || first == 'W' || (first == 'B' && second == 'O')) return {"\tdw\t?", 2};
    if (first == 'S') return {"\tdb\t256\tdup(?)", 256};
    if (first != '@') return {"", 0};
    char elem = v.ElemTypeName.empty() ? 0 : v.ElemTypeName[0];
    std::string count = std::to_string(v.ElemCount);
    if (elem == 'B' || elem == 'C') return {"\tdb\t" + count + "\tdup(0)", v.ElemCount};
    if (elem == 'I') return {"\tdw\t" + count + "\tdup(0)", 2u * v.ElemCount};
    if (elem == 'S')
        return {"\tdb\t" + count + "\tdup ( " + std::to_string(v.ElemSize) + " dup(0) )",
                static_cast<uint32_t>(v.ElemCount) * v.ElemSize};
    return {"", 0};
}

static void EmitVariableItem(const VarRecord &v) {
    DataItem item = VariableItem(v);
    if (!item.text.empty()) Emit({"\t\t", v.DataName, item.text});
}

// A literal's text with its apostrophes, as the operands of its "db" before the closing "$". A line feed or
// a NUL byte cannot stand inside a quoted string of an assembly line (the line would end there), so such
// bytes are written as numbers between the quoted pieces; the item's bytes stay the same. The assembler
// refuses an empty string, so the empty literal has no operand of its own: its item is the "$" alone.
static std::string LiteralOperand(const std::string &text) {
    if (text.size() <= 2) return "";
    if (text.find_first_of(std::string("\n\0", 2)) == std::string::npos) return text;
    std::string operand, piece;
    auto flush = [&] {
        if (piece.empty()) return;
        if (!operand.empty()) operand += ',';
        operand += "'" + piece + "'";
        piece.clear();
    };
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c == '\n' || c == '\0') {
            flush();
            if (!operand.empty()) operand += ',';
            operand += std::to_string(static_cast<unsigned char>(c));
        } else {
            piece += c;
        }
    }
    flush();
    return operand;
}

// The data item of literal k: its characters and the "$".
static void EmitLiteralItem(uint8_t k, const std::string &text) {
    const std::string operand = LiteralOperand(text);
    if (operand.empty())
        Emit({"\t\t$", std::to_string(k), "\tdb\t'$'"});
    else
        Emit({"\t\t$", std::to_string(k), "\tdb\t", operand, ",'$'"});
}

uint32_t DataSegmentSize() {
    // "$Error" with its "$", "$ln", the item after the last literal and "@@SchPu".
    uint32_t size = 11 + 3 + 1 + 2;
    // A literal's text holds its apostrophes; its item holds the characters and a "$".
    for (const NameEntry *e = LiteralTable.First; e; e = e->Next)
        size += static_cast<uint32_t>(e->Text.size()) - 1;
    for (int i = 1; i <= VarCount; ++i) size += VariableItem(VarTable[i]).size;
    return size;
}

void WriteAsmHead() {
    const ProcedureScope scope("WriteAsmHead");
    EmitLines(kHeadStart);
    // Literal k is the item "$k"; the item after the last literal marks where it ends.
    uint8_t k = 1;
    for (const NameEntry *e = LiteralTable.First; e; e = e->Next) {
        EmitLiteralItem(k, e->Text);
        if (e->Next) ++k;
    }
    ++k;
    Emit({"\t\t$", std::to_string(k), "\tdb\t?"});
    for (int i = 1; i <= VarCount; ++i) EmitVariableItem(VarTable[i]);
    EmitLines(kHeadEnd);
}

void WriteAsmTail() {
    const ProcedureScope scope("WriteAsmTail");
    EmitLines(kTailMain);
    if (RoutineFlags.Del) WriteDelRoutine();
    if (RoutineFlags.Copy) WriteCopyRoutine();
    if (RoutineFlags.Ins) WriteInsRoutine();
    if (RoutineFlags.Clear) WriteClearRoutine();
    if (RoutineFlags.Press) WritePressRoutine();
    EmitLines(kTailEnd);
}
