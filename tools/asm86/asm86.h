// asm86 as a library: assembles the text of an assembly file into the bytes of a DOS MZ executable in
// memory, with no files and no other process. The command-line asm86 is a thin main over this.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace asm86 {

// The bytes a segment of the 8086 holds at most.
inline constexpr uint32_t kMaxSegmentSize = 0x10000;

// One diagnostic, tied to a source line (1-based; 0 for the file as a whole).
struct Diagnostic {
    int line = 0;
    std::string message;
};

// Where one source line's bytes lie in the executable's load image.
struct LineInfo {
    int line = 0;        // source line number, 1-based
    int segment = -1;    // index into Assembly::segments; -1 outside any segment (or after END)
    bool emits = false;  // the line holds an instruction or data
    uint32_t offset = 0; // offset of its first byte in its segment (when emits)
    std::string bytes;   // its bytes (data lines: all of them, '?' as zero)
    std::string text;    // the source line as read (code page 866 bytes, no end of line)
};

struct SegmentInfo {
    std::string name;       // as written in the source
    uint32_t paragraph = 0; // where it starts in the load image, in 16-byte paragraphs
    uint32_t size = 0;      // its size in bytes
};

struct Assembly {
    std::vector<Diagnostic> errors; // sorted by line; empty when the text assembled
    std::string executable;         // the whole .EXE file (empty when there are errors)
    std::vector<SegmentInfo> segments;
    std::vector<LineInfo> lines; // one entry per source line, in order
    bool Ok() const { return errors.empty(); }
};

// Assembles the bytes of a source file (code page 866; CR LF, a lone LF or a lone CR end a line;
// Ctrl-Z ends the file). Without lineMap, `lines` stays empty: for a caller that only wants the
// executable, which is then made faster.
Assembly Assemble(std::string_view source, bool lineMap = true);

// The bytes of the instructions of a text, told line by line while the text is being written, for a
// writer that must know the size of its code before the text is whole. Each line is read as Assemble
// reads it, in the order of the text: the same names, checks, forms and encodings, the data names at
// their offsets. A label ahead is not yet known, so a jmp that is not short counts at its near size (3
// bytes), the most it takes wherever its label turns out to lie: the sum is never less than what the
// code assembles to, and equal to it where no jmp could be made short. A line inside a segment that
// Assemble would refuse counts as the longest instruction (7 bytes); outside a segment, nothing.
class LineSizer {
  public:
    LineSizer();
    ~LineSizer();
    LineSizer(const LineSizer &) = delete;
    LineSizer &operator=(const LineSizer &) = delete;

    // Reads the next line (no end of line); returns the bytes of its instruction, 0 for any other line.
    uint32_t Add(std::string_view line);
    // The bytes of all the instructions read so far.
    uint64_t CodeBytes() const { return codeBytes_; }

    // A writer that writes the same lines over and over may count a line again without its text being
    // read. Whether the line just read gives the same bytes when it comes again, for as long as State()
    // stays as it is now (a label, a line refused and a line that changes the state never do).
    bool LastRepeats() const { return lastRepeats_; }
    // The number of the state lines are read in now: never 0, and counted from 1 again by a new sizer.
    uint64_t State() const { return state_; }
    // Counts a line that repeats, in the state it repeated in, with the bytes Add gave it then: the same
    // count as Add's.
    void AddRepeat(uint32_t bytes) {
        ++repeatedLines_;
        repeatedBytes_ += bytes;
        codeBytes_ += bytes;
    }
    // Counts lines that repeat, one after the other in the state they repeated in, by the bytes Add gave
    // them together: the same count as AddRepeat's for each.
    void AddRepeats(uint32_t lines, uint64_t bytes) {
        repeatedLines_ += lines;
        repeatedBytes_ += bytes;
        codeBytes_ += bytes;
    }

    class Reader; // the state of the reading, in the checking stage

  private:
    std::unique_ptr<Reader> reader_;
    uint64_t codeBytes_ = 0;
    uint64_t state_ = 1;
    bool lastRepeats_ = false;
    // the lines counted by AddRepeat since the last Add, handed to the reading at the next one
    uint32_t repeatedLines_ = 0;
    uint64_t repeatedBytes_ = 0;
};

// "FILE(line): error: message", or "FILE: error: message" for the file as a whole; no end of line.
std::string FormatDiagnostic(std::string_view file, const Diagnostic &d);

// The listing: a head naming the file, then every source line with its segment, offset and up to eight
// bytes a row (a long data line shows its first 24 bytes and its count). CR LF line ends.
std::string Listing(std::string_view file, const Assembly &assembly);

} // namespace asm86
