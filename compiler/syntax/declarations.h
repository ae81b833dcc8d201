// The entry of the syntax phase: the program header and the VAR section, read into the variable table.
#pragma once
#include <cstdint>
#include <string>

struct VarRecord {
    std::string Name;         // at most 20 characters
    std::string TypeName;     // type keyword, or "@@arr@@" for an array
    std::string ElemTypeName; // arrays: the element type keyword
    uint16_t ElemSize;        // bytes of one value (one element of an array)
    uint16_t ElemCount;       // arrays: the declared bound; simple variables: 0
};

inline constexpr int kVarTableSize = 100;

// Record n is VarTable[n]; index 0 is unused, since identifier 1 is the program's name and the identifier
// with token number n (n >= 2) has record n - 1.
extern VarRecord VarTable[kVarTableSize + 1];
extern int16_t VarCount;

void RunSyntaxPhase();
