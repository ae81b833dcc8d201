// The bundled examples: each runs with its .in file as the keyboard and prints exactly its .out file.
#include "../compiler/harness.h"
#include "platform/cp866.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Example : public testing::TestWithParam<const char *> {};

TEST_P(Example, PrintsItsOutput) {
    std::filesystem::path base = std::filesystem::path(EXAMPLES_DIR) / GetParam();
    CompileResult r =
        RunPas86({"--run", "prog.pas"}, ReadFile(base.string() + ".pas"), ReadFile(base.string() + ".in"));
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // The program's screen, compared as raw bytes (RunPas86 shows it as UTF-8, like the expectation).
    EXPECT_EQ(r.console, Cp866ToUtf8(ReadFile(base.string() + ".out")));
}

// pas86 --run assembles and runs in its own process: pas86 alone in a folder, with no asm86 or dos86
// beside it and no PATH to find one on, runs the example just the same.
TEST_P(Example, RunsWithNoOtherProgramToStart) {
    namespace fs = std::filesystem;
    std::string templ = (fs::temp_directory_path() / "pas86-noasm-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    fs::path dir = templ;
    fs::path bin = fs::path(PAS86_PATH).parent_path();
    fs::copy_file(bin / "pas86", dir / "pas86");
    fs::path base = fs::path(EXAMPLES_DIR) / GetParam();
    fs::copy_file(base.string() + ".pas", dir / "prog.pas");
    fs::copy_file(base.string() + ".in", dir / "keys");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir / "keys").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "screen").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    std::string program = (dir / "pas86").string();
    std::vector<char *> argv{program.data(), const_cast<char *>("--run"), const_cast<char *>("prog.pas"),
                             nullptr};
    char path[] = "PATH=/nonexistent";
    std::vector<char *> env{path, nullptr};
    pid_t pid;
    int status = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(dir / "screen"), ReadFile(base.string() + ".out"));
    EXPECT_FALSE(fs::exists(dir / "asm86"));
    EXPECT_FALSE(fs::exists(dir / "dos86"));
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example,
                         testing::Values("hello", "multiply", "sum", "strings", "menu", "privet"));

} // namespace
