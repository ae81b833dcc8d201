// asm86: reading the source text and turning it into fasm syntax.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace asm86 {

// One diagnostic, tied to a source line (1-based; 0 for the file as a whole).
struct Diagnostic {
    int line = 0;
    std::string message;
};

// One line of the listing: the source line and where its bytes lie.
struct ListingEntry {
    int line = 0;       // source line number
    int segment = -1;   // index into Translation::segments, -1 outside any segment
    bool emits = false; // the line produces bytes (instruction or data)
    std::string text;   // the source line as read (code page 866 bytes, no end of line)
};

struct SegmentInfo {
    std::string name;     // as written in the source
    std::string fasmName; // the safe fasm identifier
};

// The result of checking a whole source file and translating it into fasm syntax.
struct Translation {
    std::vector<Diagnostic> errors;
    std::string fasmSource;            // complete fasm program ("format MZ" ...)
    std::vector<int> fasmLineToSource; // index i: source line of fasm line i+1 (0: none)
    std::vector<ListingEntry> listing; // one entry per source line
    std::vector<SegmentInfo> segments; // in the order of the source
    bool listingProbes = false;        // fasmSource carries the offset probes of the listing
};

// Splits the file's bytes into lines: CR LF, a lone LF or a lone CR end a line; Ctrl-Z ends the file.
std::vector<std::string> SplitLines(const std::string &bytes);

// Checks the whole dialect and translates it. With withListingProbes the fasm text also displays, at the
// end of assembly, the offset of every line that emits bytes (see ParseProbeOutput).
Translation Translate(const std::vector<std::string> &lines, bool withListingProbes);

// Offsets displayed by the probes: for each source line that emits bytes, its offset in its segment;
// and for each segment its size. Parsed from fasm's standard output.
struct ProbeOffsets {
    std::vector<std::pair<int, uint32_t>> lineOffsets; // (source line, offset in its segment)
    std::vector<uint32_t> segmentSizes;                // in the order of Translation::segments
};
bool ParseProbeOutput(const std::string &fasmStdout, ProbeOffsets &out);

} // namespace asm86
