#include "mz_loader.h"

#include <cstring>

// The program segment prefix sits low in conventional memory, as under DOS; the load image follows
// it directly, and the program may use memory up to the video area at segment A000h.
static constexpr uint16_t kPspSegment = 0x1000;
static constexpr uint16_t kPspParagraphs = 0x10;
static constexpr uint16_t kMemoryTopSegment = 0xA000;
static constexpr size_t kHeaderBytes = 0x1C;
static constexpr size_t kPageBytes = 512;

static uint16_t Word(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

static void PutWord(uint8_t *p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Linear address of segment `segment` (relative to the load segment) and offset `offset`, with the
// 16-bit wrap-around of segment arithmetic that DOS applies when it relocates.
static size_t LinearInImage(uint16_t load_segment, uint16_t segment, uint16_t offset) {
    uint16_t absolute = static_cast<uint16_t>(load_segment + segment);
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

bool LoadMzProgram(const std::vector<uint8_t> &file, uint8_t *memory, size_t memory_size,
                   LoadedProgram &program, std::string &error) {
    if (file.size() < 2 || !((file[0] == 'M' && file[1] == 'Z') || (file[0] == 'Z' && file[1] == 'M'))) {
        error = "not an MZ executable (no MZ signature)";
        return false;
    }
    if (file.size() < kHeaderBytes) {
        error =
            "truncated executable: the MZ header needs 28 bytes, the file has " + std::to_string(file.size());
        return false;
    }
    const uint8_t *h = file.data();
    uint16_t last_page_bytes = Word(h + 0x02);
    uint16_t pages = Word(h + 0x04);
    uint16_t relocation_count = Word(h + 0x06);
    uint16_t header_paragraphs = Word(h + 0x08);
    uint16_t min_extra_paragraphs = Word(h + 0x0A);
    uint16_t ss = Word(h + 0x0E);
    uint16_t sp = Word(h + 0x10);
    uint16_t ip = Word(h + 0x14);
    uint16_t cs = Word(h + 0x16);
    uint16_t relocation_offset = Word(h + 0x18);

    if (pages == 0) {
        error = "bad MZ header: the file size is given as 0 pages";
        return false;
    }
    if (last_page_bytes >= kPageBytes) {
        error = "bad MZ header: last page holds " + std::to_string(last_page_bytes) + " bytes (at most 511)";
        return false;
    }
    size_t declared = static_cast<size_t>(pages) * kPageBytes;
    if (last_page_bytes != 0) declared -= kPageBytes - last_page_bytes;
    size_t header_size = static_cast<size_t>(header_paragraphs) * 16;
    if (header_size < kHeaderBytes || header_size > declared) {
        error = "bad MZ header: header size of " + std::to_string(header_size) + " bytes does not fit the " +
                std::to_string(declared) + "-byte file it describes";
        return false;
    }
    if (file.size() < declared) {
        error = "truncated executable: the header declares " + std::to_string(declared) +
                " bytes, the file has " + std::to_string(file.size());
        return false;
    }
    size_t relocation_end = relocation_offset + static_cast<size_t>(relocation_count) * 4;
    if (relocation_count != 0 && (relocation_offset < kHeaderBytes || relocation_end > file.size())) {
        error = "bad MZ header: the relocation table lies outside the file";
        return false;
    }

    size_t image_size = declared - header_size;
    uint16_t load_segment = kPspSegment + kPspParagraphs;
    size_t image_start = static_cast<size_t>(load_segment) * 16;
    size_t memory_end = static_cast<size_t>(kMemoryTopSegment) * 16;
    if (memory_end > memory_size || image_start + image_size + min_extra_paragraphs * 16u > memory_end) {
        error = "executable too large: the image of " + std::to_string(image_size) + " bytes and " +
                std::to_string(min_extra_paragraphs * 16u) + " bytes of extra memory do not fit";
        return false;
    }
    size_t entry = LinearInImage(load_segment, cs, ip);
    if (entry < image_start || entry >= image_start + image_size) {
        error = "bad MZ header: the entry point lies outside the load image";
        return false;
    }

    BuildPsp(memory + static_cast<size_t>(kPspSegment) * 16);
    std::memcpy(memory + image_start, file.data() + header_size, image_size);
    // Memory the program asked for beyond its image starts out zeroed, as on a fresh machine.
    std::memset(memory + image_start + image_size, 0, memory_end - image_start - image_size);

    for (size_t i = 0; i < relocation_count; ++i) {
        const uint8_t *entry_bytes = h + relocation_offset + i * 4;
        size_t target = LinearInImage(load_segment, Word(entry_bytes + 2), Word(entry_bytes));
        if (target < image_start || target + 2 > image_start + image_size) {
            error = "bad MZ header: relocation " + std::to_string(i + 1) + " points outside the load image";
            return false;
        }
        PutWord(memory + target, static_cast<uint16_t>(Word(memory + target) + load_segment));
    }

    program.psp_segment = kPspSegment;
    program.cs = static_cast<uint16_t>(load_segment + cs);
    program.ip = ip;
    program.ss = static_cast<uint16_t>(load_segment + ss);
    program.sp = sp;
    return true;
}
