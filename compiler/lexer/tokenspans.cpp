#include "lexer/tokenspans.h"

#include "platform/textfile.h"

#include <string>

bool TokenSpansOn;

static TextFile SpanFile;

bool RecordTokenSpans(const std::string &name) {
    TokenSpansOn = CreateForWriting(SpanFile, name);
    return TokenSpansOn;
}

void NoteTokenSpan(int line, size_t first, size_t last) {
    WriteText(SpanFile,
              std::to_string(line) + ' ' + std::to_string(first) + ' ' + std::to_string(last) + '\n');
}
