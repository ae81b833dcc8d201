// The library face in the caller's process: a run in slices, a key that comes late, the screen's
// calls, the registers and memory seen from outside, and a trace with and without a listing.
#include "dos86.h"
#include "harness.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A keyboard that has no key for the first `late` questions, then gives its keys, then the end.
class LateKeys : public Dos86Keyboard {
  public:
    LateKeys(int late, std::string keys) : late_(late), keys_(std::move(keys)) {}
    // Counts the question before anything else, so a poll answered with kNoneYet shows in `asked`
    // too. `key` is written on the kKey path alone; with LateKeys(0, "") the first answer is
    // already kEndOfInput.
    Dos86Key Read(uint8_t &key) override {
        ++asked;
        if (late_ > 0) {
            --late_;
            return Dos86Key::kNoneYet;
        }
        if (next_ >= keys_.size()) return Dos86Key::kEndOfInput;
        key = static_cast<uint8_t>(keys_[next_++]);
        return Dos86Key::kKey;
    }
    int asked = 0;

  private:
    int late_;
    std::string keys_;
    size_t next_ = 0;
};

// Puts text and screen calls into one string, so a test checks their order as well as their
// arguments. Numbers are written in decimal: attribute 1Eh appears as 30.
class Recorder : public Dos86Screen {
  public:
    bool Write(std::string_view cp866) override {
        shown += cp866;
        return true;
    }
    bool SetCursor(unsigned row, unsigned column) override {
        shown += "[cursor " + std::to_string(row) + "," + std::to_string(column) + "]";
        return true;
    }
    bool ScrollWindow(unsigned top, unsigned left, unsigned bottom, unsigned right, unsigned lines,
                      uint8_t attribute) override {
        shown += "[scroll " + std::to_string(top) + "," + std::to_string(left) + "," +
                 std::to_string(bottom) + "," + std::to_string(right) + " by " + std::to_string(lines) +
                 " in " + std::to_string(attribute) + "]";
        return true;
    }
    std::string shown;
};

// Assembles the fixture around the given data and code and returns the bytes of the executable.
// EXPECT is used because GoogleTest's ASSERT macros need a function that returns void; after a
// failed assembly the helper therefore still goes on to ReadBytes.
std::vector<uint8_t> Build(const ScratchDir &dir, const std::string &data, const std::string &code) {
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", FixtureSource(data, code), diagnostics);
    EXPECT_FALSE(exe.empty()) << diagnostics;
    return ReadBytes(exe);
}

// DOS function 1 reads a key with echo into AL. Loading AH with 4Ch leaves AL alone, so the key
// itself becomes the exit code and a test can see which key arrived.
constexpr const char *kReadKeyAndExit =
    "        mov ah, 1\n        int 21h\n        mov ah, 4Ch\n        int 21h";

// LateKeys(2, "k") turns the first two questions away, so the same INT 21h is tried in three runs:
// two end in kWaitingForKey, the third gets 'k' and goes on to the exit.
TEST(Machine, WaitsForAKeyAndRunsTheSameIntAgain) {
    ScratchDir dir;
    std::vector<uint8_t> exe = Build(dir, "db 0", kReadKeyAndExit);
    Dos86Machine machine;
    std::string error;
    ASSERT_TRUE(machine.Load(exe.data(), exe.size(), error)) << error;
    LateKeys keys(2, "k");
    Recorder screen;
    machine.Attach(&keys, &screen);
    EXPECT_EQ(machine.Run(1000), Dos86Stop::kWaitingForKey);
    Dos86Registers waiting = machine.Registers();
    // The prologue fills offsets 0 to 8 and MOV AH,1 takes 0009 and 000A, which puts the INT at
    // 000B. IP must stay there, or the next Run would go past the read without a key.
    EXPECT_EQ(waiting.ip, 0x000B); // on the INT 21h, which has not run
    // Five instructions of the prologue and the MOV. The waiting INT is not counted until it
    // completes; then it, the second MOV and the last INT bring the total to 9.
    EXPECT_EQ(machine.Instructions(), 6u);
    EXPECT_EQ(machine.Run(1000), Dos86Stop::kWaitingForKey);
    EXPECT_EQ(machine.Registers().ip, 0x000B);
    EXPECT_EQ(machine.Run(1000), Dos86Stop::kExited);
    EXPECT_EQ(machine.ExitCode(), 'k');
    EXPECT_EQ(screen.shown, "k");
    // One question per Run: two refused and one answered, so a waiting machine returns to its
    // caller instead of polling on.
    EXPECT_EQ(keys.asked, 3);
    EXPECT_EQ(machine.Instructions(), 9u);
}

TEST(Machine, SlicesAddUpToTheWholeRun) {
    ScratchDir dir;
    std::vector<uint8_t> exe = Build(dir, "db 0",
                                     "        mov cx, 10\nnext:   loop next\n        mov ax, 4C05h\n"
                                     "        int 21h");
    Dos86Machine machine;
    std::string error;
    ASSERT_TRUE(machine.Load(exe.data(), exe.size(), error)) << error;
    // 5 of the prologue, MOV, 10 LOOPs, MOV, INT: 18 instructions, in slices of 4.
    int slices = 0;
    Dos86Stop stop;
    // The total is checked after each full slice, which would reveal a step lost or run twice at a
    // slice boundary. `stop` is declared outside the loop because the result that ends it is
    // checked below.
    while ((stop = machine.Run(4)) == Dos86Stop::kSliceDone) {
        ++slices;
        EXPECT_EQ(machine.Instructions(), 4u * slices);
    }
    EXPECT_EQ(stop, Dos86Stop::kExited);
    // 18 = 4 * 4 + 2: four slices are used up in full, and the fifth call exits after two
    // instructions, so it is not counted here.
    EXPECT_EQ(slices, 4);
    EXPECT_EQ(machine.Instructions(), 18u);
    EXPECT_EQ(machine.ExitCode(), 5);
}

// A repeated string instruction takes a step for each element: a slice that ends within it leaves CS:IP
// on it and CX counting what is left, and it counts as one instruction once it has ended.
TEST(Machine, RepeatedStringGoesOnAcrossSlices) {
    ScratchDir dir;
    // MOV CX is three bytes at 0009, so REP STOSB lies at 000C and the next instruction at 000E.
    // Those two offsets tell below whether the string instruction is still in progress.
    std::vector<uint8_t> exe = Build(dir, "db 0",
                                     "        mov cx, 10\n        rep stosb\n        mov ax, 4C05h\n"
                                     "        int 21h");
    Dos86Machine machine;
    std::string error;
    ASSERT_TRUE(machine.Load(exe.data(), exe.size(), error)) << error;
    // 5 of the prologue, MOV, then 4 of the 10 elements.
    EXPECT_EQ(machine.Run(10), Dos86Stop::kSliceDone);
    // Steps and instructions part here: 5 + 1 + 4 elements make 10 steps, but the unfinished REP
    // STOSB leaves the instruction count at 6.
    EXPECT_EQ(machine.Steps(), 10u);
    EXPECT_EQ(machine.Instructions(), 6u);
    EXPECT_EQ(machine.Registers().ip, 0x000C);
    EXPECT_EQ(machine.Registers().cx, 6);
    EXPECT_EQ(machine.Registers().di, 4);
    // Exactly the six elements that are left. The slice ends on the last one, and the instruction
    // must already count as finished, with IP past it, rather than need another step to notice
    // that CX is 0.
    EXPECT_EQ(machine.Run(6), Dos86Stop::kSliceDone);
    EXPECT_EQ(machine.Instructions(), 7u);
    EXPECT_EQ(machine.Registers().ip, 0x000E);
    EXPECT_EQ(machine.Registers().cx, 0);
    EXPECT_EQ(machine.Run(2), Dos86Stop::kExited);
    EXPECT_EQ(machine.Steps(), 18u);
    EXPECT_EQ(machine.Instructions(), 9u);
    EXPECT_EQ(machine.ExitCode(), 5);
}

TEST(Machine, StepBudgetEndsARunInSlices) {
    ScratchDir dir;
    std::vector<uint8_t> exe = Build(dir, "db 0", "        jmp $");
    Dos86Machine machine;
    std::string error;
    ASSERT_TRUE(machine.Load(exe.data(), exe.size(), error)) << error;
    // The budget spans calls to Run: the first takes 7 of the 10 steps, so the second has 3 left
    // and faults before its own slice of 7 is used up.
    machine.SetStepBudget(10);
    EXPECT_EQ(machine.Run(7), Dos86Stop::kSliceDone);
    EXPECT_EQ(machine.Run(7), Dos86Stop::kFault);
    EXPECT_EQ(machine.ExitCode(), kDos86ExitStepBudget);
    // The address is that of the JMP to itself, the instruction that would have run next.
    EXPECT_EQ(machine.Fault(), "step budget of 10 instructions used up at 1011:0009");
    EXPECT_EQ(machine.Instructions(), 10u);
}

// AX=0603h asks INT 10h to scroll up 3 lines, BH holds the attribute, CX=0102h the top left corner
// and DX=0304h the bottom right, row in the high byte. Function 2 then takes row 5, column 7 from
// DX=0507h.
TEST(Machine, VideoServicesReachTheScreen) {
    ScratchDir dir;
    std::vector<uint8_t> exe =
        Build(dir, "db 0",
              "        mov ax, 0603h\n        mov bh, 1Eh\n        mov cx, 0102h\n        mov dx, 0304h\n"
              "        int 10h\n        mov ah, 2\n        mov dx, 0507h\n        int 10h\n        retf");
    LateKeys keys(0, "");
    Recorder screen;
    Dos86Outcome outcome = Dos86Run(exe.data(), exe.size(), keys, screen);
    EXPECT_EQ(outcome.stop, Dos86Stop::kExited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(screen.shown, "[scroll 1,2,3,4 by 3 in 30][cursor 5,7]");
}

// A refused file still yields a full outcome: `loaded` is false, the exit code is the host error
// and `fault` carries the loader's reason.
TEST(Machine, RefusedExecutableHasItsReason) {
    const uint8_t text[] = {'h', 'i'};
    LateKeys keys(0, "");
    Recorder screen;
    Dos86Outcome outcome = Dos86Run(text, sizeof text, keys, screen);
    EXPECT_FALSE(outcome.loaded);
    EXPECT_EQ(outcome.exitCode, kDos86ExitHostError);
    EXPECT_EQ(outcome.fault, "not an MZ executable (no MZ signature)");
}

TEST(Machine, RegistersAndMemoryFromOutside) {
    ScratchDir dir;
    std::vector<uint8_t> exe =
        Build(dir, "db 'x'", "        mov ax, 1234h\n        mov [0], ah\n        jmp $");
    Dos86Machine machine;
    std::string error;
    ASSERT_TRUE(machine.Load(exe.data(), exe.size(), error)) << error;
    // DS is 1010h, so DS:0000 is 1010h * 16 = 10100h, where the fixture's one data byte lies.
    EXPECT_EQ(machine.ReadMemory(0x10100), 'x');
    // Five steps of the prologue and the two MOVs, which stops the machine on the endless JMP with
    // AH=12h already stored over the 'x'.
    EXPECT_EQ(machine.Run(7), Dos86Stop::kSliceDone);
    Dos86Registers r = machine.Registers();
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_EQ(r.ds, 0x1010);
    EXPECT_EQ(machine.ReadMemory(0x10100), 0x12);
    // The first address past the end of memory reads as 0.
    EXPECT_EQ(machine.ReadMemory(kDos86MemorySize), 0);
    r.ax = 0x4C21;
    // Moves IP from the JMP back to the first MOV, at 1011:0009, or 10110h + 9 = 10119h, where the
    // two bytes below are patched. With AX=4C21h the new INT 21h exits at once with code 21h.
    r.ip = 0x0009;
    machine.Memory()[0x10119] = 0xCD; // INT 21h in place of the first MOV
    machine.Memory()[0x1011A] = 0x21;
    machine.SetRegisters(r);
    EXPECT_EQ(machine.Run(7), Dos86Stop::kExited);
    EXPECT_EQ(machine.ExitCode(), 0x21);
}

// The trace: one line per instruction; with a listing, the source line of each.
TEST(Trace, LinesWithAndWithoutListing) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(Assemble(dir, "prog.exe", FixtureSource("db 0", "        mov ax, 4C03h\n        int 21h"),
                          diagnostics)
                     .empty())
        << diagnostics;
    std::ofstream(dir.File("prog.lst"), std::ios::binary)
        << "asm86 0.1.0 listing of prog.asm\r\n\r\n"
           " line  segment   offset  bytes                    source\r\n"
           "    1  DSEG      0000    00                       \tdb 0\r\n"
           "    2                                             \tCSEG SEGMENT\r\n"
           "    3  CSEG      0000    1E                       \tpush ds\r\n"
           "    9  CSEG      0009    B8 03 4C                 \tmov ax,4C03h\r\n"
           "   10  CSEG      000C    CD 21                    \tint 21h\r\n";
    RunResult plain = RunDos86(dir, "--trace=trace.txt prog.exe", "");
    EXPECT_EQ(plain.exitCode, 3);
    std::string trace = ReadText(dir.File("trace.txt"));
    // Five lines for the prologue and two for the case, so the INT that ends the program is traced
    // too.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 7) << trace;
    EXPECT_EQ(trace.rfind("1011:0000  1E             push ds ", 0), 0u) << trace;
    EXPECT_NE(trace.find("1011:0009  B8034C         mov ax, 0x4c03               AX=4C03 BX=0000"),
              std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("  9: "), std::string::npos);

    // Without a file name --trace writes to standard error, and --listing takes its file as a
    // separate argument here, with '=' further down. The spelling "mov ax,4C03h" shows that the
    // text comes from the listing, not from the disassembler's "mov ax, 0x4c03".
    RunResult listed = RunDos86(dir, "--trace --listing prog.lst prog.exe", "");
    EXPECT_EQ(listed.exitCode, 3);
    EXPECT_NE(listed.err.find("--I------  3: push ds\n"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("--I--Z-P-  9: mov ax,4C03h\n"), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("  10: int 21h\n"), std::string::npos) << listed.err;

    EXPECT_EQ(
        RunDos86(dir, "--listing=prog.lst prog.exe", "").err.rfind("dos86: --listing needs --trace\n", 0),
        0u);
    EXPECT_EQ(RunDos86(dir, "--trace --listing=absent.lst prog.exe", "").exitCode, 126);
}

} // namespace
