#include "platform/textfile.h"

#include "platform/process.h"

#include <algorithm>
#include <cstdlib>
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
    if (!file.pending.empty() &&
        fwrite_unlocked(file.pending.data(), 1, file.pending.size(), file.handle) != file.pending.size())
        FailIo("writing " + file.name);
    file.pending.clear();
}

static void HandOverAtExit() {
    // The process is ending already: a failure here can only be left to the stream's own close.
    for (TextFile *file : gWriting) {
        if (file->handle && !file->pending.empty())
            fwrite_unlocked(file->pending.data(), 1, file->pending.size(), file->handle);
        file->pending.clear();
    }
}

bool CreateForWriting(TextFile &file, const std::string &name) {
    std::FILE *f = std::fopen(name.c_str(), "wb");
    if (!f) return false;
    std::setvbuf(f, nullptr, _IOFBF, kWriteBuffer);
    file.handle = f;
    file.name = name;
    file.pending.clear();
    file.pending.reserve(kWriteBuffer);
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

std::string ReadLine(TextFile &file) {
    std::string line;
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
        if (line.size() < kMaxLine) line += static_cast<char>(c);
    }
    return line;
}

int ReadChar(TextFile &file) {
    int c = getc_unlocked(file.handle);
    if (c == EOF) {
        if (std::ferror(file.handle)) FailIo("reading " + file.name);
        return -1;
    }
    return c;
}

void WriteText(TextFile &file, std::string_view text) {
    file.pending += text;
    if (file.pending.size() >= kWriteBuffer) HandOver(file);
}

void CloseFile(TextFile &file) {
    if (!file.handle) return;
    HandOver(file);
    std::FILE *f = file.handle;
    file.handle = nullptr;
    if (std::fclose(f) != 0) FailIo("writing " + file.name);
}
