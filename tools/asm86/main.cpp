// asm86: assembles the 8086 assembly text that the pas86 compiler writes ("EndFil.asm") into a DOS MZ
// executable: the command line and the files around the library (asm86.h).
#include "asm86.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PAS86_VERSION
#define PAS86_VERSION "0.0.0"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSource = 1;
constexpr int kExitIo = 2;

const char *const kHelp =
    "usage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm\n"
    "\n"
    "Assembles FILE.asm, the 8086 assembly text that the pas86 compiler writes (code page 866,\n"
    "CR LF lines), into a DOS MZ executable.\n"
    "\n"
    "options:\n"
    "  -o OUT.EXE   the executable to write (default: FILE with its extension replaced by .exe)\n"
    "  -l LISTING   also write a listing: every source line with its segment offset and bytes\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Errors in the source are reported on standard error as \"FILE(line): error: message\".\n"
    "asm86 encodes the machine code itself: it runs no other program and writes no temporary file.\n"
    "\n"
    "exit codes:\n"
    "  0  success: the executable was written\n"
    "  1  errors in the source: nothing is written and an old output file is removed\n"
    "  2  wrong command line or input/output failure\n";

void Usage(const char *msg) {
    std::fprintf(stderr,
                 "asm86: %s\nusage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm (asm86 --help tells more)\n",
                 msg);
}

std::string DefaultOutput(const std::string &in) {
    size_t slash = in.find_last_of('/');
    size_t dot = in.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        dot != (slash == std::string::npos ? 0 : slash + 1))
        return in.substr(0, dot) + ".exe";
    return in + ".exe";
}

// Reads a whole file; false on failure (error gets the reason).
bool ReadFile(const std::string &path, std::string &data, std::string &error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat sb {};
    if (fstat(fd, &sb) == 0 && S_ISDIR(sb.st_mode)) {
        close(fd);
        error = "is a directory";
        return false;
    }
    // read straight into the string: its size from fstat, grown if the file grew meanwhile
    size_t have = 0;
    data.assign(sb.st_size > 0 ? static_cast<size_t>(sb.st_size) + 1 : size_t{65536}, '\0');
    while (true) {
        if (have == data.size()) data.resize(data.size() * 2);
        ssize_t n = read(fd, data.data() + have, data.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    data.resize(have);
    close(fd);
    return true;
}

// Writes a whole file; on failure the file is removed and false returned.
bool WriteFile(const std::string &path, const std::string &data, std::string &error) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < data.size()) {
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
    if (close(fd) != 0) {
        error = std::strerror(errno);
        unlink(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::string input, output, listing;
    bool haveOutput = false, haveListing = false, endOpts = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!endOpts && a == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        if (!endOpts && a == "--version") {
            std::puts("asm86 " PAS86_VERSION);
            return kExitOk;
        }
        if (!endOpts && a == "--") {
            endOpts = true;
            continue;
        }
        if (!endOpts && (a == "-o" || a == "-l")) {
            if (i + 1 >= argc) {
                Usage((a + " needs a file name").c_str());
                return kExitIo;
            }
            if (a == "-o") {
                if (haveOutput) {
                    Usage("-o given twice");
                    return kExitIo;
                }
                output = argv[++i];
                haveOutput = true;
            } else {
                if (haveListing) {
                    Usage("-l given twice");
                    return kExitIo;
                }
                listing = argv[++i];
                haveListing = true;
            }
            continue;
        }
        if (!endOpts && a.size() > 1 && a[0] == '-') {
            Usage(("unknown option " + a).c_str());
            return kExitIo;
        }
        if (!input.empty()) {
            Usage("only one source file can be given");
            return kExitIo;
        }
        input = a;
    }
    if (input.empty()) {
        Usage("no source file given");
        return kExitIo;
    }
    if (!haveOutput) output = DefaultOutput(input);
    if (output.empty() || (haveListing && listing.empty())) {
        Usage("empty file name");
        return kExitIo;
    }

    std::string bytes, err;
    if (!ReadFile(input, bytes, err)) {
        std::fprintf(stderr, "asm86: cannot read %s: %s\n", input.c_str(), err.c_str());
        return kExitIo;
    }
    asm86::Assembly a = asm86::Assemble(bytes, haveListing);
    if (!a.Ok()) {
        for (const auto &d : a.errors)
            std::fprintf(stderr, "%s\n", asm86::FormatDiagnostic(input, d).c_str());
        unlink(output.c_str());
        if (haveListing) unlink(listing.c_str());
        return kExitSource;
    }
    if (!WriteFile(output, a.executable, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", output.c_str(), err.c_str());
        return kExitIo;
    }
    if (haveListing && !WriteFile(listing, asm86::Listing(input, a), err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", listing.c_str(), err.c_str());
        unlink(output.c_str());
        return kExitIo;
    }
    return kExitOk;
}
