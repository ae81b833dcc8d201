// The command line, the help and version texts, --stats, and failures of the host's standard output.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

const char *const kExitProgram = "        mov ax, 4C00h\n        int 21h";

// `name` becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. `firstLine` is compared as a prefix: entries without a newline leave the rest of
// the message open.
struct UsageCase {
    const char *name;
    const char *args;
    const char *environment;
    const char *firstLine;
};

// StepsHuge has twenty nines, more than the 64-bit maximum of 18446744073709551615, so a parser
// that wraps or clamps would be noticed. 1.5 is a number but not a whole one.
const UsageCase kUsageCases[] = {
    {"NoProgram", "", "", "dos86: no program given\n"},
    {"UnknownOption", "--fast prog.exe", "", "dos86: unknown option '--fast'\n"},
    {"TwoPrograms", "prog.exe other.exe", "",
     "dos86: only one program can run, 'other.exe' is one too many\n"},
    {"StepsNotANumber", "--steps=lots prog.exe", "", "dos86: --steps needs a whole number"},
    {"StepsZero", "--steps=0 prog.exe", "", "dos86: --steps needs a whole number"},
    {"StepsEmpty", "--steps= prog.exe", "", "dos86: --steps needs a whole number"},
    {"StepsHuge", "--steps=99999999999999999999 prog.exe", "", "dos86: --steps needs a whole number"},
    {"TimeNotANumber", "--time=1.5 prog.exe", "", "dos86: --time needs a whole number of seconds"},
    {"TimeZero", "--time=0 prog.exe", "", "dos86: --time needs a whole number of seconds"},
    {"TimeHuge", "--time=10000000000 prog.exe", "", "dos86: --time needs a whole number of seconds"},
    {"BadScreenOption", "--screen=ansi prog.exe", "", "dos86: --screen must be raw or utf8\n"},
    {"BadScreenVariable", "prog.exe", "DOS86_SCREEN=koi8",
     "dos86: DOS86_SCREEN must be raw or utf8, not 'koi8'\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. It makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const UsageCase &c, std::ostream *out) {
    *out << c.name;
}

class Usage : public testing::TestWithParam<UsageCase> {};

// prog.exe exists and would exit with 0, so 126 and an empty standard output show that the command
// line was refused before the program ran.
TEST_P(Usage, RefusedBeforeRunning) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(Assemble(dir, "prog.exe", FixtureSource("db 0", kExitProgram), diagnostics).empty())
        << diagnostics;
    RunResult r = RunDos86(dir, GetParam().args, "", GetParam().environment);
    EXPECT_EQ(r.exitCode, 126);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(GetParam().firstLine, 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Dos86, Usage, testing::ValuesIn(kUsageCases),
                         [](const testing::TestParamInfo<UsageCase> &info) { return info.param.name; });

TEST(Options, HelpDocumentsExitCodes) {
    ScratchDir dir;
    RunResult r = RunDos86(dir, "--help", "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.rfind("Usage: dos86 [options] PROG.EXE\n", 0), 0u);
    for (const char *code :
         {"124", "125", "126", "--steps=N", "--time=S", "--screen=raw|utf8", "DOS86_SCREEN"}) {
        EXPECT_NE(r.out.find(code), std::string::npos) << code;
    }
}

TEST(Options, Version) {
    ScratchDir dir;
    RunResult r = RunDos86(dir, "--version", "");
    EXPECT_EQ(r.exitCode, 0);
    // The std::string comes first because two string literals cannot be joined with +.
    EXPECT_EQ(r.out, std::string("dos86 ") + PAS86_VERSION + "\n");
}

// The program's name starts with a dash, so without the "--" it would look like an option.
TEST(Options, DoubleDashEndsOptions) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(Assemble(dir, "-prog.exe", FixtureSource("db 0", kExitProgram), diagnostics).empty())
        << diagnostics;
    RunResult r = RunDos86(dir, "-- -prog.exe", "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

// The fixture's prologue has five instructions, the case two more.
TEST(Options, StatsCountsInstructionsExactly) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(Assemble(dir, "prog.exe", FixtureSource("db 0", kExitProgram), diagnostics).empty())
        << diagnostics;
    RunResult r = RunDos86(dir, "--stats prog.exe", "");
    EXPECT_EQ(r.exitCode, 0);
    // Time and speed differ between runs, so the exact count and the fixed wording around them are
    // all that is compared.
    EXPECT_EQ(r.err.rfind("dos86: 7 instructions in ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" million per second)\n"), std::string::npos) << r.err;
}

// The loop has no exit of its own, so the run lasts until an output failure ends it.
constexpr const char *kEndlessOutput =
    "again:  mov dx, msg\n        mov ah, 9\n        int 21h\n        jmp again";

TEST(HostOutput, FullDiskIsHostError) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(
        Assemble(dir, "prog.exe", FixtureSource("msg db 'yes',13,10,'$'", kEndlessOutput), diagnostics)
            .empty())
        << diagnostics;
    // On Linux /dev/full fails each write with "no space left on device", so a full disk needs no
    // real one.
    EXPECT_EQ(RunShell(dir, "\"$DOS86\" prog.exe > /dev/full 2> err"), 126);
    EXPECT_EQ(ReadText(dir.File("err")), "dos86: cannot write to standard output: No space left on device\n");
}

// A reader that goes away mid-run ends dos86 with a host error, not with a signal.
TEST(HostOutput, ClosedPipeIsHostError) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(
        Assemble(dir, "prog.exe", FixtureSource("msg db 'yes',13,10,'$'", kEndlessOutput), diagnostics)
            .empty())
        << diagnostics;
    // A pipeline returns the status of its last command, here head, so the braces save dos86's own
    // status in rc. Death by SIGPIPE would show there as 141 (128 + 13), with no message in err.
    // head leaves after 10 bytes, two rounds of the 5-byte message.
    RunShell(dir, "{ \"$DOS86\" prog.exe 2> err; echo $? > rc; } | head -c 10 > /dev/null");
    EXPECT_EQ(ReadText(dir.File("rc")), "126\n");
    EXPECT_EQ(ReadText(dir.File("err")), "dos86: cannot write to standard output: Broken pipe\n");
}

} // namespace
