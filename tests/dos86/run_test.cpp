// Programs run from start to end: the services, the keyboard from a pipe, the screen forms, the faults
// and the step budget. Every fixture starts with the prologue of FixtureSource: the data segment is
// one paragraph, so the code segment is 1011h and the code of a case starts at offset 0009h.
#include "harness.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <tuple>

namespace {

// Assembles small 8086 programs, runs each one under dos86 and compares what it writes and how it
// ends with a table. ProgramRun takes one row at a time: data and code go through FixtureSource
// and Assemble into prog.exe in a scratch directory, and RunDos86 runs that file with the row's
// options, input and environment. LimitHolds does the same for endless programs, crossing them
// with the time limit and the step budget, and also measures the processor time spent. The last
// test uses a shell pipe, since it needs a key that arrives late.
struct ProgramCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // Must fit in 16 bytes: longer data would move the code segment up from 1011h and with it the
    // addresses expected in err.
    const char *data;
    // Starts at offset 0009h, so an address in err is 0009h plus the lengths of the instructions
    // before the one that stops.
    const char *code;
    const char *args;
    // Given as a pipe, so the end of this text is the end of input, which AH=01h reports as 1Ah.
    std::string input;
    std::string out;
    std::string err;
    // The program's own code from 0 to 255, or that of dos86: 125 for a fault and 124 for a
    // used-up limit.
    int exitCode;
    // Last and with a default, so that rows may leave it out; a new field placed before it would
    // shift the values of the rows that set it.
    const char *environment = "";
};

// Programs that read one, two or three keys with INT 21h AH=01h and end with the last as exit code.
constexpr const char *kReadOneKey = "        mov ah, 1\n"
                                    "        int 21h\n"
                                    "        mov ah, 4Ch\n"
                                    "        int 21h";
// LOOP counts in CX, so the reads must leave CX alone; AH is loaded again on each pass and AL
// keeps the last key for AH=4Ch.
constexpr const char *kReadTwoKeys = "        mov cx, 2\n"
                                     "next:   mov ah, 1\n"
                                     "        int 21h\n"
                                     "        loop next\n"
                                     "        mov ah, 4Ch\n"
                                     "        int 21h";
constexpr const char *kReadThreeKeys = "        mov cx, 3\n"
                                       "next:   mov ah, 1\n"
                                       "        int 21h\n"
                                       "        loop next\n"
                                       "        mov ah, 4Ch\n"
                                       "        int 21h";
// Needs a label msg in the data and ends by the far return, so the exit code is 0 whatever AL
// holds.
constexpr const char *kPrintMsg = "        mov dx, msg\n"
                                  "        mov ah, 9\n"
                                  "        int 21h\n"
                                  "        retf";
// Every byte of the text is above 7Fh, so the raw and the UTF-8 screen give different output and
// one message serves to test both.
constexpr const char *kRussianMsg = "msg db 8Fh,0E0h,0A8h,0A2h,0A5h,0E2h,'$'"; // "Привет" in code page 866
// For code that uses no data; the one byte still occupies the paragraph on which the code segment
// 1011h depends.
constexpr const char *kNoData = "db 0";

// Addresses and budgets follow from instruction lengths and counts. In DivisionByZero, mov ax, 5
// takes 3 bytes from 0009h and xor cl, cl takes 2, so div cl stands at 000Eh, and the fault names
// the div itself. The prologue takes 5 steps: with mov and int after it, --steps=7 is enough and
// --steps=6 stops before int at 000Ch. With mov cx, 100 and rep stosb the sum is 5 + 1 + 100 + 2 =
// 108. A change to the prologue shifts these numbers throughout the table.
const ProgramCase kCases[] = {
    // INT 21h AH=09h, INT 20h, AH=4Ch and the far return to PSP:0
    {"WriteText", "msg db 'Hello, world',13,10,'$'", kPrintMsg, "", "", "Hello, world\r\n", "", 0},
    {"WriteStopsAtDollarAndSetsAl", "msg db 'ab$cd$'",
     "        mov dx, msg\n        mov ah, 9\n        int 21h\n        mov dx, msg+3\n        int 21h\n"
     "        mov ah, 4Ch\n        int 21h",
     "", "", "abcd", "", 0x24},
    {"ExitCode", kNoData, "        mov ax, 4C2Ah\n        int 21h", "", "", "", "", 42},
    {"ExitCode255", kNoData, "        mov ax, 4CFFh\n        int 21h", "", "", "", "", 255},
    {"Int20Ends", "a db 'A$'\nb db 'B$'",
     "        mov dx, a\n        mov ah, 9\n        int 21h\n        int 20h\n        mov dx, b\n        int "
     "21h",
     "", "", "A", "", 0},
    {"FarReturnToPspEnds", "b db 'B$'",
     "        mov ax, 4C05h\n        retf\n        mov dx, b\n        mov ah, 9\n        int 21h\n"
     "        mov ax, 4C01h\n        int 21h",
     "", "", "", "", 0},
    {"RelocatedSegmentReachesData", "db 'x'\nmsg db 'data found$'", kPrintMsg, "", "", "data found", "", 0},

    // INT 21h AH=01h: echo, Enter from a pipe, end of input
    {"ReadKeyEchoes", kNoData, kReadOneKey, "", "A", "A", "", 'A'},
    {"LfIsEnter", kNoData, kReadOneKey, "", "\n", "\r", "", 0x0D},
    {"CrLfIsOneEnter", kNoData, kReadTwoKeys, "", "\r\nx", "\rx", "", 'x'},
    {"LoneCrIsEnter", kNoData, kReadTwoKeys, "", "\rx", "\rx", "", 'x'},
    {"CrCrLfIsTwoEnters", kNoData, kReadThreeKeys, "", "\r\r\nz", "\r\rz", "", 'z'},
    {"LfLfIsTwoEnters", kNoData, kReadThreeKeys, "", "\n\nq", "\r\rq", "", 'q'},
    {"EndOfInputGives1Ah", kNoData, kReadOneKey, "", "", "", "", 0x1A},
    {"EndOfInputStaysEnded", kNoData, kReadThreeKeys, "", "a", "a", "", 0x1A},
    {"CrAtEndOfInput", kNoData, kReadTwoKeys, "", "\r", "\r", "", 0x1A},
    {"HighByteKeyIsRaw", kNoData, kReadOneKey, "", "\xA0", "\xA0", "", 0xA0},

    // INT 10h AH=06h and AH=02h write nothing when the screen is not a terminal
    {"VideoSilentOffTerminal", "a db 'A$'\nb db 'B$'",
     "        mov dx, a\n        mov ah, 9\n        int 21h\n"
     "        mov ax, 0600h\n        mov bh, 07h\n        xor cx, cx\n        mov dx, 184Fh\n        int "
     "10h\n"
     "        mov ah, 2\n        xor bh, bh\n        xor dx, dx\n        int 10h\n"
     "        mov dx, b\n        mov ah, 9\n        int 21h\n        retf",
     "", "", "AB", "", 0},

    // Screen forms
    {"RawScreenByDefault", kRussianMsg, kPrintMsg, "", "", "\x8F\xE0\xA8\xA2\xA5\xE2", "", 0},
    {"Utf8ScreenOption", kRussianMsg, kPrintMsg, "--screen=utf8", "", "Привет", "", 0},
    {"Utf8ScreenFromEnvironment", kRussianMsg, kPrintMsg, "", "", "Привет", "", 0, "DOS86_SCREEN=utf8"},
    {"RawOptionOverridesEnvironment", kRussianMsg, kPrintMsg, "--screen=raw", "", "\x8F\xE0\xA8\xA2\xA5\xE2",
     "", 0, "DOS86_SCREEN=utf8"},
    {"Utf8EchoOfKey", kNoData, kReadOneKey, "--screen=utf8", "\xA0", "а", "", 0xA0},
    {"Utf8GraphicsAndLastRow", "msg db 0B0h,0C9h,0DBh,0F0h,0F1h,0FCh,0FFh,'$'", kPrintMsg, "--screen=utf8",
     "", "░╔█Ёё№\u00A0", "", 0},

    // Faults: one line naming the cause and CS:IP, output so far still written
    {"UnsupportedDosFunction", "a db 'x$'",
     "        mov dx, a\n        mov ah, 9\n        int 21h\n        mov ah, 3Dh\n        int 21h", "", "",
     "x", "dos86: unsupported INT 21h AH=3Dh at 1011:0012\n", 125},
    {"UnsupportedInterrupt", kNoData, "        int 16h", "", "", "",
     "dos86: unsupported INT 16h at 1011:0009\n", 125},
    {"UnsupportedVideoFunction", kNoData, "        mov ax, 0E41h\n        int 10h", "", "", "",
     "dos86: unsupported INT 10h AH=0Eh at 1011:000C\n", 125},
    {"Breakpoint", kNoData, "        int3", "", "", "", "dos86: unsupported INT 03h at 1011:0009\n", 125},
    {"ExplicitInt0", kNoData, "        int 0", "", "", "", "dos86: unsupported INT 00h at 1011:0009\n", 125},
    {"DivisionByZero", kNoData, "        mov ax, 5\n        xor cl, cl\n        div cl", "", "", "",
     "dos86: division fault at 1011:000E\n", 125},
    {"DivisionByZeroAfterCdBytes", kNoData, "        xor cx, cx\n        mov ax, 0CDh\n        div cx", "",
     "", "", "dos86: division fault at 1011:000E\n", 125},
    {"DivideOverflow", kNoData, "        mov ax, 0FFFFh\n        mov cl, 1\n        div cl", "", "", "",
     "dos86: division fault at 1011:000E\n", 125},
    {"InvalidOpcode", kNoData, "        nop\n        db 0Fh, 0Bh", "", "", "",
     "dos86: invalid opcode at 1011:000A\n", 125},
    {"MemoryOutside1MiB", kNoData,
     "        mov ax, 0FFFFh\n        mov es, ax\n        mov bx, 0FFF0h\n        mov al, [es:bx]", "", "",
     "", "dos86: memory access outside 1 MiB (address 10FFE0h) at 1011:0011\n", 125},
    {"RunsPastMemoryEnd", kNoData, "        jmp far 0FFFFh:0", "", "", "",
     "dos86: memory access outside 1 MiB (address 100000h) at FFFF:0010\n", 125},
    {"TextWithoutDollar", kNoData,
     "        mov ax, 0B000h\n        mov ds, ax\n        mov dx, 0FF00h\n        mov ah, 9\n        int 21h",
     "", "", "",
     "dos86: INT 21h AH=09h text at B000:FF00 has no '$' before the end of its segment at 1011:0013\n", 125},
    {"TextRunsOffMemory", kNoData,
     "        mov ax, 0FFFFh\n        mov ds, ax\n        mov dx, 10h\n        mov ah, 9\n        int 21h",
     "", "", "", "dos86: INT 21h AH=09h text at FFFF:0010 has no '$' before the end of memory at 1011:0013\n",
     125},

    // Where the later processors differ from the 8086, and faults the core adds
    {"PushSpPushesSpOfBefore", kNoData,
     "        mov bx, sp\n        push sp\n        pop ax\n        sub ax, bx\n        mov ah, 4Ch\n"
     "        int 21h",
     "", "", "", "", 0},
    {"RepMovsWithSegmentOverride", "buf db 5 dup 0, '$'",
     "        push ds\n        pop es\n        mov si, text\n        mov di, buf\n        mov cx, 5\n"
     "        cld\n        rep movs byte [es:di], [cs:si]\n        mov dx, buf\n        mov ah, 9\n"
     "        int 21h\n        retf\n"
     "text    db 'hello'",
     "", "", "hello", "", 0},
    {"RepeCmpsbStopsAtDifference", "a db 'abcXe'\nb db 'abcYe'",
     "        push ds\n        pop es\n        mov si, a\n        mov di, b\n        mov cx, 5\n        cld\n"
     "        repe cmpsb\n        mov ax, 4C00h\n        add al, cl\n        int 21h",
     "", "", "", "", 1},
    {"PortInput", kNoData, "        in al, 60h", "", "", "",
     "dos86: unsupported IN from I/O port 0060h at 1011:0009\n", 125},
    {"PortOutput", kNoData, "        mov dx, 3F8h\n        out dx, al", "", "", "",
     "dos86: unsupported OUT to I/O port 03F8h at 1011:000C\n", 125},
    {"RunsPastSegmentEnd", kNoData, "        jmp far 2000h:0FFFEh", "", "", "",
     "dos86: general protection fault at 2000:FFFE\n", 125},
    {"InstructionLongerThan15Bytes", kNoData, "        db 14 dup 2Eh\n        mov ax, 1234h", "", "", "",
     "dos86: general protection fault at 1011:0009\n", 125},
    {"BoundOutOfRange", "bounds dw 1, 5", "        mov ax, 6\n        bound ax, [bounds]", "", "", "",
     "dos86: BOUND range exceeded at 1011:000C\n", 125},
    {"HaltWithInterruptsDisabled", kNoData,
     "        cli\n        hlt\n        mov ax, 4C07h\n        int 21h", "", "", "",
     "dos86: HLT with interrupts disabled at 1011:000A\n", 125},
    {"TrapAfterSettingTf", kNoData,
     "        pushf\n        pop ax\n        or ah, 1\n        push ax\n        popf\n        nop", "", "",
     "", "dos86: single-step trap at 1011:0011\n", 125},

    // The step budget counts instructions exactly, also across the emulator's slices
    {"StepBudgetStopsEndlessLoop", kNoData, "        jmp $", "--steps=1000", "", "",
     "dos86: step budget of 1000 instructions used up at 1011:0009\n", 124},
    {"StepBudgetJustEnough", kNoData, "        mov ax, 4C00h\n        int 21h", "--steps=7", "", "", "", 0},
    {"StepBudgetOneShort", kNoData, "        mov ax, 4C00h\n        int 21h", "--steps=6", "", "",
     "dos86: step budget of 6 instructions used up at 1011:000C\n", 124},
    {"StepBudgetAcrossSlices", kNoData, "        jmp $", "--steps=25000001", "", "",
     "dos86: step budget of 25000001 instructions used up at 1011:0009\n", 124},
    // A repeated string instruction takes a step for every element and stops part way on the budget
    {"StepBudgetCountsEveryRepetition", kNoData,
     "        mov cx, 100\n        rep stosb\n        mov ax, 4C00h\n        int 21h", "--steps=10", "", "",
     "dos86: step budget of 10 instructions used up at 1011:000C\n", 124},
    {"StepBudgetJustEnoughForRepetitions", kNoData,
     "        mov cx, 100\n        rep stosb\n        mov ax, 4C00h\n        int 21h", "--steps=108", "", "",
     "", 0},
    {"RepeatedWithCxZeroIsOneStep", kNoData,
     "        xor cx, cx\n        rep stosb\n        mov ax, 4C00h\n        int 21h", "--steps=9", "", "", "",
     0},
    // The time limit ends what the step budget would end only much later
    {"TimeLimitStopsEndlessLoop", kNoData, "        jmp $", "--steps=1000000000000000 --time=1", "", "",
     "dos86: time limit of 1 s of processor time used up at 1011:0009\n", 124},
    {"LongRunAcrossSlices", "msg db 'done$'",
     "        mov dx, 200\n"
     "outer:  xor cx, cx\n"
     "inner:  loop inner\n"
     "        dec dx\n"
     "        jnz outer\n"
     "        mov dx, msg\n        mov ah, 9\n        int 21h\n        retf",
     "", "", "done", "", 0},
    // Repeated string instructions that the slices stop part way go on where they stopped: 20 passes of
    // fills of 64 KiB either way, a copy, and a scan and a compare that find every byte as it must be.
    {"RepeatedStringsAcrossSlices", kNoData,
     "        mov ax, 2000h\n        mov ds, ax\n        mov bx, 3000h\n        mov dx, 20\n"
     "pass:   mov es, ax\n        cld\n        xor di, di\n        mov cx, 8000h\n        mov ax, 5A5Ah\n"
     "        rep stosw\n        std\n        mov di, 0FFFFh\n        mov cx, 0FFFFh\n        mov al, 41h\n"
     "        rep stosb\n        cld\n        mov di, 1\n        mov cx, 0FFFFh\n        repe scasb\n"
     "        jne bad\n        mov es, bx\n        xor si, si\n        xor di, di\n        mov cx, 0FFFFh\n"
     "        rep movsb\n        xor si, si\n        xor di, di\n        mov cx, 0FFFFh\n"
     "        repe cmpsb\n        jne bad\n        mov ax, ds\n        dec dx\n        jnz pass\n"
     "        mov ax, 4C07h\n        int 21h\n"
     "bad:    mov ax, 4C01h\n        int 21h",
     "", "", "", "", 7},
    {"HaltResumesAsOnATimerTick", kNoData, "        sti\n        hlt\n        mov ax, 4C07h\n        int 21h",
     "", "", "", "", 7},
    {"LowMemoryCodeAcrossSlices", kNoData,
     "        mov ax, cs\n        mov ds, ax\n        mov si, routine\n        mov ax, 0060h\n        mov "
     "es, ax\n"
     "        xor di, di\n        mov cx, routine_end - routine\n        cld\n        rep movsb\n"
     "        jmp far 0060h:0000h\n"
     "routine: mov dx, 200\n"
     "outer:  xor cx, cx\n"
     "inner:  loop inner\n"
     "        dec dx\n"
     "        jnz outer\n"
     "        mov ax, 4C07h\n        int 21h\n"
     "routine_end:",
     "", "", "", "", 7},
};

// GoogleTest finds this through the namespace of ProgramCase and shows the row's name in its
// messages; without it the struct would be dumped as bytes, pointers included.
void PrintTo(const ProgramCase &c, std::ostream *out) {
    *out << c.name;
}

class ProgramRun : public testing::TestWithParam<ProgramCase> {};

// The three results are checked with EXPECT, so a failing row shows its output, fault line and
// exit code together.
TEST_P(ProgramRun, OutputAndExitCode) {
    const ProgramCase &c = GetParam();
    ScratchDir dir;
    std::string diagnostics;
    // An empty result means that no program was made; the reasons are then in diagnostics.
    std::string exe = Assemble(dir, "prog.exe", FixtureSource(c.data, c.code), diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    RunResult r = RunDos86(dir, std::string(c.args) + " prog.exe", c.input, c.environment);
    // Also checked for faults: UnsupportedDosFunction expects the 'x' written before the
    // unsupported call. A CR LF must match as two bytes.
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitCode, c.exitCode);
}

// The lambda replaces GoogleTest's running index with the row's name, which gives
// Dos86/ProgramRun.OutputAndExitCode/WriteText for the first row and lets a filter pick it out.
INSTANTIATE_TEST_SUITE_P(Dos86, ProgramRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ProgramCase> &info) { return info.param.name; });

// Programs that repeat a string instruction over 64 KiB for ever, each run under a time limit and under
// a step budget: the limit ends it, on time. One such instruction is 65,535 steps of work, which must
// not slip past the clock or the budget.
constexpr int kExitLimit = 124;

struct HostileCase {
    const char *name;
    // Sets up its registers once and then jumps back to again, so nearly every step falls inside a
    // repeated string instruction.
    const char *code;
};

// MovsbBackwardOverItself runs with SI equal to DI, so each byte is copied onto itself. That keeps
// the program alive: its data segment is 1010h, so its own code lies in the copied range from
// offset 0019h. The other rows work in segments 2000h and 3000h, clear of the code.
// RepneScasbFindingNothing relies on segment 2000h holding no byte 1, and RepeCmpsbOverEqualBlocks
// on the two blocks being equal; otherwise the instruction would stop early and the row would no
// longer test a long repetition.
const HostileCase kHostile[] = {
    {"MovsbBackwardOverItself",
     "        push ds\n        pop es\n        std\n        mov si, 0FFFFh\n"
     "        mov di, si\nagain:  mov cx, 0FFFFh\n        rep movsb\n        jmp again"},
    {"MovsbForwardBlock",
     "        mov ax, 2000h\n        mov ds, ax\n        mov ax, 3000h\n        mov es, ax\n"
     "        cld\nagain:  xor si, si\n        xor di, di\n        mov cx, 0FFFFh\n"
     "        rep movsb\n        jmp again"},
    {"StoswForward", "        mov ax, 2000h\n        mov es, ax\n        cld\nagain:  xor di, di\n"
                     "        mov cx, 0FFFFh\n        rep stosw\n        jmp again"},
    {"RepneScasbFindingNothing", "        mov ax, 2000h\n        mov es, ax\n        cld\n        mov al, 1\n"
                                 "again:  xor di, di\n        mov cx, 0FFFFh\n        repne scasb\n"
                                 "        jmp again"},
    {"RepeCmpsbOverEqualBlocks", "        mov ax, 2000h\n        mov ds, ax\n        mov ax, 3000h\n"
                                 "        mov es, ax\n        cld\nagain:  xor si, si\n        xor di, di\n"
                                 "        mov cx, 0FFFFh\n        repe cmpsb\n        jmp again"},
};

struct LimitCase {
    const char *name;
    const char *args;
    // The offset is left open because the run may be stopped at different instructions of the
    // loop.
    const char *fault; // the start of the fault line, up to CS:IP
};

// The time row sets a budget of 10 to the 15th steps, far beyond one second's work, so the clock
// ends the run first. The step row ends inside a repetition: a pass of MovsbBackwardOverItself is
// 65,535 moves plus mov and jmp, 65,537 steps, so 10,000,000 steps make 152 passes and stop in the
// next rep movsb.
const LimitCase kLimits[] = {
    {"Time", "--steps=1000000000000000 --time=1",
     "dos86: time limit of 1 s of processor time used up at 1011:"},
    {"Steps", "--steps=10000000", "dos86: step budget of 10000000 instructions used up at 1011:"},
};

void PrintTo(const HostileCase &c, std::ostream *out) {
    *out << c.name;
}

// Shows the options and not the name, so a failure tells how to repeat the run.
void PrintTo(const LimitCase &c, std::ostream *out) {
    *out << c.args;
}

// Adds user and system time of the children that have ended and been waited for. It is a total for
// the whole test process, so callers take the difference of two readings. With 1.25 s of user and
// 1.5 s of system time the seconds give 2 and the microseconds 750,000, together 2.75.
double ChildrenProcessorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class LimitHolds : public testing::TestWithParam<std::tuple<HostileCase, LimitCase>> {};

TEST_P(LimitHolds, EndsTheRunOnTime) {
    const auto &[program, limit] = GetParam();
    ScratchDir dir;
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", FixtureSource("db 0", program.code), diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    // Read after Assemble, so that processor time spent on assembling is not charged to the run.
    double before = ChildrenProcessorSeconds();
    RunResult r = RunDos86(dir, std::string(limit.args) + " prog.exe", "");
    // A child counts only once it has been waited for, so this reading must follow RunDos86.
    double used = ChildrenProcessorSeconds() - before;
    // Searching with rfind from position 0 tests for a prefix: it looks only at the start of the
    // text and gives 0 on a match, npos otherwise.
    EXPECT_EQ(r.err.rfind(limit.fault, 0), 0u) << r.err;
    EXPECT_EQ(r.exitCode, kExitLimit);
    // About a second for the time limit, less for the budget; the bound leaves room for a busy machine.
    EXPECT_LT(used, 3.0);
}

// Combine pairs every program with every limit, so a row added to either table is tested against
// the whole of the other.
INSTANTIATE_TEST_SUITE_P(Dos86, LimitHolds,
                         testing::Combine(testing::ValuesIn(kHostile), testing::ValuesIn(kLimits)),
                         [](const testing::TestParamInfo<LimitHolds::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// Waiting for a key takes no processor time: a program that waits longer than its time limit for a key
// that comes late still gets it.
TEST(TimeLimit, WaitingForAKeyDoesNotCount) {
    ScratchDir dir;
    std::string diagnostics;
    std::string exe =
        Assemble(dir, "prog.exe",
                 FixtureSource("db 0", "        mov ah, 1\n        int 21h\n        mov ah, 4Ch\n"
                                       "        int 21h"),
                 diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    // The key comes after 2 s against a limit of 1 s, so a clock that counted waiting would give
    // exit code 124 instead of 'x'. A pipeline's status is that of its last command, here dos86.
    // Its err file is shown if the check fails.
    EXPECT_EQ(
        RunShell(dir, "{ sleep 2; printf x; } | \"$DOS86\" --screen=raw --time=1 prog.exe > out 2> err"), 'x')
        << ReadText(dir.File("err"));
}

} // namespace
