// pas86-tokenfuzz: the syntax phase of the compiler on an arbitrary token file.
//
//   pas86-tokenfuzz INPUT
//
// The syntax phase reads only "String.txt" and the name tables. Here the lexical phase runs on a fixed
// program that fills the tables with variables of every type, numbers and literals; then INPUT takes
// the place of the token file and the syntax phase runs on it, exactly as in pas86, in a scratch
// directory of its own. The exit codes are those of pas86: 0 compiled, 1 a numbered error, 2 an
// input/output failure.
#include "driver/driver.h"
#include "lexer/nametable.h"
#include "lexer/scanner.h"
#include "lexer/tokens.h"
#include "platform/console.h"
#include "platform/process.h"
#include "platform/textfile.h"
#include "report/errors.h"
#include "syntax/declarations.h"

#include "fuzz/spawn.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Identifiers 2 to 15 are the variables, in the order a token file declares them when it is written
// from a source like this one; the body adds numbers and literals.
static const char kTables[] = "PROGRAM fz;\r\n"
                              "VAR i, j : INTEGER; b : BYTE; c : CHAR; s, t : STRING;\r\n"
                              "ai : ARRAY [5] OF INTEGER; ab : ARRAY [5] OF BYTE; ac : ARRAY [5] OF CHAR;\r\n"
                              "sa : ARRAY [3] OF STRING; w : WORD; r : REAL; l : BOOLEAN; f1 : INTEGER;\r\n"
                              "BEGIN\r\n"
                              "i := 0 + 1 + 2 + 3 + 5 + 255 + 256 + 32767 + 65535 + 65536 + 99999 + 007;\r\n"
                              "WRITE('a', 'bc', '', '$', 'Привет', ' ');\r\n"
                              "END.\r\n";

static std::string gDir;

static void RemoveScratch() {
    if (chdir("/") == 0) RemoveDir(gDir);
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: pas86-tokenfuzz INPUT\n", stderr);
        return kIoFailureExit;
    }
    std::string tokens;
    if (!ReadFile(argv[1], tokens)) {
        std::fprintf(stderr, "pas86-tokenfuzz: cannot read %s\n", argv[1]);
        return kIoFailureExit;
    }
    gDir = MakeScratchDir();
    if (chdir(gDir.c_str()) != 0) return kIoFailureExit;
    std::atexit(RemoveScratch);
    WriteFile("tables.pas", kTables);

    ConsoleInit();
    ConsoleSetKeyWaits(false);
    InitState();
    if (!OpenForReading(SourceFile, "tables.pas")) return kIoFailureExit;
    RunLexicalPhase();

    WriteFile("String.txt", tokens);
    InSyntaxPhase = true;
    RunSyntaxPhase();
    EndProcess(0);
}
