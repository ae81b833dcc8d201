/*
 * Writes the assembler listing through one shared file: CreateAsmFile comes first, then fixed
 * texts pass from EmitLines through EmitText and Cp866 to Emit, which adds CR LF, and CloseAsmFile
 * comes last.
 */
#include "codegen/asmfile.h"

#include "platform/cp866.h"
#include "platform/textfile.h"

#include <unordered_map>

static const char kAsmFileName[] = "EndFil.asm";
static TextFile AsmFile;

bool CreateAsmFile() {
    return CreateForWriting(AsmFile, kAsmFileName);
}

void CloseAsmFile() {
    CloseFile(AsmFile);
}

void Emit(std::string_view line) {
    static std::string withEnd;
    withEnd.assign(line);
    withEnd += "\r\n";
    WriteText(AsmFile, withEnd);
}

const std::string &Cp866(const char *fixedText) {
    // Keyed by the pointer, not the characters, so a text must keep its address and content
    // between calls.
    static std::unordered_map<const char *, std::string> converted;
    auto it = converted.find(fixedText);
    if (it == converted.end()) it = converted.emplace(fixedText, Utf8ToCp866(fixedText)).first;
    return it->second;
}

void EmitText(const char *fixedText) {
    Emit(Cp866(fixedText));
}

void EmitLines(std::span<const char *const> lines) {
    for (const char *line : lines) EmitText(line);
}
