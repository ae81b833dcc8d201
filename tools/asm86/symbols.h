// asm86: the names a source defines, as the reading stage keeps them.
#pragma once
#include <string>
#include <unordered_map>

#include "tokens.h"

namespace asm86 {

enum class SymKind { kSegment, kProc, kLabel, kData };

struct NameInfo {
    SymKind kind;
    std::string name; // as first written
    int line = 0;
    int segment = -1; // for Proc, Label, Data: the segment it lies in; for Segment: its own index
    int size = 0;     // Data: 1 (db) or 2 (dw)
    bool far = false; // Proc
    int index = -1;   // Proc, Label, Data: its index in Program::symbols
};

using SymbolTable = std::unordered_map<std::string, NameInfo, TextHash, std::equal_to<>>;

// "a segment", "a procedure" ...: the kind of a name in a message.
const char *KindWord(SymKind k);

} // namespace asm86
