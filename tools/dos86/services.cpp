// The DOS and BIOS services a compiled program uses: INT 21h AH=01h, 09h and 4Ch, INT 20h, and INT 10h
// AH=02h and 06h. Each works on the registers of the INT that called it.
#include "machine_state.h"

static constexpr uint8_t kEndOfInputKey = 0x1A;
static constexpr uint8_t kTextEnd = '$';

// Both formats are given the vector and then the function, so the vector's placeholder must come
// first.
static constexpr const char *kUnsupportedFunction = "unsupported INT %02llXh AH=%02llXh";
static constexpr const char *kUnsupportedInterrupt = "unsupported INT %02llXh";
static constexpr const char *kTextPastSegment =
    "INT 21h AH=09h text at %04llX:%04llX has no '$' before the end of its segment";
static constexpr const char *kTextPastMemory =
    "INT 21h AH=09h text at %04llX:%04llX has no '$' before the end of memory";

static uint8_t High(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

static uint8_t Low(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

// Replaces AL and keeps AH, as a service's caller expects: AX=0100h with key 41h becomes 0141h.
static void SetAl(Cpu8086 &cpu, uint8_t al) {
    cpu.SetReg(kAX, static_cast<uint16_t>((cpu.Reg(kAX) & 0xFF00) | al));
}

// Ends the run because the keyboard or screen failed, not the program. Returning kEnded lets a
// handler pass the result straight on.
static ServiceResult HostFailure(Dos86Machine::State &machine) {
    machine.End(Dos86Stop::kHostError, kDos86ExitHostError);
    return ServiceResult::kEnded;
}

// The fault is placed at the INT instruction itself, through opcodeIp. Without `withFunction` the
// text names the vector alone.
static ServiceResult Unsupported(Dos86Machine::State &machine, const CpuEvent &event, unsigned function,
                                 bool withFunction) {
    machine.Fault(
        kDos86ExitEmulatorFault, machine.cpu.Seg(kCS), event.opcodeIp,
        Describe(withFunction ? kUnsupportedFunction : kUnsupportedInterrupt, event.vector, function));
    return ServiceResult::kEnded;
}

// INT 21h AH=09h: the text at DS:DX up to '$', which must end within the segment.
static ServiceResult WriteDollarText(Dos86Machine::State &machine, const CpuEvent &event) {
    Cpu8086 &cpu = machine.cpu;
    uint16_t ds = cpu.Seg(kDS), dx = cpu.Reg(kDX);
    const uint8_t *memory = cpu.Memory();
    uint32_t start = static_cast<uint32_t>(ds) * 16 + dx;
    // The first address past the segment, ds * 16 + 10000h. With DS=2000h and DX=FFF0h the scan
    // runs from 2FFF0h to 30000h, at most 16 bytes.
    uint32_t limit = start + (0x10000u - dx);
    uint32_t end = start;
    while (end < limit && end < kDos86MemorySize && memory[end] != kTextEnd) ++end;
    // Counts the scanned bytes as work even when no '$' is found, as one INT can scan up to 64 KB.
    machine.serviceWork += end - start;
    // When the segment and the memory end at the same address, the segment is blamed, because
    // `end` is then not below `limit`.
    if (end == limit || end >= kDos86MemorySize) {
        machine.Fault(kDos86ExitEmulatorFault, cpu.Seg(kCS), event.opcodeIp,
                      Describe(end < limit ? kTextPastMemory : kTextPastSegment, ds, dx));
        return ServiceResult::kEnded;
    }
    // A view into the machine's own memory, without the '$'.
    std::string_view text(reinterpret_cast<const char *>(memory + start), end - start);
    if (machine.screen != nullptr && !text.empty() && !machine.screen->Write(text))
        return HostFailure(machine);
    // DOS leaves the terminator in AL, so AX=0900h comes back as 0924h.
    SetAl(cpu, kTextEnd);
    return ServiceResult::kDone;
}

// INT 21h AH=01h: one key with echo; at the end of input DOS gives 1Ah and there is nothing to echo.
static ServiceResult ReadKeyWithEcho(Dos86Machine::State &machine) {
    uint8_t key = kEndOfInputKey;
    // A machine without a keyboard behaves as one whose input has ended.
    Dos86Key got = machine.keyboard != nullptr ? machine.keyboard->Read(key) : Dos86Key::kEndOfInput;
    switch (got) {
    // Leaves before AL, the recording or the screen is touched, so the same call can be made again
    // in full once a key is there.
    case Dos86Key::kNoneYet:
        return ServiceResult::kWaitingForKey;
    case Dos86Key::kFailed:
        return HostFailure(machine);
    case Dos86Key::kEndOfInput:
        // Set again because Read was handed `key` and may have changed it.
        key = kEndOfInputKey;
        break;
    case Dos86Key::kKey:
        // The key is recorded before the echo, so an echo that fails does not lose it. The end of
        // input is not recorded.
        if (!machine.recordFolder.empty()) machine.recordedKeys += static_cast<char>(key);
        if (machine.screen != nullptr &&
            !machine.screen->Write(std::string_view(reinterpret_cast<const char *>(&key), 1)))
            return HostFailure(machine);
        break;
    }
    SetAl(machine.cpu, key);
    return ServiceResult::kDone;
}

static ServiceResult DosService(Dos86Machine::State &machine, const CpuEvent &event) {
    uint16_t ax = machine.cpu.Reg(kAX);
    switch (High(ax)) {
    case 0x01:
        return ReadKeyWithEcho(machine);
    case 0x09:
        return WriteDollarText(machine, event);
    case 0x4C:
        // AL is the exit code: AX=4C03h ends the program with 3.
        machine.End(Dos86Stop::kExited, Low(ax));
        return ServiceResult::kEnded;
    default:
        return Unsupported(machine, event, High(ax), true);
    }
}

static ServiceResult VideoService(Dos86Machine::State &machine, const CpuEvent &event) {
    Cpu8086 &cpu = machine.cpu;
    uint16_t ax = cpu.Reg(kAX), bx = cpu.Reg(kBX), cx = cpu.Reg(kCX), dx = cpu.Reg(kDX);
    // Stays true without a screen, so the call then succeeds and shows nothing.
    bool shown = true;
    switch (High(ax)) {
    case 0x02:
        if (machine.screen != nullptr) shown = machine.screen->SetCursor(High(dx), Low(dx));
        break;
    // CX holds the top left corner and DX the bottom right one, row in the high byte and column in
    // the low byte. AL is the number of lines and BH the attribute.
    case 0x06:
        if (machine.screen != nullptr)
            shown = machine.screen->ScrollWindow(High(cx), Low(cx), High(dx), Low(dx), Low(ax), High(bx));
        break;
    default:
        return Unsupported(machine, event, High(ax), true);
    }
    return shown ? ServiceResult::kDone : HostFailure(machine);
}

// Picks the handler by interrupt number; the handlers for 21h and 10h then choose by AH. INT 20h
// carries no exit code, so it ends the program with 0.
ServiceResult RunService(Dos86Machine::State &machine, const CpuEvent &event) {
    switch (event.vector) {
    case 0x20:
        machine.End(Dos86Stop::kExited, 0);
        return ServiceResult::kEnded;
    case 0x21:
        return DosService(machine, event);
    case 0x10:
        return VideoService(machine, event);
    default:
        return Unsupported(machine, event, 0, false);
    }
}
