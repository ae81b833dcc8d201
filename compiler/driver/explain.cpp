#include "driver/explain.h"

#include "driver/driver.h"
#include "lexer/tokens.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/process.h"
#include "report/errors.h"
#include "report/recorder.h"

#include <cstdio>
#include <string>
#include <string_view>

static const char kLexicalTitle[] = "Лексический анализ: лексема, токен, новая запись таблицы имён";
static const char kLexicalColumns[] = "строка  колонки  лексема     токен  запись таблицы";
static const char kLineEnd[] = "конец строки";
static const char kSyntaxTitle[] = "Синтаксический анализ: процедуры, прочитанные токены, строки листинга";
static const char kTokenWord[] = "токен ";
static const char kLineWord[] = "строка ";
static const char kErrorWord[] = "Ошибка ";
static const char kIdentTableName[] = "идентификаторы";
static const char kNumberTableName[] = "числа";
static const char kLiteralTableName[] = "литералы";

static ExplainForm Form;

// Texts of this file are written in UTF-8 here and shown in code page 866 bytes, as the compiler's own
// texts are.
static std::string Text(const char *fixedText) {
    return Utf8ToCp866(fixedText);
}

// Pads the line to the column `width`, or gives it one space when it reaches that far already.
static void Pad(std::string &line, size_t width) {
    line.append(line.size() < width ? width - line.size() : 1, ' ');
}

static std::string RightAligned(int value, size_t width) {
    std::string digits = std::to_string(value);
    return digits.size() < width ? std::string(width - digits.size(), ' ') + digits : digits;
}

static const char *TableName(std::string_view letter) {
    if (letter == std::string_view(&kIdentClass, 1)) return kIdentTableName;
    if (letter == std::string_view(&kNumberClass, 1)) return kNumberTableName;
    return kLiteralTableName;
}

// One row per token written: its line and columns, the lexeme, the token, and the name table entry that
// the lexeme added, if it added one.
static void PrintLexicalPhase(const std::vector<CompileEvent> &events) {
    ConsoleWriteLine(Text(kLexicalTitle));
    ConsoleWriteLine(Text(kLexicalColumns));
    std::string entry;
    for (const CompileEvent &e : events) {
        if (e.kind == EventKind::kName) {
            entry = Text(TableName(e.code)) + " " + std::to_string(e.number) + ": " + e.text;
            continue;
        }
        if (e.kind != EventKind::kToken || e.syntax) continue;
        std::string row = RightAligned(e.line, 6) + "  ";
        if (e.code != "#") row += std::to_string(e.from);
        if (e.to > e.from) {
            row += '-';
            row += std::to_string(e.to);
        }
        Pad(row, 17);
        row += e.text;
        Pad(row, 29);
        row += e.code;
        if (e.code == "#") entry = Text(kLineEnd);
        if (!entry.empty()) {
            Pad(row, 36);
            row += entry;
            entry.clear();
        }
        ConsoleWriteLine(row);
    }
}

// The procedures as a tree, each with the tokens it read and the listing lines it wrote beneath it.
static void PrintSyntaxPhase(const std::vector<CompileEvent> &events) {
    ConsoleWriteLine("");
    ConsoleWriteLine(Text(kSyntaxTitle));
    size_t depth = 0;
    int shownLine = 0;
    for (const CompileEvent &e : events) {
        const std::string indent(2 * depth, ' ');
        switch (e.kind) {
        case EventKind::kEnter:
            ConsoleWriteLine(indent + e.procedure);
            ++depth;
            break;
        case EventKind::kLeave:
            if (depth > 0) --depth;
            break;
        case EventKind::kToken: {
            if (!e.syntax) break;
            std::string row = indent + Text(kTokenWord) + e.code;
            Pad(row, indent.size() + 11);
            row += e.text;
            if (e.line != shownLine) {
                Pad(row, indent.size() + 24);
                row += '(';
                row += Text(kLineWord);
                row += std::to_string(e.line);
                row += ')';
                shownLine = e.line;
            }
            ConsoleWriteLine(row);
            break;
        }
        case EventKind::kEmit:
            ConsoleWriteLine(indent + RightAligned(e.number, 5) + "| " + e.text);
            break;
        case EventKind::kError: {
            std::string row = indent + Text(kErrorWord) + std::to_string(e.number);
            if (e.line > 0) row += ", " + Text(kLineWord) + std::to_string(e.line);
            ConsoleWriteLine(row);
            break;
        }
        case EventKind::kName:
            break;
        }
    }
}

static void PrintJson(const std::vector<CompileEvent> &events) {
    for (const CompileEvent &e : events) {
        const std::string line = EventJson(e) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

static void PrintReplay() {
    const std::vector<CompileEvent> &events = RecordedEvents();
    if (Form == ExplainForm::kJson) {
        PrintJson(events);
        return;
    }
    PrintLexicalPhase(events);
    PrintSyntaxPhase(events);
}

// Called at an error: the replay before the error's message. JSON Lines stay JSON alone: the error event
// carries the number and the line, and the message is left out.
static void PrintReplayAtError() {
    PrintReplay();
    if (Form == ExplainForm::kJson) EndProcess(kErrorExit);
}

void ExplainProgram(const std::string &sourceName, ExplainForm form) {
    Form = form;
    StartRecorder(PrintReplayAtError);
    CompileProgram(DialogueMode::Quiet, sourceName);
    PrintReplay();
    EndProcess(0);
}
