// dos86 as a library: a DOS MZ executable run on the emulated 8086 inside the caller's process, with a
// keyboard and a screen that the caller provides. The dos86 program is a thin main over it; pas86 --run,
// tests and the web page use it directly.
//
// Two ways to run:
// - Dos86Run: loads and runs a program to its end with a keyboard that waits for its keys (a terminal,
//   a pipe, a string), a step budget and a time limit.
// - Dos86Machine: the same machine in slices (Run(maxSteps)), for a caller that must not block,
//   such as a web page: when the program waits for a key that has not come yet, Run returns
//   Dos86Stop::kWaitingForKey and the same INT 21h runs again when Run is called next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Exit codes of dos86 itself; a program that ends normally gives its own code, 0 to 255.
constexpr int kDos86ExitStepBudget = 124;    // the step budget or the time limit ran out
constexpr int kDos86ExitEmulatorFault = 125; // unsupported interrupt or function, invalid opcode,
                                             // division fault, memory outside 1 MiB, I/O port,
                                             // HLT with interrupts disabled
constexpr int kDos86ExitHostError = 126;     // bad executable, or the keyboard or screen failed

// The emulated machine has 1 MiB of memory; linear addresses run from 0 to kDos86MemorySize - 1.
constexpr uint32_t kDos86MemorySize = uint32_t{1} << 20;

// The screen: everything the program shows. Each call returns false when the host could not show it;
// the run then ends with kDos86ExitHostError (the caller knows what went wrong with its own screen).
class Dos86Screen {
  public:
    virtual ~Dos86Screen() = default;
    // Code page 866 bytes: the text of INT 21h AH=09h and the echo of INT 21h AH=01h.
    virtual bool Write(std::string_view cp866) = 0;
    // INT 10h AH=02h: rows and columns count from 0 (DH, DL).
    virtual bool SetCursor(unsigned row, unsigned column) = 0;
    // INT 10h AH=06h: blank the window (lines == 0 or at least its height) or scroll it up by `lines`
    // rows, filling with `attribute` (BH); rows and columns count from 0 (CH, CL, DH, DL).
    virtual bool ScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines,
                              uint8_t attribute) = 0;
};

enum class Dos86Key {
    kKey,        // `key` holds the key, code page 866; Enter is 0Dh
    kNoneYet,    // no key has come yet: a sliced run stops with kWaitingForKey and asks again later
    kEndOfInput, // no key will ever come: the program gets 1Ah, without echo
    kFailed,     // the host's keyboard failed: the run ends with kDos86ExitHostError
};

// The keyboard: INT 21h AH=01h asks it for one key.
class Dos86Keyboard {
  public:
    virtual ~Dos86Keyboard() = default;
    virtual Dos86Key Read(uint8_t &key) = 0;
};

// The registers as the program sees them; flags as PUSHF stores them.
struct Dos86Registers {
    uint16_t ax, cx, dx, bx, sp, bp, si, di;
    uint16_t es, cs, ss, ds;
    uint16_t ip;
    uint16_t flags;
};

// Why Dos86Machine::Run returned.
enum class Dos86Stop {
    kSliceDone,     // ran the steps asked for; call Run again to go on
    kWaitingForKey, // INT 21h AH=01h found no key yet; CS:IP stays on that INT until one comes
    kExited,        // the program ended: INT 21h AH=4Ch, INT 20h or a far return to PSP:0
    kFault,         // stopped on a fault, the step budget or the time limit: see Fault()
    kHostError,     // the screen or the keyboard failed
};

class Dos86Machine {
  public:
    // A machine with 1 MiB of zeroed memory and no program; without a screen or keyboard, output is
    // dropped and the keyboard is at its end of input.
    Dos86Machine();
    ~Dos86Machine();
    Dos86Machine(const Dos86Machine &) = delete;
    Dos86Machine &operator=(const Dos86Machine &) = delete;

    // Checks the executable and loads it as DOS would: a program segment prefix at segment 1000h, the
    // load image after it with its relocations applied, the registers as DOS starts a program. Returns
    // false with a one-line reason (such as "not an MZ executable (no MZ signature)") when the bytes are
    // not a usable executable. With the environment variable DOS86_RECORD naming a folder, the
    // executable and the keys it reads are kept there when the program ends (for the lockstep tests).
    bool Load(const uint8_t *file, size_t size, std::string &error);

    // The devices stay the caller's; either may be null.
    void Attach(Dos86Keyboard *keyboard, Dos86Screen *screen);

    // The most steps the program may take in all; running out is a fault with exit code 124 ("step
    // budget of N instructions used up"). A step is an instruction, or one element of a repeated
    // string instruction (REP MOVSB with CX 1000 takes 1000 steps), so that every step is a small,
    // bounded amount of work. Default 2,000,000,000.
    void SetStepBudget(uint64_t steps);

    // Takes at most `maxSteps` steps (from CS:IP, whatever is there when no program was loaded); a
    // repeated string instruction with more elements left stops part way, with CS:IP on it, and goes on
    // in the next call. A DOS or BIOS service counts for more than its step (256 steps and the bytes of
    // its text) towards `maxSteps`, so that a slice is a bounded amount of work whatever the program
    // does; the step budget counts it once. Once it has returned kExited, kFault or kHostError the
    // program has ended, and ExitCode() and Fault() tell how.
    Dos86Stop Run(uint64_t maxSteps);

    // Ends a running program with the time-limit fault (exit code 124), for a caller that measures time.
    void StopForTimeLimit(uint64_t seconds);

    bool Ended() const;
    // 0-255 after kExited, 124 or 125 after kFault, 126 after kHostError.
    int ExitCode() const;
    // The fault as dos86 reports it after "dos86: ", without a line end, e.g.
    // "division fault at 1011:000E"; empty unless the program stopped with kFault.
    const std::string &Fault() const;
    // Instructions run to their end so far; an INT 21h that waits for a key counts once, when it has
    // its key, a repeated string instruction once, when it has ended.
    uint64_t Instructions() const;
    // Steps taken so far, as the step budget counts them.
    uint64_t Steps() const;

    // The state, for a debugger view, a trace or a test.
    Dos86Registers Registers() const;
    void SetRegisters(const Dos86Registers &registers);
    // One byte of memory at a linear address (0 beyond 1 MiB).
    uint8_t ReadMemory(uint32_t linear) const;
    // The whole memory, kDos86MemorySize bytes.
    const uint8_t *Memory() const;
    uint8_t *Memory();
    // Calls `watch` with the linear address and length of every write to memory, until called again
    // with null: for a harness that compares what an instruction wrote with another emulator.
    using WriteWatch = void (*)(void *context, uint32_t linear, uint32_t length);
    void WatchWrites(WriteWatch watch, void *context);

    struct State;

  private:
    std::unique_ptr<State> state_;
};

struct Dos86Limits {
    uint64_t steps = 2'000'000'000; // the step budget, as SetStepBudget
    uint64_t seconds = 300;         // processor time while the program runs; waiting for a key is free
};

struct Dos86Outcome {
    Dos86Stop stop;    // kExited, kFault or kHostError (also for an executable that was refused)
    int exitCode;      // as the dos86 program ends: 0-255, 124, 125 or 126
    std::string fault; // after kFault the fault text (see Dos86Machine::Fault); when `loaded` is
                       // false, the loader's reason
    bool loaded;       // false when the executable was refused (exit code 126)
    uint64_t instructions;
};

// Runs a loaded machine to its end, or to `seconds` of the processor time that `processorSeconds`
// tells (a clock of the caller's choice, such as its thread's) with the time-limit fault. The clock is
// looked at after slices of about a millisecond, sized by how long the last ones took, so that a run
// ends within a few milliseconds of its limit whatever the program does. A `stop` that answers true
// ends the run there too, as the time limit does (for a caller that is being interrupted).
void Dos86RunToEnd(Dos86Machine &machine, uint64_t seconds, double (*processorSeconds)(),
                   bool (*stop)() = nullptr);

// Loads and runs a program to its end. A keyboard that answers kNoneYet is simply asked again, so give
// it one that waits for its keys.
Dos86Outcome Dos86Run(const uint8_t *file, size_t size, Dos86Keyboard &keyboard, Dos86Screen &screen,
                      const Dos86Limits &limits = {});
