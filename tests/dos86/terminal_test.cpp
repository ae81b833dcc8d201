// dos86 on a terminal: raw keys, UTF-8 screen and keyboard, escape sequences for the video services,
// and the terminal's settings given back however the program ends.
#include "harness.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs dos86 in a child process on a pseudo-terminal and checks what a person at the keyboard
// would see. BuildFixture puts prog.exe into a scratch directory; RunOnTerminal starts dos86
// there, waits for the prompt, then types keys or sends a signal, and reads until the program
// ends. It returns the bytes shown, the wait status and whether the terminal has its first
// settings again. The wait for the prompt comes first so that the program is running when the key
// or signal arrives.
struct TerminalRun {
    std::string screen;
    // As waitpid gives it: test WIFEXITED or WIFSIGNALED before taking a code or signal number out
    // of it.
    int status = 0;
    bool settingsGivenBack = false;
};

// Leaves out c_cflag and the line speeds; c_cc also holds VMIN and VTIME, which raw input commonly
// changes.
bool SameSettings(const termios &a, const termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads what the terminal shows until `wanted` appears, the program ends or 10 seconds pass.
void ReadScreen(int master, std::string &screen, const std::string &wanted) {
    // 100 rounds of at most 100 ms make the 10 seconds. An empty `wanted` reads on until the
    // program ends.
    for (int waited = 0; waited < 100 && (wanted.empty() || screen.find(wanted) == std::string::npos);
         ++waited) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        ssize_t n = read(master, buffer, sizeof buffer);
        // On Linux, reading the master fails once the program's side is closed, so this is the
        // normal end.
        if (n <= 0) return;
        screen.append(buffer, static_cast<size_t>(n));
    }
}

// Runs dos86 on prog.exe in `dir` with a terminal as standard input and output and a UTF-8 locale.
// Once `prompt` is on the screen, types `keys`, or sends `signalNumber` when it is not 0.
TerminalRun RunOnTerminal(const ScratchDir &dir, const std::string &prompt, const std::string &keys,
                          int signalNumber = 0) {
    TerminalRun run;
    int probeMaster, probeSlave;
    termios initial{};
    // A spare terminal supplies the system's default settings, which the real one then starts with
    // and is compared to.
    if (openpty(&probeMaster, &probeSlave, nullptr, nullptr, nullptr) != 0) return run;
    tcgetattr(probeSlave, &initial);
    close(probeMaster);
    close(probeSlave);

    int master;
    pid_t child = forkpty(&master, nullptr, &initial, nullptr);
    if (child < 0) return run;
    // The child leaves by execl or _exit, neither of which runs the test process's exit handlers
    // or flushes its copied buffers.
    if (child == 0) {
        if (chdir(dir.Path().c_str()) != 0) _exit(127);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        // An inherited value could choose another screen form.
        unsetenv("DOS86_SCREEN");
        execl(DOS86_PATH, "dos86", "prog.exe", static_cast<char *>(nullptr));
        _exit(127);
    }
    ReadScreen(master, run.screen, prompt);
    if (signalNumber != 0) {
        kill(child, signalNumber);
    } else if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        // Without the key the program would wait for ever, and so would waitpid.
        kill(child, SIGKILL);
    }
    ReadScreen(master, run.screen, "");
    waitpid(child, &run.status, 0);
    termios after{};
    // Asks through the master, as the program's side is closed by now; hence this comes before
    // close(master).
    run.settingsGivenBack = tcgetattr(master, &after) == 0 && SameSettings(initial, after);
    close(master);
    return run;
}

// Uses EXPECT because ASSERT needs a function returning void; after a failure the test goes on.
std::string BuildFixture(const ScratchDir &dir, const std::string &data, const std::string &code) {
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", FixtureSource(data, code), diagnostics);
    EXPECT_FALSE(exe.empty()) << diagnostics;
    return exe;
}

// Prints "Привет?" (code page 866), reads one key and ends with it as exit code.
constexpr const char *kPromptData = "msg db 8Fh,0E0h,0A8h,0A2h,0A5h,0E2h,'?$'";
constexpr const char *kPromptThenKey =
    "        mov dx, msg\n        mov ah, 9\n        int 21h\n"
    "        mov ah, 1\n        int 21h\n        mov ah, 4Ch\n        int 21h";

TEST(Terminal, SingleKeyWithoutEnterAndUtf8Screen) {
    ScratchDir dir;
    BuildFixture(dir, kPromptData, kPromptThenKey);
    TerminalRun run = RunOnTerminal(dir, "Привет?", "x");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 'x');
    // One x only: the terminal's own echo would add a second.
    EXPECT_EQ(run.screen, "Привет?x");
    EXPECT_TRUE(run.settingsGivenBack);
}

TEST(Terminal, EnterKeyIsCr) {
    ScratchDir dir;
    BuildFixture(dir, kPromptData, kPromptThenKey);
    TerminalRun run = RunOnTerminal(dir, "Привет?", "\r");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 0x0D);
    EXPECT_TRUE(run.settingsGivenBack);
}

// A Cyrillic key arrives from a UTF-8 terminal as two bytes; the program gets its code page 866 byte.
TEST(Terminal, Utf8KeyBecomesCodePageByte) {
    ScratchDir dir;
    BuildFixture(dir, kPromptData, kPromptThenKey);
    // The key is sent as D1h 8Fh, reaches the program as EFh and is echoed as the same two bytes.
    TerminalRun run = RunOnTerminal(dir, "Привет?", "я");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 0xEF);
    EXPECT_EQ(run.screen, "Привет?я");
}

struct VideoCase {
    const char *name;
    const char *code;
    // Rows and columns count from 0 in the registers and from 1 here: DX=0205h gives ESC[3;6H. The
    // literals are split after \x1b where a 7 or 8 follows, since the digit would be read as part
    // of the hex number.
    const char *screen;
};

// INT 10h AH=06h with AL lines, CH:CL top left, DH:DL bottom right; AH=02h with DH:DL row and column.
const VideoCase kVideoCases[] = {
    {"ClearWholeScreenAndHome",
     "        mov ax, 0600h\n        mov bh, 07h\n        xor cx, cx\n        mov dx, 184Fh\n        int "
     "10h\n"
     "        mov ah, 2\n        xor bh, bh\n        mov dx, 0205h\n        int 10h",
     "\x1b[2J\x1b[3;6H"},
    {"ClearWindow", "        mov ax, 0600h\n        mov cx, 0102h\n        mov dx, 0204h\n        int 10h",
     "\x1b"
     "7\x1b[2;3H\x1b[3X\x1b[3;3H\x1b[3X\x1b"
     "8"},
    {"ScrollWindowUp", "        mov ax, 0602h\n        mov cx, 0300h\n        mov dx, 094Fh\n        int 10h",
     "\x1b"
     "7\x1b[4;10r\x1b[2S\x1b[r\x1b"
     "8"},
    {"ScrollByWholeHeightClears",
     "        mov ax, 0619h\n        xor cx, cx\n        mov dx, 184Fh\n        int 10h", "\x1b[2J"},
    {"WindowBeyondScreenIsClipped",
     "        mov ax, 0600h\n        xor cx, cx\n        mov dx, 0FFFFh\n        int 10h", "\x1b[2J"},
};

class TerminalVideo : public testing::TestWithParam<VideoCase> {};

void PrintTo(const VideoCase &c, std::ostream *out) {
    *out << c.name;
}

TEST_P(TerminalVideo, EscapeSequences) {
    ScratchDir dir;
    BuildFixture(dir, "db 0", std::string(GetParam().code) + "\n        retf");
    TerminalRun run = RunOnTerminal(dir, "", "");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.screen, GetParam().screen);
}

INSTANTIATE_TEST_SUITE_P(Dos86, TerminalVideo, testing::ValuesIn(kVideoCases),
                         [](const testing::TestParamInfo<VideoCase> &info) { return info.param.name; });

TEST(Terminal, SettingsGivenBackAfterFault) {
    ScratchDir dir;
    // The key is read before the unsupported call, so the terminal has already served a key when
    // the fault ends the run.
    BuildFixture(
        dir, kPromptData,
        "        mov dx, msg\n        mov ah, 9\n        int 21h\n        mov ah, 1\n        int 21h\n"
        "        mov ah, 3Dh\n        int 21h");
    TerminalRun run = RunOnTerminal(dir, "Привет?", "k");
    ASSERT_TRUE(WIFEXITED(run.status)) << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 125);
    EXPECT_TRUE(run.settingsGivenBack);
}

class TerminalSignal : public testing::TestWithParam<int> {};

TEST_P(TerminalSignal, SettingsGivenBack) {
    ScratchDir dir;
    BuildFixture(dir, kPromptData, kPromptThenKey);
    TerminalRun run = RunOnTerminal(dir, "Привет?", "", GetParam());
    // The process must die of the signal itself; ending with an exit code would fail here.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.screen;
    EXPECT_EQ(WTERMSIG(run.status), GetParam());
    EXPECT_TRUE(run.settingsGivenBack);
}

INSTANTIATE_TEST_SUITE_P(Dos86, TerminalSignal, testing::Values(SIGINT, SIGTERM, SIGHUP));

} // namespace
