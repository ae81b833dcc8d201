/*
 * Builds one list of events in the order they happen and turns single events into JSON. The
 * lexical phase's tokens are also indexed, so that a token read back by the syntax phase can be
 * given the lexeme and columns of the one written. A stack of entered procedures supplies the name
 * when one is left. The Note functions don't test RecorderOn themselves; their callers do.
 */
#include "report/recorder.h"

#include "platform/cp866.h"

#include <cstdio>

bool RecorderOn;

static std::vector<CompileEvent> Events;
static void (*RecorderEnd)();
// The lexical tokens other than the line marks, in the order of the token file, and how many of them
// the syntax phase has read back: it reads the file in order, so its next token is the next of these.
static std::vector<size_t> LexemeTokens;
static size_t TokensRead;
static int ListingLines;

// The reference is good only until the next event is added, which may move the whole list.
static CompileEvent &NewEvent(EventKind kind) {
    CompileEvent &e = Events.emplace_back();
    e.kind = kind;
    return e;
}

void StartRecorder(void (*end)()) {
    RecorderOn = true;
    RecorderEnd = end;
}

const std::vector<CompileEvent> &RecordedEvents() {
    return Events;
}

void NoteTokenWritten(std::string_view code, std::string_view lexeme, int line) {
    CompileEvent &e = NewEvent(EventKind::kToken);
    e.code = code;
    e.text = lexeme;
    e.line = line;
    // An index is kept, not a pointer, because the list moves as it grows.
    if (code != "#") LexemeTokens.push_back(Events.size() - 1);
}

void NoteTokenColumns(size_t from, size_t to) {
    // Columns go to the newest lexeme token, so they must be noted before the next such token is
    // written.
    if (LexemeTokens.empty()) return;
    CompileEvent &e = Events[LexemeTokens.back()];
    e.from = static_cast<int>(from);
    e.to = static_cast<int>(to);
}

void NoteNameEntry(char table, int number, std::string_view text) {
    CompileEvent &e = NewEvent(EventKind::kName);
    e.code = std::string(1, table);
    e.text = text;
    e.number = number;
}

void NoteTokenRead(std::string_view code, int line) {
    CompileEvent e;
    e.syntax = true;
    e.code = code;
    e.line = line;
    if (TokensRead < LexemeTokens.size()) {
        const CompileEvent &written = Events[LexemeTokens[TokensRead]];
        // If the codes differ, the event keeps an empty lexeme and columns 0 instead of borrowing
        // those of another token. The count below still advances, so later tokens stay paired by
        // position.
        if (written.code == code) {
            e.text = written.text;
            e.from = written.from;
            e.to = written.to;
        }
    }
    ++TokensRead;
    Events.push_back(std::move(e));
}

// The procedures entered and not yet left, the innermost last.
static std::vector<const char *> Entered;

void NoteEnter(const char *procedure) {
    CompileEvent &e = NewEvent(EventKind::kEnter);
    e.procedure = procedure;
    Entered.push_back(procedure);
}

void NoteLeave() {
    CompileEvent &e = NewEvent(EventKind::kLeave);
    // An unmatched leave records an empty name, not null, because EventJson makes a string view of
    // it.
    e.procedure = Entered.empty() ? "" : Entered.back();
    if (!Entered.empty()) Entered.pop_back();
}

void NoteEmitted(std::string_view line) {
    CompileEvent &e = NewEvent(EventKind::kEmit);
    e.text = line;
    e.number = ++ListingLines;
}

void NoteError(int number, int line) {
    CompileEvent &e = NewEvent(EventKind::kError);
    e.number = number;
    e.line = line;
    // Called last, so the callback finds the error event complete in the list.
    if (RecorderEnd) RecorderEnd();
}

// A JSON string of code page 866 bytes.
static void AppendString(std::string &out, std::string_view bytes) {
    out += '"';
    for (char c : Cp866ToUtf8(bytes)) {
        // Where char is signed, the UTF-8 bytes above 0x7F would be negative and pass for control
        // characters in the test below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

static void AppendField(std::string &out, const char *name, std::string_view bytes) {
    // Starts with a comma, so a field can only follow one already written; EventJson puts the kind
    // first.
    out += ",\"";
    out += name;
    out += "\":";
    AppendString(out, bytes);
}

static void AppendField(std::string &out, const char *name, int value) {
    out += ",\"";
    out += name;
    out += "\":";
    out += std::to_string(value);
}

// Indexed by the value of EventKind, so the order must match the enum.
static const char *const kKindNames[] = {"token", "name", "enter", "leave", "emit", "error"};

std::string EventJson(const CompileEvent &event) {
    std::string out = "{\"kind\":\"";
    out += kKindNames[static_cast<int>(event.kind)];
    out += '"';
    switch (event.kind) {
    case EventKind::kToken:
        AppendField(out, "phase", event.syntax ? "syntax" : "lexical");
        AppendField(out, "code", event.code);
        AppendField(out, "lexeme", event.text);
        AppendField(out, "line", event.line);
        AppendField(out, "from", event.from);
        AppendField(out, "to", event.to);
        break;
    case EventKind::kName:
        AppendField(out, "table", event.code);
        AppendField(out, "number", event.number);
        AppendField(out, "text", event.text);
        break;
    case EventKind::kEnter:
    case EventKind::kLeave:
        AppendField(out, "procedure", event.procedure);
        break;
    case EventKind::kEmit:
        AppendField(out, "number", event.number);
        AppendField(out, "text", event.text);
        break;
    case EventKind::kError:
        AppendField(out, "number", event.number);
        AppendField(out, "line", event.line);
        break;
    }
    out += '}';
    return out;
}
