#include "mz.h"

namespace asm86 {

namespace {

constexpr uint32_t kRelocationTable = 0x1C; // the relocation table follows the fixed header fields

void PutWord(std::string &s, size_t at, uint32_t w) {
    s[at] = static_cast<char>(w & 0xFF);
    s[at + 1] = static_cast<char>((w >> 8) & 0xFF);
}

} // namespace

std::string WriteMz(Encoded &&e, const MzLayout &m) {
    size_t relocs = e.relocations.size();
    uint32_t headerParagraphs = static_cast<uint32_t>((kRelocationTable + 4 * relocs + 15) / 16);
    uint32_t inFile = e.initializedEnd;
    uint32_t fileSize = headerParagraphs * 16 + inFile;
    uint32_t loaded = (inFile + 15) / 16 * 16; // DOS loads whole paragraphs
    uint32_t image = static_cast<uint32_t>(e.image.size());
    uint32_t minAlloc = image > loaded ? (image - loaded + 15) / 16 : 0;

    std::string header(size_t{headerParagraphs} * 16, '\0');
    header[0] = 'M';
    header[1] = 'Z';
    PutWord(header, 0x02, fileSize % 512);         // bytes in the last page
    PutWord(header, 0x04, (fileSize + 511) / 512); // pages of 512 bytes
    PutWord(header, 0x06, static_cast<uint32_t>(relocs));
    PutWord(header, 0x08, headerParagraphs);
    PutWord(header, 0x0A, minAlloc);
    PutWord(header, 0x0C, 0xFFFF); // as much memory as there is
    PutWord(header, 0x0E, m.ss);
    PutWord(header, 0x10, m.sp);
    PutWord(header, 0x14, m.ip);
    PutWord(header, 0x16, m.cs);
    PutWord(header, 0x18, kRelocationTable);
    for (size_t i = 0; i < relocs; ++i) {
        PutWord(header, kRelocationTable + 4 * i, e.relocations[i].offset);
        PutWord(header, kRelocationTable + 4 * i + 2, e.relocations[i].segment);
    }
    // the image's bytes are moved up by the header's in their own room, not copied to new memory
    std::string out = std::move(e.image);
    out.resize(inFile);
    out.insert(0, header);
    return out;
}

} // namespace asm86
