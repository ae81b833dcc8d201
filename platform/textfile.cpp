#include "platform/textfile.h"

#include "platform/process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

static const int kCtrlZ = 26;
static const size_t kMaxLine = 255;

bool OpenForReading(TextFile &file, const std::string &name, uint64_t offset) {
    // A name with a NUL byte in it names no file; cut at the NUL it would name another one.
    if (name.find('\0') != std::string::npos) return false;
    std::FILE *f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    // A directory opens on Linux but cannot be read as a text file.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) ||
        (offset != 0 && fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)) {
        std::fclose(f);
        return false;
    }
    file.handle = f;
    file.name = name;
    file.receivedPos = file.receivedSize = 0;
    return true;
}

// Files are read in blocks of this size as well.
static const size_t kReadBuffer = 1 << 16;

bool ReceiveBlock(TextFile &file) {
    if (file.received.size() != kReadBuffer) file.received.assign(kReadBuffer, '\0');
    size_t got = fread_unlocked(file.received.data(), 1, kReadBuffer, file.handle);
    if (got == 0 && std::ferror(file.handle)) FailIo("reading " + file.name);
    file.receivedPos = 0;
    file.receivedSize = got;
    return got != 0;
}

// The next byte without reading it; EOF at the end of the file.
static int Peek(TextFile &file) {
    if (file.receivedPos == file.receivedSize && !ReceiveBlock(file)) return EOF;
    return static_cast<unsigned char>(file.received[file.receivedPos]);
}

bool AtEnd(TextFile &file) {
    int c = Peek(file);
    return c == EOF || c == kCtrlZ;
}

void ReadLine(TextFile &file, std::string &line) {
    line.clear();
    while (Peek(file) != EOF) {
        const char *begin = file.received.data() + file.receivedPos;
        const char *end = file.received.data() + file.receivedSize;
        const char *stop = begin;
        while (stop != end && *stop != '\r' && *stop != kCtrlZ) ++stop;
        line.append(begin, std::min(static_cast<size_t>(stop - begin), kMaxLine - line.size()));
        file.receivedPos += static_cast<size_t>(stop - begin);
        if (stop == end) continue;
        // A Ctrl-Z is left unread, so that the file stays at its end.
        if (*stop == kCtrlZ) return;
        ++file.receivedPos;
        if (Peek(file) == '\n') ++file.receivedPos;
        return;
    }
}

// Output files are written in large blocks: a listing runs to megabytes of short lines.
static const size_t kWriteBuffer = 1 << 16;

// The files open for writing; whatever ends the process, their pending text reaches them first.
static std::vector<TextFile *> gWriting;

static void HandOver(TextFile &file) {
    if (file.pendingSize != 0 &&
        fwrite_unlocked(file.pending.data(), 1, file.pendingSize, file.handle) != file.pendingSize)
        FailIo("writing " + file.name);
    file.handedOver += file.pendingSize;
    file.pendingSize = 0;
}

static void HandOverAtExit() {
    // The process is ending already: a failure here can only be left to the stream's own close.
    for (TextFile *file : gWriting) {
        if (file->handle && file->pendingSize != 0)
            fwrite_unlocked(file->pending.data(), 1, file->pendingSize, file->handle);
        file->pendingSize = 0;
    }
}

bool CreateForWriting(TextFile &file, const std::string &name) {
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    std::setvbuf(f, nullptr, _IOFBF, kWriteBuffer);
    file.handle = f;
    file.name = name;
    file.pending.assign(kWriteBuffer, '\0');
    file.pendingSize = 0;
    file.handedOver = 0;
    if (gWriting.empty()) std::atexit(HandOverAtExit);
    if (std::find(gWriting.begin(), gWriting.end(), &file) == gWriting.end()) gWriting.push_back(&file);
    return true;
}

void HandOverWith(TextFile &file, std::string_view text) {
    HandOver(file);
    if (text.size() > file.pending.size()) {
        if (fwrite_unlocked(text.data(), 1, text.size(), file.handle) != text.size())
            FailIo("writing " + file.name);
        return;
    }
    std::memcpy(file.pending.data(), text.data(), text.size());
    file.pendingSize = text.size();
}

uint64_t BytesWritten(const TextFile &file) {
    return file.handedOver + file.pendingSize;
}

void CloseFile(TextFile &file) {
    if (!file.handle) return;
    HandOver(file);
    std::FILE *f = file.handle;
    file.handle = nullptr;
    if (std::fclose(f) != 0) FailIo("writing " + file.name);
}
