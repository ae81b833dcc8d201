#include "platform/outfile.h"

#include "platform/names.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#ifdef _WIN32
#include <process.h>
// Windows opens files as text unless told otherwise, and lets the programs it starts inherit them.
#define O_CLOEXEC (O_BINARY | O_NOINHERIT)
#endif

namespace fs = std::filesystem;

namespace {

bool WriteAll(int fd, std::string_view bytes, std::string &error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes into a file that is there and is not a regular file; it is neither created nor truncated.
bool WriteInPlace(const std::string &path, std::string_view bytes, std::string &error) {
    int fd = OpenFileDescriptor(path, O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes, error);
    if (close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// The file a name stands for: the end of its chain of symbolic links, so that the link stays a link.
std::string Resolved(const std::string &path) {
#ifndef _WIN32
    struct stat sb {};
    std::error_code ec;
    if (lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        fs::path real = fs::canonical(path, ec);
        if (!ec) return real.string();
    }
#endif
    return path;
}

// Creates a new temporary file in the folder of `target`, named after it; -1 with `error` on failure.
int CreateTemporary(const std::string &target, std::string &temporary, std::string &error) {
    static unsigned counter = 0;
    fs::path t = NamePath(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::u8string file = t.filename().u8string();
        std::u8string folder = t.parent_path().u8string();
        // Appended piece by piece in place (GCC 12 warns falsely of overlaps in a chain of operator+).
        temporary.assign(folder.begin(), folder.end());
        if (!temporary.empty()) temporary += '/';
        temporary += '.';
        temporary.append(file.begin(), file.end());
        temporary += '.';
        temporary += std::to_string(getpid());
        temporary += '-';
        temporary += std::to_string(counter++);
        temporary += ".tmp";
        int fd = OpenFileDescriptor(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    temporary.clear();
    return -1;
}

} // namespace

bool WritePending(const std::string &path, std::string_view bytes, PendingFile &pending, std::string &error) {
    pending = PendingFile{Resolved(path), ""};
    std::error_code ec;
    fs::file_status status = fs::status(NamePath(pending.target), ec);
    bool exists = !ec && status.type() != fs::file_type::not_found;
    if (exists && status.type() != fs::file_type::regular) return WriteInPlace(pending.target, bytes, error);
    std::string temporary;
    int fd = CreateTemporary(pending.target, temporary, error);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes, error);
#ifndef _WIN32
    // The replacement keeps the permissions of the file it replaces.
    if (ok && exists && fchmod(fd, static_cast<mode_t>(status.permissions()) & 07777) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
#endif
    if (close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        fs::remove(NamePath(temporary), ec);
        return false;
    }
    pending.temporary = temporary;
    return true;
}

bool CommitPending(PendingFile &pending, std::string &error) {
    if (pending.temporary.empty()) return true;
    std::error_code ec;
    // On Windows as well the rename replaces a file already there.
    fs::rename(NamePath(pending.temporary), NamePath(pending.target), ec);
    if (ec) {
        error = ec.message();
        DropPending(pending);
        return false;
    }
    pending.temporary.clear();
    return true;
}

void DropPending(PendingFile &pending) {
    std::error_code ignored;
    if (!pending.temporary.empty()) fs::remove(NamePath(pending.temporary), ignored);
    pending.temporary.clear();
}

bool ReplaceFile(const std::string &path, std::string_view bytes, std::string &error) {
    PendingFile pending;
    return WritePending(path, bytes, pending, error) && CommitPending(pending, error);
}
