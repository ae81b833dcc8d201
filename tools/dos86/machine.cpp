#include "machine.h"

#include "console.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>
#include <thread>
#include <unicorn/unicorn.h>
#include <unistd.h>

// Instructions run per call into the emulator; between calls the step budget is checked.
static constexpr uint64_t kSliceSteps = 10'000'000;
// An address no real-mode program reaches, so the emulator stops only by count or by a service.
static constexpr uint64_t kNeverReached = 0x200000;

static constexpr uint8_t kEndOfInputKey = 0x1A;
static constexpr uint8_t kTextEnd = '$';

struct CpuExceptionName {
    uint32_t number;
    std::string_view name;
};

// Processor exceptions a real-mode program can raise, by interrupt number.
static constexpr std::array<CpuExceptionName, 8> kCpuExceptions = {{
    {0x00, "division fault"},
    {0x01, "single-step trap"},
    {0x04, "overflow trap"},
    {0x05, "BOUND range exceeded"},
    {0x06, "invalid opcode"},
    {0x07, "coprocessor not available"},
    {0x0C, "stack segment fault"},
    {0x0D, "general protection fault"},
}};

static constexpr uint32_t kInvalidOpcodeException = 0x06;

static std::string_view ExceptionName(uint32_t number) {
    for (const CpuExceptionName &exception : kCpuExceptions) {
        if (exception.number == number) return exception.name;
    }
    return {};
}

// Why the machine stopped the program; each text takes up to two numbers.
enum class FaultText {
    kUnsupportedFunction,
    kUnsupportedInterrupt,
    kTextPastSegment,
    kTextPastMemory,
    kProcessorException,
    kOutsideMemory,
    kStepBudget,
    kTimeLimit,
};

static constexpr std::array<const char *, 8> kFaultTexts = {
    "unsupported INT %02llXh AH=%02llXh",
    "unsupported INT %02llXh",
    "INT 21h AH=09h text at %04llX:%04llX has no '$' before the end of its segment",
    "INT 21h AH=09h text at %04llX:%04llX has no '$' before the end of memory",
    "processor exception %02llXh",
    "memory access outside 1 MiB (address %06llXh)",
    "step budget of %llu instructions used up",
    "time limit of %llu s of processor time used up",
};

static constexpr const char *kFaultLine = "dos86: %s at %04X:%04X\n";
static constexpr const char *kHostErrorLine = "dos86: %s\n";
static constexpr const char *kStartFailureLine = "dos86: cannot start the emulator: %s\n";
static constexpr const char *kEmulatorError = "emulator error: ";

enum class Stop { kRunning, kEnded, kFault, kHostError };

static uc_engine *engine = nullptr;
static std::array<uint8_t, kMemorySize> memory;
static Stop stop = Stop::kRunning;
static int exit_code = 0;
static uint64_t steps_counted = 0;
static uint64_t unmapped_address = 0;
// Some versions of the emulator leave the linear address, not the offset, in IP when they stop on a
// count or a memory fault; MachineStart finds out which kind this one is.
static bool stop_leaves_linear_ip = false;

static uint16_t Reg(int reg) {
    uint16_t value = 0;
    uc_reg_read(engine, reg, &value);
    return value;
}

static void SetReg(int reg, uint16_t value) {
    uc_reg_write(engine, reg, &value);
}

static uint8_t HighByte(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}
static uint8_t LowByte(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

static uint8_t MemoryByte(uint16_t segment, uint16_t offset) {
    size_t linear = static_cast<size_t>(segment) * 16 + offset;
    return linear < kMemorySize ? memory[linear] : 0;
}

static std::string Describe(FaultText fault, unsigned long long first = 0, unsigned long long second = 0) {
    char text[160];
    std::snprintf(text, sizeof text, kFaultTexts[static_cast<size_t>(fault)], first, second);
    return text;
}

// IP after the emulator stopped by itself (count or memory fault), as an offset within CS.
static uint16_t IpAfterStop() {
    uint32_t eip = 0;
    uc_reg_read(engine, UC_X86_REG_EIP, &eip);
    // An offset is below 10000h; a linear address lies within 64 KiB above the start of CS. Where both
    // could be (code in the lowest 64 KiB), a count stop is far more frequent than a HLT.
    uint32_t base = static_cast<uint32_t>(Reg(UC_X86_REG_CS)) * 16;
    if (stop_leaves_linear_ip && eip >= base && eip - base <= 0xFFFF) eip -= base;
    return static_cast<uint16_t>(eip);
}

static void Fault(const std::string &what, uint16_t segment, uint16_t offset) {
    ScreenFlush();
    std::fprintf(stderr, kFaultLine, what.c_str(), segment, offset);
    stop = Stop::kFault;
    exit_code = kExitEmulatorFault;
    uc_emu_stop(engine);
}

static void HostFailure() {
    std::fprintf(stderr, kHostErrorLine, ConsoleError().c_str());
    stop = Stop::kHostError;
    exit_code = kExitHostError;
    uc_emu_stop(engine);
}

static void End(int code) {
    stop = Stop::kEnded;
    exit_code = code;
    uc_emu_stop(engine);
}

// Where the INT instruction that called a service stands: IP already points past it.
static uint16_t IntInstructionIp() {
    return static_cast<uint16_t>(Reg(UC_X86_REG_IP) - 2);
}

static void UnsupportedFunction(unsigned number, uint8_t function) {
    Fault(Describe(FaultText::kUnsupportedFunction, number, function), Reg(UC_X86_REG_CS),
          IntInstructionIp());
}

// INT 21h AH=09h: the text at DS:DX up to '$', which must end within the segment.
static void WriteDollarText() {
    uint16_t ds = Reg(UC_X86_REG_DS);
    uint16_t dx = Reg(UC_X86_REG_DX);
    size_t start = static_cast<size_t>(ds) * 16 + dx;
    size_t limit = start + (0x10000 - dx);
    size_t end = start;
    while (end < limit && end < kMemorySize && memory[end] != kTextEnd) ++end;
    if (end == limit || end >= kMemorySize) {
        FaultText text = end < limit ? FaultText::kTextPastMemory : FaultText::kTextPastSegment;
        Fault(Describe(text, ds, dx), Reg(UC_X86_REG_CS), IntInstructionIp());
        return;
    }
    if (!ScreenWrite(std::string_view(reinterpret_cast<const char *>(memory.data() + start), end - start))) {
        HostFailure();
        return;
    }
    SetReg(UC_X86_REG_AX, static_cast<uint16_t>((Reg(UC_X86_REG_AX) & 0xFF00) | kTextEnd));
}

// INT 21h AH=01h: one key with echo; at the end of input DOS gives 1Ah and there is nothing to echo.
static void ReadKeyWithEcho() {
    uint8_t key = kEndOfInputKey;
    KeyRead result = KeyboardRead(key);
    if (result == KeyRead::kFailed) {
        HostFailure();
        return;
    }
    if (result == KeyRead::kEndOfInput) {
        key = kEndOfInputKey;
    } else if (!ScreenWrite(std::string_view(reinterpret_cast<const char *>(&key), 1))) {
        HostFailure();
        return;
    }
    SetReg(UC_X86_REG_AX, static_cast<uint16_t>((Reg(UC_X86_REG_AX) & 0xFF00) | key));
}

static void DosService() {
    uint16_t ax = Reg(UC_X86_REG_AX);
    switch (HighByte(ax)) {
    case 0x01:
        ReadKeyWithEcho();
        break;
    case 0x09:
        WriteDollarText();
        break;
    case 0x4C:
        End(LowByte(ax));
        break;
    default:
        UnsupportedFunction(0x21, HighByte(ax));
    }
}

static void VideoService() {
    uint16_t ax = Reg(UC_X86_REG_AX);
    uint16_t cx = Reg(UC_X86_REG_CX);
    uint16_t dx = Reg(UC_X86_REG_DX);
    bool written = true;
    switch (HighByte(ax)) {
    case 0x02:
        written = ScreenSetCursor(HighByte(dx), LowByte(dx));
        break;
    case 0x06:
        written = ScreenScrollWindow(HighByte(cx), LowByte(cx), HighByte(dx), LowByte(dx), LowByte(ax));
        break;
    default:
        UnsupportedFunction(0x10, HighByte(ax));
        return;
    }
    if (!written) HostFailure();
}

// A division fault leaves IP on the DIV or IDIV (after any prefixes); INT 0 leaves it past CD 00.
static bool IsDivisionAt(uint16_t cs, uint16_t ip) {
    static constexpr std::array<uint8_t, 11> kPrefixes = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65,
                                                          0x66, 0x67, 0xF0, 0xF2, 0xF3};
    uint16_t at = ip;
    for (int i = 0; i < 15; ++i, ++at) {
        uint8_t byte = MemoryByte(cs, at);
        bool prefix = false;
        for (uint8_t p : kPrefixes) prefix = prefix || byte == p;
        if (prefix) continue;
        uint8_t operation = (MemoryByte(cs, static_cast<uint16_t>(at + 1)) >> 3) & 7;
        return (byte == 0xF6 || byte == 0xF7) && (operation == 6 || operation == 7);
    }
    return false;
}

static void OtherInterrupt(uint32_t number) {
    uint16_t cs = Reg(UC_X86_REG_CS);
    uint16_t ip = Reg(UC_X86_REG_IP);
    bool software = MemoryByte(cs, static_cast<uint16_t>(ip - 2)) == 0xCD &&
                    MemoryByte(cs, static_cast<uint16_t>(ip - 1)) == number;
    bool one_byte = (number == 3 && MemoryByte(cs, static_cast<uint16_t>(ip - 1)) == 0xCC) ||
                    (number == 4 && MemoryByte(cs, static_cast<uint16_t>(ip - 1)) == 0xCE);
    if (number == 0 && IsDivisionAt(cs, ip)) software = false;
    if (software || one_byte) {
        Fault(Describe(FaultText::kUnsupportedInterrupt, number), cs,
              static_cast<uint16_t>(ip - (software ? 2 : 1)));
        return;
    }
    std::string_view name = ExceptionName(number);
    Fault(name.empty() ? Describe(FaultText::kProcessorException, number) : std::string(name), cs, ip);
}

// The emulator ends the process with abort() when it translates some invalid encodings (a far CALL or
// JMP through a register, FF /3 and FF /5 with a register operand) instead of raising an invalid
// opcode. An abort while the emulator's own code runs, outside the callbacks below, is that fault.
static volatile sig_atomic_t in_emulator = 0;

struct InCallback {
    InCallback() { in_emulator = 0; }
    ~InCallback() { in_emulator = 1; }
};

static void OnEmulatorAbort(int) {
    if (!in_emulator) {
        std::signal(SIGABRT, SIG_DFL);
        std::raise(SIGABRT);
        return;
    }
    in_emulator = 0;
    // CS:IP is the start of the block of code being translated: the instruction is there or after it.
    Fault(std::string(ExceptionName(kInvalidOpcodeException)), Reg(UC_X86_REG_CS), IpAfterStop());
    ConsoleFinish();
    _exit(kExitEmulatorFault);
}

static void OnInterrupt(uc_engine *, uint32_t number, void *) {
    InCallback inCallback;
    switch (number) {
    case 0x20:
        End(0);
        break;
    case 0x21:
        DosService();
        break;
    case 0x10:
        VideoService();
        break;
    default:
        OtherInterrupt(number);
    }
}

static bool OnUnmapped(uc_engine *, uc_mem_type, uint64_t address, int, int64_t, void *) {
    InCallback inCallback;
    unmapped_address = address;
    return false;
}

static void OnInstruction(uc_engine *, uint64_t, uint32_t, void *) {
    InCallback inCallback;
    ++steps_counted;
}

// Runs one NOP at a known place in the BIOS area and looks at what the emulator leaves in IP.
static void ProbeStopAddress() {
    static constexpr uint16_t kProbeSegment = 0xF000;
    memory[static_cast<size_t>(kProbeSegment) * 16] = 0x90;
    SetReg(UC_X86_REG_CS, kProbeSegment);
    SetReg(UC_X86_REG_IP, 0);
    uc_emu_start(engine, static_cast<uint64_t>(kProbeSegment) * 16, kNeverReached, 0, 1);
    uint32_t eip = 0;
    uc_reg_read(engine, UC_X86_REG_EIP, &eip);
    stop_leaves_linear_ip = eip != 1;
}

bool MachineStart() {
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &engine);
    if (err == UC_ERR_OK) err = uc_mem_map_ptr(engine, 0, kMemorySize, UC_PROT_ALL, memory.data());
    uc_hook hook;
    if (err == UC_ERR_OK)
        err = uc_hook_add(engine, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(OnInterrupt), nullptr, 1, 0);
    if (err == UC_ERR_OK) {
        err = uc_hook_add(engine, &hook, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void *>(OnUnmapped), nullptr,
                          1, 0);
    }
    if (err != UC_ERR_OK) {
        std::fprintf(stderr, kStartFailureLine, uc_strerror(err));
        return false;
    }
    ProbeStopAddress();
    return true;
}

uint8_t *MachineMemory() {
    return memory.data();
}

static void StoppedByEmulator(uc_err err) {
    uint16_t cs = Reg(UC_X86_REG_CS);
    switch (err) {
    case UC_ERR_INSN_INVALID:
        Fault(std::string(ExceptionName(kInvalidOpcodeException)), cs, Reg(UC_X86_REG_IP));
        break;
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
        Fault(Describe(FaultText::kOutsideMemory, unmapped_address), cs, IpAfterStop());
        break;
    case UC_ERR_FETCH_UNMAPPED: {
        // The emulator's IP is where the block of code began; the fetch address is closer to the truth.
        uint64_t base = static_cast<uint64_t>(cs) * 16;
        bool within_cs = unmapped_address >= base && unmapped_address - base <= 0xFFFF;
        uint16_t ip = within_cs ? static_cast<uint16_t>(unmapped_address - base) : IpAfterStop();
        Fault(Describe(FaultText::kOutsideMemory, unmapped_address), cs, ip);
        break;
    }
    default:
        Fault(kEmulatorError + std::string(uc_strerror(err)), cs, IpAfterStop());
    }
}

// Stops the emulator once the thread that runs it has used up its processor time. Some code (code that
// rewrites itself, say) is emulated so slowly that the step budget alone would take days to run out.
// Time spent waiting for a key uses no processor time and so does not count.
class TimeLimit {
  public:
    explicit TimeLimit(uint64_t seconds) : limit_(std::chrono::seconds(seconds)) {
        pthread_getcpuclockid(pthread_self(), &clock_);
        watchdog_ = std::thread([this] { Watch(); });
    }
    ~TimeLimit() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watchdog_.join();
    }
    bool Expired() const { return expired_.load(); }

  private:
    std::chrono::nanoseconds Used() const {
        timespec t{};
        clock_gettime(clock_, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    void Watch() {
        static constexpr auto kPoll = std::chrono::milliseconds(20);
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, kPoll, [this] { return done_; })) {
            if (Used() < limit_) continue;
            // The flag first: a stop that comes between two slices is seen before the next one starts.
            // Stopping again on every poll covers a slice that started just before the flag was set.
            expired_.store(true);
            uc_emu_stop(engine);
        }
    }

    std::chrono::nanoseconds limit_;
    clockid_t clock_{};
    std::atomic<bool> expired_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watchdog_;
};

int MachineRun(const LoadedProgram &program, uint64_t step_budget, uint64_t time_limit_seconds,
               bool count_steps, uint64_t &steps_run) {
    static constexpr std::array<int, 7> kZeroedRegisters = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX,
                                                            UC_X86_REG_DX, UC_X86_REG_SI, UC_X86_REG_DI,
                                                            UC_X86_REG_BP};
    for (int reg : kZeroedRegisters) SetReg(reg, 0);
    SetReg(UC_X86_REG_DS, program.psp_segment);
    SetReg(UC_X86_REG_ES, program.psp_segment);
    SetReg(UC_X86_REG_SS, program.ss);
    SetReg(UC_X86_REG_SP, program.sp);
    SetReg(UC_X86_REG_CS, program.cs);
    SetReg(UC_X86_REG_IP, program.ip);
    SetReg(UC_X86_REG_FLAGS, 0x0202); // interrupts enabled, as DOS starts a program
    if (count_steps) {
        uc_hook hook;
        uc_hook_add(engine, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(OnInstruction), nullptr, 1, 0);
    }

    std::signal(SIGABRT, OnEmulatorAbort);
    TimeLimit timeLimit(time_limit_seconds);
    uint64_t remaining = step_budget;
    uint64_t next = static_cast<uint64_t>(program.cs) * 16 + program.ip;
    while (stop == Stop::kRunning) {
        uint64_t slice = remaining < kSliceSteps ? remaining : kSliceSteps;
        in_emulator = 1;
        uc_err err = timeLimit.Expired() ? UC_ERR_OK : uc_emu_start(engine, next, kNeverReached, 0, slice);
        in_emulator = 0;
        if (stop != Stop::kRunning) break;
        if (timeLimit.Expired()) {
            Fault(Describe(FaultText::kTimeLimit, time_limit_seconds), Reg(UC_X86_REG_CS), IpAfterStop());
            exit_code = kExitStepBudget;
            break;
        }
        if (err != UC_ERR_OK) {
            StoppedByEmulator(err);
            break;
        }
        // The slice ran out (or a HLT returned early, which counts as the whole slice).
        remaining -= slice;
        uint16_t cs = Reg(UC_X86_REG_CS);
        uint16_t ip = IpAfterStop();
        if (remaining == 0) {
            Fault(Describe(FaultText::kStepBudget, step_budget), cs, ip);
            exit_code = kExitStepBudget;
            break;
        }
        next = static_cast<uint64_t>(cs) * 16 + ip;
    }
    steps_run = steps_counted;
    return exit_code;
}
