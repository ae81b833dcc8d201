/*
 * Keeps the line and columns of each token noted, in memory and, once a span file is open, as text
 * in it too. A caller asks StopLine for the line where the compile stopped, then passes it to
 * StopColumn, which searches the spans in memory.
 */
#include "lexer/tokenspans.h"

#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "platform/textfile.h"
#include "report/errors.h"

#include <string>
#include <vector>

bool TokenSpansOn;

namespace {

struct TokenSpan {
    uint32_t line;
    size_t first, last;
};

TextFile SpanFile;
bool SpanFileOpen;
std::vector<TokenSpan> Spans; // token n is Spans[n - 1]

} // namespace

bool RecordTokenSpans(const std::string &name) {
    SpanFileOpen = CreateForWriting(SpanFile, name);
    TokenSpansOn = SpanFileOpen;
    return TokenSpansOn;
}

void KeepTokenSpans() {
    TokenSpansOn = true;
}

void NoteTokenSpan(int line, size_t first, size_t last) {
    Spans.push_back({static_cast<uint32_t>(line), first, last});
    if (SpanFileOpen)
        WriteText(SpanFile,
                  std::to_string(line) + ' ' + std::to_string(first) + ' ' + std::to_string(last) + '\n');
}

uint32_t StopLine() {
    const uint32_t last = SourceLineNo > 0 ? static_cast<uint32_t>(SourceLineNo) : 1;
    const uint32_t line = InSyntaxPhase ? TokenLineNo : last;
    return line < 1 ? 1 : line > last ? last : line;
}

size_t StopColumn(uint32_t line) {
    if (!InSyntaxPhase) return LexemeColumn > 0 ? LexemeColumn : 1;
    if (CurrentTokenNo > 0 && CurrentTokenNo <= Spans.size() && Spans[CurrentTokenNo - 1].line == line)
        return Spans[CurrentTokenNo - 1].first;
    // The walk from the newest span ends at the first smaller line number, so it relies on spans
    // noted in line order. A last token ending in column 7 gives 8.
    for (auto s = Spans.rbegin(); s != Spans.rend() && s->line >= line; ++s)
        if (s->line == line) return s->last + 1;
    return 1;
}
