// Runs the real pas86 in a scratch directory and collects what it shows and writes.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Program text as written in the tests: UTF-8 with "\n" line ends. The file on disk is code page 866
// with CR LF.
std::string DosText(const std::string &utf8);

// Console text as written in the tests (UTF-8) in the code page 866 bytes pas86 writes.
std::string Console(const std::string &utf8);

struct CompileResult {
    std::string console; // standard output, turned from code page 866 into UTF-8 for comparison
    std::string errors;  // standard error
    int exitCode = -1;
    std::optional<std::string> tokens;     // String.txt, when it exists
    std::optional<std::string> asmText;    // EndFil.asm, when it exists
    std::optional<std::string> executable; // EndFil.exe, when it is a regular file
    std::vector<std::string> names; // the folder's files after the run, sorted; a folder's name ends in '/'
};

// What a run may change beside its source: the file's name, and variables added to the environment
// ("NAME=value").
struct RunSetup {
    std::string sourceName = "prog.pas";
    std::vector<std::string> environment;
    // Files placed beside the source before the run: name and bytes; a name ending in '/' is a folder.
    std::vector<std::pair<std::string, std::string>> files = {};
};

// Writes `sourceBytes` as "prog.pas" in a fresh scratch directory and runs pas86 there with the given
// arguments and standard input (the dialogue reads the file name and the key presses from it).
CompileResult RunPas86(const std::vector<std::string> &args, const std::string &sourceBytes,
                       const std::string &stdinBytes, const RunSetup &setup = {});

// The dialogue: pas86 without arguments.
CompileResult RunCompiler(const std::string &sourceBytes, const std::string &stdinBytes);

// The dialogue for "prog.pas" with both key presses, the common case.
CompileResult Compile(const std::string &sourceBytes);

// The expected console (UTF-8) of a dialogue for "prog.pas" that ends after the given lines.
std::string Transcript(const std::string &linesAfterPrompt);

// The console of a successful compile; `notice` is true when the program has no VAR section.
std::string Success(bool noDataNotice = false);
// The console of a compile stopped in the lexical phase with `message` (the whole line).
std::string LexicalFailure(const std::string &message);
// The console of a compile stopped in the syntax phase with `message` (the whole line).
std::string SyntaxFailure(const std::string &message, bool noDataNotice = false);

// The lines of EndFil.asm from the first line equal to `first` to the first later line equal to `last`
// (both included), as UTF-8 text with "\n" ends; empty when not found.
std::string AsmBlock(const std::string &asmText, const std::string &first, const std::string &last);

// The statement code of EndFil.asm (UTF-8, "\n" ends): the lines after the prologue up to the tail, or
// up to the end of a file that stops without its tail.
std::string StatementCode(const std::string &asmText);

// A case of the compiler tables that compares the console, the exit code and one block of the listing.
struct BlockCase {
    const char *name;
    std::string source;  // UTF-8 with "\n" line ends
    std::string console; // the whole expected console, UTF-8
    int exitCode;
    std::string first, last; // the block of EndFil.asm to compare, from `first` to `last`; none when empty
    std::string block;
};
void PrintTo(const BlockCase &c, std::ostream *os);
// Compiles the case's source and checks what it shows and writes.
void CheckBlockCase(const BlockCase &c);

// The whole EndFil.asm as UTF-8 with "\n" ends, for comparison with the expectations of the tests.
std::string AsmAsUtf8(const std::string &asmText);

// The full listing for a program body: the standard head with the given data items, the statement
// code and the standard tail with the given routine texts. All UTF-8 with "\n" ends.
std::string FullListing(const std::string &dataItems, const std::string &code,
                        const std::string &routines = "");
