// Where the tokens of the token file stand in the source, recorded only when a caller asks for it (the
// explorer page shows each token beside its lexeme). The token file itself does not change.
#pragma once
#include <cstddef>
#include <string>

// True while the spans are recorded.
extern bool TokenSpansOn;

// Starts recording into the file `name`: one line per numbered token, in the order of the token file,
// "line first last" with the columns of the lexeme's first and last character counted from 1. False
// when the file cannot be created.
bool RecordTokenSpans(const std::string &name);

// Records the span of the token just written.
void NoteTokenSpan(int line, size_t first, size_t last);
