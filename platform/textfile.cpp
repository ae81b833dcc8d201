#include "platform/textfile.h"

#include "platform/process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

static const int kCtrlZ = 26;
static const size_t kMaxLine = 255;

bool OpenForReading(TextFile &file, const std::string &name) {
    // A name with a NUL byte in it names no file; cut at the NUL it would name another one.
    if (name.find('\0') != std::string::npos) return false;
    std::FILE *f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    // A directory opens on Linux but cannot be read as a text file.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return false;
    }
    file.handle = f;
    file.name = name;
    return true;
}

// Output files are written in large blocks: a listing runs to megabytes of short lines.
static const size_t kWriteBuffer = 1 << 16;

// The files open for writing; whatever ends the process, their pending text reaches them first.
static std::vector<TextFile *> gWriting;

static void HandOver(TextFile &file) {
    if (file.pendingSize != 0 &&
        fwrite_unlocked(file.pending.data(), 1, file.pendingSize, file.handle) != file.pendingSize)
        FailIo("writing " + file.name);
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
    if (gWriting.empty()) std::atexit(HandOverAtExit);
    if (std::find(gWriting.begin(), gWriting.end(), &file) == gWriting.end()) gWriting.push_back(&file);
    return true;
}

static int Peek(TextFile &file) {
    int c = getc_unlocked(file.handle);
    if (c == EOF) {
        if (std::ferror(file.handle)) FailIo("reading " + file.name);
        return EOF;
    }
    std::ungetc(c, file.handle);
    return c;
}

bool AtEnd(TextFile &file) {
    int c = Peek(file);
    return c == EOF || c == kCtrlZ;
}

void ReadLine(TextFile &file, std::string &line) {
    // Gathered here and stored at once: a source is read a byte at a time.
    char kept[kMaxLine];
    size_t length = 0;
    for (;;) {
        int c = getc_unlocked(file.handle);
        if (c == EOF) {
            if (std::ferror(file.handle)) FailIo("reading " + file.name);
            break;
        }
        if (c == kCtrlZ) {
            // Left in the stream, so that the file stays at its end.
            std::ungetc(c, file.handle);
            break;
        }
        if (c == '\r') {
            if (Peek(file) == '\n') getc_unlocked(file.handle);
            break;
        }
        if (length < kMaxLine) kept[length++] = static_cast<char>(c);
    }
    line.assign(kept, length);
}

int ReadChar(TextFile &file) {
    int c = getc_unlocked(file.handle);
    if (c == EOF) {
        if (std::ferror(file.handle)) FailIo("reading " + file.name);
        return -1;
    }
    return c;
}

// Copies text into the pending block, handing the block over when it is full; text longer than a block
// goes to the stream directly.
static void Gather(TextFile &file, std::string_view text) {
    if (text.size() > kWriteBuffer - file.pendingSize) {
        HandOver(file);
        if (text.size() > kWriteBuffer) {
            if (fwrite_unlocked(text.data(), 1, text.size(), file.handle) != text.size())
                FailIo("writing " + file.name);
            return;
        }
    }
    std::memcpy(file.pending.data() + file.pendingSize, text.data(), text.size());
    file.pendingSize += text.size();
}

void WriteText(TextFile &file, std::string_view text) {
    Gather(file, text);
}

void WriteLine(TextFile &file, std::string_view text) {
    Gather(file, text);
    Gather(file, "\r\n");
}

void CloseFile(TextFile &file) {
    if (!file.handle) return;
    HandOver(file);
    std::FILE *f = file.handle;
    file.handle = nullptr;
    if (std::fclose(f) != 0) FailIo("writing " + file.name);
}
