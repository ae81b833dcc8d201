// asm86: the table of the names a source defines.
#include "symbols.h"

namespace asm86 {

void SymbolTable::Grow(size_t slots) {
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    for (size_t i = 0; i < count_; ++i) {
        size_t k = EntryAt(i).hash & mask_;
        while (slots_[k] != 0) k = (k + 1) & mask_;
        slots_[k] = static_cast<uint32_t>(i + 1);
    }
}

void SymbolTable::reserve(size_t names) {
    size_t slots = 64;
    while (slots < 2 * names) slots *= 2;
    keys_.reserve(12 * names); // most names are short: the keys are seldom copied to a larger pool
    if (slots > slots_.size()) Grow(slots);
}

NameInfo &SymbolTable::Add(std::string_view key, bool &fresh) {
    if (2 * (count_ + 1) > slots_.size()) Grow(slots_.empty() ? 64 : 2 * slots_.size());
    const uint32_t hash = static_cast<uint32_t>(TextHash()(key));
    const size_t k = SlotOf(key, hash);
    fresh = slots_[k] == 0;
    if (!fresh) return EntryAt(slots_[k] - 1).info;
    if (count_ % kBlock == 0) blocks_.push_back(std::make_unique<Entry[]>(kBlock));
    Entry &e = EntryAt(count_);
    e.at = static_cast<uint32_t>(keys_.size());
    e.size = static_cast<uint32_t>(key.size());
    e.hash = hash;
    keys_.append(key);
    slots_[k] = static_cast<uint32_t>(++count_);
    return e.info;
}

} // namespace asm86
