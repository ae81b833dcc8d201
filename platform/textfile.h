// Text files in the current directory. A line ends at CR LF, at CR or at LF, Ctrl-Z ends the file, a
// line holds at most 255 bytes of code page 866. The text is code page 866 bytes, or UTF-8 turned into
// code page 866 as it is read.
#pragma once
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// The most bytes of a line that are kept.
inline constexpr size_t kMaxLineSize = 255;

// How the text of a file is written.
enum class TextForm { Cp866, Utf8 };

// The room of a file for its written text, as the allocator gives it: every byte of it is written
// before it is handed over, so it is not cleared first (which would only touch all its pages at the
// start, those of a short file too).
class WriteBlock {
  public:
    char *data() { return bytes_.get(); }
    const char *data() const { return bytes_.get(); }
    size_t size() const { return size_; }
    void Allocate(size_t size) {
        if (size == size_) return;
        bytes_.reset(new char[size]);
        size_ = size;
    }

  private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
};

struct TextFile {
    std::FILE *handle = nullptr;
    std::string name;
    WriteBlock pending;      // room for written text not yet handed to the stream
    size_t pendingSize = 0;  // how much of it is in use
    std::string received;    // a block read from the stream
    size_t receivedPos = 0;  // the next byte of it to read
    size_t receivedSize = 0; // how much of it was read
    uint64_t handedOver = 0; // bytes handed to the stream so far
    uint64_t receivedAt = 0; // the offset in the file of the block read
    TextForm form = TextForm::Cp866;
    // A text whose form is told by the text itself is read as code page 866 until its first byte beyond
    // ASCII: up to there both forms read the same. The form is told from that byte on when a line may
    // hold it (ReadTextTellingForm).
    bool formTold = true;        // false until then
    bool beyondAsciiMet = false; // whether a block read so far holds a byte beyond ASCII, at beyondAsciiAt
    uint64_t beyondAsciiAt = 0;
    size_t plainEnd = 0; // the end of the block's bytes that are read as code page 866 in place
};

// Opens an existing regular file for reading, at byte `offset`; false when it cannot be opened.
bool OpenForReading(TextFile &file, const std::string &name, uint64_t offset = 0);

// Creates a file or empties an existing one; false when that fails.
bool CreateForWriting(TextFile &file, const std::string &name);

// Reads the file's text in `form` from its beginning on; the byte order mark of a UTF-8 text is passed
// over.
void ReadTextAs(TextFile &file, TextForm form);

// Reads the file's text from its beginning on in the form the text itself tells: UTF-8 when it begins
// with the UTF-8 byte order mark (which is passed over), or when it is valid UTF-8 up to its end (or its
// Ctrl-Z) and holds a character beyond ASCII; code page 866 otherwise. The text is looked at from its
// first byte beyond ASCII on, and only once the lines read reach it.
void ReadTextTellingForm(TextFile &file);

// Reads the next line into `line` as code page 866; only its first 255 bytes are kept. False when those
// hold a character that code page 866 has no byte for, or bytes that are no UTF-8 (in a UTF-8 text).
bool ReadLine(TextFile &file, std::string &line);

// The lines of a code page 866 text scanned where they stand in the block, their ends sought by the
// scanner itself as it passes the bytes (one pass over them instead of two), one after the other in one
// loop: while the block holds at least kLineInBlockRoom bytes from a line's first on that are read as
// code page 866 where they stand (up to plainEnd), scanLine(first) is called with an LF put in place of
// the byte kMaxLineSize bytes on, so that whoever scans the line, cut there, stops at the first CR, LF
// or Ctrl-Z; it returns where it stopped, and the line and its end are passed and the byte put back.
// Bytes may be read as words of eight up to the LF put in and a little beyond it. The loop ends before
// a Ctrl-Z and before a line that is to be read with ReadLine. The scanner's own state from line to line,
// `state`, is passed to each call as scanLine(first, state) and returned: a value of the loop's own, it
// stays in registers where a state reached through a pointer would go to memory at each change.
inline constexpr size_t kLineInBlockRoom = kMaxLineSize + 16;
// Passes what the cut left of a line of kMaxLineSize bytes or more, its first at the file's place.
void PassLongLineRest(TextFile &file);
template <typename State, typename ScanLine>
inline State ScanLinesInBlock(TextFile &file, State state, ScanLine scanLine) {
    if (file.plainEnd < kLineInBlockRoom) return state;
    char *const block = file.received.data();
    // The last place of the block where a line scanned in place may begin.
    const char *const lastFirst = block + (file.plainEnd - kLineInBlockRoom);
    char *first = block + file.receivedPos;
    while (first <= lastFirst && *first != '\x1A') {
        const char cut = first[kMaxLineSize];
        first[kMaxLineSize] = '\n';
        const char *const stop = scanLine(first, state);
        first[kMaxLineSize] = cut;
        const size_t size = static_cast<size_t>(stop - first);
        if (size >= kMaxLineSize) [[unlikely]] {
            file.receivedPos = static_cast<size_t>(first - block);
            PassLongLineRest(file);
            return state;
        }
        // The end lies in the block with a byte to spare: a CR's LF, if any, is in it. A Ctrl-Z stays.
        // The two bytes of the common end CR LF are told at once.
        uint16_t twoBytes;
        std::memcpy(&twoBytes, stop, 2);
        constexpr uint16_t kCrLf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
        first += size + (twoBytes == kCrLf ? 2 : *stop != '\x1A');
    }
    file.receivedPos = static_cast<size_t>(first - block);
    return state;
}

// The bytes written to the file so far.
uint64_t BytesWritten(const TextFile &file);

// Closes the file (flushing it first); a failure ends the process as an input/output failure.
void CloseFile(TextFile &file);

// Reading and writing go through a block of the file's own, byte by byte and piece by piece, millions
// of times for a long program; so the common case, where the block has the byte or the room, is
// written out here, and only the refill and the hand-over are calls.

// Reads the next block from the stream; false at the end of the file.
bool ReceiveBlock(TextFile &file);
// Hands the block over to the stream, leaving the whole block as room.
void MakeRoom(TextFile &file);
// Hands the block over to the stream and takes text that did not fit in it.
void HandOverWith(TextFile &file, std::string_view text);

// Reads one byte; -1 at the end of the file.
inline int ReadChar(TextFile &file) {
    if (file.receivedPos == file.receivedSize && !ReceiveBlock(file)) return -1;
    return static_cast<unsigned char>(file.received[file.receivedPos++]);
}

// True at the physical end of the file or at a Ctrl-Z. Asked before each line is read: the common case,
// a byte in the block, is written out here.
inline bool AtEnd(TextFile &file) {
    if (file.receivedPos == file.receivedSize && !ReceiveBlock(file)) return true;
    return file.received[file.receivedPos] == '\x1A';
}

// Writes text; a failure ends the process as an input/output failure. What is written reaches the file
// however the process ends.
inline void WriteText(TextFile &file, std::string_view text) {
    if (text.size() > file.pending.size() - file.pendingSize) return HandOverWith(file, text);
    std::memcpy(file.pending.data() + file.pendingSize, text.data(), text.size());
    file.pendingSize += text.size();
}

// How many bytes PutShortText copies in one piece, of which it keeps the first `size`.
inline constexpr size_t kShortTextRoom = 8;

// Whether the block has room for a short text, which PutShortText then writes.
inline bool HasShortTextRoom(const TextFile &file) {
    return file.pending.size() - file.pendingSize >= kShortTextRoom;
}

// Writes `first` and then text[1] to text[size - 1] (size at most kShortTextRoom; text holds
// kShortTextRoom bytes, its first one not written) into a block that has room for them, copied in one
// piece of a fixed size: for short texts written one after the other by the hundred thousand (such as
// the line marks of a token file).
inline void PutShortText(TextFile &file, char first, const char (&text)[kShortTextRoom], size_t size) {
    char *to = file.pending.data() + file.pendingSize;
    std::memcpy(to, text, kShortTextRoom);
    to[0] = first;
    file.pendingSize += size;
}

// Writes text and the CR LF that ends a line of the target system.
inline void WriteLine(TextFile &file, std::string_view text) {
    WriteText(file, text);
    WriteText(file, "\r\n");
}
