#include "lexer/nametable.h"

#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "report/errors.h"
#include "report/recorder.h"

NameTable IdentTable;
NameTable NumberTable;
NameTable LiteralTable;
uint8_t LookupState;

void InitNameTable(NameTable &table, char classLetter) {
    table.HasEntries = false;
    table.Count = 0;
    table.FoundNumber = 0;
    table.ClassLetter = classLetter;
    table.Entries.clear();
    table.Numbers.clear();
}

static char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Identifiers are the same when they differ only in the case of ASCII letters, so they are found by
// their upper-case form; numbers and literals by their text as it stands.
static std::string SearchKey(const std::string &text, bool ignoreCase) {
    std::string key = text;
    if (ignoreCase)
        for (char &c : key) c = UpperAscii(c);
    return key;
}

void AddEntry(NameTable &table) {
    // A hundredth entry could not be read back from the token file.
    if (table.Count > kMaxNameEntries) ReportError(kErrorNameTableFull);
    NameEntry *entry = new NameEntry{Lexeme, nullptr};
    if (!table.HasEntries) {
        table.First = entry;
        table.HasEntries = true;
    } else {
        table.Last->Next = entry;
    }
    table.Last = entry;
    table.Entries.push_back(entry);
    // An entry's text is new to its table, so the key is free; emplace keeps the first number anyway.
    table.Numbers.emplace(SearchKey(Lexeme, &table == &IdentTable), table.Entries.size());
    if (RecorderOn) NoteNameEntry(table.ClassLetter, table.Count, Lexeme);
    WriteNumberedToken(table.ClassLetter, table.Count);
}

void SearchEntry(NameTable &table, uint8_t kind) {
    LookupState = kind;
    // The key is made in one string kept from search to search: the scanner searches at nearly every
    // lexeme.
    static std::string key;
    key = Lexeme;
    if (kind == NewIdent)
        for (char &c : key) c = UpperAscii(c);
    auto found = table.Numbers.find(key);
    if (found != table.Numbers.end()) {
        LookupState = Found;
        table.FoundNumber = found->second;
    }
    if (kind == NewIdent && LookupState != Found && !DeclarationMode) ReportError(kErrorUnknownIdentifier);
}

void FetchEntry(const NameTable &table, int n, std::string &destination) {
    if (n >= 1 && static_cast<size_t>(n) <= table.Entries.size()) destination = table.Entries[n - 1]->Text;
}

void FreeNameTable(NameTable &table) {
    NameEntry *e = table.First;
    while (e) {
        NameEntry *next = e->Next;
        delete e;
        e = next;
    }
    table.First = table.Last = nullptr;
    table.Entries.clear();
    table.Numbers.clear();
}
