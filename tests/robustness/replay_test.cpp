// The fuzz corpus and every input that ever crashed, replayed through the programs they were found
// with; and the generator's property on a fixed set of generated programs.
#include "run.h"

#include "fuzz/progen.h"
#include "tests/oracle/fasm_route.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The files of fuzz/corpus/TARGET and fuzz/crashes/TARGET.
std::vector<std::string> Inputs(const std::string &target) {
    std::vector<std::string> files;
    for (const char *kind : {"corpus", "crashes"}) {
        fs::path dir = fs::path(FUZZ_DIR) / kind / target;
        if (!fs::is_directory(dir)) continue;
        for (const auto &entry : fs::directory_iterator(dir))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What must hold for one input of a target; empty when it does.
using Check = std::string (*)(const std::string &input);

// A source that compiles must assemble and run without a fault of the tools.
std::string CheckSource(const std::string &input) {
    Scratch s;
    SpawnResult r = RunIn(s, {"pas86-fuzzcheck", "--source", input}, "", 300);
    return r.exitCode == 0 && !r.timedOut ? "" : r.err.substr(0, 4000);
}

std::string CheckTokens(const std::string &input) {
    Scratch s;
    return CompileOutcomeFault(RunIn(s, {"pas86-tokenfuzz", input}, "", 120));
}

std::string CheckGenerated(const std::string &input) {
    Scratch s;
    SpawnResult r = RunIn(s, {"pas86-fuzzcheck", input}, "", 300);
    return r.exitCode == 0 && !r.timedOut ? "" : r.err.substr(0, 4000);
}

std::string CheckAssembly(const std::string &input) {
    Scratch s;
    std::string bytes;
    ReadFile(input, bytes);
    s.Write("prog.asm", bytes);
    SpawnResult r = RunIn(s, {"asm86", "-o", "prog.exe", "prog.asm"}, "", 120);
    if (r.timedOut || SanitizerReported(r)) return "time limit or sanitizer report: " + r.err.substr(0, 2000);
    return r.exitCode == 0 || r.exitCode == 1 ? "" : "exit code " + std::to_string(r.exitCode);
}

std::string CheckExecutable(const std::string &input) {
    Scratch s;
    SpawnResult r = RunIn(s, {"dos86", "--screen=raw", "--steps=1000000", "--time=5", input}, "", 120);
    if (r.timedOut) return "time limit";
    if (r.signal != 0) return "signal " + std::to_string(r.signal);
    if (SanitizerReported(r)) return r.err.substr(0, 2000);
    return "";
}

// A generated program must end within its time limit (the harness aborts otherwise).
std::string CheckTimeLimit(const std::string &input) {
    Scratch s;
    SpawnResult r = RunIn(s, {"dos86-timefuzz", input}, "", 120);
    if (r.timedOut) return "time limit";
    if (r.exitCode != 0 || SanitizerReported(r))
        return "exit code " + std::to_string(r.exitCode) + ": " + r.err.substr(0, 2000);
    return "";
}

struct Target {
    const char *name;
    Check check;
};

void PrintTo(const Target &t, std::ostream *os) {
    *os << t.name;
}

const Target kTargets[] = {
    {"source", CheckSource},  {"tokens", CheckTokens},    {"progen", CheckGenerated},
    {"asm86", CheckAssembly}, {"dos86", CheckExecutable}, {"dos86time", CheckTimeLimit},
};

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, EveryKeptInputPasses) {
    std::vector<std::string> inputs = Inputs(GetParam().name);
    EXPECT_FALSE(inputs.empty());
    for (const std::string &input : inputs) EXPECT_EQ(GetParam().check(input), "") << input;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(kTargets),
                         [](const auto &info) { return std::string(info.param.name); });

// Generated programs from fixed choice streams, in shards that run side by side.
const int kShards = 8;
const int kProgramsPerShard = 40;

class GeneratedPrograms : public testing::TestWithParam<int> {};

// The choice stream of program n of a shard.
std::string Choices(int shard, int n) {
    uint32_t seed = static_cast<uint32_t>(shard * kProgramsPerShard + n + 1);
    std::string choices(200 + seed * 37 % 1400, '\0');
    for (char &c : choices) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return choices;
}

TEST_P(GeneratedPrograms, CompileAssembleAndRun) {
    Scratch s;
    for (int n = 0; n < kProgramsPerShard; ++n) {
        std::string path = s.Path("choices" + std::to_string(n));
        WriteFile(path, Choices(GetParam(), n));
        EXPECT_EQ(CheckGenerated(path), "") << "shard " << GetParam() << ", program " << n;
    }
}

// What compiles of the same programs assembles in asm86 as through the fasm route.
TEST_P(GeneratedPrograms, AssembleLikeTheFasmRoute) {
    for (int n = 0; n < kProgramsPerShard; ++n) {
        Scratch s;
        s.Write("prog.pas", GenerateProgram(Choices(GetParam(), n)).source);
        if (RunIn(s, {"pas86", "prog.pas"}).exitCode != 0) continue;
        std::string text;
        ASSERT_TRUE(ReadFile(s.Path("EndFil.asm"), text));
        EXPECT_EQ(FasmOracleDifference(text), "") << "shard " << GetParam() << ", program " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, GeneratedPrograms, testing::Range(0, kShards));

} // namespace
