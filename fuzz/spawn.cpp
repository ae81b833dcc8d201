/*
 * Runs a program in a given directory under a time limit and collects its output, exit code or
 * signal, with small file helpers around it. Spawn writes the input to a file, forks, and reads
 * both pipes until they close or time is up; ReadSome sets a descriptor to -1 at its end, which is
 * what the loop waits for. Then the child is waited for in either case. The directory must exist
 * before the call.
 */
#include "fuzz/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

// The descriptors of the fuzzer's fork server, which a child must not inherit.
static const int kForkServerFds[] = {198, 199};

// With PAS86_FUZZ_CHILD_COVERAGE set, the programs run by a harness record their coverage in the
// fuzzer's map too (the fuzzer's map must then be large enough for them, AFL_MAP_SIZE).
static bool IsFuzzerVariable(const char *entry) {
    static const bool kChildCoverage = std::getenv("PAS86_FUZZ_CHILD_COVERAGE") != nullptr;
    // Stands before the prefix test, which would drop this variable; the "=" keeps longer names
    // from matching.
    if (kChildCoverage && std::strncmp(entry, "__AFL_SHM_ID=", 13) == 0) return false;
    static const char *const kPrefixes[] = {"__AFL_", "AFL_"};
    for (const char *p : kPrefixes)
        if (std::strncmp(entry, p, std::strlen(p)) == 0) return true;
    return false;
}

static void ReadSome(int &fd, std::string &into) {
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        // Enough to judge any run; the rest is drained and dropped.
        if (into.size() < (size_t{16} << 20)) into.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
    }
}

SpawnResult Spawn(const std::vector<std::string> &argv, const std::string &dir, const std::string &input,
                  unsigned seconds) {
    SpawnResult r;
    std::string inputPath = dir + "/.stdin";
    WriteFile(inputPath, input);
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0) return r;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return r;
    }
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (!IsFuzzerVariable(*e)) env.push_back(*e);
    env.push_back(nullptr);

    // The argument and environment arrays are built before the fork, so the child itself needs no
    // memory allocation, which could block after forking a process with threads.
    pid_t pid = fork();
    if (pid == 0) {
        for (int fd : kForkServerFds) close(fd);
        // Opened before chdir, so a relative dir works; the program's own path, if relative, is
        // resolved after it.
        int in = open(inputPath.c_str(), O_RDONLY);
        // _exit doesn't flush the parent's copied stdio buffers; 127 also stands for a failed
        // execve.
        if (in < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(in);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // While the parent held a write end, read would never report the end of output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return r;
    }
    int outFd = outPipe[0], errFd = errPipe[0];
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (outFd >= 0 || errFd >= 0) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        // From 10.9 s to 12.1 s this gives 2000 - 800 = 1200 ms.
        long elapsedMs = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        long leftMs = static_cast<long>(seconds) * 1000 - elapsedMs;
        if (leftMs <= 0) {
            r.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2];
        int n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        // Timeout and interruption both lead back to the top, where the time left is worked out
        // anew.
        if (poll(fds, static_cast<nfds_t>(n), static_cast<int>(leftMs)) <= 0) continue;
        for (int k = 0; k < n; ++k) {
            // A hang-up without data must be read too, since that read returns 0 and closes the
            // descriptor.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fds[k].fd == outFd)
                ReadSome(outFd, r.out);
            else
                ReadSome(errFd, r.err);
        }
    }
    if (outFd >= 0) close(outFd);
    if (errFd >= 0) close(errFd);
    // Standard output and error may close before the end: the wait keeps to the same time limit.
    int status = 0;
    for (;;) {
        // After SIGKILL the wait may block; before it must not, or a child that closed its output
        // and runs on would escape the limit.
        pid_t done = waitpid(pid, &status, r.timedOut ? 0 : WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) break;
        if (done == 0) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec >= static_cast<time_t>(seconds)) {
                r.timedOut = true;
                kill(pid, SIGKILL);
            } else {
                usleep(1000);
            }
        }
    }
    if (!r.timedOut && WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    // A signal counts as 128 plus its number, as in shells: SIGABRT, 6, gives 134. After a timeout
    // both fields keep their defaults.
    if (!r.timedOut) r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

std::string MakeScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "pas86-fuzz-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so templ must be writable and then holds the
    // real name.
    if (!mkdtemp(templ.data())) std::abort();
    return templ;
}

void RemoveDir(const std::string &dir) {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

bool ReadFile(const std::string &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::vector<std::string> SplitLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Text that ends in a line end gets no extra empty line, but empty lines inside it are kept,
    // and so is a CR.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
