// The end of the process, the same on every system: the console flushed first, an input/output failure
// told in one line.
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

void EndProcess(int code) {
    // Console text is buffered: a console that cannot take the rest of it is an input/output failure,
    // whatever the outcome of the compile was.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) FailIo("console output");
    // exit() flushes and closes every stdio stream, so a buffered file holds all that was written.
    std::fflush(nullptr);
    std::exit(code);
}

void FailIo(std::string_view what) {
    int err = errno;
    std::string line = "pas86: input/output failure: " + std::string(what);
    if (err != 0) line += std::string(": ") + std::strerror(err);
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::exit(kIoFailureExit);
}
