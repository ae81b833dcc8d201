#include "lexer/nametable.h"

#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"

#include <algorithm>
#include <cstring>

NameTable IdentTable;
NameTable NumberTable;
NameTable LiteralTable;
uint8_t LookupState;

static_assert(kMaxNameEntries <= kMaxTokenNumber, "every entry's number is written as a token");

void InitNameTable(NameTable &table, char classLetter) {
    table.HasEntries = false;
    table.Count = 0;
    table.FoundNumber = 0;
    table.ClassLetter = classLetter;
    table.Entries.clear();
    std::fill(std::begin(table.Slots), std::end(table.Slots), NameSlot{0, 0});
}

// The first eight and the last eight bytes and the length: long numbers and literals that differ only
// between them share a key.
uint64_t SharedTextKey(std::string_view text) {
    const size_t size = text.size();
    uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + size - 8, 8);
    return (head ^ ((tail * 0xC2B2AE3D27D4EB4Full) >> 7) ^ (uint64_t{size} * 0x9E3779B97F4A7C15ull)) |
           kSharedKey;
}

bool EntryHasText(const NameTable &table, uint16_t n, std::string_view text) {
    return table.Entries[n - 1]->Text == text;
}

void AddEntry(NameTable &table, uint64_t key, std::string_view text) {
    // A hundredth entry could not be read back from the token file.
    if (table.Count > kMaxNameEntries) ReportError(kErrorNameTableFull);
    NameEntry *entry = new NameEntry{std::string(text), nullptr};
    if (!table.HasEntries) {
        table.First = entry;
        table.HasEntries = true;
    } else {
        table.Last->Next = entry;
    }
    table.Last = entry;
    table.Entries.push_back(entry);
    // An entry's text is new to its table, so the first free place from its home is taken.
    size_t slot = HomeSlot(key);
    while (table.Slots[slot].number != 0) slot = (slot + 1) % kNameSlots;
    table.Slots[slot] = {key, static_cast<uint16_t>(table.Entries.size())};
    if (RecorderOn) NoteNameEntry(table.ClassLetter, table.Count, text);
}

void FetchEntry(const NameTable &table, int n, std::string &destination) {
    if (n >= 1 && static_cast<size_t>(n) <= table.Entries.size()) destination = table.Entries[n - 1]->Text;
}

void FreeNameTable(NameTable &table) {
    NameEntry *e = table.First;
    while (e) {
        NameEntry *next = e->Next;
        delete e;
        e = next;
    }
    table.First = table.Last = nullptr;
    table.Entries.clear();
    std::fill(std::begin(table.Slots), std::end(table.Slots), NameSlot{0, 0});
}
