// The lines of the dialogue between the phases ("Лексический анализ !" and the like), which a quiet
// compile leaves out while its error messages still show.
#pragma once

// Whether the dialogue is left out; set once before the compile begins.
void SetDialogueQuiet(bool quiet);

// Writes one line of the dialogue (a fixed text in UTF-8), unless the compile is quiet.
void Say(const char *text);
