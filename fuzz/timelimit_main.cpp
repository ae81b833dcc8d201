// dos86-timefuzz: a program generated from the input, heavy on repeated string instructions, run by
// dos86's machine under a time limit of 1 s; when the run takes more processor time than the limit
// allows (10 % and 50 ms beyond it), the process ends with abort(), which the fuzzer counts as a crash.
//
//   dos86-timefuzz INPUT [PROG.EXE]
//
// With PROG.EXE, the generated program is written there too, for dos86 --trace.
// The input is a stream of choices. The first byte chooses the step budget: none for one input in
// eight (the time limit alone ends the run), else 2^22 steps, which a run ends by long before its time
// unless some step is far slower than it should be. The rest is read as items of code: counts (often
// FFFFh) into CX, offsets into SI and DI, segments into DS and ES, the direction flag, a string
// instruction with REP, REPE or REPNE and now and then a segment override, now and then a few raw bytes
// of the input. The code ends with a jump back to its start, so a program runs until a limit or a fault
// ends it.
#include "dos86.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace {

constexpr uint64_t kSeconds = 1;
constexpr double kAllowed = 1.1 * kSeconds + 0.05;
constexpr uint64_t kStepBudget = uint64_t{1} << 22;
constexpr uint64_t kNoBudget = uint64_t{1} << 62;
constexpr size_t kMostCode = 4096;

constexpr uint8_t kStringOps[] = {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr uint8_t kSegmentPrefixes[] = {0x26, 0x2E, 0x36, 0x3E};
constexpr uint16_t kSegments[] = {0x2000, 0x3000, 0x1010, 0xF000, 0x0000, 0xFFFF};

class Choices {
  public:
    explicit Choices(const std::vector<uint8_t> &bytes) : bytes_(bytes) {}
    bool Left() const { return next_ < bytes_.size(); }
    uint8_t Byte() { return next_ < bytes_.size() ? bytes_[next_++] : 0; }
    uint16_t Word() {
        uint8_t low = Byte();
        return static_cast<uint16_t>(low | Byte() << 8);
    }

  private:
    const std::vector<uint8_t> &bytes_;
    size_t next_ = 0;
};

void Emit(std::vector<uint8_t> &code, std::initializer_list<uint8_t> bytes) {
    code.insert(code.end(), bytes);
}

void EmitWord(std::vector<uint8_t> &code, uint8_t opcode, uint16_t value) {
    Emit(code, {opcode, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

// One item of code from the choices.
void Item(Choices &c, std::vector<uint8_t> &code) {
    switch (c.Byte() % 10) {
    case 0:
        EmitWord(code, 0xB9, (c.Byte() & 1) ? 0xFFFF : c.Word()); // MOV CX
        break;
    case 1:
        EmitWord(code, 0xBE, c.Word()); // MOV SI
        break;
    case 2:
        EmitWord(code, 0xBF, c.Word()); // MOV DI
        break;
    case 3:
        Emit(code, {static_cast<uint8_t>((c.Byte() & 1) ? 0xFD : 0xFC)}); // STD, CLD
        break;
    case 4: { // MOV AX, segment; MOV DS or ES, AX
        uint8_t pick = c.Byte();
        EmitWord(code, 0xB8, kSegments[pick % std::size(kSegments)]);
        Emit(code, {0x8E, static_cast<uint8_t>((pick & 0x80) ? 0xD8 : 0xC0)});
        break;
    }
    case 5: { // MOV AX, value: what STOS stores and SCAS looks for
        EmitWord(code, 0xB8, c.Word());
        break;
    }
    case 6: { // a few bytes of the input as they are
        unsigned count = c.Byte() % 8;
        for (unsigned i = 0; i < count; ++i) code.push_back(c.Byte());
        break;
    }
    default: { // a repeated string instruction
        uint8_t pick = c.Byte();
        if (pick & 0x80) code.push_back(kSegmentPrefixes[(pick >> 5) & 3]);
        code.push_back((pick & 0x10) ? 0xF2 : 0xF3);
        code.push_back(kStringOps[(pick & 0x0F) % std::size(kStringOps)]);
        break;
    }
    }
}

// An executable of the code: a header of two paragraphs, the code at CS:0000, the stack at the top of
// a segment of its own.
std::vector<uint8_t> Executable(const std::vector<uint8_t> &code) {
    std::vector<uint8_t> exe(32, 0);
    size_t size = exe.size() + code.size();
    auto put = [&exe](size_t at, uint16_t value) {
        exe[at] = static_cast<uint8_t>(value);
        exe[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    put(0x00, 0x5A4D);                                         // MZ
    put(0x02, static_cast<uint16_t>(size % 512));              // bytes in the last page
    put(0x04, static_cast<uint16_t>((size + 511) / 512));      // pages
    put(0x08, 2);                                              // header paragraphs
    put(0x0A, 0x1000);                                         // extra paragraphs needed
    put(0x0C, 0xFFFF);                                         // extra paragraphs wanted
    put(0x0E, static_cast<uint16_t>((code.size() + 15) / 16)); // SS, after the code
    put(0x10, 0xFFFE);                                         // SP
    put(0x18, 0x1C);                                           // relocations (none) at
    exe.insert(exe.end(), code.begin(), code.end());
    return exe;
}

class NoKeys final : public Dos86Keyboard {
  public:
    Dos86Key Read(uint8_t &) override { return Dos86Key::kEndOfInput; }
};

class NoScreen final : public Dos86Screen {
  public:
    bool Write(std::string_view) override { return true; }
    bool SetCursor(unsigned, unsigned) override { return true; }
    bool ScrollWindow(unsigned, unsigned, unsigned, unsigned, unsigned, uint8_t) override { return true; }
};

double ProcessorSeconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: dos86-timefuzz INPUT [PROG.EXE]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Choices choices(input);
    Dos86Limits limits;
    limits.seconds = kSeconds;
    limits.steps = (choices.Byte() & 7) == 0 ? kNoBudget : kStepBudget;
    std::vector<uint8_t> code;
    while (choices.Left() && code.size() < kMostCode) Item(choices, code);
    uint16_t back = static_cast<uint16_t>(-static_cast<int>(code.size() + 3));
    EmitWord(code, 0xE9, back); // JMP to the start
    std::vector<uint8_t> exe = Executable(code);
    if (argc == 3)
        std::ofstream(argv[2], std::ios::binary)
            .write(reinterpret_cast<const char *>(exe.data()), static_cast<std::streamsize>(exe.size()));
    NoKeys keys;
    NoScreen screen;
    double before = ProcessorSeconds();
    Dos86Outcome outcome = Dos86Run(exe.data(), exe.size(), keys, screen, limits);
    double used = ProcessorSeconds() - before;
    if (used > kAllowed) {
        std::fprintf(stderr,
                     "dos86-timefuzz: the run took %.3f s of processor time under a limit of %llu s (%s)\n",
                     used, static_cast<unsigned long long>(kSeconds), outcome.fault.c_str());
        std::abort();
    }
    return 0;
}
