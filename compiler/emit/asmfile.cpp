#include "emit/asmfile.h"

#include "emit/listingmap.h"
#include "platform/cp866.h"
#include "platform/textfile.h"

#include <cstdint>
#include <vector>

static const char kAsmFileName[] = "EndFil.asm";
static TextFile AsmFile;

bool CreateAsmFile() {
    return CreateForWriting(AsmFile, kAsmFileName);
}

void CloseAsmFile() {
    CloseFile(AsmFile);
}

uint64_t AsmFileSize() {
    return BytesWritten(AsmFile);
}

void Emit(std::string_view line) {
    WriteLine(AsmFile, line);
    if (ListingMapOn) NoteListingLine();
}

void Emit(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) WriteText(AsmFile, piece);
    WriteText(AsmFile, "\r\n");
    if (ListingMapOn) NoteListingLine();
}

// The converted texts, found by the address of their fixed text: a table open to the next free slot, at
// most half full, so that a lookup takes one or two probes. (There are some hundreds of fixed texts, and
// a long listing looks them up millions of times.)
struct ConvertedText {
    const char *fixedText;
    std::string bytes;
};
static std::vector<ConvertedText> Converted(1024);
static size_t ConvertedCount;

static size_t SlotOf(const char *fixedText, size_t slots) {
    const uint64_t address = reinterpret_cast<uintptr_t>(fixedText);
    return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

static ConvertedText &FindSlot(std::vector<ConvertedText> &table, const char *fixedText) {
    size_t i = SlotOf(fixedText, table.size());
    while (table[i].fixedText != nullptr && table[i].fixedText != fixedText) i = (i + 1) & (table.size() - 1);
    return table[i];
}

// The first use of a fixed text: converted and stored, the table grown when it would be more than half
// full. Kept apart from the lookup, which then stays short.
[[gnu::noinline]] static const std::string &ConvertNew(const char *fixedText) {
    if (2 * (ConvertedCount + 1) > Converted.size()) {
        std::vector<ConvertedText> larger(2 * Converted.size());
        for (ConvertedText &text : Converted)
            if (text.fixedText != nullptr) FindSlot(larger, text.fixedText) = std::move(text);
        Converted.swap(larger);
    }
    ConvertedText &slot = FindSlot(Converted, fixedText);
    slot = {fixedText, Utf8ToCp866(fixedText)};
    ++ConvertedCount;
    return slot.bytes;
}

const std::string &Cp866(const char *fixedText) {
    ConvertedText &slot = FindSlot(Converted, fixedText);
    return slot.fixedText != nullptr ? slot.bytes : ConvertNew(fixedText);
}

void EmitText(const char *fixedText) {
    Emit(Cp866(fixedText));
}

void EmitLines(std::span<const char *const> lines) {
    for (const char *line : lines) EmitText(line);
}
