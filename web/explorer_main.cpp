// The compiler as the explorer page runs it: `pas86 FILE` in a fresh module instance, with the token
// spans, the listing map, the variable table and the recorded events of the compile written beside the
// compiler's own files for the page to show. The page hands over its editor's text in UTF-8.
#include "driver/driver.h"
#include "emit/listingmap.h"
#include "lexer/tokens.h"
#include "lexer/tokenspans.h"
#include "platform/console.h"
#include "platform/process.h"
#include "report/errors.h"
#include "report/recorder.h"
#include "symbols/vartable.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static const char kSpanName[] = "String.pos";
static const char kMapName[] = "EndFil.map";
static const char kVarName[] = "Vars.txt";
static const char kStopName[] = "Stop.txt";
static const char kEventsName[] = "Events.jsonl";

// The variable table as it stands when the compile ends, whichever way it ends: one record a line,
// its fields separated by tabs (name, type, element type, element size, element count).
static void WriteVarTable() {
    std::FILE *f = std::fopen(kVarName, "wb");
    if (!f) return;
    for (int r = 1; r <= VarCount && r <= kVarTableSize; ++r) {
        const VarRecord &v = VarTable[r];
        std::fprintf(f, "%s\t%s\t%s\t%u\t%u\n", v.Name.c_str(), v.TypeName.c_str(), v.ElemTypeName.c_str(),
                     unsigned{v.ElemSize}, unsigned{v.ElemCount});
    }
    std::fclose(f);
}

// Where the syntax phase stood when the compile ended: the line and the current token (empty when the
// syntax phase never read one), for the page to mark the token at which an error stopped it; then the
// line and the column at which the compile stopped, the place pas86 --check tells.
static void WriteStop() {
    std::FILE *f = std::fopen(kStopName, "wb");
    if (!f) return;
    const uint32_t line = StopLine();
    const std::string token(CurrentTokenText());
    std::fprintf(f, "%u\t%s\t%u\t%zu\n", unsigned{TokenLineNo}, token.c_str(), unsigned{line},
                 StopColumn(line));
    std::fclose(f);
}

// The events of the compile for the page's replay, one JSON object a line, whichever way it ends.
static void WriteEvents() {
    std::FILE *f = std::fopen(kEventsName, "wb");
    if (!f) return;
    for (const CompileEvent &e : RecordedEvents()) {
        const std::string line = EventJson(e) + '\n';
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
}

// `pas86-module [--events] FILE`: the events are recorded only when the page asks for its replay.
int main(int argc, char **argv) {
    const bool events = argc == 3 && std::string(argv[1]) == "--events";
    if (argc != 2 && !events) return kIoFailureExit;
    ConsoleInit();
    setenv("PAS86_SOURCE", "utf8", 1);
    std::atexit(WriteVarTable);
    std::atexit(WriteStop);
    if (events) {
        std::atexit(WriteEvents);
        StartRecorder();
    }
    if (!RecordTokenSpans(kSpanName) || !RecordListingMap(kMapName)) FailIo("cannot create the page's files");
    CompileProgram(DialogueMode::Batch, argv[argc - 1]);
    EndProcess(0);
}
