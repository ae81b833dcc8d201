#include "symbols/vartable.h"

#include "lexer/nametable.h"
#include "symbols/dataname.h"

VarRecord VarTable[kVarTableSize + 1];
int16_t VarCount;

const VarRecord kNoVarRecord{};

constexpr std::array<const VarRecord *, kIdentRecordCount> kIdentRecords = [] {
    std::array<const VarRecord *, kIdentRecordCount> records{};
    for (int n = 0; n < kIdentRecordCount; ++n)
        records[static_cast<size_t>(n)] = n >= 1 && n <= kVarTableSize + 1 ? &VarTable[n - 1] : &kNoVarRecord;
    return records;
}();

// The type names the statements tell apart; any other text is kOther, the empty text kNone.
struct TypeCodeName {
    std::string_view name;
    VarType type;
};
static constexpr TypeCodeName kTypeCodes[] = {
    {"INTEGER", VarType::kInteger}, {"BYTE", VarType::kByte},          {"CHAR", VarType::kChar},
    {"STRING", VarType::kString},   {kArrayTypeName, VarType::kArray},
};

VarType TypeCodeOf(std::string_view typeName) {
    if (typeName.empty()) return VarType::kNone;
    for (const TypeCodeName &code : kTypeCodes)
        if (typeName == code.name) return code.type;
    return VarType::kOther;
}

void DeclareVarName(int n) {
    VarRecord &record = VarTable[VarCount];
    FetchEntry(IdentTable, n, record.Name);
    record.DataName = DataItemName(record.Name);
}

// Statements name a variable at every turn: its data item's name is found in its record, and the check
// against the assembler's words is made once per name. Any other identifier (the program's name; a name
// beyond the table) has one slot per token number.
const std::string &OtherIdentName(int n) {
    static std::string others[kMaxNameEntries + 2];
    static bool made[kMaxNameEntries + 2];
    const int slot = n >= 0 && n <= kMaxNameEntries ? n : kMaxNameEntries + 1;
    if (!made[slot] || slot == kMaxNameEntries + 1) {
        std::string name;
        FetchEntry(IdentTable, n, name);
        others[slot] = DataItemName(name);
        made[slot] = true;
    }
    return others[slot];
}
