/*
 * Makes a private directory, runs fasm on the source file in it and sees that directory and child
 * process are gone even when a signal ends the program. TempDir::Create copies the paths into
 * file-wide arrays and installs the handlers, RunFasm publishes the child's pid to them, and
 * Remove and the handler share CleanupNow. Create and a written source file must therefore come
 * before RunFasm, and the output must be taken before Remove. Because the paths and the pid are
 * single globals, the code serves one directory and one child at a time.
 */
#include "fasm.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace asm86 {

namespace {

// What the signal handler needs, prepared beforehand (it may only call async-signal-safe functions).
constexpr int kMaxPath = 4096;
// Full paths are held as plain arrays because a handler may not build strings, which can allocate.
// An empty entry is skipped by CleanupNow.
char g_files[4][kMaxPath];
char g_dir[kMaxPath];
volatile sig_atomic_t g_armed = 0;
volatile pid_t g_child = 0;

// Does nothing unless armed, so a second call is harmless. The files go first because rmdir
// removes only an empty directory: a file besides these four would keep it in place.
void CleanupNow() {
    if (!g_armed) return;
    for (auto &f : g_files)
        if (f[0]) unlink(f);
    rmdir(g_dir);
    g_armed = 0;
}

// The child is killed and reaped before the cleanup, otherwise it could still create its output in
// the directory being emptied. Raising the signal again under its default action lets the parent
// process see a death by that signal, not a normal exit.
void OnSignal(int sig) {
    pid_t c = g_child;
    if (c > 0) {
        kill(c, SIGKILL);
        int st;
        waitpid(c, &st, 0);
    }
    CleanupNow();
    signal(sig, SIG_DFL);
    raise(sig);
}

// The terminating zero counts too: a path of 4095 bytes fits, one of 4096 is refused.
bool CopyPath(char *dst, const std::string &src) {
    if (src.size() + 1 > static_cast<size_t>(kMaxPath)) return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

} // namespace

TempDir::~TempDir() {
    Remove();
}

bool TempDir::Create(std::string &error) {
    const char *base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/asm86.XXXXXX";
    // mkdtemp overwrites the X's in its argument, so it works on a copy and the message can still
    // show the template.
    std::string buf = tmpl;
    if (!mkdtemp(buf.data())) {
        error = "cannot create a temporary directory from " + tmpl + ": " + std::strerror(errno);
        return false;
    }
    dir_ = buf;
    const char *names[4] = {kSource, kOutput, kStdout, kStderr};
    bool ok = CopyPath(g_dir, dir_);
    for (int i = 0; i < 4 && ok; ++i) ok = CopyPath(g_files[i], Path(names[i]));
    if (!ok) {
        // Nothing is armed yet, so CleanupNow would do nothing here; the directory is still empty
        // and rmdir is enough.
        rmdir(dir_.c_str());
        dir_.clear();
        error = "temporary directory path too long";
        return false;
    }
    // Set only once all paths are complete, and before the handlers are installed, so that no
    // handler works from half-copied names.
    g_armed = 1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaction(s, &sa, nullptr);
    return true;
}

std::string TempDir::Path(const char *name) const {
    return dir_ + "/" + name;
}

void TempDir::Remove() {
    if (dir_.empty()) return;
    // With signals blocked, the handler cannot cut in between the unlinking and the clearing of
    // dir_. The empty dir_ then makes a later call, such as the destructor's, return at once.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    CleanupNow();
    dir_.clear();
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

std::string FasmProgram() {
    const char *env = std::getenv("ASM86_FASM");
    if (env && *env) return env;
    return "/usr/bin/fasm";
}

bool ReadFile(const std::string &path, std::string &data, std::string &error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat sb {};
    // Opening a directory for reading succeeds, so it is caught here to give a plain reason. data
    // is still untouched at this point; a read that fails later leaves the part read so far.
    if (fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        close(fd);
        error = "is a directory";
        return false;
    }
    data.clear();
    char buf[65536];
    while (true) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

bool WriteFile(const std::string &path, const std::string &data, std::string &error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        // write may take fewer bytes than asked, so done moves on by what was taken and the loop
        // sends the rest.
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            close(fd);
            unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // Some write errors show up only at close, so its result counts as well. The reason is stored
    // before unlink, which can change errno.
    if (close(fd) != 0) {
        error = std::strerror(errno);
        unlink(path.c_str());
        return false;
    }
    return true;
}

FasmResult RunFasm(const TempDir &dir) {
    FasmResult r;
    std::string prog = FasmProgram();
    std::string src = dir.Path(TempDir::kSource), out = dir.Path(TempDir::kOutput);
    std::string so = dir.Path(TempDir::kStdout), se = dir.Path(TempDir::kStderr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, so.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, se.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t def;
    sigemptyset(&def);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&def, s);
    posix_spawnattr_setsigdefault(&attr, &def);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    // fasm works in a fixed amount of memory, by default too little for a long program: about five
    // times the text's size is needed. (fasm itself is a 32-bit program, hence the cap.)
    static constexpr long long kMinMemoryKiB = 65536, kMaxMemoryKiB = 1500000;
    struct stat sb {};
    // In KiB, eight for each KiB of source: 20 MiB gives 20480 * 8 = 163840. Sources below 8 MiB,
    // or one that stat cannot find, get the minimum of 65536.
    long long memory = stat(src.c_str(), &sb) == 0 ? static_cast<long long>(sb.st_size) / 1024 * 8 : 0;
    memory = std::min(std::max(memory, kMinMemoryKiB), kMaxMemoryKiB);
    std::string a0 = prog, a1 = "-m", a2 = std::to_string(memory);
    char *argv[] = {a0.data(), a1.data(), a2.data(), src.data(), out.data(), nullptr};
    pid_t pid = 0;
    // Block the handled signals while the child starts, so that its pid is known to the handler.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    // A name without a slash is searched for in PATH; anything else is taken as a path.
    int rc = prog.find('/') == std::string::npos ? posix_spawnp(&pid, prog.c_str(), &fa, &attr, argv, environ)
                                                 : posix_spawn(&pid, prog.c_str(), &fa, &attr, argv, environ);
    if (rc == 0) g_child = pid;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) {
        r.startError = std::strerror(rc);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            g_child = 0;
            r.startError = std::string("waitpid: ") + std::strerror(errno);
            return r;
        }
    }
    // Once reaped, the pid may be given to another process, so the handler must no longer see it.
    g_child = 0;
    std::string e;
    // The read errors in e are not passed on: a file that cannot be opened leaves its string
    // empty.
    ReadFile(so, r.out, e);
    ReadFile(se, r.err, e);
    if (WIFEXITED(status)) {
        r.exitCode = WEXITSTATUS(status);
        // A shell-style "cannot execute" code from a failed exec in the child.
        if (r.exitCode == 127 && r.out.empty() && r.err.empty()) {
            r.startError = "it could not be executed";
            return r;
        }
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    // Means only that fasm ran: it is also set after a failing exit code or a death by signal, so
    // callers must check exitCode and signal too.
    r.started = true;
    return r;
}

} // namespace asm86
