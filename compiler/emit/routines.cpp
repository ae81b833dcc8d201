#include "emit/routines.h"

#include "emit/asmfile.h"
#include "report/recorder.h"

#include <iterator>

// "$Del": BX = the string, AX = the position of the first character to delete, CX = how many. The length
// byte becomes the new length; then the characters after the deleted span and the "$" that ends them move
// down to the position, and nothing beyond them, so the move stays inside the string's 256 bytes.
static const char *const kDelRoutine[] = {
    "$Del    proc     near",
    "\t\txor     dx,dx",
    "\t\tmov     dl,byte ptr [bx]      ;помещаем исходный размер",
    "\t\tsub     dx,cx        ;получаем новый размер",
    "\t\tmov     [bx],dl      ;помещаем в 1-й байт",
    "\t\tadd     bx,ax        ;указ на 1-й удал-мый символ",
    "\t\tpush    bx",
    "\t\tadd     bx,cx        ",
    "\t\tmov     si,bx        ;указ на 1-й символ кот переписывать",
    "\t\tpop     di        ;куда писать  ",
    "\t\tmov     cx,dx     ;сколько переписывать",
    "\t\tsub     cx,ax     ;только символы после удаляемых:",
    "\t\tadd     cx,1      ;новый размер - позиция + 1",
    "\t\tadd     cx,1      ; $ тоже прихватим",
    "\t\trep     movsb     ;",
    "\t\tret",
    "$Del    endp",
};

// "$Copy": SI = the source, AX = the position, CX = how many (CH = 0), DI = the destination.
static const char *const kCopyRoutine[] = {
    "$Copy    proc    near",
    "\t\tmov     [di],cl      ;помещаем в 1-й байт",
    "\t\tinc     di           ;пишем со 2-го байта",
    "\t\tadd     si,ax        ;откуда писать  ",
    "\t\trep     movsb     ;",
    "\t\tmov     [di],byte ptr '$'",
    "\t\tret",
    "$Copy    endp",
};

// "$Ins": SI = the string to insert, DI = the target, AX = the position, BX = the new length. The tail of
// the target moves up first (copying backwards), then the inserted characters are copied in.
static const char *const kInsRoutine[] = {
    "$Ins    proc    near",
    "\t\tpush    di",
    "\t\tpush    bx       ;новый размер",
    "\t\tpush    di",
    "\t\tpush    si",
    "\t\tmov     cx,0",
    "\t\tmov     cl,[di]    ; размер строки ",
    "\t\tsub     cx,ax      ;на сколько сдвинуть",
    "\t\tadd     cx,1",
    "\t\txor     bx,bx",
    "\t\tmov     bl,byte ptr [si]",
    "\t\tmov     si,di    ;si на куда",
    "\t\tadd     si,ax    ;с какого эл смещать",
    "\t\tadd     si,cx",
    "\t\tsub     si,1",
    "\t\txor     dx,dx",
    "\t\tmov     dl,byte ptr [di]",
    "\t\tadd     di,dx",
    "\t\tadd     di,bx   ;адрес переписи",
    "\t\tstd",
    "\t\trep     movsb     ;",
    "\t\tpop     si",
    "\t\tpop     di",
    "\t\tadd     di,ax",
    "\t\tcld",
    "\t\txor     cx,cx",
    "\t\tmov     cl,[si]    ;байт размера не пишем",
    "\t\tadd     si,1    ;байт размера не пишем",
    "\t\trep     movsb     ;",
    "\t\tpop     bx         ;новый размер",
    "\t\tpop     di",
    "\t\tmov     byte ptr [di],bl  ;новый размер",
    "\t\tadd     di,bx ;+длина строки(чистая)",
    "\t\tmov     [di+1],byte ptr '$'",
    "\t\tret",
    "$Ins    endp",
};

// "$Clear": scrolls the whole 80 by 25 window away and puts the cursor in the top left corner; CX is kept
// and counted while it is saved, so the error exit could pop it.
static const char *const kClearRoutine[] = {
    "$Clear    proc    near",
    "\t\tpush     cx",
    "\t\tadd      [@@SchPu],1",
    "\t\tmov     ax,0600h         ;06 - прокр 00 - весь экр",
    "\t\tmov     bh,07h",
    "\t\tmov     cx,0000h         ;верхний левый",
    "\t\tmov     dx,184Fh         ;нижний правый",
    "\t\tint     10h",
    "\t\tmov     ah,02h           ;установка курсора",
    "\t\tmov     bh,00h           ;экран",
    "\t\tmov     dx,00h           ;dh=str",
    "\t\tint     10h",
    "\t\tsub      [@@SchPu],1",
    "\t\tpop     cx",
    "\t\tret",
    "$Clear   endp",
};

// "$Press": waits for one key and echoes it; AL = the character.
static const char *const kPressRoutine[] = {
    "$Press    proc    near",
    "\t\tmov\tah,01h\t\t;функция чтения с клавиатуры и эхо",
    "\t\tint\t21h\t\t;передача управления в BIOS",
    "\t\tret",
    "$Press   endp",
};

void WriteDelRoutine() {
    const ProcedureScope scope("WriteDelRoutine");
    EmitLines(kDelRoutine);
}

void WriteCopyRoutine() {
    const ProcedureScope scope("WriteCopyRoutine");
    EmitLines(kCopyRoutine);
}

void WriteInsRoutine() {
    const ProcedureScope scope("WriteInsRoutine");
    EmitLines(kInsRoutine);
}

void WriteClearRoutine() {
    const ProcedureScope scope("WriteClearRoutine");
    EmitLines(kClearRoutine);
}

void WritePressRoutine() {
    const ProcedureScope scope("WritePressRoutine");
    EmitLines(kPressRoutine);
}
