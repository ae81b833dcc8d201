// The name tables: the texts of identifiers, numbers and literals in the order of first appearance,
// numbered from 1. The token file carries only the numbers.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct NameEntry {
    std::string Text;
    NameEntry *Next;
};

struct NameTable {
    bool HasEntries;
    uint16_t Count;
    char ClassLetter;
    uint16_t FoundNumber;
    NameEntry *First;
    NameEntry *Last;
    // The same entries found without walking the list: by number (Entries[n - 1]), and by the text an
    // entry is searched with (an identifier in upper case) its number.
    std::vector<NameEntry *> Entries;
    std::unordered_map<std::string, uint16_t> Numbers;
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
// Appends Lexeme as entry Count (raised by the caller) and writes its token.
void AddEntry(NameTable &table);
void SearchEntry(NameTable &table, uint8_t kind);
// Copies the text of entry n into destination; without such an entry destination keeps its value.
void FetchEntry(const NameTable &table, int n, std::string &destination);
void FreeNameTable(NameTable &table);
