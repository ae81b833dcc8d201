/*
 * Takes one program from start values to the success message. CompileProgram settles the source's
 * text form and the dialogue mode, resets the shared state, opens the source, then runs the
 * lexical phase and after it the syntax phase. The name tables set up in InitState last until both
 * phases are over. An error in between ends the process, so the code after each step counts on
 * that step having succeeded.
 */
#include "driver/driver.h"

#include "lexer/nametable.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/process.h"
#include "report/dialogue.h"
#include "report/errors.h"
#include "syntax/declarations.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

static const char kPrompt[] = "Введите имя файла для компиляции : ";
static const char kLexicalPhase[] = "Лексический анализ !";
static const char kSyntaxPhase[] = "Синтаксический анализ !";
static const char kDone[] = "Готово !";
static const char kSuccess[] = "Компиляция завершена успешно !!! Смотри файл endfil.asm !!!";

void InitState() {
    // Keywords and separators get only a match record here, starting at 0; numbers, identifiers
    // and literals each get a table.
    KeywordMatch = {0, kKeywordClass};
    InitNameTable(NumberTable, kNumberClass);
    InitNameTable(IdentTable, kIdentClass);
    SeparatorMatch = {0, kSeparatorClass};
    InitNameTable(LiteralTable, kLiteralClass);
    LookupState = Found;
    TokenLineNo = 1;
    DeclarationMode = true;
}

// PAS86_SOURCE=cp866 or PAS86_SOURCE=utf8 says how source files are written, where the guess from
// their text could go wrong; unset or empty, the text tells. Any other value ends the run before the
// dialogue begins, as wrong usage does.
static std::optional<TextForm> ForcedSourceForm() {
    const char *value = std::getenv("PAS86_SOURCE");
    if (!value || !*value) return std::nullopt;
    if (std::strcmp(value, "cp866") == 0) return TextForm::Cp866;
    if (std::strcmp(value, "utf8") == 0) return TextForm::Utf8;
    std::fprintf(stderr, "pas86: PAS86_SOURCE must be cp866 or utf8, not '%s'\n", value);
    // Does not return, so this path needs no value.
    EndProcess(kIoFailureExit);
}

void CompileProgram(DialogueMode mode, const std::string &sourceName) {
    std::optional<TextForm> forcedForm = ForcedSourceForm();
    SetDialogueQuiet(mode == DialogueMode::Quiet);
    // Set for every mode, so the ConsoleWaitKey calls below need no test of their own: with Batch
    // or Quiet they do not wait.
    ConsoleSetKeyWaits(mode == DialogueMode::Interactive);
    InitState();
    std::string name = sourceName;
    if (mode == DialogueMode::Interactive) {
        ConsoleClear();
        ConsoleWrite(Utf8ToCp866(kPrompt));
        name = ConsoleReadLine();
    }
    // Stored before the open, so SourceLine already holds the file name if ReportError is called.
    SourceLine = name;
    if (!OpenForReading(SourceFile, name)) ReportError(kErrorFileOpen);
    if (forcedForm)
        ReadTextAs(SourceFile, *forcedForm);
    else
        ReadTextTellingForm(SourceFile);
    Say(kLexicalPhase);
    RunLexicalPhase();
    Say(kDone);
    ConsoleWaitKey();
    Say(kSyntaxPhase);
    // Must be set before the phase starts; the lexical phase has run with it unset.
    InSyntaxPhase = true;
    RunSyntaxPhase();
    Say(kDone);
    FreeNameTable(IdentTable);
    FreeNameTable(NumberTable);
    FreeNameTable(LiteralTable);
    Say(kSuccess);
    ConsoleWaitKey();
}
