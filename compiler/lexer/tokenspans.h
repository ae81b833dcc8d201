// Where the tokens of the token file stand in the source, recorded only when a caller asks for it (the
// explorer page shows each token beside its lexeme, pas86 --check tells the column of an error). The
// token file itself does not change.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// True while the spans are recorded.
extern bool TokenSpansOn;

// Starts recording into the file `name`: one line per numbered token, in the order of the token file,
// "line first last" with the columns of the lexeme's first and last character counted from 1. False
// when the file cannot be created. The spans are kept in memory too.
bool RecordTokenSpans(const std::string &name);
// Starts recording in memory only.
void KeepTokenSpans();

// Records the span of the token just written.
void NoteTokenSpan(int line, size_t first, size_t last);

// The line at which the compile stopped: the syntax phase's line, or the lexical phase's, never past the
// source's last line (the syntax phase counts the line mark after it too) and at least 1.
uint32_t StopLine();

// The column, from 1, of the token at which the compile stopped on its error line `line`: in the syntax
// phase the current token, or just past the last token of that line where there is none (the end of the
// file); in the lexical phase the lexeme the scanner was reading. Needs the spans.
size_t StopColumn(uint32_t line);
