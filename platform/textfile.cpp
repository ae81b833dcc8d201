#include "platform/textfile.h"

#include "platform/cp866.h"
#include "platform/names.h"
#include "platform/process.h"
#include "platform/wordbytes.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

static const int kCtrlZ = 26; // '\x1A', as AtEnd has it
static const size_t kMaxLine = kMaxLineSize;

bool OpenForReading(TextFile &file, const std::string &name, uint64_t offset) {
    // A name with a NUL byte in it names no file; cut at the NUL it would name another one.
    if (name.find('\0') != std::string::npos) return false;
    std::FILE *f = OpenFile(name, "rb");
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
    file.receivedAt = offset;
    file.form = TextForm::Cp866;
    file.formTold = true;
    file.plainEnd = 0;
    return true;
}

// Files are read in blocks of this size as well.
static const size_t kReadBuffer = 1 << 16;

static size_t PlainEnd(TextFile &file);

bool ReceiveBlock(TextFile &file) {
    if (file.received.size() != kReadBuffer) file.received.assign(kReadBuffer, '\0');
    file.receivedAt += file.receivedSize;
    size_t got = fread_unlocked(file.received.data(), 1, kReadBuffer, file.handle);
    if (got == 0 && std::ferror(file.handle)) FailIo("reading " + file.name);
    file.receivedPos = 0;
    file.receivedSize = got;
    file.plainEnd = PlainEnd(file);
    return got != 0;
}

// The next byte without reading it; EOF at the end of the file.
static int Peek(TextFile &file) {
    if (file.receivedPos == file.receivedSize && !ReceiveBlock(file)) return EOF;
    return static_cast<unsigned char>(file.received[file.receivedPos]);
}

static const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The text is looked at eight bytes at a time, loaded as one word (platform/wordbytes.h).
static uint64_t Word(const char *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The bytes of w that are beyond ASCII or a Ctrl-Z.
static uint64_t GuessStops(uint64_t w) {
    return BytesBeyondAscii(w) | BytesEqualTo(w, kCtrlZ);
}

// The bytes from p up to end passed eight at a time while none of them is beyond ASCII or a Ctrl-Z:
// the guess of a text's form needs to look closer at those alone. Returns where the run stops; the
// caller goes on byte by byte.
static const char *PastPlainText(const char *p, const char *end) {
    while (end - p >= 16 && (GuessStops(Word(p)) | GuessStops(Word(p + 8))) == 0) p += 16;
    while (end - p >= 8 && GuessStops(Word(p)) == 0) p += 8;
    return p;
}

// Whether the bytes from p up to end hold one beyond ASCII: their words are put together first, as
// nearly every block holds none, eight at a step, which the compiler puts together in its widest words.
static bool HoldsBeyondAscii(const char *p, const char *end) {
    uint64_t all = 0;
    for (; end - p >= 64; p += 64)
        for (int k = 0; k < 8; ++k) all |= Word(p + 8 * k);
    for (; end - p >= 8; p += 8) all |= Word(p);
    for (; p != end; ++p) all |= static_cast<unsigned char>(*p);
    return BytesBeyondAscii(all) != 0;
}

// The end of the bytes of the block just read that are read as code page 866 where they stand. While
// the form is still to be told, those are the bytes before the first one beyond ASCII, which is noted;
// a Ctrl-Z before it ends the text, and the text then is code page 866.
static size_t PlainEnd(TextFile &file) {
    if (file.form == TextForm::Utf8) return 0;
    if (file.formTold) return file.receivedSize;
    if (file.beyondAsciiMet) return 0;
    const char *const block = file.received.data();
    const char *const end = block + file.receivedSize;
    if (!HoldsBeyondAscii(block, end)) return file.receivedSize;
    const char *p = PastPlainText(block, end);
    while (*p != kCtrlZ && static_cast<unsigned char>(*p) < 0x80) ++p;
    if (*p == kCtrlZ) {
        file.formTold = true;
        return file.receivedSize;
    }
    file.beyondAsciiMet = true;
    file.beyondAsciiAt = file.receivedAt + static_cast<uint64_t>(p - block);
    return static_cast<size_t>(p - block);
}

static bool IsLineStop(char c) {
    return c == '\r' || c == '\n' || c == kCtrlZ;
}

// The first CR, LF or Ctrl-Z from p on, or end. Words without a control character are passed whole;
// where the processor keeps the lowest byte of a word first, the word's first control character is
// found from its mark, otherwise byte by byte. Written into each caller: ReadLine asks for it once a
// line.
[[gnu::always_inline]] static inline const char *LineStop(const char *p, const char *end) {
    for (;;) {
        uint64_t marks = 0;
        while (end - p >= 8 && (marks = BytesBelowBlank(Word(p))) == 0) p += 8;
        if constexpr (std::endian::native == std::endian::little) {
            if (marks != 0) {
                p += std::countr_zero(marks) / 8;
                if (IsLineStop(*p)) return p;
                ++p; // a tab or another control character
                continue;
            }
        }
        const char *wordEnd = end - p >= 8 ? p + 8 : end;
        for (; p != wordEnd; ++p)
            if (IsLineStop(*p)) return p;
        if (p == end) return end;
    }
}

// Goes back to the beginning of the file; the first block, when it is still there, is not read again.
static void Rewind(TextFile &file) {
    if (file.receivedAt == 0 && file.receivedSize != 0) {
        file.receivedPos = 0;
        return;
    }
    if (fseeko(file.handle, 0, SEEK_SET) != 0) FailIo("reading " + file.name);
    file.receivedAt = 0;
    file.receivedPos = file.receivedSize = 0;
}

// True when the file begins with the byte order mark of UTF-8; to be called at the beginning.
static bool AtByteOrderMark(TextFile &file) {
    return Peek(file) != EOF && file.receivedSize >= 3 &&
           std::memcmp(file.received.data(), kByteOrderMark, 3) == 0;
}

// Goes to byte `offset` of the file; the block read is kept when it holds the place.
static void SeekTo(TextFile &file, uint64_t offset) {
    if (offset >= file.receivedAt && offset - file.receivedAt <= file.receivedSize) {
        file.receivedPos = static_cast<size_t>(offset - file.receivedAt);
        return;
    }
    if (fseeko(file.handle, static_cast<off_t>(offset), SEEK_SET) != 0) FailIo("reading " + file.name);
    file.receivedAt = offset;
    file.receivedPos = file.receivedSize = 0;
}

// The form the text tells from the file's place on, where no byte before it is beyond ASCII or a
// Ctrl-Z: it is valid UTF-8 up to its end or its Ctrl-Z, and holds a character beyond ASCII. Reads the
// file through.
static TextForm FormOfRest(TextFile &file) {
    Utf8Decoder decoder;
    bool valid = true, beyondAscii = false, ended = false;
    while (valid && !ended && Peek(file) != EOF) {
        auto p = reinterpret_cast<const unsigned char *>(file.received.data()) + file.receivedPos;
        auto end = reinterpret_cast<const unsigned char *>(file.received.data()) + file.receivedSize;
        for (; p != end && valid; ++p) {
            if (decoder.need == 0) {
                p = reinterpret_cast<const unsigned char *>(
                    PastPlainText(reinterpret_cast<const char *>(p), reinterpret_cast<const char *>(end)));
                if (p == end) break;
            }
            if (*p < 0x80 && decoder.need == 0) {
                if (*p == kCtrlZ) ended = true;
                if (ended) break;
                continue;
            }
            long got = Utf8Feed(decoder, *p);
            valid = got != kUtf8Broken && got != kUtf8Cut;
            beyondAscii = true;
        }
        file.receivedPos = file.receivedSize;
    }
    valid = valid && decoder.need == 0;
    return valid && beyondAscii ? TextForm::Utf8 : TextForm::Cp866;
}

// Tells the form of a text from its first byte beyond ASCII on, which has been met; reading goes on
// from the file's place (past the byte order mark at the beginning of a UTF-8 text).
static void TellForm(TextFile &file) {
    const uint64_t place = file.receivedAt + file.receivedPos;
    file.formTold = true;
    SeekTo(file, file.beyondAsciiAt);
    const bool atMark = file.beyondAsciiAt == 0 && AtByteOrderMark(file);
    file.form = atMark ? TextForm::Utf8 : FormOfRest(file);
    SeekTo(file, place);
    if (place == 0 && file.form == TextForm::Utf8 && AtByteOrderMark(file)) file.receivedPos = 3;
    file.plainEnd = PlainEnd(file);
}

void ReadTextAs(TextFile &file, TextForm form) {
    Rewind(file);
    file.form = form;
    file.formTold = true;
    file.plainEnd = PlainEnd(file);
    if (form == TextForm::Utf8 && AtByteOrderMark(file)) file.receivedPos = 3;
}

void ReadTextTellingForm(TextFile &file) {
    Rewind(file);
    file.form = TextForm::Cp866;
    file.formTold = false;
    file.beyondAsciiMet = false;
    // The block at hand, if any, is looked at as a block read is.
    file.plainEnd = PlainEnd(file);
    // A byte order mark, which is passed over before the first line, is told at once.
    if (AtByteOrderMark(file)) TellForm(file);
}

// Passes over the end of a line: CR LF, CR or LF. A Ctrl-Z is left unread, so that the file stays at
// its end.
static void PassLineEnd(TextFile &file, int end) {
    if (end == EOF || end == kCtrlZ) return;
    ++file.receivedPos;
    if (end == '\r' && Peek(file) == '\n') ++file.receivedPos;
}

// A UTF-8 line, turned into code page 866 character by character.
static bool ReadUtf8Line(TextFile &file, std::string &line) {
    line.clear();
    Utf8Decoder decoder;
    bool readable = true;
    // What cannot be written in code page 866 spoils the line where it stands within the line's first
    // 255 characters; it takes a place there, as any character does.
    auto take = [&](long got) {
        if (line.size() >= kMaxLine) return;
        int byte = got >= 0 ? Cp866Byte(static_cast<char32_t>(got)) : -1;
        readable = readable && byte >= 0;
        line += byte >= 0 ? static_cast<char>(byte) : '?';
    };
    int c;
    while ((c = Peek(file)) != EOF && c != '\r' && c != '\n' && c != kCtrlZ) {
        // A run of ASCII, the bulk of a program, is taken as it stands.
        if (c < 0x80 && decoder.need == 0) {
            const char *begin = file.received.data() + file.receivedPos;
            const char *end = file.received.data() + file.receivedSize;
            const char *stop = begin;
            while (stop != end && static_cast<unsigned char>(*stop) < 0x80 && *stop != '\r' &&
                   *stop != '\n' && *stop != kCtrlZ)
                ++stop;
            line.append(begin, std::min(static_cast<size_t>(stop - begin), kMaxLine - line.size()));
            file.receivedPos += static_cast<size_t>(stop - begin);
            continue;
        }
        ++file.receivedPos;
        long got = Utf8Feed(decoder, static_cast<unsigned char>(c));
        if (got == kUtf8Cut) {
            take(kUtf8Broken);
            got = Utf8Feed(decoder, static_cast<unsigned char>(c));
        }
        if (got != kUtf8Pending) take(got);
    }
    // A line end or the end of the file cuts a character short as well.
    if (decoder.need != 0) take(kUtf8Broken);
    PassLineEnd(file, c);
    return readable;
}

// A code page 866 line is put together piece by piece from the blocks it lies in (passing a CR that ends
// its block reads the next block, which takes the place of the one the line is in).
bool ReadLine(TextFile &file, std::string &line) {
    if (!file.formTold && file.beyondAsciiMet) TellForm(file);
    if (file.form == TextForm::Utf8) return ReadUtf8Line(file, line);
    const uint64_t lineAt = file.receivedAt + file.receivedPos;
    line.clear();
    while (Peek(file) != EOF) {
        const char *begin = file.received.data() + file.receivedPos;
        const char *end = file.received.data() + file.receivedSize;
        const char *stop = LineStop(begin, end);
        const size_t size = static_cast<size_t>(stop - begin);
        line.append(begin, std::min(size, kMaxLine - line.size()));
        file.receivedPos += size;
        if (stop == end) continue;
        PassLineEnd(file, static_cast<unsigned char>(*stop));
        break;
    }
    // A line that reached the first byte beyond ASCII of a text whose form is still to be told, and kept
    // it, is read again once the form is told.
    if (!file.formTold && file.beyondAsciiMet && HoldsBeyondAscii(line.data(), line.data() + line.size())) {
        SeekTo(file, lineAt);
        TellForm(file);
        return ReadLine(file, line);
    }
    return true;
}

void PassLongLineRest(TextFile &file) {
    // What the cut left of the line, in this block or the next ones, is read and dropped.
    file.receivedPos += kMaxLine;
    std::string rest;
    ReadLine(file, rest);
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
    std::FILE *f = OpenFile(name, "wb");
    if (!f) return false;
    std::setvbuf(f, nullptr, _IOFBF, kWriteBuffer);
    file.handle = f;
    file.name = name;
    file.pending.Allocate(kWriteBuffer);
    file.pendingSize = 0;
    file.handedOver = 0;
    if (gWriting.empty()) std::atexit(HandOverAtExit);
    if (std::find(gWriting.begin(), gWriting.end(), &file) == gWriting.end()) gWriting.push_back(&file);
    return true;
}

void MakeRoom(TextFile &file) {
    HandOver(file);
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
