// Runs itself once more with a fault that the sanitizers catch, and reports the exit code of that run.
//   sanitizer_probe address     a read past the end of a heap block
//   sanitizer_probe undefined   a signed overflow
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

static volatile int gIndex = 4;

static int Fault(const char *kind) {
    if (std::strcmp(kind, "address") == 0) {
        int *block = new int[4];
        int value = block[gIndex];
        delete[] block;
        return value;
    }
    int big = 0x7fffffff;
    return big + gIndex;
}

int main(int argc, char **argv) {
    if (argc == 3) return Fault(argv[2]);
    if (argc != 2) return 2;
    pid_t pid = fork();
    if (pid == 0) {
        // The report itself goes to /dev/null; only the exit code matters here.
        if (!std::freopen("/dev/null", "w", stderr)) _exit(3);
        execl("/proc/self/exe", argv[0], "child", argv[1], static_cast<char *>(nullptr));
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        std::printf("exit code %d\n", WEXITSTATUS(status));
    else
        std::printf("signal %d\n", WTERMSIG(status));
    return 0;
}
