#include "symbols/vartable.h"

#include "lexer/nametable.h"
#include "symbols/dataname.h"

VarRecord VarTable[kVarTableSize + 1];
int16_t VarCount;

static const VarRecord kNoRecord{};

const VarRecord &IdentRecord(int n) {
    if (n < 1 || n > kVarTableSize + 1) return kNoRecord;
    return VarTable[n - 1];
}

std::string IdentName(int n) {
    std::string name;
    FetchEntry(IdentTable, n, name);
    return DataItemName(name);
}
