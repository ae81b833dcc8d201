/*
 * Prints dialogue lines in code page 866 unless the quiet flag is set.
 */
#include "report/dialogue.h"

#include "platform/console.h"
#include "platform/cp866.h"

static bool gQuiet;

void SetDialogueQuiet(bool quiet) {
    gQuiet = quiet;
}

void Say(const char *text) {
    if (!gQuiet) ConsoleWriteLine(Utf8ToCp866(text));
}
