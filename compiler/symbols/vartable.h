// The variable table: one record per declared variable, filled by the declarations and read by every
// statement that names a variable.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The types the statements tell apart, decided once from the type's name when a variable is declared:
// kOther for any other type keyword a declaration gave, kNone for no type at all (the program's name, a
// number without a variable).
enum class VarType : uint8_t { kNone, kInteger, kByte, kChar, kString, kArray, kOther };

// The type named by a declaration's type text (a type keyword, or kArrayTypeName).
VarType TypeCodeOf(std::string_view typeName);

// The type text of an array variable, as the record keeps it.
inline constexpr char kArrayTypeName[] = "@@arr@@";

struct VarRecord {
    std::string Name;              // at most 20 characters
    std::string DataName;          // its data item's name in the listing (DataItemName of Name), made once
    std::string TypeName;          // type keyword, or kArrayTypeName for an array (the data segment reads it)
    std::string ElemTypeName;      // arrays: the element type keyword
    VarType Type = VarType::kNone; // TypeCodeOf(TypeName)
    VarType ElemType = VarType::kNone; // TypeCodeOf(ElemTypeName)
    uint16_t ElemSize;                 // bytes of one value (one element of an array)
    uint16_t ElemCount;                // arrays: the declared bound; simple variables: 0
};

inline constexpr int kVarTableSize = 100;

// The identifier with this token number is the program's name, which names no variable.
inline constexpr int kProgramNameIdent = 1;

// Record n is VarTable[n]; index 0 is unused, since identifier 1 is the program's name and the identifier
// with token number n (n >= 2) has record n - 1.
extern VarRecord VarTable[kVarTableSize + 1];
extern int16_t VarCount;

// The record of no variable, whose type no statement accepts.
extern const VarRecord kNoVarRecord;

// The record of each token number a token can carry (one byte of its word): VarTable[n - 1] for the
// identifiers that have one, kNoVarRecord for every other number.
inline constexpr int kIdentRecordCount = 256;
extern const std::array<const VarRecord *, kIdentRecordCount> kIdentRecords;

// The variable record of the identifier with token number n: an empty record for the program's name and
// for a number beyond the table. Written out here: every operand asks for one, and for the number of a
// token the one lookup is all.
inline const VarRecord &IdentRecord(int n) {
    if (static_cast<unsigned>(n) >= unsigned{kIdentRecordCount}) return kNoVarRecord;
    return *kIdentRecords[static_cast<size_t>(n)];
}
// Declares record VarCount as the variable of identifier n (n >= 2, n = VarCount + 1): its name and the
// name of its data item.
void DeclareVarName(int n);
// The name of the identifier's data item, as the listing writes it (DataItemName of its text): a
// declared variable's from its record, any other identifier's made once. It stays as it is for the
// rest of the compile. A declared variable's name is handed out here, any other one by OtherIdentName.
const std::string &OtherIdentName(int n);
inline const std::string &IdentName(int n) {
    const VarRecord &record = IdentRecord(n);
    if (n >= 2 && n - 1 <= VarCount && !record.DataName.empty()) return record.DataName;
    return OtherIdentName(n);
}
