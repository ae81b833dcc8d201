// asm86: assembles the 8086 assembly text that the pas86 compiler writes ("EndFil.asm") into a DOS MZ
// executable: the command line and the files around the library (asm86.h).
#include "asm86.h"
#include "platform/language.h"
#include "platform/names.h"
#include "platform/outfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <sys/mman.h>
#define PAS86_ASM86_MAP_FILES 1 // Windows has no mmap: there the file is read
#endif

#ifdef _WIN32
// Windows opens files as text unless told otherwise, and lets the programs it starts inherit them.
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)
#endif

#ifndef O_NONBLOCK
#define O_NONBLOCK 0 // Windows has no FIFOs to wait on
#endif

#ifndef PAS86_VERSION
#define PAS86_VERSION "0.0.0"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSource = 1;
constexpr int kExitIo = 2;

// The largest source read: the compiler's listing of a whole 64 KiB code segment is far smaller (some
// 26 bytes a line, a few bytes of code each), and anything larger is not one of its listings.
constexpr uint64_t kInputLimit = uint64_t{64} << 20;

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
    "FILE must be a regular file of at most 64 MiB. The output and the listing must be files other\n"
    "than FILE and each other. Each is written to a temporary file in its own folder and renamed\n"
    "over the old one only when complete; one that is not a regular file (a device, a FIFO) is\n"
    "written in place. asm86 encodes the machine code itself: it runs no other program.\n"
    "\n"
    "exit codes:\n"
    "  0  success: the executable was written\n"
    "  1  errors in the source: nothing is written, old output files stay as they were\n"
    "  2  wrong command line, a source that is not a regular file or is larger than 64 MiB, an\n"
    "     output or listing that is the source or each other, or an input/output failure\n";

// The same text in Russian (UTF-8), line for line.
const char *const kHelpRussian =
    "использование: asm86 [-o ВЫХОД.EXE] [-l ЛИСТИНГ] ФАЙЛ.asm\n"
    "\n"
    "Ассемблирует ФАЙЛ.asm, текст на ассемблере 8086, который пишет компилятор pas86 (кодовая\n"
    "страница 866, строки CR LF), в исполняемый файл DOS формата MZ.\n"
    "\n"
    "параметры:\n"
    "  -o ВЫХОД.EXE    исполняемый файл, который записать (по умолчанию: ФАЙЛ с расширением .exe)\n"
    "  -l ЛИСТИНГ      ещё и записать листинг: каждую строку исходного текста со смещением в\n"
    "                  сегменте и байтами\n"
    "  --help          показать этот текст и завершиться\n"
    "  --version       показать версию и завершиться\n"
    "\n"
    "Ошибки в исходном тексте сообщаются в стандартный поток ошибок как \"ФАЙЛ(строка): error: текст\".\n"
    "ФАЙЛ должен быть обычным файлом не больше 64 МиБ. Выходной файл и листинг должны отличаться от\n"
    "ФАЙЛА и друг от друга. Каждый пишется во временный файл в своей папке и переименовывается\n"
    "поверх старого, только когда готов; тот, что не является обычным файлом (устройство, FIFO),\n"
    "пишется на месте. asm86 сам кодирует машинный код: других программ он не запускает.\n"
    "\n"
    "коды завершения:\n"
    "  0  успех: исполняемый файл записан\n"
    "  1  ошибки в исходном тексте: ничего не записано, старые выходные файлы остались как были\n"
    "  2  неверная командная строка, исходный файл не обычный или больше 64 МиБ, выходной файл\n"
    "     или листинг совпадает с исходным или друг с другом, или сбой ввода-вывода\n";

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

// A whole input file, a regular one: mapped into memory in one call where the system can, else read.
class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile() {
#ifdef PAS86_ASM86_MAP_FILES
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

// Looks at the file before opening it: only a regular file of at most kInputLimit bytes is read, so that
// a device such as /dev/zero is not read without end and a FIFO is never waited on.
bool CheckInput(const std::string &path, std::string &error) {
    std::error_code ec;
    fs::file_status status = fs::status(NamePath(path), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (status.type() == fs::file_type::directory) {
        error = "is a directory";
        return false;
    }
    if (status.type() != fs::file_type::regular) {
        error = "not a regular file";
        return false;
    }
    if (fs::file_size(NamePath(path), ec) > kInputLimit || ec) {
        error = "larger than 64 MiB";
        return false;
    }
    return true;
}

// The caller has looked at the file with CheckInput; should the name have been given to a FIFO since,
// opening does not wait for a writer, and the open file is looked at again.
bool InputFile::Read(const std::string &path, std::string &error) {
    int fd = OpenFileDescriptor(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat sb {};
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || static_cast<uint64_t>(sb.st_size) > kInputLimit) {
        close(fd);
        error = "not a regular file of at most 64 MiB";
        return false;
    }
    size_t size = static_cast<size_t>(sb.st_size);
#ifdef PAS86_ASM86_MAP_FILES
    if (size > 0) {
        void *map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            close(fd);
            map_ = map;
            size_ = size;
            return true;
        }
    }
#endif
    bool ok = ReadAll(fd, size, error);
    close(fd);
    return ok;
}

// Reads up to the end of the file, which may have grown since, but never past kInputLimit.
bool InputFile::ReadAll(int fd, size_t sizeHint, std::string &error) {
    size_t have = 0;
    data_.assign(sizeHint + 1, '\0');
    while (true) {
        if (have == data_.size()) {
            if (have > kInputLimit) {
                error = "larger than 64 MiB";
                return false;
            }
            data_.resize(std::min<size_t>(data_.size() * 2, kInputLimit + 1));
        }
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

// A name made comparable: absolute, without "." and "..", symbolic links followed as far as they lead.
fs::path Normalized(const std::string &name) {
    std::error_code ec;
    fs::path p = fs::absolute(NamePath(name), ec);
    if (ec) return NamePath(name).lexically_normal();
    fs::path real = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : real;
}

// True when the two names stand for one file: the same file where both exist, the same name otherwise.
bool SameFile(const std::string &a, const std::string &b) {
    std::error_code ec;
    if (fs::exists(NamePath(a), ec) && fs::exists(NamePath(b), ec)) {
        bool same = fs::equivalent(NamePath(a), NamePath(b), ec);
        if (!ec) return same;
    }
    return Normalized(a) == Normalized(b);
}

struct CommandLine {
    std::string input, output, listing;
    bool haveListing = false;
};

// Reads the arguments; true to go on, false to end with `exitCode` (help, version or wrong use).
bool ParseArguments(int argc, char **argv, CommandLine &c, int &exitCode) {
    bool haveOutput = false, endOpts = false;
    exitCode = kExitIo;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!endOpts && (a == "--help" || a == "--version")) {
            if (a == "--help")
                WriteHelp(stdout, kHelp, kHelpRussian);
            else
                std::fputs("asm86 " PAS86_VERSION "\n", stdout);
            exitCode = kExitOk;
            return false;
        }
        if (!endOpts && a == "--") {
            endOpts = true;
            continue;
        }
        if (!endOpts && (a == "-o" || a == "-l")) {
            if (i + 1 >= argc) {
                Usage((a + " needs a file name").c_str());
                return false;
            }
            bool &given = a == "-o" ? haveOutput : c.haveListing;
            if (given) {
                Usage((a + " given twice").c_str());
                return false;
            }
            given = true;
            (a == "-o" ? c.output : c.listing) = argv[++i];
            continue;
        }
        if (!endOpts && a.size() > 1 && a[0] == '-') {
            Usage(("unknown option " + a).c_str());
            return false;
        }
        if (!c.input.empty()) {
            Usage("only one source file can be given");
            return false;
        }
        c.input = a;
    }
    if (c.input.empty()) {
        Usage("no source file given");
        return false;
    }
    if (!haveOutput) c.output = DefaultOutput(c.input);
    if (c.output.empty() || (c.haveListing && c.listing.empty())) {
        Usage("empty file name");
        return false;
    }
    return true;
}

// Refuses an output or listing that is the source or each other: writing one would destroy the other.
bool DistinctFiles(const CommandLine &c) {
    std::string clash;
    if (SameFile(c.output, c.input))
        clash = "the output " + c.output + " is the source file itself (name another one with -o)";
    else if (c.haveListing && SameFile(c.listing, c.input))
        clash = "the listing " + c.listing + " is the source file itself";
    else if (c.haveListing && SameFile(c.listing, c.output))
        clash = "the output " + c.output + " and the listing " + c.listing + " are the same file";
    if (clash.empty()) return true;
    std::fprintf(stderr, "asm86: %s\n", clash.c_str());
    return false;
}

// Writes the executable and the listing, each first in full beside its target: when either cannot be
// written, neither old file is touched.
int WriteOutputs(const CommandLine &c, const asm86::Assembly &a) {
    std::string err;
    PendingFile exe, list;
    if (!WritePending(c.output, a.executable, exe, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", c.output.c_str(), err.c_str());
        return kExitIo;
    }
    if (c.haveListing && !WritePending(c.listing, asm86::Listing(c.input, a), list, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", c.listing.c_str(), err.c_str());
        DropPending(exe);
        return kExitIo;
    }
    if (!CommitPending(exe, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", c.output.c_str(), err.c_str());
        DropPending(list);
        return kExitIo;
    }
    if (!CommitPending(list, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", c.listing.c_str(), err.c_str());
        return kExitIo;
    }
    return kExitOk;
}

} // namespace

int main(int argc, char **argv) {
    UseSystemArguments(argc, argv);
    CommandLine c;
    int exitCode = kExitOk;
    if (!ParseArguments(argc, argv, c, exitCode)) return exitCode;
    std::string err;
    if (!CheckInput(c.input, err)) {
        std::fprintf(stderr, "asm86: cannot read %s: %s\n", c.input.c_str(), err.c_str());
        return kExitIo;
    }
    if (!DistinctFiles(c)) return kExitIo;
    InputFile file;
    if (!file.Read(c.input, err)) {
        std::fprintf(stderr, "asm86: cannot read %s: %s\n", c.input.c_str(), err.c_str());
        return kExitIo;
    }
    asm86::Assembly a = asm86::Assemble(file.Bytes(), c.haveListing);
    if (!a.Ok()) {
        for (const auto &d : a.errors)
            std::fprintf(stderr, "%s\n", asm86::FormatDiagnostic(c.input, d).c_str());
        return kExitSource;
    }
    return WriteOutputs(c, a);
}
