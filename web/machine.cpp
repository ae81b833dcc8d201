// The assembler and the DOS machine on the explorer page: asm86 and dos86 as libraries, driven by the
// page through a few C functions. The machine runs in slices that the page asks for, so the page never
// waits; the keys the page hands over wait in a queue, and a program that reads a key before one has
// come stops its slice until the page has one.
#include "report/outputfiles.h"
#include "tools/asm86/asm86.h"
#include "tools/dos86/dos86.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <emscripten.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The page's screen: the text and the two BIOS services. The text is a view of the module's memory,
// valid during the call only.
EM_JS(void, ScreenWrite, (const char *text, size_t size),
      { Module.onScreenWrite(HEAPU8.subarray(text, text + size)); });
EM_JS(void, ScreenCursor, (unsigned row, unsigned column), { Module.onScreenCursor(row, column); });
EM_JS(void, ScreenScroll, (unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines),
      { Module.onScreenScroll(top, left, bottom, right, lines); });

namespace {

// The text is gathered and handed over once a slice of the machine ends (or this much has come, or a
// BIOS service must follow it): a program that prints line after line costs the page one conversion a
// slice, not one a line.
constexpr size_t kScreenBatch = 1 << 16;

class PageScreen : public Dos86Screen {
  public:
    bool Write(std::string_view cp866) override {
        text_.append(cp866);
        if (text_.size() >= kScreenBatch) Flush();
        return true;
    }
    bool SetCursor(unsigned row, unsigned column) override {
        Flush();
        ScreenCursor(row, column);
        return true;
    }
    bool ScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines,
                      uint8_t) override {
        Flush();
        ScreenScroll(top, left, bottom, right, lines);
        return true;
    }
    void Flush() {
        if (text_.empty()) return;
        ScreenWrite(text_.data(), text_.size());
        text_.clear();
    }
    void Discard() { text_.clear(); }

  private:
    std::string text_;
};

class PageKeyboard : public Dos86Keyboard {
  public:
    std::deque<uint8_t> keys;
    bool ended = false;

    Dos86Key Read(uint8_t &key) override {
        if (!keys.empty()) {
            key = keys.front();
            keys.pop_front();
            return Dos86Key::kKey;
        }
        return ended ? Dos86Key::kEndOfInput : Dos86Key::kNoneYet;
    }
};

asm86::Assembly gAssembly;
std::string gAssemblyError;
// For each line of the listing: the linear address of its bytes once loaded, and their count (0 for a
// line without bytes).
std::vector<uint32_t> gLineMap;

PageScreen gScreen;
PageKeyboard gKeyboard;
std::unique_ptr<Dos86Machine> gMachine;
std::string gLoadError;
uint16_t gRegisters[14];

uint16_t Word(const std::string &bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t Linear(const Dos86Registers &r) {
    return (uint32_t{r.cs} << 4) + r.ip;
}

} // namespace

extern "C" {

// Assembles the listing (code page 866 bytes); returns the number of errors. The first of them, as
// asm86 reports it, is pas86_assembly_error().
EMSCRIPTEN_KEEPALIVE int pas86_assemble(const char *text, size_t size) {
    gAssembly = asm86::Assemble(std::string_view(text, size));
    gAssemblyError = gAssembly.Ok() ? "" : asm86::FormatDiagnostic(kAsmFileName, gAssembly.errors.front());
    return static_cast<int>(gAssembly.errors.size());
}

EMSCRIPTEN_KEEPALIVE const char *pas86_assembly_error() {
    return gAssemblyError.c_str();
}

EMSCRIPTEN_KEEPALIVE const char *pas86_executable() {
    return gAssembly.executable.data();
}

EMSCRIPTEN_KEEPALIVE size_t pas86_executable_size() {
    return gAssembly.executable.size();
}

// Loads the program last assembled into a new machine; false with pas86_fault() telling why.
EMSCRIPTEN_KEEPALIVE bool pas86_load() {
    gMachine = std::make_unique<Dos86Machine>();
    gScreen.Discard();
    gKeyboard.keys.clear();
    gKeyboard.ended = false;
    gMachine->Attach(&gKeyboard, &gScreen);
    const std::string &exe = gAssembly.executable;
    if (!gMachine->Load(reinterpret_cast<const uint8_t *>(exe.data()), exe.size(), gLoadError)) return false;
    gLoadError.clear();
    // The load segment: where the program's CS now is, less the CS its header gives.
    const uint32_t loadSegment = static_cast<uint16_t>(gMachine->Registers().cs - Word(exe, 0x16));
    gLineMap.assign(2 * gAssembly.lines.size(), 0);
    for (size_t i = 0; i < gAssembly.lines.size(); ++i) {
        const asm86::LineInfo &l = gAssembly.lines[i];
        if (!l.emits || l.segment < 0 || l.bytes.empty()) continue;
        gLineMap[2 * i] = ((loadSegment + gAssembly.segments[l.segment].paragraph) << 4) + l.offset;
        gLineMap[2 * i + 1] = static_cast<uint32_t>(l.bytes.size());
    }
    return true;
}

EMSCRIPTEN_KEEPALIVE const uint32_t *pas86_line_map() {
    return gLineMap.data();
}

EMSCRIPTEN_KEEPALIVE size_t pas86_line_count() {
    return gLineMap.size() / 2;
}

// Takes at most `instructions` steps (an instruction, or one element of a repeated string instruction,
// so that a slice is a bounded amount of work); returns the Dos86Stop.
EMSCRIPTEN_KEEPALIVE int pas86_run(uint32_t instructions) {
    if (!gMachine || gMachine->Ended()) return static_cast<int>(Dos86Stop::kExited);
    const Dos86Stop stop = gMachine->Run(instructions);
    gScreen.Flush();
    return static_cast<int>(stop);
}

// Takes one step after another while CS:IP stays within the linear addresses [from, to), at most
// `instructions` of them; returns the Dos86Stop of the last. A repeated string instruction takes its
// elements one step each and stays on its line until it has ended.
EMSCRIPTEN_KEEPALIVE int pas86_step(uint32_t from, uint32_t to, uint32_t instructions) {
    if (!gMachine || gMachine->Ended()) return static_cast<int>(Dos86Stop::kExited);
    Dos86Stop stop = Dos86Stop::kSliceDone;
    for (uint32_t n = 0; n < instructions; ++n) {
        stop = gMachine->Run(1);
        if (stop != Dos86Stop::kSliceDone) break;
        const uint32_t at = Linear(gMachine->Registers());
        if (at < from || at >= to) break;
    }
    gScreen.Flush();
    return static_cast<int>(stop);
}

// Hands a key (code page 866, Enter 0Dh) to the program.
EMSCRIPTEN_KEEPALIVE void pas86_key(int key) {
    gKeyboard.keys.push_back(static_cast<uint8_t>(key));
}

// No more keys will come: a program that reads one gets 1Ah, as at the end of a pipe.
EMSCRIPTEN_KEEPALIVE void pas86_end_of_input() {
    gKeyboard.ended = true;
}

// AX CX DX BX SP BP SI DI ES CS SS DS IP FLAGS.
EMSCRIPTEN_KEEPALIVE const uint16_t *pas86_registers() {
    if (!gMachine) return gRegisters;
    const Dos86Registers r = gMachine->Registers();
    const uint16_t values[14] = {r.ax, r.cx, r.dx, r.bx, r.sp, r.bp, r.si,
                                 r.di, r.es, r.cs, r.ss, r.ds, r.ip, r.flags};
    for (int i = 0; i < 14; ++i) gRegisters[i] = values[i];
    return gRegisters;
}

EMSCRIPTEN_KEEPALIVE const uint8_t *pas86_memory() {
    return gMachine ? gMachine->Memory() : nullptr;
}

EMSCRIPTEN_KEEPALIVE int pas86_exit_code() {
    return gMachine ? gMachine->ExitCode() : 0;
}

EMSCRIPTEN_KEEPALIVE const char *pas86_fault() {
    if (!gLoadError.empty() || !gMachine) return gLoadError.c_str();
    return gMachine->Fault().c_str();
}

EMSCRIPTEN_KEEPALIVE double pas86_instructions() {
    return gMachine ? static_cast<double>(gMachine->Instructions()) : 0;
}

} // extern "C"

namespace {

// What pas86_run_lines returns when the program has reached the start of a line it was to stop at.
constexpr int kAtLine = 100;
uint32_t gLineNow = 0;

int RunLines(const uint16_t *lineOf, const uint8_t *breaks, int anyLine, uint32_t instructions) {
    for (uint32_t n = 0; n < instructions; ++n) {
        const Dos86Stop stop = gMachine->Run(1);
        if (stop != Dos86Stop::kSliceDone) return static_cast<int>(stop);
        const uint32_t line = lineOf[Linear(gMachine->Registers()) & (kDos86MemorySize - 1)];
        if (line == 0 || line == gLineNow) continue;
        gLineNow = line;
        if (anyLine || breaks[line]) return kAtLine;
    }
    return static_cast<int>(Dos86Stop::kSliceDone);
}

} // namespace

extern "C" {

// Runs one instruction after another, at most `instructions` of them, until CS:IP enters a source line
// other than the line `current` it stands on: with `anyLine` any line, otherwise a line marked in
// `breaks` (indexed by line number). `lineOf` gives the source line of every linear address of the
// program's code (0 for code of no line, such as the run-time routines, which leaves the current line
// as it was). Returns kAtLine for such a stop, the Dos86Stop otherwise; the line at the end is
// pas86_line_now().
EMSCRIPTEN_KEEPALIVE int pas86_run_lines(const uint16_t *lineOf, const uint8_t *breaks, int anyLine,
                                         uint32_t instructions, uint32_t current) {
    gLineNow = current;
    if (!gMachine || gMachine->Ended()) return static_cast<int>(Dos86Stop::kExited);
    const int stop = RunLines(lineOf, breaks, anyLine, instructions);
    gScreen.Flush();
    return stop;
}

EMSCRIPTEN_KEEPALIVE uint32_t pas86_line_now() {
    return gLineNow;
}

} // extern "C"
