#include "platform/process.h"

#include <algorithm>
#include <atomic>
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
#include <pthread.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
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
// Set under the lock; read without it by the work that checks whether to go on.
std::atomic<bool> gEnding{false};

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
    return gEnding.load();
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

// What the child needs between fork and exec, made before the fork: after it only async-signal-safe calls
// may be made, as other threads may hold locks of the allocator.
struct ChildStart {
    const char *path;
    char **argv, **envp;
    const char *folder; // nullptr: this process's own
    int input, out, err, status;
    ChildLimits limits;
};

// Lowers one limit of the calling process; a hard limit below `soft` already is kept.
void Lower(int resource, rlim_t soft, rlim_t hard) {
    rlimit now{};
    if (getrlimit(resource, &now) != 0) return;
    rlimit set{std::min(soft, now.rlim_max), std::min(hard, now.rlim_max)};
    setrlimit(resource, &set);
}

// The signals a child starts with their default action whatever this process does with them: the ending
// signals, a closed pipe, and the two by which its limits end it.
const int kDefaultInChild[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGXCPU};

[[noreturn]] void StartChild(const ChildStart &c) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kDefaultInChild) sigaction(s, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setpgid(0, 0);
    int input = c.input >= 0 ? c.input : open("/dev/null", O_RDONLY);
    int error = 0;
    if (input < 0 || dup2(input, 0) < 0 || dup2(c.out, 1) < 0 || dup2(c.err, 2) < 0) error = errno;
    if (error == 0 && c.folder != nullptr && chdir(c.folder) != 0) error = errno;
    if (error == 0) {
        // A child ended by a limit leaves no core file behind.
        Lower(RLIMIT_CORE, 0, 0);
        if (c.limits.fileBytes != 0) Lower(RLIMIT_FSIZE, c.limits.fileBytes, c.limits.fileBytes);
        if (c.limits.memoryBytes != 0) Lower(RLIMIT_AS, c.limits.memoryBytes, c.limits.memoryBytes);
        if (c.limits.cpuSeconds != 0) Lower(RLIMIT_CPU, c.limits.cpuSeconds, c.limits.cpuSeconds + 1);
        execve(c.path, c.argv, c.envp);
        error = errno;
    }
    ssize_t ignored = write(c.status, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Forks and starts the child; its pid, or -1 with errno set. All signals are held in this thread around
// the fork, so that no handler of this process runs in the child before its own are set.
pid_t Fork(const ChildStart &c) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) StartChild(c);
    int saved = errno;
    if (pid > 0) setpgid(pid, pid);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = saved;
    return pid;
}

// 0 when the child reached its program; else the errno of the step that failed.
int StartError(int status) {
    int error = 0;
    ssize_t n;
    while ((n = read(status, &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

void CloseAll(std::initializer_list<int> fds) {
    for (int fd : fds)
        if (fd >= 0) close(fd);
}

} // namespace

ChildResult RunChild(const ChildRun &run) {
    ChildResult result;
    if (Ending()) {
        result.errors = "the work is being stopped";
        result.startError = EINTR;
        return result;
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1}, status[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        result.startError = errno;
        result.errors = std::strerror(errno);
        CloseAll({out[0], out[1], err[0], err[1], status[0], status[1]});
        return result;
    }
    std::vector<std::string> argTexts{run.path};
    argTexts.insert(argTexts.end(), run.args.begin(), run.args.end());
    std::vector<std::string> envTexts = Environment(run.environment);
    std::vector<char *> argv = Pointers(argTexts), envp = Pointers(envTexts);
    ChildStart start{
        run.path.c_str(), argv.data(), envp.data(), run.folder.empty() ? nullptr : run.folder.c_str(),
        run.input,        out[1],      err[1],      status[1],
        run.limits};
    pid_t pid = Fork(start);
    int forkError = errno;
    CloseAll({out[1], err[1], status[1]});
    if (pid < 0) {
        result.startError = forkError;
        result.errors = std::strerror(forkError);
        CloseAll({out[0], err[0], status[0]});
        return result;
    }
    Register(pid);
    int startError = StartError(status[0]);
    close(status[0]);
    if (startError == 0) Collect(pid, out[0], err[0], run, result);
    CloseAll({out[0], err[0]});
    int wait = 0;
    while (waitpid(pid, &wait, 0) < 0 && errno == EINTR) {
    }
    Unregister(pid);
    if (startError != 0) {
        result.startError = startError;
        result.errors = std::strerror(startError);
        return result;
    }
    if (WIFEXITED(wait)) result.exitCode = WEXITSTATUS(wait);
    if (WIFSIGNALED(wait)) {
        int signalNumber = WTERMSIG(wait);
        result.exitCode = 128 + signalNumber;
        // Past its soft limit of processor time SIGXCPU comes, past the hard one SIGKILL.
        if (signalNumber == SIGXFSZ) result.limit = ChildLimit::FileBytes;
        if ((signalNumber == SIGXCPU || signalNumber == SIGKILL) && !result.timedOut)
            result.limit = ChildLimit::CpuSeconds;
    }
    return result;
}

bool EndingBySignal() {
    return Ending();
}

void WaitIfEnding() {
    // The thread that watches the signals ends the process once the children are gone.
    while (Ending()) pause();
}

bool EndChildrenOnSignal(void (*cleanup)()) {
    if (gSignalPipe[0] >= 0) return true;
    if (pipe2(gSignalPipe, O_CLOEXEC) != 0) return false;
    gCleanup = cleanup;
    try {
        std::thread(SignalWatcher).detach();
    } catch (const std::system_error &failure) {
        CloseAll({gSignalPipe[0], gSignalPipe[1]});
        gSignalPipe[0] = gSignalPipe[1] = -1;
        errno = failure.code().value();
        return false;
    }
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kEndingSignals) sigaction(s, &action, nullptr);
    return true;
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
