#include "lockstep.h"

#include "choices.h"

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unicorn/unicorn.h>
#include <utility>

// Unicorn 2.0.1 loses some memory of its own when code rewrites itself; the leak checker of a sanitizer
// build is told so, since it is none of the harness's.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libunicorn.so\n";
}

namespace {

constexpr uint32_t kMemory = kDos86MemorySize;
constexpr uint64_t kNeverReached = 0x200000;
constexpr uint8_t kEndOfInputKey = 0x1A;
constexpr unsigned kFlagsPatience = 4;

// Registers in Dos86Registers order, as Unicorn names them.
constexpr int kUnicornRegisters[14] = {UC_X86_REG_AX, UC_X86_REG_CX,   UC_X86_REG_DX, UC_X86_REG_BX,
                                       UC_X86_REG_SP, UC_X86_REG_BP,   UC_X86_REG_SI, UC_X86_REG_DI,
                                       UC_X86_REG_ES, UC_X86_REG_CS,   UC_X86_REG_SS, UC_X86_REG_DS,
                                       UC_X86_REG_IP, UC_X86_REG_FLAGS};
constexpr const char *kRegisterNames[14] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI",
                                            "DI", "ES", "CS", "SS", "DS", "IP", "FLAGS"};

uint16_t *Field(Dos86Registers &r, int i) {
    uint16_t *fields[14] = {&r.ax, &r.cx, &r.dx, &r.bx, &r.sp, &r.bp, &r.si,
                            &r.di, &r.es, &r.cs, &r.ss, &r.ds, &r.ip, &r.flags};
    return fields[i];
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

std::string Show(const Dos86Registers &r) {
    Dos86Registers copy = r;
    std::string text;
    for (int i = 0; i < 14; ++i)
        text += std::string(i ? " " : "") + kRegisterNames[i] + "=" + Hex(*Field(copy, i), 4);
    return text;
}

// The keys of a recorded run, then the end of input; the last one given is what Unicorn's INT 21h
// AH=01h returns too.
class Keys : public Dos86Keyboard {
  public:
    std::string keys;
    size_t next = 0;
    uint8_t last = kEndOfInputKey;
    bool lastWasKey = false;
    Dos86Key Read(uint8_t &key) override {
        lastWasKey = next < keys.size();
        if (!lastWasKey) {
            last = kEndOfInputKey;
            return Dos86Key::kEndOfInput;
        }
        key = last = static_cast<uint8_t>(keys[next++]);
        return Dos86Key::kKey;
    }
};

class Capture : public Dos86Screen {
  public:
    std::string text;
    bool Write(std::string_view cp866) override {
        text += cp866;
        return true;
    }
    bool SetCursor(unsigned, unsigned) override { return true; }
    bool ScrollWindow(unsigned, unsigned, unsigned, unsigned, unsigned, uint8_t) override { return true; }
};

// What the harness waits for from Unicorn after the core has run an instruction.
enum class Expect {
    kStep,    // the next instruction
    kService, // the interrupt `vector` handled as a service, then the next instruction
    kExit,    // the interrupt `vector` that ends the program
    kFault,   // the processor's exception `vector`, or Unicorn's error `error`
};

} // namespace

struct Lockstep::Engines {
    Dos86Machine core;
    Keys keyboard;
    Capture screen;
    uc_engine *uc = nullptr;
    bool ucBroken = false;
    std::vector<uint8_t> ucMemory = std::vector<uint8_t>(kMemory);
    std::string ucScreen;
    std::vector<std::pair<uint32_t, uint32_t>> writes;

    // The instruction the core ran last.
    Dos86Registers before{};
    uint8_t bytes[16] = {};
    uint32_t startLinear = 0;
    uint16_t undefined = 0;
    uint16_t unicornWrong = 0;
    bool repeated = false;
    bool restarted = false;    // Unicorn began the instruction again (see OnCode)
    unsigned flagsPending = 0; // instructions left for a difference in the flags to go away
    std::string flagsNote;
    Expect expect = Expect::kStep;
    uint32_t vector = 0;
    uc_err error = UC_ERR_OK;
    bool started = false;
    bool done = false;
    uint64_t limit = 0;
    LockstepOutcome outcome;
    bool trace = std::getenv("DOS86_LOCKSTEP_TRACE") != nullptr;

    Engines() {
        uc_open(UC_ARCH_X86, UC_MODE_16, &uc);
        uc_mem_map_ptr(uc, 0, kMemory, UC_PROT_ALL, ucMemory.data());
        core.Attach(&keyboard, &screen);
        core.SetStepBudget(~uint64_t{0});
    }
    ~Engines() {
        // After an abort Unicorn cannot be closed safely; it is kept for the rest of the process.
        static auto *abandoned = new std::vector<uc_engine *>;
        if (ucBroken)
            abandoned->push_back(uc);
        else
            uc_close(uc);
    }

    Dos86Registers UnicornRegisters() {
        Dos86Registers r{};
        for (int i = 0; i < 13; ++i) {
            uint16_t v = 0;
            uc_reg_read(uc, kUnicornRegisters[i], &v);
            *Field(r, i) = v;
        }
        uint32_t eflags = 0;
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &eflags);
        r.flags = static_cast<uint16_t>(eflags);
        return r;
    }

    void CopyToUnicorn() {
        std::memcpy(ucMemory.data(), core.Memory(), kMemory);
        Dos86Registers r = core.Registers();
        for (int i = 0; i < 13; ++i) uc_reg_write(uc, kUnicornRegisters[i], Field(r, i));
        // The flags go in as EFLAGS, which Unicorn also takes as the state of its lazily kept flags.
        uint32_t eflags = r.flags;
        uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
        uc_reg_write(uc, UC_X86_REG_FLAGS, &r.flags);
    }

    std::string Instruction() const {
        std::string text = Hex(before.cs, 4) + ":" + Hex(before.ip, 4) + " ";
        for (uint8_t b : bytes) text += Hex(b, 2) + " ";
        return text;
    }

    void End(bool agreed, const std::string &end, const std::string &report = "") {
        if (done) return;
        done = true;
        outcome.agreed = agreed;
        outcome.end = end;
        outcome.report = report;
        outcome.instructions = core.Instructions();
        uc_emu_stop(uc);
    }

    void Differ(const std::string &what) {
        End(false, "difference",
            what + "\n  instruction " + Instruction() + "\n  before  " + Show(before) + "\n  core    " +
                Show(core.Registers()) + "\n  unicorn " + Show(UnicornRegisters()) +
                (core.Fault().empty() ? "" : "\n  core stopped: " + core.Fault()));
    }

    // Both engines after the same instruction. In a code hook Unicorn's IP register holds the linear
    // address; the hook's address gives the offset.
    bool Compare(const uint64_t *hookAddress = nullptr) {
        Dos86Registers a = core.Registers(), b = UnicornRegisters();
        if (hookAddress != nullptr)
            b.ip = static_cast<uint16_t>(*hookAddress - static_cast<uint64_t>(b.cs) * 16);
        a.flags &= static_cast<uint16_t>(~undefined);
        b.flags &= static_cast<uint16_t>(~undefined);
        for (int i = 0; i < 13; ++i) {
            if (*Field(a, i) != *Field(b, i)) {
                Differ(std::string(kRegisterNames[i]) + " differs" + flagsNote);
                return false;
            }
        }
        // Unicorn's flags, read in a hook, are now and then wrong for an instruction or two (a stale
        // carry, mostly). A difference in the flags alone counts when it lasts or when it shows in what
        // a later instruction does with them: a jump, a sum, a pushed word.
        // Where Unicorn is known to get a flag wrong, the run ends: its flags cannot be mended in the
        // middle of a block of translated code.
        if (a.flags != b.flags && ((a.flags ^ b.flags) & ~unicornWrong) == 0) {
            End(true, "not compared further: Unicorn's flags are wrong after " + Instruction());
            return false;
        }
        if (a.flags != b.flags) {
            if (flagsPending == 0) {
                flagsNote = "\n  (the flags differed since " + Instruction() + ": core " + Hex(a.flags, 4) +
                            ", unicorn " + Hex(b.flags, 4) + ", undefined " + Hex(undefined, 4) +
                            " not compared)";
                flagsPending = kFlagsPatience;
            } else if (--flagsPending == 0) {
                Differ("FLAGS differ" + flagsNote);
                return false;
            }
        } else {
            flagsPending = 0;
            flagsNote.clear();
        }
        for (auto [address, length] : writes) {
            for (uint32_t a2 = address; a2 < address + length && a2 < kMemory; ++a2) {
                if (core.Memory()[a2] != ucMemory[a2]) {
                    Differ("memory at " + Hex(a2, 5) + "h differs: core " + Hex(core.Memory()[a2], 2) +
                           ", unicorn " + Hex(ucMemory[a2], 2));
                    return false;
                }
            }
        }
        writes.clear();
        return true;
    }

    bool SameAsBefore(uint64_t address) {
        Dos86Registers b = UnicornRegisters();
        b.ip = static_cast<uint16_t>(address - static_cast<uint64_t>(b.cs) * 16);
        return std::memcmp(&b, &before, sizeof b) == 0;
    }

    void StepCore() {
        restarted = false;
        before = core.Registers();
        startLinear = static_cast<uint32_t>(before.cs) * 16 + before.ip;
        for (uint32_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = startLinear + i < kMemory ? core.Memory()[startLinear + i] : 0;
        InstructionView view{bytes, before.cx, before.ip, before.flags};
        undefined = UndefinedFlags(view);
        unicornWrong = UnicornFlagsWrong(view);
        repeated = RepeatedString(view);
        std::string cannot = UnicornCannotRun(view);
        std::string uncompared = NotCompared(view);
        if (!uncompared.empty()) return End(true, "not compared: " + uncompared);
        // A repeated string instruction takes a step for each element: the core runs it to its end,
        // as Unicorn does before it comes to the next instruction.
        uint64_t count = core.Instructions();
        Dos86Stop stop = core.Run(1);
        while (stop == Dos86Stop::kSliceDone && core.Instructions() == count) stop = core.Run(1);
        // A repeated string instruction that writes over its own bytes: Unicorn fetches it anew for every
        // element and runs what it finds, the core, like a processor that has decoded it already, ends it.
        if (repeated) {
            for (auto [address, length] : writes)
                if (address < startLinear + 16 && address + length > startLinear)
                    return End(true, "not compared: a repeated string instruction at " + Instruction() +
                                         "writes over itself");
        }
        if (!cannot.empty()) {
            if (stop == Dos86Stop::kFault) return End(true, core.Fault() + " (" + cannot + ")");
            return Differ("the core ran an instruction it should refuse");
        }
        Decoded d = Decode(bytes);
        bool softwareInterrupt =
            d.opcode == 0xCD || d.opcode == 0xCC || (d.opcode == 0xCE && (before.flags & 0x0800));
        uint8_t number = d.opcode == 0xCD ? bytes[d.lengthOfPrefixes + 1] : d.opcode == 0xCC ? 3 : 4;
        switch (stop) {
        case Dos86Stop::kSliceDone:
            expect = softwareInterrupt ? Expect::kService : Expect::kStep;
            vector = number;
            return;
        case Dos86Stop::kExited:
            expect = softwareInterrupt ? Expect::kExit : Expect::kStep;
            vector = number;
            return;
        case Dos86Stop::kFault:
            return AfterCoreFault(view, softwareInterrupt, number);
        default:
            return Differ("the core stopped without a fault");
        }
    }

    // The core refused or faulted: a choice, an interrupt no service answers, or an exception that
    // Unicorn must raise as well.
    void AfterCoreFault(const InstructionView &view, bool softwareInterrupt, uint8_t number) {
        const std::string &fault = core.Fault();
        std::string refusal = RefusalReason(view, fault);
        if (!refusal.empty()) return End(true, fault + " (" + refusal + ")");
        if (softwareInterrupt && (fault.rfind("unsupported INT", 0) == 0 || fault.rfind("INT 21h", 0) == 0))
            return End(true, fault);
        struct Exception {
            const char *fault;
            uint32_t vector;
            uc_err error;
        };
        static constexpr Exception kExceptions[] = {
            {"division fault", 0, UC_ERR_OK},
            {"single-step trap", 1, UC_ERR_OK},
            {"BOUND range exceeded", 5, UC_ERR_OK},
            {"general protection fault", 13, UC_ERR_OK},
            {"invalid opcode", 6, UC_ERR_INSN_INVALID},
            {"memory access outside 1 MiB", 256, UC_ERR_READ_UNMAPPED},
        };
        for (const Exception &e : kExceptions) {
            if (fault.rfind(e.fault, 0) != 0) continue;
            expect = Expect::kFault;
            vector = e.vector;
            error = e.error;
            return;
        }
        (void)number;
        Differ("the core stopped with a fault Unicorn has no counterpart for");
    }

    // The core alone, for the straight run of code that Unicorn stopped on before running it: it must
    // end there, normally or on a fault (the one Unicorn foresaw, `fault`, or an earlier one).
    void RunCoreAlone(const char *fault, const std::string &why) {
        // 512 instructions, a repeated string instruction taking a step for each element.
        uint64_t start = core.Instructions();
        for (uint64_t steps = 0; steps < 512 * 0x10000 && core.Instructions() - start < 512 && !core.Ended();
             ++steps)
            core.Run(1);
        if (core.Ended()) {
            std::string how =
                core.Fault().empty() ? "exit code " + std::to_string(core.ExitCode()) : core.Fault();
            return End(true, how + " (" + why + ")");
        }
        Differ(why + ", but the core did not stop with a " + fault + " nor otherwise");
    }

    void OnCode(uint64_t address) {
        if (done) return;
        if (trace)
            std::fprintf(stderr, "hook %05llX  %s\n", static_cast<unsigned long long>(address),
                         Show(UnicornRegisters()).c_str());
        if (started) {
            // Unicorn runs a repeated string instruction one element at a time.
            if (repeated && address == startLinear) return;
            if (expect != Expect::kStep) return Differ("Unicorn ran the instruction through");
            // An instruction that writes into code translated already is begun again from its start,
            // and the hook comes again with nothing changed; once per instruction.
            if (address == startLinear && !restarted && SameAsBefore(address)) {
                restarted = true;
                return;
            }
            if (!Compare(&address)) return;
        }
        started = true;
        if (core.Steps() >= limit) return End(true, "step limit");
        StepCore();
    }

    void UnicornService() {
        uint16_t ax = 0, dx = 0, ds = 0;
        uc_reg_read(uc, UC_X86_REG_AX, &ax);
        if (vector != 0x21) return;
        if ((ax >> 8) == 0x01) {
            if (keyboard.lastWasKey) ucScreen += static_cast<char>(keyboard.last);
            ax = static_cast<uint16_t>((ax & 0xFF00) | keyboard.last);
        } else if ((ax >> 8) == 0x09) {
            uc_reg_read(uc, UC_X86_REG_DX, &dx);
            uc_reg_read(uc, UC_X86_REG_DS, &ds);
            for (uint32_t a = static_cast<uint32_t>(ds) * 16 + dx; a < kMemory && ucMemory[a] != '$'; ++a)
                ucScreen += static_cast<char>(ucMemory[a]);
            ax = static_cast<uint16_t>((ax & 0xFF00) | '$');
        }
        uc_reg_write(uc, UC_X86_REG_AX, &ax);
    }

    void OnInterrupt(uint32_t number) {
        if (done) return;
        if (expect == Expect::kService && number == vector) {
            UnicornService();
            expect = Expect::kStep;
            return;
        }
        if (expect == Expect::kExit && number == vector)
            return End(true, "exit code " + std::to_string(core.ExitCode()));
        if (expect == Expect::kFault && number == vector) {
            // After a trap the instruction has run: both states must agree.
            if (number == 1 && !Compare()) return;
            return End(true, core.Fault());
        }
        Differ("Unicorn raised interrupt " + Hex(number, 2) + "h");
    }

    // Unicorn stopped by itself: an error, or a HLT.
    bool AfterUnicornStopped(uc_err err) {
        if (done) return false;
        if (err == UC_ERR_OK) return true; // HLT: go on
        // Unicorn stops with a fetch fault as soon as it translates a block of code that runs into the
        // end of memory, before it has run the block's first instructions: the core runs them alone
        // and must stop at the end of memory.
        if (expect == Expect::kStep && err == UC_ERR_FETCH_UNMAPPED) {
            if (!Compare()) return false;
            RunCoreAlone("memory access outside 1 MiB", "Unicorn stopped on translating code that runs into "
                                                        "the end of memory");
            return false;
        }
        bool unmapped =
            err == UC_ERR_READ_UNMAPPED || err == UC_ERR_WRITE_UNMAPPED || err == UC_ERR_FETCH_UNMAPPED;
        // Unicorn reads the memory operand of some encodings before it finds them invalid.
        bool readFirst = err == UC_ERR_READ_UNMAPPED && error == UC_ERR_INSN_INVALID;
        if (expect == Expect::kFault && (err == error || (unmapped && vector == 256) || readFirst)) {
            End(true, core.Fault());
            return false;
        }
        Differ(std::string("Unicorn stopped: ") + uc_strerror(err));
        return false;
    }
};

namespace {

void OnCodeHook(uc_engine *, uint64_t address, uint32_t, void *context) {
    static_cast<Lockstep::Engines *>(context)->OnCode(address);
}

void OnInterruptHook(uc_engine *, uint32_t number, void *context) {
    static_cast<Lockstep::Engines *>(context)->OnInterrupt(number);
}

void OnWriteHook(uc_engine *, uc_mem_type, uint64_t address, int size, int64_t, void *context) {
    static_cast<Lockstep::Engines *>(context)->writes.emplace_back(static_cast<uint32_t>(address), size);
}

void OnCoreWrite(void *context, uint32_t linear, uint32_t length) {
    static_cast<Lockstep::Engines *>(context)->writes.emplace_back(linear, length);
}

// Unicorn ends the process with abort() when it translates a far CALL or JMP through a register (FF /3
// or FF /5 with a register operand) instead of raising an invalid opcode; the harness takes the abort
// back and checks that the core refuses the instruction.
sigjmp_buf UnicornAbort;

void OnUnicornAbort(int) {
    siglongjmp(UnicornAbort, 1);
}

// The address to start Unicorn at for CS:IP: it takes the offset as the address less CS * 16, with CS
// read as a signed number.
uint64_t UnicornStart(uint16_t cs, uint16_t ip) {
    return static_cast<uint64_t>(static_cast<int64_t>(ip) + static_cast<int16_t>(cs) * 16);
}

// Unicorn alone: the services and nothing else.
struct Alone {
    Lockstep::Engines *e;
    int exitCode = -1;
};

void OnInterruptAlone(uc_engine *uc, uint32_t number, void *context) {
    Alone &a = *static_cast<Alone *>(context);
    uint16_t ax = 0;
    uc_reg_read(uc, UC_X86_REG_AX, &ax);
    if (number == 0x20 || (number == 0x21 && (ax >> 8) == 0x4C)) {
        a.exitCode = number == 0x20 ? 0 : ax & 0xFF;
        uc_emu_stop(uc);
        return;
    }
    if (number == 0x21 && (ax >> 8) == 0x01) {
        uint8_t key = 0;
        a.e->keyboard.Read(key);
        a.e->vector = 0x21;
        a.e->UnicornService();
        return;
    }
    if (number == 0x21 || number == 0x10) {
        a.e->vector = number;
        a.e->UnicornService();
        return;
    }
    uc_emu_stop(uc);
}

} // namespace

Lockstep::Lockstep() : engines_(std::make_unique<Engines>()) {}

Lockstep::~Lockstep() = default;

bool Lockstep::LoadProgram(const std::vector<uint8_t> &exe, const std::string &keys, std::string &error) {
    engines_->keyboard.keys = keys;
    if (!engines_->core.Load(exe.data(), exe.size(), error)) return false;
    engines_->CopyToUnicorn();
    return true;
}

void Lockstep::LoadState(const std::vector<uint8_t> &memory, const Dos86Registers &registers) {
    std::memcpy(engines_->core.Memory(), memory.data(), std::min<size_t>(memory.size(), kMemory));
    engines_->core.SetRegisters(registers);
    engines_->CopyToUnicorn();
}

LockstepOutcome Lockstep::Run(uint64_t limit) {
    Engines &e = *engines_;
    e.limit = limit;
    uc_hook hook;
    uc_hook_add(e.uc, &hook, UC_HOOK_CODE, reinterpret_cast<void *>(OnCodeHook), &e, 1, 0);
    uc_hook_add(e.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(OnInterruptHook), &e, 1, 0);
    uc_hook_add(e.uc, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(OnWriteHook), &e, 1, 0);
    e.core.WatchWrites(OnCoreWrite, &e);
    struct sigaction onAbort {
    }, beforeAbort{};
    onAbort.sa_handler = OnUnicornAbort;
    sigemptyset(&onAbort.sa_mask);
    sigaction(SIGABRT, &onAbort, &beforeAbort);
    while (!e.done) {
        // After a HLT Unicorn goes on where the core is: the engines agreed up to there.
        Dos86Registers r = e.core.Registers();
        uc_err err = UC_ERR_OK;
        if (sigsetjmp(UnicornAbort, 1) == 0) {
            err = uc_emu_start(e.uc, UnicornStart(r.cs, r.ip), kNeverReached, 0, 0);
        } else {
            // Unicorn's state is lost: it is left alone from here on.
            e.ucBroken = true;
            e.RunCoreAlone("invalid opcode", "Unicorn ended with abort() on translating a far CALL or JMP "
                                             "through a register");
            break;
        }
        if (!e.AfterUnicornStopped(err)) break;
    }
    sigaction(SIGABRT, &beforeAbort, nullptr);
    e.core.WatchWrites(nullptr, nullptr);
    if (e.outcome.agreed && e.screen.text != e.ucScreen)
        e.outcome = {false, "difference",
                     "the screens differ:\n  core    '" + e.screen.text + "'\n  unicorn '" + e.ucScreen + "'",
                     e.outcome.instructions};
    return e.outcome;
}

int Lockstep::RunUnicornAlone(uint64_t &instructions) {
    Engines &e = *engines_;
    Alone alone{&e};
    uc_hook hook;
    uc_hook_add(e.uc, &hook, UC_HOOK_INTR, reinterpret_cast<void *>(OnInterruptAlone), &alone, 1, 0);
    Dos86Registers r = e.core.Registers();
    uc_emu_start(e.uc, UnicornStart(r.cs, r.ip), kNeverReached, 0, 0);
    instructions = 0;
    return alone.exitCode;
}
