#include "lexer/nametable.h"

#include "driver/errors.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"

NameTable IdentTable;
NameTable NumberTable;
NameTable LiteralTable;
uint8_t LookupState;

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
    WriteToken(table.ClassLetter + std::to_string(table.Count));
}

static std::string UpperAscii(const std::string &text) {
    std::string upper = text;
    for (char &c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

void SearchEntry(NameTable &table, uint8_t kind) {
    LookupState = kind;
    uint16_t number = 0;
    const std::string wanted = kind == NewIdent ? UpperAscii(Lexeme) : Lexeme;
    for (NameEntry *e = table.First; e; e = e->Next) {
        ++number;
        if ((kind == NewIdent ? UpperAscii(e->Text) : e->Text) == wanted) {
            LookupState = Found;
            table.FoundNumber = number;
            table.Cursor = e;
            break;
        }
    }
    if (kind == NewIdent && LookupState != Found && !DeclarationMode) ReportError(15);
}

void FetchEntry(const NameTable &table, int n, std::string &destination) {
    int number = 0;
    for (const NameEntry *e = table.First; e; e = e->Next)
        if (++number == n) {
            destination = e->Text;
            return;
        }
}

void FreeNameTable(NameTable &table) {
    NameEntry *e = table.First;
    while (e) {
        NameEntry *next = e->Next;
        delete e;
        e = next;
    }
    table.First = table.Last = table.Cursor = nullptr;
}
