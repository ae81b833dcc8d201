// asm86: the names a source defines, as the reading stage keeps them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tokens.h"

namespace asm86 {

enum class SymKind : uint8_t { kSegment, kProc, kLabel, kData };

// The small members last, side by side: a listing defines thousands of labels, and an entry of the table
// with its key then takes 64 bytes instead of 80.
struct NameInfo {
    std::string name; // as first written
    int line = 0;
    int segment = -1; // for Proc, Label, Data: the segment it lies in; for Segment: its own index
    int index = -1;   // Proc, Label, Data: its index in Program::symbols
    SymKind kind;
    int8_t size = 0;  // Data: 1 (db) or 2 (dw)
    bool far = false; // Proc
};

// The names defined so far, by their lower case: open addressing in a table of a power of two slots,
// the names' lower case in one pool and their entries in blocks that are never moved, so that an entry
// stays where it is, a name is defined without a node of its own and found without a division.
class SymbolTable {
  public:
    const NameInfo *Find(std::string_view key) const {
        const uint32_t hash = static_cast<uint32_t>(TextHash()(key));
        const uint32_t e = slots_.empty() ? 0 : slots_[SlotOf(key, hash)];
        return e ? &EntryAt(e - 1).info : nullptr;
    }
    NameInfo *Find(std::string_view key) {
        return const_cast<NameInfo *>(static_cast<const SymbolTable *>(this)->Find(key));
    }
    // The entry of the name, made empty where it is new (`fresh` true).
    NameInfo &Add(std::string_view key, bool &fresh);
    size_t size() const { return count_; }
    void reserve(size_t names);

  private:
    struct Entry {
        NameInfo info;
        uint32_t at = 0;   // its lower case in keys_
        uint32_t size = 0; // of its lower case
        uint32_t hash = 0;
    };
    static_assert(sizeof(Entry) <= 64, "an entry with its key takes at most 64 bytes");
    static constexpr size_t kBlock = 256; // entries a block
    Entry &EntryAt(size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    // The slot of the name, or the empty one where it would go.
    size_t SlotOf(std::string_view key, uint32_t hash) const {
        for (size_t k = hash & mask_;; k = (k + 1) & mask_) {
            const uint32_t e = slots_[k];
            if (e == 0) return k;
            const Entry &n = EntryAt(e - 1);
            if (n.hash == hash && n.size == key.size() &&
                SameBytes(keys_.data() + n.at, key.data(), key.size()))
                return k;
        }
    }
    void Grow(size_t slots);
    std::vector<uint32_t> slots_; // 0 empty, else 1 + the entry's number
    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::string keys_;
    size_t count_ = 0;
    size_t mask_ = 0;
};

// "a segment", "a procedure" ...: the kind of a name in a message.
const char *KindWord(SymKind k);

} // namespace asm86
