// The compile's own account of its work, kept only when a caller asks for it (`pas86 --explain`, the
// explorer page's replay): every token the lexical phase writes and every entry it adds to a name table,
// every token the syntax phase reads, every procedure of the syntax phase entered and left, every line
// of the listing as it is written, and the error that ends the compile. A compile that does not ask
// pays one test of RecorderOn at each of these points (none at a token read back, which is sent aside
// while the compile is recorded) and writes nothing more.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True while the events are recorded.
extern bool RecorderOn;

enum class EventKind : uint8_t { kToken, kName, kEnter, kLeave, kEmit, kError };

// One event. Texts are the compiler's own bytes (code page 866).
struct CompileEvent {
    EventKind kind = EventKind::kToken;
    bool syntax = false;             // token: read by the syntax phase, not written by the lexical one
    std::string code;                // token: as the token file has it ("S24", "#"); name: the table's letter
    std::string text;                // token: its lexeme; name: the entry; emit: the listing line
    const char *procedure = nullptr; // enter, leave
    int line = 0;                    // token: its source line; error: the line its message names (0: none)
    int from = 0;                    // token: the columns of its lexeme from 1 (0 for the line mark "#")
    int to = 0;
    int number = 0; // name: the entry's number; emit: the listing line's; error: the error's
};

// Starts recording; `end`, when given, is called once the event of an error is recorded (before its
// message is written and the process ends).
void StartRecorder(void (*end)() = nullptr);
const std::vector<CompileEvent> &RecordedEvents();

// The lexical phase: a token written to the token file, the lexeme it stands for and the source line;
// then, for a token of a lexeme, its columns.
void NoteTokenWritten(std::string_view code, std::string_view lexeme, int line);
void NoteTokenColumns(size_t from, size_t to);
// A new entry of the name table of class letter `table`.
void NoteNameEntry(char table, int number, std::string_view text);
// The syntax phase: a token read back, with the lexeme and columns it was written with.
void NoteTokenRead(std::string_view code, int line);
void NoteEnter(const char *procedure);
// Leaves the procedure entered last and not yet left.
void NoteLeave();
// A line of the listing as it is written.
void NoteEmitted(std::string_view line);
void NoteError(int number, int line);

// Records the procedure that holds it as entered, and as left when it goes out of scope. An error ends
// the process inside the procedures, which then are never left. The recorder, started before the compile,
// keeps the names of the procedures entered, so that a scope holds nothing and a compile that is not
// recorded pays one test at each end of it.
class ProcedureScope {
  public:
    explicit ProcedureScope(const char *procedure) {
        if (RecorderOn) NoteEnter(procedure);
    }
    ~ProcedureScope() {
        if (RecorderOn) NoteLeave();
    }
    ProcedureScope(const ProcedureScope &) = delete;
    ProcedureScope &operator=(const ProcedureScope &) = delete;
};

// The scope of a procedure that is built in two forms, one for a compile that is recorded and one for a
// compile that is not (a compile is recorded from its start or not at all): the form is picked once, by
// one test where the procedure is called from outside, and the form that does not record holds no test.
// For the procedures that run for nearly every token, such as the operands of expressions.
template <bool kRecorded>
class ProcedureScopeIn {
  public:
    explicit ProcedureScopeIn(const char *procedure) {
        if constexpr (kRecorded) NoteEnter(procedure);
    }
    ~ProcedureScopeIn() {
        if constexpr (kRecorded) NoteLeave();
    }
    ProcedureScopeIn(const ProcedureScopeIn &) = delete;
    ProcedureScopeIn &operator=(const ProcedureScopeIn &) = delete;
};

// The event as one line of JSON (UTF-8), without the line end.
std::string EventJson(const CompileEvent &event);
