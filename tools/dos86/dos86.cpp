// The machine around the processor: loading, the step budget, the faults as dos86 reports them, and a
// whole run with a time limit.
#include "dos86.h"

#include "machine_state.h"
#include "mz_loader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

// Wraps the emulated processor in a loadable machine. Load fills memory and registers, and Run
// then alternates between letting the processor execute a slice and having AfterStop turn each
// processor stop into a service call, a fault or another round. Endings with a fault pass through
// Fault, which writes the text and place before End marks the run over and saves any recording.
// Everything is kept in one State, whose `ended` flag stops further execution until the next Load.
// Dos86RunToEnd drives Run against a clock, and Dos86Run joins loading, devices, budget and
// result.
static constexpr const char *kFaultAt = " at %04X:%04X";
static constexpr const char *kOutsideMemory = "memory access outside 1 MiB (address %06llXh)";
static constexpr const char *kStepBudget = "step budget of %llu instructions used up";
static constexpr const char *kTimeLimit = "time limit of %llu s of processor time used up";
static constexpr const char *kPortInput = "unsupported IN from I/O port %04llXh";
static constexpr const char *kPortOutput = "unsupported OUT to I/O port %04llXh";

// The processor's faults that need no number, by their stop.
struct FaultName {
    CpuStop stop;
    const char *text;
};
// Stops whose message carries a number, an address or a port, are not here; AfterStop formats
// those in cases of their own.
static constexpr std::array<FaultName, 6> kFaultNames = {{
    {CpuStop::kDivisionFault, "division fault"},
    {CpuStop::kInvalidOpcode, "invalid opcode"},
    {CpuStop::kBoundRange, "BOUND range exceeded"},
    {CpuStop::kGeneralProtection, "general protection fault"},
    {CpuStop::kSingleStep, "single-step trap"},
    {CpuStop::kHalted, "HLT with interrupts disabled"},
}};

// The steps between two looks at the clock in Dos86RunToEnd: each slice aims at a millisecond or two of
// processor time; fewer steps when a slice took longer, more when it took less. Even the slowest steps
// there are (a few tens of nanoseconds in an optimised build) fill the largest slice in some 20 ms.
static constexpr uint64_t kFirstSlice = uint64_t{1} << 12;
static constexpr uint64_t kSmallestSlice = uint64_t{1} << 10;
// Doubling from the first slice lands exactly on this bound, as halving does on the smallest,
// because all three are powers of two.
static constexpr uint64_t kLargestSlice = uint64_t{1} << 20;
static constexpr double kShortSlice = 0.0005, kLongSlice = 0.002;

// The work a service counts for in a slice besides its bytes, about that of a call to the host.
static constexpr uint64_t kServiceWork = 256;

// Looked up at each Load; when it is unset or empty, nothing is recorded.
static constexpr const char *kRecordVariable = "DOS86_RECORD";

// Names a recorded run after its executable and keys, so that a run made twice is kept once.
static std::string RecordName(const std::string &exe, const std::string &keys) {
    // One hash runs on through both strings. The cast to uint8_t keeps a negative char from being
    // sign-extended into the upper bits, so names agree whether char is signed or not.
    uint64_t hash = 0xCBF29CE484222325u;
    for (const std::string *part : {&exe, &keys})
        for (char c : *part) hash = (hash ^ static_cast<uint8_t>(c)) * 0x100000001B3u;
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

static void Record(const Dos86Machine::State &s) {
    // With an error code passed in, a folder that cannot be made is reported there instead of by
    // an exception, so it does not disturb the run's result.
    std::error_code ignored;
    std::filesystem::create_directories(s.recordFolder, ignored);
    std::string base = s.recordFolder + "/" + RecordName(s.recordedExe, s.recordedKeys);
    std::ofstream(base + ".keys", std::ios::binary) << s.recordedKeys;
    std::ofstream(base + ".exe", std::ios::binary) << s.recordedExe;
}

// A second call would replace the stop and exit code, so Run and StopForTimeLimit test `ended`
// first.
void Dos86Machine::State::End(Dos86Stop stop, int code) {
    ended = true;
    endStop = stop;
    exitCode = code;
    if (!recordFolder.empty()) Record(*this);
}

// A format that takes one number leaves `second` unused. The formats need the ll length, since
// both values are passed as unsigned long long.
std::string Describe(const char *format, unsigned long long first, unsigned long long second) {
    char text[160];
    std::snprintf(text, sizeof text, format, first, second);
    return text;
}

// The place is appended to `what`: "division fault" with CS 1011h and IP 000Eh gives "division
// fault at 1011:000E".
void Dos86Machine::State::Fault(int code, uint16_t cs, uint16_t ip, const std::string &what) {
    char where[16];
    std::snprintf(where, sizeof where, kFaultAt, cs, ip);
    fault = what + where;
    End(Dos86Stop::kFault, code);
}

Dos86Machine::Dos86Machine() : state_(std::make_unique<State>()) {}

// Defined here, where State is a complete type, because the unique_ptr has to delete it.
Dos86Machine::~Dos86Machine() = default;

bool Dos86Machine::Load(const uint8_t *file, size_t size, std::string &error) {
    State &s = *state_;
    // Clears what an earlier program left behind. The counters restart as well, but the step
    // budget and the attached devices carry over.
    std::memset(s.cpu.Memory(), 0, kDos86MemorySize);
    s.loaded = false;
    s.ended = false;
    s.steps = 0;
    s.instructions = 0;
    s.fault.clear();
    LoadedProgram program{};
    if (!LoadMzProgram(file, size, s.cpu.Memory(), kDos86MemorySize, program, error)) return false;
    const char *record = std::getenv(kRecordVariable);
    s.recordFolder = record != nullptr ? record : "";
    // A copy, because the recording is written only at the end, when the caller's buffer may be
    // gone.
    if (!s.recordFolder.empty()) s.recordedExe.assign(reinterpret_cast<const char *>(file), size);
    s.recordedKeys.clear();
    for (CpuReg reg : {kAX, kCX, kDX, kBX, kBP, kSI, kDI}) s.cpu.SetReg(reg, 0);
    s.cpu.SetSeg(kDS, program.pspSegment);
    s.cpu.SetSeg(kES, program.pspSegment);
    s.cpu.SetSeg(kSS, program.ss);
    s.cpu.SetReg(kSP, program.sp);
    s.cpu.SetSeg(kCS, program.cs);
    s.cpu.SetIp(program.ip);
    s.cpu.SetFlags(0x0202); // interrupts enabled, as DOS starts a program
    s.loaded = true;
    return true;
}

void Dos86Machine::Attach(Dos86Keyboard *keyboard, Dos86Screen *screen) {
    state_->keyboard = keyboard;
    state_->screen = screen;
}

void Dos86Machine::SetStepBudget(uint64_t steps) {
    state_->stepBudget = steps;
}

// The fault a processor stop stands for, or the service it calls. Returns true when the run goes on.
static bool AfterStop(Dos86Machine::State &s, CpuStop stop, Dos86Stop &result) {
    Cpu8086 &cpu = s.cpu;
    const CpuEvent &event = cpu.Event();
    // Taken before a service runs: CS:IP still points at the INT here, and faults are reported at
    // this place.
    uint16_t cs = cpu.Seg(kCS), ip = cpu.Ip();
    switch (stop) {
    case CpuStop::kCount:
        return true;
    case CpuStop::kInterrupt:
        s.serviceWork = kServiceWork;
        switch (RunService(s, event)) {
        case ServiceResult::kDone:
            // IP moves past the INT only once the service is done, wrapping within 16 bits.
            cpu.SetIp(static_cast<uint16_t>(ip + event.length));
            ++s.steps;
            ++s.instructions;
            return true;
        // Neither IP nor the counters move, so the next Run meets the same INT again.
        case ServiceResult::kWaitingForKey:
            result = Dos86Stop::kWaitingForKey;
            return false;
        case ServiceResult::kEnded:
            // A normal exit completes its instruction and is counted; other endings inside a
            // service are not.
            if (s.endStop == Dos86Stop::kExited) {
                ++s.steps;
                ++s.instructions;
            }
            return false;
        }
        return false;
    case CpuStop::kOutsideMemory:
        s.Fault(kDos86ExitEmulatorFault, cs, ip, Describe(kOutsideMemory, event.address));
        return false;
    case CpuStop::kPortAccess:
        s.Fault(kDos86ExitEmulatorFault, cs, ip,
                Describe(event.output ? kPortOutput : kPortInput, event.port));
        return false;
    default:
        for (const FaultName &name : kFaultNames)
            if (name.stop == stop) s.Fault(kDos86ExitEmulatorFault, cs, ip, name.text);
        return false;
    }
}

Dos86Stop Dos86Machine::Run(uint64_t maxSteps) {
    State &s = *state_;
    uint64_t left = maxSteps;
    while (!s.ended) {
        // Tested before `left`, so a program that has used its budget faults even on Run(0).
        if (s.steps >= s.stepBudget) {
            s.Fault(kDos86ExitStepBudget, s.cpu.Seg(kCS), s.cpu.Ip(), Describe(kStepBudget, s.stepBudget));
            break;
        }
        if (left == 0) return Dos86Stop::kSliceDone;
        // Capped by the remaining budget as well, so the subtraction above cannot go below zero.
        uint64_t slice = std::min(left, s.stepBudget - s.steps);
        uint64_t steps = 0, instructions = 0;
        CpuStop stop = s.cpu.Run(slice, steps, instructions);
        s.steps += steps;
        s.instructions += instructions;
        left -= std::min(left, steps);
        Dos86Stop result = Dos86Stop::kSliceDone;
        uint64_t before = s.steps;
        s.serviceWork = 0;
        if (!AfterStop(s, stop, result)) {
            // Not ended means the program waits for a key; otherwise the stop stored by End is
            // returned below.
            if (!s.ended) return result;
            break;
        }
        // A service adds its extra work here, but only its step to s.steps. With 100 left, one
        // step plus 256 of work brings `left` to 0 instead of wrapping, and the slice is done.
        left -= std::min(left, s.steps - before + s.serviceWork);
    }
    return s.endStop;
}

void Dos86Machine::StopForTimeLimit(uint64_t seconds) {
    State &s = *state_;
    if (!s.ended) s.Fault(kDos86ExitStepBudget, s.cpu.Seg(kCS), s.cpu.Ip(), Describe(kTimeLimit, seconds));
}

bool Dos86Machine::Ended() const {
    return state_->ended;
}

int Dos86Machine::ExitCode() const {
    return state_->exitCode;
}

const std::string &Dos86Machine::Fault() const {
    return state_->fault;
}

uint64_t Dos86Machine::Instructions() const {
    return state_->instructions;
}

uint64_t Dos86Machine::Steps() const {
    return state_->steps;
}

Dos86Registers Dos86Machine::Registers() const {
    const Cpu8086 &c = state_->cpu;
    // The order must follow the fields of Dos86Registers, as this is a plain aggregate.
    return {c.Reg(kAX), c.Reg(kCX), c.Reg(kDX), c.Reg(kBX), c.Reg(kSP), c.Reg(kBP), c.Reg(kSI),
            c.Reg(kDI), c.Seg(kES), c.Seg(kCS), c.Seg(kSS), c.Seg(kDS), c.Ip(),     c.Flags()};
}

void Dos86Machine::SetRegisters(const Dos86Registers &v) {
    Cpu8086 &c = state_->cpu;
    // Ordered by CpuReg value, since the loop casts its index to the register.
    const uint16_t regs[8] = {v.ax, v.cx, v.dx, v.bx, v.sp, v.bp, v.si, v.di};
    for (int i = 0; i < 8; ++i) c.SetReg(static_cast<CpuReg>(i), regs[i]);
    c.SetSeg(kES, v.es);
    c.SetSeg(kCS, v.cs);
    c.SetSeg(kSS, v.ss);
    c.SetSeg(kDS, v.ds);
    c.SetIp(v.ip);
    c.SetFlags(v.flags);
}

uint8_t Dos86Machine::ReadMemory(uint32_t linear) const {
    return linear < kDos86MemorySize ? state_->cpu.Memory()[linear] : 0;
}

const uint8_t *Dos86Machine::Memory() const {
    return state_->cpu.Memory();
}

uint8_t *Dos86Machine::Memory() {
    return state_->cpu.Memory();
}

void Dos86Machine::WatchWrites(WriteWatch watch, void *context) {
    state_->cpu.WatchWrites(watch, context);
}

void Dos86RunToEnd(Dos86Machine &machine, uint64_t seconds, double (*processorSeconds)(), bool (*stop)()) {
    const double limit = static_cast<double>(seconds);
    double used = 0;
    uint64_t slice = kFirstSlice;
    while (!machine.Ended()) {
        double before = processorSeconds();
        machine.Run(slice);
        double took = processorSeconds() - before;
        used += took;
        // The clock is read only between slices, so the limit can be overrun by one slice. A true
        // `stop` gives the same time-limit fault.
        if (!machine.Ended() && (used >= limit || (stop && stop()))) machine.StopForTimeLimit(seconds);
        // A slice of 4096 steps that took 0.3 ms becomes 8192, one that took 3 ms becomes 2048,
        // and one in between stays.
        if (took < kShortSlice && slice < kLargestSlice)
            slice *= 2;
        else if (took > kLongSlice && slice > kSmallestSlice)
            slice /= 2;
    }
}

Dos86Outcome Dos86Run(const uint8_t *file, size_t size, Dos86Keyboard &keyboard, Dos86Screen &screen,
                      const Dos86Limits &limits) {
    Dos86Machine machine;
    // Preset to the result for a refused executable; Load writes its reason straight into `fault`.
    Dos86Outcome outcome{Dos86Stop::kHostError, kDos86ExitHostError, {}, false, 0};
    if (!machine.Load(file, size, outcome.fault)) return outcome;
    outcome.loaded = true;
    machine.Attach(&keyboard, &screen);
    machine.SetStepBudget(limits.steps);
    // The process's processor time; a key that keeps the program waiting costs none.
    Dos86RunToEnd(machine, limits.seconds, [] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; });
    // The machine has ended, so this executes nothing and just returns the stored stop.
    outcome.stop = machine.Run(0);
    outcome.exitCode = machine.ExitCode();
    outcome.fault = machine.Fault();
    outcome.instructions = machine.Instructions();
    return outcome;
}
