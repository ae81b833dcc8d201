/*
 * Turns an error number into a console message and ends the process. The number indexes a table
 * whose entries hold the text and the kind of line counter to print after it, and the counters are
 * globals read at the moment of the report. ReportError is the way out of a compile: it runs the
 * notice hook, builds the message, hands the error to the recorder if that is on, prints, waits
 * for a key and exits. ErrorLineNo and ErrorText give the same line number and wording without
 * printing.
 */
#include "report/errors.h"

#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/process.h"
#include "report/recorder.h"

#include <string>

int SourceLineNo;
uint32_t TokenLineNo;
bool InSyntaxPhase;
void (*ErrorNotice)(ErrorNumber n);

namespace {

// Which counter follows a message.
enum class LineCounter { None, Source, Token, Phase };

struct ErrorMessage {
    const char *text; // UTF-8 here, written to the console in code page 866
    LineCounter line;
};

// Error 40 spells the first letter of "oтсутствует" with a Latin o.
const ErrorMessage kMessages[] = {
    {"Ошибка 1  ! Неверный тип ! ", LineCounter::Token},
    {"Ошибка 2  ! PROGRAM отсутствует ! ", LineCounter::Token},
    {"Ошибка 3  ! Неверный разделитель ! ", LineCounter::Token},
    {"Ошибка 4  ! Отсутствует разделитель ! ", LineCounter::Token},
    {"Ошибка 5  ! Имя программы неверно ! ", LineCounter::Token},
    {"Ошибка 6  ! Объявление переменных отсутствует ! ", LineCounter::Token},
    {"Ошибка 7  ! Раздел переменных отсутствует ! ", LineCounter::Token},
    {"Ошибка 8  ! Отсутствует идентификатор ! ", LineCounter::Token},
    {"Ошибка 9  ! Незакрытый литерал ! ", LineCounter::Source},
    {"Ошибка 10 ! Слишком длинное имя ! ", LineCounter::Source},
    {"Ошибка 11 ! Незакрытый комментарий ! ", LineCounter::Source},
    {"Ошибка 12 ! Недопустимый символ ! ", LineCounter::Source},
    {"Ошибка 13 ! Ошибка открытия файла ! ", LineCounter::None},
    {"Ошибка 14 ! Повторный идентификатор ! ", LineCounter::Source},
    {"Ошибка 15 ! Неизвестный идентификатор ! ", LineCounter::Source},
    {"Ошибка 16 ! Это же имя программы ! ", LineCounter::Token},
    {"Ошибка 17 ! Присутствует разделитель ! ", LineCounter::Token},
    {"Ошибка 18 ! \":=\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 19 ! Неверный синтаксис ! ", LineCounter::Token},
    {"Ошибка 20 ! Неверное выражение ! ", LineCounter::Token},
    {"Ошибка 21 ! THEN отсутствует ! ", LineCounter::Token},
    {"Ошибка 22 ! Отсутствует идентификатор или служебное слово! ", LineCounter::Token},
    {"Ошибка 23 ! BEGIN отсутствует ! ", LineCounter::Token},
    {"Ошибка 24 ! END отсутствует ! ", LineCounter::Token},
    {"Ошибка 25 ! Конец файла отсутствует ! ", LineCounter::None},
    {"Ошибка 26 ! \";\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 27 ! Переменная цикла отсутствует ! ", LineCounter::Token},
    {"Ошибка 28 ! TO отсутствует ! ", LineCounter::Token},
    {"Ошибка 29 ! Ограничение отсутствует ! ", LineCounter::Token},
    {"Ошибка 30 ! DO отсутствует ! ", LineCounter::Token},
    {"Ошибка 31 ! Отсутствует идентификатор, литерал или служебное слово! ", LineCounter::Token},
    {"Ошибка 32 ! \"(\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 33 ! \")\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 34 ! Несоответствие типов ! ", LineCounter::Token},
    {"Ошибка 35 ! \"[\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 36 ! \"]\" отсутствует ! ", LineCounter::Token},
    {"Ошибка 37 ! Отсутствует идентификатор типа STRING! ", LineCounter::Token},
    {"Ошибка 38 ! Индекс должен быть INTEGER or BYTE ! ", LineCounter::Token},
    {"Ошибка 39 ! Параметр LENGTH - идентификатор типа STRING! ", LineCounter::Token},
    {"Ошибка 40 ! \",\" oтсутствует ! ", LineCounter::Token},
    // The name tables and the variable table are full: found by the scanner or by the declarations.
    {"Ошибка 41 ! Переполнение таблицы имен ! ", LineCounter::Phase},
    // The code does not fit in the one code segment: found when the listing is complete.
    {"Ошибка 42 ! Программа не помещается в сегмент кода ! ", LineCounter::None},
};

const unsigned kMessageCount = sizeof kMessages / sizeof kMessages[0];
// The enumerators run from 1 without gaps, so the last one equals the number of messages. This
// stops a build where an error was added without its message, but not one where two messages have
// changed places: the table must follow the order of the enum.
static_assert(kMessageCount == kErrorCodeSegmentFull, "one message for every error number");

} // namespace

// The counter that the message of error n prints, as the phase now running decides.
static LineCounter CounterOf(const ErrorMessage &m) {
    // Error 41 can arise in both phases: before the syntax phase it takes SourceLineNo, afterwards
    // TokenLineNo.
    if (m.line == LineCounter::Phase) return InSyntaxPhase ? LineCounter::Token : LineCounter::Source;
    return m.line;
}

// Guards each lookup at n - 1: 0 would wrap below the table, and 43 would lie past its last entry.
static bool HasMessage(ErrorNumber n) {
    return n >= 1 && n <= kMessageCount;
}

long long ErrorLineNo(ErrorNumber n) {
    if (!HasMessage(n)) return 0;
    switch (CounterOf(kMessages[n - 1])) {
    case LineCounter::Source:
        return SourceLineNo;
    case LineCounter::Token:
        return TokenLineNo;
    default:
        return 0;
    }
}

std::string ErrorText(ErrorNumber n) {
    if (!HasMessage(n)) return {};
    std::string text = kMessages[n - 1].text;
    // "Ошибка N ! text ! ": the text lies between the first mark and the last one.
    size_t from = text.find("! ");
    // For error 1 this drops everything through the first mark and its space, leaving "Неверный
    // тип ! "; the loop then strips spaces and marks from the end. It takes them in any mix, so
    // error 22, with no space before its last mark, comes out right too.
    text.erase(0, from == std::string::npos ? 0 : from + 2);
    while (!text.empty() && (text.back() == ' ' || text.back() == '!')) text.pop_back();
    return text;
}

void ReportError(ErrorNumber n) {
    // Runs before the number is checked, so the hook also gets numbers that have no message.
    if (ErrorNotice) ErrorNotice(n);
    if (HasMessage(n)) {
        std::string line = Utf8ToCp866(kMessages[n - 1].text);
        if (CounterOf(kMessages[n - 1]) != LineCounter::None) line += std::to_string(ErrorLineNo(n));
        // Recorded before the console is touched, since the recorder's own callback may end the
        // process here.
        if (RecorderOn) NoteError(n, static_cast<int>(ErrorLineNo(n)));
        ConsoleWriteLine(line);
    }
    // The wait and the exit stand outside the check, so a number without a message still ends the
    // process with kErrorExit.
    ConsoleWaitKey();
    EndProcess(kErrorExit);
}
