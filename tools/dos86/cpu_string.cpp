// The string instructions MOVS, CMPS, STOS, LODS and SCAS, once or repeated with REP, REPE or REPNE.
// A repeated instruction takes a step for every element, and stops with elements left when the run has
// no steps left for them: CS:IP stays on it, CX counts what is left, and it goes on where it stopped,
// as after an interrupt. The commonest forms move, fill or compare a whole block at once when it lies
// within its segments and within memory and, for MOVS, when the block written does not overlap the rest
// of the block read.
#include "cpu_alu.h"

#include <algorithm>

namespace {

enum class StringKind { kMovs, kCmps, kStos, kLods, kScas };

StringKind KindOf(uint8_t opcode) {
    switch (opcode & 0xFE) {
    case 0xA4:
        return StringKind::kMovs;
    case 0xA6:
        return StringKind::kCmps;
    case 0xAA:
        return StringKind::kStos;
    case 0xAC:
        return StringKind::kLods;
    default:
        return StringKind::kScas;
    }
}

} // namespace

// A block of `bytes` at offset `offset` of a segment based at `base`, going up: it must not wrap
// around the segment nor reach past 1 MiB.
static bool BlockFits(uint32_t base, uint16_t offset, uint32_t bytes) {
    return offset + bytes <= 0x10000 && base + offset + bytes <= kMemorySize;
}

// The steps of a repeated instruction beyond its first, and, with elements left, CS:IP back on its
// first prefix (the bytes fetched stay known to the checks of the fetch).
void Cpu8086::Core::EndRepeat(uint32_t elements, bool unfinished) {
    repMore = elements - 1;
    if (!unfinished) return;
    repUnfinished = true;
    fetchedEnd = pc;
    pc = startPc;
}

// A repeated instruction going up handles its elements at once where that is safe: MOVS when both
// blocks lie within their segments and within memory and the block written does not overlap the rest of
// the block read, STOSB and CMPSB when their blocks so lie. Returns false, having changed nothing, when
// the elements must go one at a time.
bool Cpu8086::Core::StringBlock(uint8_t opcode, uint32_t count, uint32_t budget) {
    StringKind kind = KindOf(opcode);
    bool word = opcode & 1;
    uint32_t size = word ? 2 : 1;
    uint32_t sourceBase = DataBase();
    uint32_t targetBase = sbase[kES];
    uint32_t bytes = budget * size;
    uint32_t source = sourceBase + r[kSI], target = targetBase + r[kDI];
    bool sourceFits = BlockFits(sourceBase, r[kSI], bytes);
    bool targetFits = BlockFits(targetBase, r[kDI], bytes);
    if (kind == StringKind::kMovs && sourceFits && targetFits &&
        (target <= source || target >= source + bytes)) {
        std::memmove(m + target, m + source, bytes);
        if (watch) watch(watchContext, target, bytes);
        r[kSI] = static_cast<uint16_t>(r[kSI] + bytes);
        r[kDI] = static_cast<uint16_t>(r[kDI] + bytes);
        r[kCX] = static_cast<uint16_t>(count - budget);
        EndRepeat(budget, budget < count);
        return true;
    }
    if (kind == StringKind::kStos && !word && targetFits) {
        std::memset(m + target, Get8(kAX), bytes);
        if (watch) watch(watchContext, target, bytes);
        r[kDI] = static_cast<uint16_t>(r[kDI] + bytes);
        r[kCX] = static_cast<uint16_t>(count - budget);
        EndRepeat(budget, budget < count);
        return true;
    }
    if (kind == StringKind::kCmps && !word && sourceFits && targetFits) {
        // REPE stops after the first pair that differs, REPNE after the first pair that is equal.
        bool whileEqual = rep == 0xF3;
        uint32_t i = 0;
        while (i + 1 < budget && (m[source + i] == m[target + i]) == whileEqual) ++i;
        Sub<false>(m[source + i], m[target + i], 0);
        r[kSI] = static_cast<uint16_t>(r[kSI] + i + 1);
        r[kDI] = static_cast<uint16_t>(r[kDI] + i + 1);
        r[kCX] = static_cast<uint16_t>(count - i - 1);
        EndRepeat(i + 1, r[kCX] != 0 && ZF() == whileEqual);
        return true;
    }
    return false;
}

void Cpu8086::Core::StringOp(uint8_t opcode, uint64_t room) {
    StringKind kind = KindOf(opcode);
    bool word = opcode & 1;
    uint32_t size = word ? 2 : 1;
    uint16_t step = static_cast<uint16_t>(DF() ? -static_cast<int>(size) : static_cast<int>(size));
    uint32_t sourceBase = DataBase();
    uint32_t targetBase = sbase[kES];
    bool repeated = rep != 0;
    uint32_t count = repeated ? r[kCX] : 1;
    if (count == 0) return;
    // The elements this run has steps for.
    uint32_t budget = room < count ? static_cast<uint32_t>(room) : count;
    bool compares = kind == StringKind::kCmps || kind == StringKind::kScas;

    // The block at once, going up, where it is safe.
    if (repeated && !DF() && StringBlock(opcode, count, budget)) return;

    // One element at a time, until CX comes down to what this run has no steps for.
    const uint32_t first = count, last = count - budget;
    for (;;) {
        switch (kind) {
        case StringKind::kMovs:
            if (word)
                Write16(targetBase + r[kDI], Read16(sourceBase + r[kSI]));
            else
                Write8(targetBase + r[kDI], Read8(sourceBase + r[kSI]));
            break;
        case StringKind::kCmps:
            if (word)
                Sub<true>(Read16(sourceBase + r[kSI]), Read16(targetBase + r[kDI]), 0);
            else
                Sub<false>(Read8(sourceBase + r[kSI]), Read8(targetBase + r[kDI]), 0);
            break;
        case StringKind::kStos:
            if (word)
                Write16(targetBase + r[kDI], r[kAX]);
            else
                Write8(targetBase + r[kDI], Get8(kAX));
            break;
        case StringKind::kLods:
            if (word)
                r[kAX] = Read16(sourceBase + r[kSI]);
            else
                Set8(kAX, Read8(sourceBase + r[kSI]));
            break;
        case StringKind::kScas:
            if (word)
                Sub<true>(r[kAX], Read16(targetBase + r[kDI]), 0);
            else
                Sub<false>(Get8(kAX), Read8(targetBase + r[kDI]), 0);
            break;
        }
        if (stopping) return;
        if (kind != StringKind::kStos && kind != StringKind::kScas)
            r[kSI] = static_cast<uint16_t>(r[kSI] + step);
        if (kind != StringKind::kLods) r[kDI] = static_cast<uint16_t>(r[kDI] + step);
        if (!repeated) return;
        r[kCX] = static_cast<uint16_t>(--count);
        if (compares && ZF() != (rep == 0xF3)) return EndRepeat(first - count, false);
        if (count == last) return EndRepeat(budget, count != 0);
    }
}
