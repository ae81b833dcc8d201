// asm86 as a library: assembles the text of an assembly file into the bytes of a DOS MZ executable in
// memory, with no files and no other process. The command-line asm86 is a thin main over this.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asm86 {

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

// "FILE(line): error: message", or "FILE: error: message" for the file as a whole; no end of line.
std::string FormatDiagnostic(std::string_view file, const Diagnostic &d);

// The listing: a head naming the file, then every source line with its segment, offset and up to eight
// bytes a row (a long data line shows its first 24 bytes and its count). CR LF line ends.
std::string Listing(std::string_view file, const Assembly &assembly);

} // namespace asm86
