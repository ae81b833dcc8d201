// The state of a Dos86Machine, shared by the machine's run loop (dos86.cpp) and its DOS and BIOS
// services (services.cpp).
#pragma once

#include "cpu8086.h"
#include "dos86.h"

#include <string>

struct Dos86Machine::State {
    Cpu8086 cpu;
    Dos86Keyboard *keyboard = nullptr;
    Dos86Screen *screen = nullptr;
    uint64_t stepBudget = 2'000'000'000;
    uint64_t steps = 0;        // what the step budget counts: see Dos86Machine::SetStepBudget
    uint64_t instructions = 0; // instructions run to their end
    // The work of the last service beyond its step, such as the bytes of a text it scanned and wrote:
    // a slice ends that much sooner, so that the clock is looked at after a bounded amount of work.
    uint64_t serviceWork = 0;
    bool loaded = false;
    bool ended = false;
    Dos86Stop endStop = Dos86Stop::kExited;
    int exitCode = 0;
    std::string fault;
    // With DOS86_RECORD set to a folder, the executable and the keys it read are kept there when the
    // program ends, for the lockstep tests of the core.
    std::string recordFolder;
    std::string recordedExe;
    std::string recordedKeys;

    void End(Dos86Stop stop, int code);
    // Ends the program with the fault `what` at CS:IP.
    void Fault(int code, uint16_t cs, uint16_t ip, const std::string &what);
};

// A fault's text from its format, which takes up to two numbers.
std::string Describe(const char *format, unsigned long long first = 0, unsigned long long second = 0);

// What a DOS or BIOS service did with the INT that called it.
enum class ServiceResult {
    kDone,          // the INT has run: IP goes past it
    kWaitingForKey, // nothing happened; the INT runs again when a key may have come
    kEnded,         // the program has ended (or the service failed or faulted)
};

// INT 20h, 21h and 10h; any other interrupt is a fault. `event` is the processor's stop on the INT.
ServiceResult RunService(Dos86Machine::State &machine, const CpuEvent &event);
