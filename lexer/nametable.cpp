/*
 * Keeps texts in singly linked lists in order of arrival, where an entry's position, counted from
 * 1, is the number it is found and fetched by. SearchEntry and AddEntry both work on the global
 * Lexeme. SearchEntry leaves its result in LookupState; AddEntry appends without looking for a
 * duplicate, so a search has to come first.
 */
#include "lexer/nametable.h"

#include "driver/errors.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"

NameTable IdentTable;
NameTable NumberTable;
NameTable LiteralTable;
uint8_t LookupState;

// Leaves First, Last and Cursor as they are, so a table that held entries has to go through
// FreeNameTable before this.
void InitNameTable(NameTable &table, const char *letter) {
    table.HasEntries = false;
    table.Count = 0;
    table.FoundNumber = 0;
    table.ClassLetter = letter;
}

void AddEntry(NameTable &table) {
    // A hundredth entry could not be read back from the token file.
    if (table.Count > kMaxNameEntries) ReportError(41);
    NameEntry *entry = new NameEntry{Lexeme, nullptr};
    if (!table.HasEntries) {
        table.First = entry;
        table.HasEntries = true;
    } else {
        table.Last->Next = entry;
    }
    table.Last = entry;
    table.Cursor = entry;
    WriteNumberedToken(table.ClassLetter, table.Count);
}

static char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Identifiers are the same when they differ only in the case of ASCII letters.
static bool SameIdent(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

// On a miss LookupState stays equal to kind, and FoundNumber and Cursor keep their values from
// earlier calls.
void SearchEntry(NameTable &table, uint8_t kind) {
    LookupState = kind;
    uint16_t number = 0;
    for (NameEntry *e = table.First; e; e = e->Next) {
        ++number;
        // Only identifiers ignore case: abc finds ABC, while the literals 'a' and 'A' remain two
        // entries.
        if (kind == NewIdent ? SameIdent(e->Text, Lexeme) : e->Text == Lexeme) {
            LookupState = Found;
            table.FoundNumber = number;
            table.Cursor = e;
            break;
        }
    }
    if (kind == NewIdent && LookupState != Found && !DeclarationMode) ReportError(15);
}

// Counts n from 1; when n is 0 or beyond the last entry, destination is left unchanged.
void FetchEntry(const NameTable &table, int n, std::string &destination) {
    int number = 0;
    for (const NameEntry *e = table.First; e; e = e->Next)
        if (++number == n) {
            destination = e->Text;
            return;
        }
}

// HasEntries stays set, so InitNameTable must run before the next AddEntry, which would otherwise
// follow a null Last.
void FreeNameTable(NameTable &table) {
    NameEntry *e = table.First;
    while (e) {
        NameEntry *next = e->Next;
        delete e;
        e = next;
    }
    table.First = table.Last = table.Cursor = nullptr;
}
