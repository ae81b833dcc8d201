/*
 * Takes one source file through the whole compilation: state is reset, the file opened, the
 * lexical phase run, then the syntax phase, and the name tables are freed at the end. The phases
 * share global tables and flags, so InitState must run before either. The dialogue mode decides
 * where the file name comes from and whether progress is shown.
 */
#include "driver/driver.h"

#include "driver/errors.h"
#include "lexer/nametable.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "parser/declarations.h"
#include "platform/console.h"
#include "platform/cp866.h"

bool InSyntaxPhase;

static const char kPrompt[] = "Введите имя файла для компиляции : ";
static const char kLexicalPhase[] = "Лексический анализ !";
static const char kSyntaxPhase[] = "Синтаксический анализ !";
static const char kDone[] = "Готово !";
static const char kSuccess[] = "Компиляция завершена успешно !!! Смотри файл endfil.asm !!!";

static bool gQuiet;

// Messages are held as UTF-8 and converted here for the console; quiet mode drops them.
void Say(const char *text) {
    if (!gQuiet) ConsoleWriteLine(Utf8ToCp866(text));
}

void InitState() {
    KeywordMatch = {0, "S"};
    InitNameTable(NumberTable, "H");
    InitNameTable(IdentTable, "I");
    SeparatorMatch = {0, "R"};
    InitNameTable(LiteralTable, "L");
    LookupState = Found;
    TokenLineNo = 1;
    DeclarationMode = true;
}

// Interactive mode ignores sourceName and uses the name typed at the prompt.
void CompileProgram(DialogueMode mode, const std::string &sourceName) {
    gQuiet = mode == DialogueMode::Quiet;
    ConsoleSetKeyWaits(mode == DialogueMode::Interactive);
    InitState();
    std::string name = sourceName;
    if (mode == DialogueMode::Interactive) {
        ConsoleClear();
        ConsoleWrite(Utf8ToCp866(kPrompt));
        name = ConsoleReadLine();
    }
    SourceLine = name;
    if (!OpenForReading(SourceFile, name)) ReportError(13);
    Say(kLexicalPhase);
    RunLexicalPhase();
    Say(kDone);
    ConsoleWaitKey();
    Say(kSyntaxPhase);
    InSyntaxPhase = true;
    RunSyntaxPhase();
    Say(kDone);
    FreeNameTable(IdentTable);
    FreeNameTable(NumberTable);
    FreeNameTable(LiteralTable);
    Say(kSuccess);
    ConsoleWaitKey();
}
