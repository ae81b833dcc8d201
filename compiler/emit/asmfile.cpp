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
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

static TextFile AsmFile;
// The assembler's own count of the code's bytes, fed every line as it is written.
static std::unique_ptr<asm86::LineSizer> CodeSize;
bool ListingStopped;

static void ForgetFixedLineSizes();

bool CreateAsmFile() {
    CodeSize = std::make_unique<asm86::LineSizer>();
    ForgetFixedLineSizes();
    ListingStopped = false;
    return CreateForWriting(AsmFile, kAsmFileName);
}

void CloseAsmFile() {
    CloseFile(AsmFile);
}

bool CodeFitsSegment() {
    return CodeSize->CodeBytes() <= asm86::kMaxSegmentSize;
}

// Returns the line's code bytes.
static uint32_t Written(std::string_view line) {
    if (ListingMapOn) NoteListingLine();
    if (RecorderOn) NoteEmitted(line);
    const uint32_t codeBytes = CodeSize->Add(line);
    ListingStopped = !CodeFitsSegment();
    return codeBytes;
}

// The count of a line written again and again from a text the statements keep: its code bytes, and
// the state of the count they hold for (0 for none).
struct KeptCount {
    uint64_t sizedIn = 0;
    uint32_t codeBytes = 0;
};

// Whether the line's kept count holds for the state the count is in now.
static bool HoldsNow(const KeptCount &kept) {
    return kept.sizedIn == CodeSize->State();
}

// A line the count has seen in the state it is in now, counted with the bytes it had then.
static void WrittenAgain(std::string_view line, const KeptCount &kept) {
    if (ListingMapOn) NoteListingLine();
    if (RecorderOn) NoteEmitted(line);
    CodeSize->AddRepeat(kept.codeBytes);
    ListingStopped = !CodeFitsSegment();
}

// A line whose kept count does not hold now, counted by reading it and kept where it gives the same
// bytes again; whether it was kept.
static bool WrittenAndKept(std::string_view line, KeptCount &kept) {
    const uint32_t codeBytes = Written(line);
    if (!CodeSize->LastRepeats()) return false;
    kept = {CodeSize->State(), codeBytes};
    return true;
}

void LabelText::Make(std::string_view stem, unsigned number) {
    const size_t stemSize = std::min(stem.size(), sizeof text_ - 10);
    std::copy_n(stem.data(), stemSize, text_);
    size_ = static_cast<uint8_t>(std::to_chars(text_ + stemSize, text_ + sizeof text_, number).ptr - text_);
}

// The room for `size` bytes at the end of the listing's block, the block handed over first where it has
// not that much; nullptr where it never has (a line is far shorter than a block).
static char *RoomInBlock(size_t size) {
    if (AsmFile.pending.size() - AsmFile.pendingSize < size) MakeRoom(AsmFile);
    if (AsmFile.pending.size() - AsmFile.pendingSize < size) return nullptr;
    return AsmFile.pending.data() + AsmFile.pendingSize;
}

// Copies a line or a piece of one. Most are short (a label's number, a name, a literal, a fixed line of
// some twenty bytes): those of up to 32 bytes are copied in two moves of a fixed size that overlap where
// they must, written out here instead of a call for each.
static inline void CopyPiece(char *to, std::string_view piece) {
    const size_t n = piece.size();
    const char *from = piece.data();
    if (n > 16 && n <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 32) {
        std::memcpy(to, from, n);
    } else if (n != 0) { // an empty piece may have no bytes at all
        // of one to three bytes: the first, the middle and the last, the same byte twice where they meet
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// A line where the block has not the room for it: the block handed over first, the line then put as
// PutLine puts it. Kept apart, so that PutLine, written into each writer, stays a test and a copy.
[[gnu::noinline]] static void PutLineAfterHandOver(std::string_view line) {
    char *const to = RoomInBlock(line.size() + 2);
    if (!to) return WriteLine(AsmFile, line);
    if (!line.empty()) std::memcpy(to, line.data(), line.size());
    to[line.size()] = '\r';
    to[line.size() + 1] = '\n';
    AsmFile.pendingSize += line.size() + 2;
}

// Writes a line and its CR LF with one test for room: three lines in five are written by the million.
static inline void PutLine(std::string_view line) {
    if (AsmFile.pending.size() - AsmFile.pendingSize < line.size() + 2) return PutLineAfterHandOver(line);
    char *const to = AsmFile.pending.data() + AsmFile.pendingSize;
    CopyPiece(to, line);
    to[line.size()] = '\r';
    to[line.size() + 1] = '\n';
    AsmFile.pendingSize += line.size() + 2;
}

// The lines written from a text the statements keep where it stays (a literal of the compiler's, a
// converted fixed text), with the count each had: found by the text's address, in a table of one line
// a slot (a line of another address in the same slot takes its place), and taken only where the bytes
// there are the line's still, since a text put together in place may stand where another stood.
// The slots hold the address and where the line is kept, so that only the slots in use take room for a
// line.
struct KnownLine {
    std::string bytes;
    KeptCount count;
};
static std::deque<KnownLine> KnownLineTexts;
struct KnownLineSlot {
    const char *data = nullptr;
    KnownLine *line = nullptr; // set with data
};
static std::vector<KnownLineSlot> KnownLines(512);

void EmitLine(std::string_view line) {
    PutLine(line);
    const uint64_t address = reinterpret_cast<uintptr_t>(line.data());
    KnownLineSlot &slot = KnownLines[(address * 0x9E3779B97F4A7C15ull) >> 55];
    if (slot.data == line.data() && HoldsNow(slot.line->count) && slot.line->bytes == line)
        return WrittenAgain(line, slot.line->count);
    KeptCount count;
    if (!WrittenAndKept(line, count)) return;
    if (!slot.line) slot.line = &KnownLineTexts.emplace_back();
    slot.data = line.data();
    slot.line->bytes = line;
    slot.line->count = count;
}

// The pieces are put together where the line is written, and the count reads the line there, before the
// block can be handed over. They are copied as they are added up: where the block turns out to have not
// the room, it is handed over and the line put together again (a line longer than a block, apart).
static void PutPiecesAfterHandOver(std::initializer_list<std::string_view> pieces) {
    size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    char *const line = RoomInBlock(size + 2);
    if (!line) {
        std::string whole;
        for (std::string_view piece : pieces) whole += piece;
        return EmitLine(whole);
    }
    char *to = line;
    for (std::string_view piece : pieces) {
        CopyPiece(to, piece);
        to += piece.size();
    }
    to[0] = '\r';
    to[1] = '\n';
    AsmFile.pendingSize += size + 2;
    Written(std::string_view(line, size));
}

void EmitPieces(std::initializer_list<std::string_view> pieces) {
    char *const line = AsmFile.pending.data() + AsmFile.pendingSize;
    const size_t room = AsmFile.pending.size() - AsmFile.pendingSize;
    if (room < 2) return PutPiecesAfterHandOver(pieces);
    size_t size = 0;
    for (std::string_view piece : pieces) {
        if (room - size < piece.size() + 2) return PutPiecesAfterHandOver(pieces);
        CopyPiece(line + size, piece);
        size += piece.size();
    }
    line[size] = '\r';
    line[size + 1] = '\n';
    AsmFile.pendingSize += size + 2;
    Written(std::string_view(line, size));
}

// The converted texts, found by the address of their fixed text: a table open to the next free slot, at
// most half full, so that a lookup takes one or two probes. (There are some hundreds of fixed texts, and
// a long listing looks them up millions of times.) The slots hold the address and where the text is
// kept, in a store whose texts stay where they are as it grows: a slot is small, and only the texts in
// use take room (and pages).
//
// A fixed line also keeps its count of code bytes, and the state of the count it holds for: most lines
// of a listing are fixed lines, and so the count of one needs neither its text hashed nor compared.
struct ConvertedText {
    const char *fixedText;
    std::string bytes;
    KeptCount count;
};
static std::deque<ConvertedText> ConvertedTexts;
struct ConvertedSlot {
    const char *fixedText = nullptr;
    ConvertedText *text = nullptr;
};
static std::vector<ConvertedSlot> Converted(1024);

static size_t SlotOf(const char *fixedText, size_t slots) {
    const uint64_t address = reinterpret_cast<uintptr_t>(fixedText);
    return static_cast<size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

static ConvertedSlot &FindSlot(std::vector<ConvertedSlot> &table, const char *fixedText) {
    size_t i = SlotOf(fixedText, table.size());
    while (table[i].fixedText != nullptr && table[i].fixedText != fixedText) i = (i + 1) & (table.size() - 1);
    return table[i];
}

// The first use of a fixed text: converted and stored, the table grown when it would be more than half
// full. Kept apart from the lookup, which then stays short.
[[gnu::noinline]] static ConvertedText &ConvertNew(const char *fixedText) {
    if (2 * (ConvertedTexts.size() + 1) > Converted.size()) {
        std::vector<ConvertedSlot> larger(2 * Converted.size());
        for (const ConvertedSlot &slot : Converted)
            if (slot.fixedText != nullptr) FindSlot(larger, slot.fixedText) = slot;
        Converted.swap(larger);
    }
    ConvertedText &text = ConvertedTexts.emplace_back(ConvertedText{fixedText, Utf8ToCp866(fixedText), {}});
    FindSlot(Converted, fixedText) = {fixedText, &text};
    return text;
}

static ConvertedText &FindConverted(const char *fixedText) {
    const ConvertedSlot &slot = FindSlot(Converted, fixedText);
    return slot.fixedText != nullptr ? *slot.text : ConvertNew(fixedText);
}

// A statement's table of fixed lines, written as a whole (EmitLines) where each of its lines was counted
// again with its kept count the last time, in the state the count is in now: its bytes put at once, and
// the lines counted together. Found by the table's address, and taken only where the table still names
// the same fixed texts (a table put together in place may stand where another stood). The statements
// write most fixed lines through a few dozen such tables, some lines each, over and over.
struct KnownRun {
    std::vector<const char *> lines;
    std::string bytes; // every line and its CR LF
    uint64_t sizedIn = 0;
    uint64_t codeBytes = 0;
};
static std::deque<KnownRun> KnownRunTexts;
static std::vector<KnownRun *> KnownRuns(128); // a slot's run, made at its first use

// The counts kept hold for one listing's count alone.
static void ForgetFixedLineSizes() {
    for (ConvertedText &text : ConvertedTexts) text.count = {};
    for (KnownLine &line : KnownLineTexts) line.count = {};
    for (KnownRun &run : KnownRunTexts) run.sizedIn = 0;
}

const std::string kNoListingText;

const std::string &LookUpCp866(const char *fixedText) {
    return FindConverted(fixedText).bytes;
}

// Writes a fixed line; whether it was counted again with its kept count.
static bool WriteFixedLine(ConvertedText &text) {
    PutLine(text.bytes);
    if (!HoldsNow(text.count)) {
        WrittenAndKept(text.bytes, text.count);
        return false;
    }
    WrittenAgain(text.bytes, text.count);
    return true;
}

void EmitFixedLine(const char *fixedText) {
    WriteFixedLine(FindConverted(fixedText));
}

// Whether the run holds for these lines now, and all of them fit the segment still (so that none of
// them would stop the listing).
static bool RunHoldsNow(const KnownRun &run, std::span<const char *const> lines) {
    return run.sizedIn == CodeSize->State() && run.lines.size() == lines.size() &&
           std::equal(lines.begin(), lines.end(), run.lines.begin()) &&
           CodeSize->CodeBytes() + run.codeBytes <= asm86::kMaxSegmentSize;
}

// Writes the lines one by one, and keeps them as a run where each was counted again with its kept
// count, all in one state.
static void WriteAndKeepRun(std::span<const char *const> lines, KnownRun &run) {
    const uint64_t state = CodeSize->State();
    bool repeated = true;
    uint64_t codeBytes = 0;
    for (const char *line : lines) {
        if (!ListingOn()) return;
        ConvertedText &text = FindConverted(line);
        repeated = WriteFixedLine(text) && repeated;
        codeBytes += text.count.codeBytes;
    }
    if (!repeated || CodeSize->State() != state) return;
    run.lines.assign(lines.begin(), lines.end());
    run.bytes.clear();
    for (const char *line : lines) (run.bytes += FindConverted(line).bytes) += "\r\n";
    run.sizedIn = state;
    run.codeBytes = codeBytes;
}

void EmitLines(std::span<const char *const> lines) {
    if (ListingStopped) return;
    if (ListingMapOn || RecorderOn) {
        for (const char *line : lines) EmitText(line);
        return;
    }
    const uint64_t address = reinterpret_cast<uintptr_t>(lines.data());
    KnownRun *&slot = KnownRuns[(address * 0x9E3779B97F4A7C15ull) >> 57];
    if (!slot) slot = &KnownRunTexts.emplace_back();
    KnownRun &run = *slot;
    if (!RunHoldsNow(run, lines)) return WriteAndKeepRun(lines, run);
    WriteText(AsmFile, run.bytes);
    CodeSize->AddRepeats(static_cast<uint32_t>(lines.size()), run.codeBytes);
    ListingStopped = !CodeFitsSegment();
}
