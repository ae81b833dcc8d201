/*
 * Finds the folder of the running executable through /proc, and runs another program to its end,
 * folding its outcome into one int.
 */
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::string ExecutableFolder() {
    char buffer[PATH_MAX];
    ssize_t len = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (len <= 0) return {};
    std::string path(buffer, static_cast<size_t>(len));
    size_t slash = path.rfind('/');
    // The slash is kept, so a file name can be appended directly: "/opt/bin/tool" gives
    // "/opt/bin/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int RunProgram(const std::string &path, const std::vector<std::string> &args) {
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Puts text buffered so far ahead of whatever the child writes to the same streams.
    std::fflush(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
