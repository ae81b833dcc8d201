#include "mz.h"

namespace asm86 {

namespace {

constexpr uint32_t kRelocationTable = 0x1C; // the relocation table follows the fixed header fields

void PutWord(std::string &s, size_t at, uint32_t w) {
    s[at] = static_cast<char>(w & 0xFF);
    s[at + 1] = static_cast<char>((w >> 8) & 0xFF);
}

} // namespace

std::string WriteMz(const Encoded &e, const MzLayout &m) {
    size_t relocs = e.relocations.size();
    uint32_t headerParagraphs = static_cast<uint32_t>((kRelocationTable + 4 * relocs + 15) / 16);
    uint32_t inFile = e.initializedEnd;
    uint32_t fileSize = headerParagraphs * 16 + inFile;
    uint32_t loaded = (inFile + 15) / 16 * 16; // DOS loads whole paragraphs
    uint32_t image = static_cast<uint32_t>(e.image.size());
    uint32_t minAlloc = image > loaded ? (image - loaded + 15) / 16 : 0;

    std::string out(size_t{headerParagraphs} * 16, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    PutWord(out, 0x02, fileSize % 512);         // bytes in the last page
    PutWord(out, 0x04, (fileSize + 511) / 512); // pages of 512 bytes
    PutWord(out, 0x06, static_cast<uint32_t>(relocs));
    PutWord(out, 0x08, headerParagraphs);
    PutWord(out, 0x0A, minAlloc);
    PutWord(out, 0x0C, 0xFFFF); // as much memory as there is
    PutWord(out, 0x0E, m.ss);
    PutWord(out, 0x10, m.sp);
    PutWord(out, 0x14, m.ip);
    PutWord(out, 0x16, m.cs);
    PutWord(out, 0x18, kRelocationTable);
    for (size_t i = 0; i < relocs; ++i) {
        PutWord(out, kRelocationTable + 4 * i, e.relocations[i].offset);
        PutWord(out, kRelocationTable + 4 * i + 2, e.relocations[i].segment);
    }
    out.append(e.image, 0, inFile);
    return out;
}

} // namespace asm86
