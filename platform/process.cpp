#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

extern char **environ;

std::string ExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (len <= 0) return {};
    return std::string(buffer, static_cast<size_t>(len));
}

namespace {

// The children of RunChild that are still running, each the leader of its own process group, so that
// ending it also ends what it started (asm86 runs fasm).
std::mutex gChildrenLock;
std::set<pid_t> gChildren;
bool gEnding;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
int gSignalPipe[2] = {-1, -1};
void (*gCleanup)();

// Records a new child; one that comes while the process is ending is ended at once.
void Register(pid_t pid) {
    std::lock_guard<std::mutex> hold(gChildrenLock);
    gChildren.insert(pid);
    if (gEnding) kill(-pid, SIGKILL);
}

bool Ending() {
    std::lock_guard<std::mutex> hold(gChildrenLock);
    return gEnding;
}

void Unregister(pid_t pid) {
    std::lock_guard<std::mutex> hold(gChildrenLock);
    gChildren.erase(pid);
}

// This process's environment with the given NAME=VALUE entries set.
std::vector<std::string> Environment(const std::vector<std::string> &set) {
    std::vector<std::string> all;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced =
            std::any_of(set.begin(), set.end(), [&](const std::string &s) { return s.rfind(name, 0) == 0; });
        if (!replaced) all.push_back(entry);
    }
    all.insert(all.end(), set.begin(), set.end());
    return all;
}

std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> pointers;
    for (std::string &t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what is there into `into`, keeping at most `limit` bytes; false at the end of the stream.
bool Drain(int fd, std::string &into, size_t limit, bool &truncated) {
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    size_t room = into.size() < limit ? limit - into.size() : 0;
    size_t keep = std::min(room, static_cast<size_t>(n));
    into.append(buffer, keep);
    if (keep < static_cast<size_t>(n)) truncated = true;
    return true;
}

void Collect(pid_t pid, int out, int err, const ChildRun &run, ChildResult &result) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(run.wallSeconds));
    bool errTruncated = false;
    pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        int timeout = -1;
        if (run.wallSeconds > 0 && !result.timedOut) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                result.timedOut = true;
                kill(-pid, SIGKILL);
            } else {
                timeout = static_cast<int>(std::min<long long>(left, 1000 * 1000));
            }
        }
        int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) break;
        for (int k = 0; k < 2 && ready > 0; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            bool open = k == 0 ? Drain(fds[k].fd, result.output, run.outputLimit, result.truncated)
                               : Drain(fds[k].fd, result.errors, run.outputLimit, errTruncated);
            if (!open) fds[k].fd = -1;
        }
    }
}

void SignalWatcher() {
    int signalNumber = 0;
    while (read(gSignalPipe[0], &signalNumber, sizeof signalNumber) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard<std::mutex> hold(gChildrenLock);
        gEnding = true;
        for (pid_t pid : gChildren) kill(-pid, SIGKILL);
    }
    // The threads that started the children reap them; the scratch files go once they are gone.
    for (int wait = 0; wait < 200; ++wait) {
        {
            std::lock_guard<std::mutex> hold(gChildrenLock);
            if (gChildren.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (gCleanup != nullptr) gCleanup();
    std::signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void OnEndingSignal(int signalNumber) {
    int saved = errno;
    ssize_t ignored = write(gSignalPipe[1], &signalNumber, sizeof signalNumber);
    (void)ignored;
    errno = saved;
}

} // namespace

ChildResult RunChild(const ChildRun &run) {
    ChildResult result;
    if (Ending()) {
        result.errors = "the work is being stopped";
        return result;
    }
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.errors = std::strerror(errno);
        return result;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        result.errors = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (run.input >= 0)
        posix_spawn_file_actions_adddup2(&actions, run.input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!run.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, run.folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : kEndingSignals) sigaddset(&defaults, s);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argTexts{run.path};
    argTexts.insert(argTexts.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envTexts = Environment(run.environment);
    std::vector<char *> argv = Pointers(argTexts), envp = Pointers(envTexts);
    pid_t pid;
    int spawned = posix_spawn(&pid, run.path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        result.errors = std::strerror(spawned);
        close(out[0]);
        close(err[0]);
        return result;
    }
    Register(pid);
    Collect(pid, out[0], err[0], run, result);
    close(out[0]);
    close(err[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Unregister(pid);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    return result;
}

void WaitIfEnding() {
    // The thread that watches the signals ends the process once the children are gone.
    while (Ending()) pause();
}

void EndChildrenOnSignal(void (*cleanup)()) {
    if (gSignalPipe[0] >= 0 || pipe2(gSignalPipe, O_CLOEXEC) != 0) return;
    gCleanup = cleanup;
    std::thread(SignalWatcher).detach();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kEndingSignals) sigaction(s, &action, nullptr);
}

std::string MakeScratchFolder(const std::string &prefix) {
    const char *base = std::getenv("TMPDIR");
    std::string path =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
    if (mkdtemp(path.data()) == nullptr) return {};
    return path;
}

unsigned ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

double ThreadProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
