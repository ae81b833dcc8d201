// asm86: encoding a checked program into the bytes of its segments, laid out as one load image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "program.h"

namespace asm86 {

// A word of the image that holds a segment's paragraph, to which DOS adds the load segment.
struct Relocation {
    uint32_t segment = 0; // the paragraph of the segment the word lies in
    uint32_t offset = 0;  // its offset in that segment
};

struct Encoded {
    std::vector<Diagnostic> errors;
    std::string image;                   // all segments, each starting at a paragraph; '?' items are zero
    uint32_t initializedEnd = 0;         // the image up to here holds every item that is not '?'
    std::vector<uint32_t> paragraphs;    // where each segment starts, in paragraphs
    std::vector<uint32_t> sizes;         // each segment's size in bytes
    std::vector<int64_t> symbolAt;       // each symbol's offset in its segment
    std::vector<uint32_t> statementAt;   // with placeEach: each statement's offset in its segment
    std::vector<uint32_t> statementSize; // with placeEach: each statement's size in bytes
    std::vector<Relocation> relocations; // in the order of the source
};

// The room Encode leaves beyond the image, in which the executable's header goes before it (WriteMz):
// a header of up to a thousand relocations.
inline constexpr uint32_t kMzHeaderRoom = 4096;

// The most bytes one instruction of the 8086 takes: a segment prefix, the opcode, ModR/M, a 16-bit
// displacement and a 16-bit value.
inline constexpr uint32_t kLongestInstruction = 7;

// The bytes of one instruction, its data names lying where symbolAt says (code labels, -1 there, need not
// be placed): a jmp that is not short counts at its near size, the most it takes wherever its label lies.
// An instruction without an 8086 form counts as the longest.
uint32_t WidestSize(const Instruction &in, const std::vector<int64_t> &symbolAt);

// Two passes: the sizes of all instructions (repeated while a jump or a displacement changes its size
// because an offset moved), then the bytes. With placeEach, the offset and size of every statement are
// kept (for the line map).
Encoded Encode(const Program &program, bool placeEach);

} // namespace asm86
