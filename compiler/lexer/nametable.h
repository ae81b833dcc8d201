// The name tables: the texts of identifiers, numbers and literals in the order of first appearance,
// numbered from 1. The token file carries only the numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NameEntry {
    std::string Text;
    NameEntry *Next;
};

// A place of a table's index: the key of an entry and its number (0: a free place).
struct NameSlot {
    uint64_t key;
    uint16_t number;
};

// A table holds at most 99 entries, so an index of 256 places stays less than half full and a search
// nearly always ends at its first place.
inline constexpr size_t kNameSlots = 256;

struct NameTable {
    bool HasEntries;
    uint16_t Count;
    char ClassLetter;
    uint16_t FoundNumber;
    NameEntry *First;
    NameEntry *Last;
    // The same entries found without walking the list: by number (Entries[n - 1]), and by key through
    // the index, open addressing from the place the key's hash names.
    std::vector<NameEntry *> Entries;
    NameSlot Slots[kNameSlots];
};

// Result of the last lookup of the lexical phase; 2, 3 and 5 also name the kind of a search.
enum LookupCode : uint8_t {
    Found = 0,
    Keyword = 1,
    NewNumber = 2,
    NewIdent = 3,
    NoSeparator = 4,
    NewLiteral = 5
};

// Token numbers are read back with two digits, so a table holds at most this many entries.
inline constexpr uint16_t kMaxNameEntries = 99;

extern NameTable IdentTable;
extern NameTable NumberTable;
extern NameTable LiteralTable;
extern uint8_t LookupState;

void InitNameTable(NameTable &table, char classLetter);
// A key is what an entry is searched by. Below kSharedKey it is the whole of what makes the entry the
// same, its bytes packed with the first in the lowest byte (an identifier's letters and digits in lower
// case; a number or a literal of fewer than 8 bytes with its length in the top byte); from kSharedKey
// up, a long number's or literal's, it may be shared, and the texts are compared too.
inline constexpr uint64_t kSharedKey = uint64_t{1} << 63;
uint64_t SharedTextKey(std::string_view text);
// The key a number or a literal is searched by, made from its text.
inline uint64_t TextKey(std::string_view text) {
    const size_t size = text.size();
    if (size >= 8) return SharedTextKey(text);
    uint64_t key = uint64_t{size} << 56;
    for (size_t i = 0; i < size; ++i) key |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return key;
}
// The place where the search for `key` begins: the top bits of a multiplicative hash, which mix every
// byte of the key.
inline size_t HomeSlot(uint64_t key) {
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 56);
}
// Whether entry n has the text `text`.
bool EntryHasText(const NameTable &table, uint16_t n, std::string_view text);
// The number of the entry with `key` (and, for a shared key, the text `text`); 0 when there is none. Written
// out here: the scanner searches at nearly every word, number and literal.
inline uint16_t FindEntry(const NameTable &table, uint64_t key, std::string_view text) {
    for (size_t slot = HomeSlot(key);; slot = (slot + 1) % kNameSlots) {
        const NameSlot &s = table.Slots[slot];
        if (s.number == 0) return 0;
        if (s.key == key && (key < kSharedKey || EntryHasText(table, s.number, text))) return s.number;
    }
}
// The same for a key below kSharedKey, which is the whole of what makes the entry the same: an
// identifier's, whose bytes are letters and digits, or a short number's. Such a key is never 0, the key
// of a free place, so the key is compared first: a search nearly always finds its entry at once.
inline uint16_t FindEntryByKey(const NameTable &table, uint64_t key) {
    for (size_t slot = HomeSlot(key);; slot = (slot + 1) % kNameSlots) {
        const NameSlot &s = table.Slots[slot];
        if (s.key == key) return s.number;
        if (s.number == 0) return 0;
    }
}
// Appends `text` with `key` as entry Count (raised by the caller), whose token the caller writes; error
// 41 past the 99th entry.
void AddEntry(NameTable &table, uint64_t key, std::string_view text);
// Copies the text of entry n into destination; without such an entry destination keeps its value.
void FetchEntry(const NameTable &table, int n, std::string &destination);
void FreeNameTable(NameTable &table);
