// The lexical phase: reads the source line by line and writes its tokens to the token file.
#pragma once
#include <cstddef>
#include <string>

#include "platform/textfile.h"

extern TextFile SourceFile;
// Room for a source line that cannot be scanned where it stands in the file's block (one that is read
// in two blocks, or turned from UTF-8 into code page 866).
extern std::string SourceLine;
// The text of the lexeme whose token is being written; kept only while the recorder runs, which shows
// each token beside it.
extern std::string Lexeme;

// The column, from 1, at which the lexeme being scanned begins; 0 before the first lexeme of the line.
// Where no token is noted, it is made only when scanning a lexeme ends in an error, the one time it is
// read.
extern size_t LexemeColumn;

void RunLexicalPhase();
