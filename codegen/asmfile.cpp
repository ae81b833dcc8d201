#include "codegen/asmfile.h"

#include "platform/cp866.h"
#include "platform/textfile.h"

static const char kAsmFileName[] = "EndFil.asm";
static TextFile AsmFile;

bool CreateAsmFile() {
    return CreateForWriting(AsmFile, kAsmFileName);
}

void CloseAsmFile() {
    CloseFile(AsmFile);
}

void Emit(std::string_view line) {
    WriteText(AsmFile, line);
    WriteText(AsmFile, "\r\n");
}

std::string Cp866(std::string_view text) {
    return Utf8ToCp866(text);
}
