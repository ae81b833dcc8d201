// dos86-lockstepfuzz: a random instruction stream on dos86's core and on Unicorn in lockstep, until the
// first fault of either engine; any difference that the harness's table of choices does not explain
// ends the process with abort(), which the fuzzer counts as a crash.
//
//   dos86-lockstepfuzz INPUT
//
// The input's first 28 bytes give the registers (AX, CX, DX, BX, SP, BP, SI, DI, ES, CS, SS, DS, IP,
// FLAGS, each little-endian; TF is cleared, the stream may set it itself); the rest is the code, placed
// at CS:IP in a memory that is zero elsewhere. The flags are set by the code itself, PUSH and POPF
// before the stream: Unicorn misreads flags that are written into it before the first instruction.
#include "lockstep.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

static constexpr uint64_t kStepLimit = 20000;
static constexpr size_t kRegisterBytes = 28;

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: dos86-lockstepfuzz INPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    input.resize(std::max(input.size(), kRegisterBytes + 1), 0);
    uint16_t words[14];
    for (int i = 0; i < 14; ++i) words[i] = static_cast<uint16_t>(input[2 * i] | input[2 * i + 1] << 8);
    Dos86Registers r{words[0], words[1], words[2], words[3],  words[4],  words[5],  words[6],
                     words[7], words[8], words[9], words[10], words[11], words[12], words[13]};
    uint16_t flags = static_cast<uint16_t>(r.flags & ~0x0100);
    r.flags = 0x0002;
    std::vector<uint8_t> memory(kDos86MemorySize, 0);
    uint32_t code = static_cast<uint32_t>(r.cs) * 16 + r.ip;
    const uint8_t prologue[4] = {0x68, static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8), 0x9D};
    for (uint8_t b : prologue)
        if (code < kDos86MemorySize) memory[code++] = b;
    for (size_t i = kRegisterBytes; i < input.size() && code < kDos86MemorySize; ++i)
        memory[code++] = input[i];
    Lockstep lockstep;
    lockstep.LoadState(memory, r);
    LockstepOutcome outcome = lockstep.Run(kStepLimit);
    if (!outcome.agreed) {
        std::fprintf(stderr, "dos86-lockstepfuzz: %s\n", outcome.report.c_str());
        std::abort();
    }
    return 0;
}
