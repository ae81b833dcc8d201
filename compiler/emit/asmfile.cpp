#include "emit/asmfile.h"

#include "emit/listingmap.h"
#include "platform/cp866.h"
#include "platform/textfile.h"
#include "report/outputfiles.h"
#include "report/recorder.h"
#include "tools/asm86/asm86.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <vector>

static TextFile AsmFile;
// The assembler's own count of the code's bytes, fed every line as it is written.
static std::unique_ptr<asm86::LineSizer> CodeSize;
bool ListingStopped;

bool CreateAsmFile() {
    CodeSize = std::make_unique<asm86::LineSizer>();
    ListingStopped = false;
    return CreateForWriting(AsmFile, kAsmFileName);
}

void CloseAsmFile() {
    CloseFile(AsmFile);
}

bool CodeFitsSegment() {
    return CodeSize->CodeBytes() <= asm86::kMaxSegmentSize;
}

static void Written(std::string_view line) {
    if (ListingMapOn) NoteListingLine();
    if (RecorderOn) NoteEmitted(line);
    CodeSize->Add(line);
    ListingStopped = !CodeFitsSegment();
}

void LabelText::Make(std::string_view stem, unsigned number) {
    const size_t stemSize = std::min(stem.size(), sizeof text_ - 10);
    std::copy_n(stem.data(), stemSize, text_);
    size_ = static_cast<uint8_t>(std::to_chars(text_ + stemSize, text_ + sizeof text_, number).ptr - text_);
}

void EmitLine(std::string_view line) {
    WriteLine(AsmFile, line);
    Written(line);
}

// The line is put together for the count, which reads whole lines.
void EmitPieces(std::initializer_list<std::string_view> pieces) {
    static std::string line;
    line.clear();
    for (std::string_view piece : pieces) line += piece;
    WriteLine(AsmFile, line);
    Written(line);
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

const std::string kNoListingText;

const std::string &LookUpCp866(const char *fixedText) {
    ConvertedText &slot = FindSlot(Converted, fixedText);
    return slot.fixedText != nullptr ? slot.bytes : ConvertNew(fixedText);
}

void EmitFixedLine(const char *fixedText) {
    EmitLine(LookUpCp866(fixedText));
}

void EmitLines(std::span<const char *const> lines) {
    if (ListingStopped) return;
    for (const char *line : lines) EmitText(line);
}
