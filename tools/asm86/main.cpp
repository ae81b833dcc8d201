// asm86: assembles the 8086 assembly text that the pas86 compiler writes ("EndFil.asm") into a DOS MZ
// executable: the command line and the files around the library (asm86.h).
#include "asm86.h"
#include "platform/names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/mman.h>
#define ASM86_MAP_FILES 1 // Windows has no mmap: there the file is read
#endif

#ifdef _WIN32
// Windows opens files as text unless told otherwise, and lets the programs it starts inherit them.
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)
#endif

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

// A whole input file: a regular file is mapped into memory in one call, anything else read.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile() {
#ifdef ASM86_MAP_FILES
        if (map_) munmap(map_, size_);
#endif
    }
    // false on failure (error gets the reason)
    bool Read(const std::string &path, std::string &error);
    std::string_view Bytes() const {
        return map_ ? std::string_view(static_cast<const char *>(map_), size_) : std::string_view(data_);
    }

  private:
    bool ReadAll(int fd, size_t sizeHint, std::string &error);
    void *map_ = nullptr;
    size_t size_ = 0;
    std::string data_;
};

bool InputFile::Read(const std::string &path, std::string &error) {
    int fd = OpenFileDescriptor(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat sb {};
    bool known = fstat(fd, &sb) == 0;
    if (known && S_ISDIR(sb.st_mode)) {
        close(fd);
        error = "is a directory";
        return false;
    }
#ifdef ASM86_MAP_FILES
    if (known && S_ISREG(sb.st_mode) && sb.st_size > 0) {
        size_t size = static_cast<size_t>(sb.st_size);
        void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            close(fd);
            map_ = map;
            size_ = size;
            return true;
        }
    }
#endif
    bool ok = ReadAll(fd, known && sb.st_size > 0 ? static_cast<size_t>(sb.st_size) : 0, error);
    close(fd);
    return ok;
}

bool InputFile::ReadAll(int fd, size_t sizeHint, std::string &error) {
    size_t have = 0;
    data_.assign(sizeHint > 0 ? sizeHint + 1 : size_t{65536}, '\0');
    while (true) {
        if (have == data_.size()) data_.resize(data_.size() * 2);
        ssize_t n = read(fd, data_.data() + have, data_.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    data_.resize(have);
    return true;
}

// Writes a whole file; on failure the file is removed and false returned.
bool WriteFile(const std::string &path, const std::string &data, std::string &error) {
    int fd = OpenFileDescriptor(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    UseSystemArguments(argc, argv);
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

    std::string err;
    InputFile file;
    if (!file.Read(input, err)) {
        std::fprintf(stderr, "asm86: cannot read %s: %s\n", input.c_str(), err.c_str());
        return kExitIo;
    }
    asm86::Assembly a = asm86::Assemble(file.Bytes(), haveListing);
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
