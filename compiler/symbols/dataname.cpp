#include "symbols/dataname.h"

#include "asmwords/reserved.h"
#include "symbols/labels.h"

#include <string>

// Words that only the listing gives a meaning, in lower case: the segments and labels of the frame.
// (Registers and instructions are words of the assembler.)
static const char *const kFrameWords[] = {"stsg", "datasg", "codesg", "main", "endo", "endo1", "encik"};

static bool IsListingWord(std::string_view name) {
    std::string lower(name);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char *word : kFrameWords)
        if (lower == word) return true;
    // the labels that the statements number: a stem followed by digits only
    for (std::string_view stem : kLabelStems)
        if (lower.size() > stem.size() && lower.starts_with(stem) &&
            lower.find_first_not_of("0123456789", stem.size()) == std::string::npos)
            return true;
    return false;
}

std::string DataItemName(std::string_view name) {
    std::string item(name);
    // Source names hold only letters and digits, so a name with "_" appended meets no other variable.
    if (IsAssemblerReservedWord(name) || IsListingWord(name)) item += '_';
    return item;
}
