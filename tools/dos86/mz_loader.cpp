/*
 * Validates an MZ file and lays it out in emulated memory: a 256-byte prefix at 1000h:0, the load
 * image right after it at 1010h:0, and zeroes from the image's end up to A000h:0. The header is
 * checked before the first write, and later sums rely on the earlier checks. Relocations are
 * checked one at a time as they are applied. A failed check leaves through Refuse, which turns a
 * LoadFault into the error text. The start registers are filled in last, on success.
 */
#include "mz_loader.h"

#include <array>
#include <cstdio>
#include <cstring>

// The program segment prefix sits low in conventional memory, as under DOS; the load image follows
// it directly, and the program may use memory up to the video area at segment A000h.
static constexpr uint16_t kPspSegment = 0x1000;
static constexpr uint16_t kPspParagraphs = 0x10;
static constexpr uint16_t kMemoryTopSegment = 0xA000;
static constexpr size_t kHeaderBytes = 0x1C;
static constexpr size_t kPageBytes = 512;

// Why an executable is refused; each reason's text takes up to two numbers.
enum class LoadFault {
    kNoSignature,
    kShortHeader,
    kNoPages,
    kLastPageTooLong,
    kHeaderSize,
    kTruncated,
    kRelocationTable,
    kTooLarge,
    kEntryOutside,
    kRelocationOutside,
};

// Indexed by LoadFault, so the texts must stay in the order of the enum. The placeholders are %zu
// because Refuse passes two size_t values; a text with fewer placeholders ignores the rest.
static constexpr std::array<const char *, 10> kLoadFaultTexts = {
    "not an MZ executable (no MZ signature)",
    "truncated executable: the MZ header needs 28 bytes, the file has %zu",
    "bad MZ header: the file size is given as 0 pages",
    "bad MZ header: last page holds %zu bytes (at most 511)",
    "bad MZ header: header size of %zu bytes does not fit the %zu-byte file it describes",
    "truncated executable: the header declares %zu bytes, the file has %zu",
    "bad MZ header: the relocation table lies outside the file",
    "executable too large: the image of %zu bytes and %zu bytes of extra memory do not fit",
    "bad MZ header: the entry point lies outside the load image",
    "bad MZ header: relocation %zu points outside the load image",
};

// The result is always false, so a check can set the error and leave in one statement.
static bool Refuse(std::string &error, LoadFault fault, size_t first = 0, size_t second = 0) {
    char text[160];
    std::snprintf(text, sizeof text, kLoadFaultTexts[static_cast<size_t>(fault)], first, second);
    error = text;
    return false;
}

// Puts the little-endian word together byte by byte, so `p` may be unaligned and the host's byte
// order does not matter: 34h 12h gives 1234h.
static uint16_t Word(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

static void PutWord(uint8_t *p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Linear address of segment `segment` (relative to the load segment) and offset `offset`, with the
// 16-bit wrap-around of segment arithmetic that DOS applies when it relocates.
static size_t LinearInImage(uint16_t loadSegment, uint16_t segment, uint16_t offset) {
    // The cast drops the carry, so a segment can point below the load segment: 1010h + FFF0h gives
    // 1000h, which with offset 0100h is 10100h, the first byte of the image. The result is an
    // address in the whole memory, to be compared with imageStart.
    uint16_t absolute = static_cast<uint16_t>(loadSegment + segment);
    return static_cast<size_t>(absolute) * 16 + offset;
}

static void BuildPsp(uint8_t *psp) {
    std::memset(psp, 0, kPspParagraphs * 16u);
    psp[0x00] = 0xCD; // INT 20h: a far return to PSP:0 ends the program
    psp[0x01] = 0x20;
    PutWord(psp + 0x02, kMemoryTopSegment);
    psp[0x80] = 0; // empty command tail
    psp[0x81] = 0x0D;
}

bool LoadMzProgram(const uint8_t *file, size_t fileSize, uint8_t *memory, size_t memorySize,
                   LoadedProgram &program, std::string &error) {
    // The size test comes first so that a file of fewer than two bytes is not read.
    if (fileSize < 2 || !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'))) {
        return Refuse(error, LoadFault::kNoSignature);
    }
    if (fileSize < kHeaderBytes) return Refuse(error, LoadFault::kShortHeader, fileSize);
    const uint8_t *h = file;
    uint16_t lastPageBytes = Word(h + 0x02);
    uint16_t pages = Word(h + 0x04);
    uint16_t relocationCount = Word(h + 0x06);
    uint16_t headerParagraphs = Word(h + 0x08);
    uint16_t minExtraParagraphs = Word(h + 0x0A);
    uint16_t ss = Word(h + 0x0E);
    uint16_t sp = Word(h + 0x10);
    uint16_t ip = Word(h + 0x14);
    uint16_t cs = Word(h + 0x16);
    uint16_t relocationOffset = Word(h + 0x18);

    if (pages == 0) return Refuse(error, LoadFault::kNoPages);
    if (lastPageBytes >= kPageBytes) return Refuse(error, LoadFault::kLastPageTooLong, lastPageBytes);
    size_t declared = static_cast<size_t>(pages) * kPageBytes;
    // A count of 0 means the last page is full. Otherwise its unused part comes off: 3 pages with
    // 100 bytes in the last give 1536 - 412 = 1124 bytes.
    if (lastPageBytes != 0) declared -= kPageBytes - lastPageBytes;
    size_t headerSize = static_cast<size_t>(headerParagraphs) * 16;
    // A header larger than `declared` would make the unsigned imageSize below wrap around. Equal
    // sizes pass here with an empty image, which the entry check then refuses.
    if (headerSize < kHeaderBytes || headerSize > declared) {
        return Refuse(error, LoadFault::kHeaderSize, headerSize, declared);
    }
    // Keeps the image copy below inside the file. Bytes after the declared size are accepted but
    // not copied.
    if (fileSize < declared) return Refuse(error, LoadFault::kTruncated, declared, fileSize);
    size_t relocationEnd = relocationOffset + static_cast<size_t>(relocationCount) * 4;
    // With no relocations the table's offset is never used, so it may hold anything.
    if (relocationCount != 0 && (relocationOffset < kHeaderBytes || relocationEnd > fileSize)) {
        return Refuse(error, LoadFault::kRelocationTable);
    }

    size_t imageSize = declared - headerSize;
    size_t extraSize = static_cast<size_t>(minExtraParagraphs) * 16;
    uint16_t loadSegment = kPspSegment + kPspParagraphs;
    size_t imageStart = static_cast<size_t>(loadSegment) * 16;
    size_t memoryEnd = static_cast<size_t>(kMemoryTopSegment) * 16;
    // The first test makes sure the buffer reaches A0000h, since the area up to there is written.
    // The image and its extra memory then have A0000h - 10100h = 589568 bytes to share.
    if (memoryEnd > memorySize || imageStart + imageSize + extraSize > memoryEnd) {
        return Refuse(error, LoadFault::kTooLarge, imageSize, extraSize);
    }
    size_t entry = LinearInImage(loadSegment, cs, ip);
    if (entry < imageStart || entry >= imageStart + imageSize) return Refuse(error, LoadFault::kEntryOutside);

    BuildPsp(memory + static_cast<size_t>(kPspSegment) * 16);
    std::memcpy(memory + imageStart, file + headerSize, imageSize);
    // Memory the program asked for beyond its image starts out zeroed, as on a fresh machine.
    std::memset(memory + imageStart + imageSize, 0, memoryEnd - imageStart - imageSize);

    for (size_t i = 0; i < relocationCount; ++i) {
        const uint8_t *entryBytes = h + relocationOffset + i * 4;
        size_t target = LinearInImage(loadSegment, Word(entryBytes + 2), Word(entryBytes));
        // Both bytes of the word must lie in the image, hence the 2.
        if (target < imageStart || target + 2 > imageStart + imageSize) {
            return Refuse(error, LoadFault::kRelocationOutside, i + 1);
        }
        // The stored segment was relative to the image; 0005h becomes 1015h. The sum wraps at 16
        // bits like LinearInImage.
        PutWord(memory + target, static_cast<uint16_t>(Word(memory + target) + loadSegment));
    }

    program.pspSegment = kPspSegment;
    program.cs = static_cast<uint16_t>(loadSegment + cs);
    program.ip = ip;
    program.ss = static_cast<uint16_t>(loadSegment + ss);
    program.sp = sp;
    return true;
}
