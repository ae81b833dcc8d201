// dos86-lockstep: runs executables on dos86's core and on Unicorn in lockstep and reports the first
// difference.
//
//   dos86-lockstep [--limit=N] PROG.EXE [KEYS]    one program, with the keys of the file KEYS, for at
//                                                 most N steps of the core (default 20000000)
//   dos86-lockstep [--limit=N] --dir=DIR [--shard=I/N]
//                                                 every DIR/*.exe with its DIR/*.keys (the programs
//                                                 that DOS86_RECORD collected), or the I-th of N shares
//   dos86-lockstep --unicorn-only PROG.EXE [KEYS] Unicorn alone, for the benchmark
//
// Exit code 0 when the engines agree on every program, 1 on a difference, 2 on bad usage or files.
#include "lockstep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::string &path, bool &ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one program; prints a line, and the report on a difference. Returns false on a difference.
bool RunOne(const std::string &exePath, const std::string &keysPath, uint64_t limit) {
    bool ok = true;
    std::vector<uint8_t> exe = ReadBytes(exePath, ok);
    std::vector<uint8_t> keys = keysPath.empty() ? std::vector<uint8_t>() : ReadBytes(keysPath, ok);
    if (!ok) {
        std::fprintf(stderr, "dos86-lockstep: cannot read %s\n", exePath.c_str());
        return false;
    }
    Lockstep lockstep;
    std::string error;
    if (!lockstep.LoadProgram(exe, std::string(keys.begin(), keys.end()), error)) {
        // An executable dos86 refuses is dos86's business alone.
        std::printf("%s: refused by the loader: %s\n", exePath.c_str(), error.c_str());
        return true;
    }
    LockstepOutcome outcome = lockstep.Run(limit);
    std::printf("%s: %s after %llu instructions: %s\n", exePath.c_str(),
                outcome.agreed ? "agreed" : "DIFFERENCE",
                static_cast<unsigned long long>(outcome.instructions), outcome.end.c_str());
    if (!outcome.agreed) std::printf("%s\n", outcome.report.c_str());
    return outcome.agreed;
}

int Usage() {
    std::fputs("usage: dos86-lockstep [--limit=N] (PROG.EXE [KEYS] | --dir=DIR [--shard=I/N]) | "
               "--unicorn-only PROG.EXE [KEYS]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    uint64_t limit = 20'000'000;
    std::string dir;
    unsigned shard = 0, shards = 1;
    bool alone = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg.rfind("--limit=", 0) == 0)
            limit = std::strtoull(argv[i] + 8, nullptr, 10);
        else if (arg.rfind("--dir=", 0) == 0)
            dir = arg.substr(6);
        else if (arg.rfind("--shard=", 0) == 0 && std::sscanf(argv[i] + 8, "%u/%u", &shard, &shards) == 2 &&
                 shards > 0 && shard < shards)
            continue;
        else if (arg == "--unicorn-only")
            alone = true;
        else if (arg.rfind("--", 0) == 0)
            return Usage();
        else
            files.emplace_back(arg);
    }
    if (alone) {
        if (files.empty()) return Usage();
        bool ok = true;
        std::vector<uint8_t> exe = ReadBytes(files[0], ok);
        std::vector<uint8_t> keys = files.size() > 1 ? ReadBytes(files[1], ok) : std::vector<uint8_t>();
        Lockstep lockstep;
        std::string error;
        if (!ok || !lockstep.LoadProgram(exe, std::string(keys.begin(), keys.end()), error)) return 2;
        uint64_t instructions = 0;
        int code = lockstep.RunUnicornAlone(instructions);
        return code < 0 ? 125 : code;
    }
    if (dir.empty()) {
        if (files.empty() || files.size() > 2) return Usage();
        return RunOne(files[0], files.size() > 1 ? files[1] : "", limit) ? 0 : 1;
    }
    std::vector<std::string> programs;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == ".exe") programs.push_back(entry.path().string());
    if (ec) {
        std::fprintf(stderr, "dos86-lockstep: cannot read the folder %s\n", dir.c_str());
        return 2;
    }
    std::sort(programs.begin(), programs.end());
    bool agreed = true;
    for (size_t i = shard; i < programs.size(); i += shards) {
        std::string keys = programs[i].substr(0, programs[i].size() - 4) + ".keys";
        agreed = RunOne(programs[i], std::filesystem::exists(keys) ? keys : "", limit) && agreed;
    }
    return agreed ? 0 : 1;
}
