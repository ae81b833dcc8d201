// pas86: compiles a program of the source language into "EndFil.asm".
//
//   pas86              the dialogue: asks for the source file name, waits for keys
//   pas86 FILE         batch use: the same messages and files, no prompt, no key waits
//   pas86 --run FILE   compiles quietly, then assembles and runs the program in this process with the
//                      libraries of asm86 and dos86
//   pas86 --explain[=json] FILE   compiles quietly and prints the replay of both phases
//   pas86 --grade TESTS -- FILE...   runs every program against the test cases of a folder
//   pas86 --similar -- FILE...       finds programs that share most of their tokens
#include "driver/driver.h"
#include "driver/explain.h"
#include "classroom/grade.h"
#include "driver/run.h"
#include "classroom/similar.h"
#include "platform/console.h"
#include "platform/names.h"
#include "platform/process.h"
#include "platform/stack.h"
#include "report/errors.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static const char kUsage[] =
    "usage: pas86 [FILE | --run FILE | --explain[=json] FILE | --grade TESTS FILE... | --similar FILE... |\n"
    "              --help | --version]\n"
    "\n"
    "Compiles a program into EndFil.asm and its token file String.txt, in the current directory.\n"
    "  (no argument)  ask for the source file name and wait for a key after each phase\n"
    "  FILE           compile FILE: the same messages and files, without the prompt and the key waits\n"
    "  --run FILE     compile FILE quietly, assemble EndFil.asm into EndFil.exe and run it on the\n"
    "                 emulated machine, as asm86 and dos86 would but in this process; the keyboard and\n"
    "                 screen are this terminal or these streams\n"
    "  --explain FILE compile FILE quietly (writing the same files) and replay both phases: the\n"
    "                 lexemes with their tokens and new name table entries, then the procedures of the\n"
    "                 syntax phase as a tree, each with the tokens it read and the listing lines it wrote\n"
    "  --explain=json FILE\n"
    "                 the same events as JSON Lines, one object a line, the error (if any) the last\n"
    "                 one, its message left out\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "For the teacher, on many programs at once, each compiled in a scratch folder of its own (nothing\n"
    "is written beside the sources), one program per processor:\n";

static const char kUsageEnd[] =
    "\n"
    "Source files: code page 866 or UTF-8 (told by the text), lines ended by CR LF, CR or LF.\n"
    "Environment: PAS86_CONSOLE=cp866 or utf8 forces the form of console text;\n"
    "             PAS86_SOURCE=cp866 or utf8 forces the form of the source file.\n"
    "Exit codes: 0 compiled, 1 a numbered error, 2 an input/output failure or wrong usage;\n"
    "with --run, the exit code of dos86 (the program's own code) after a successful compile;\n"
    "with --grade, 0 when every program passes every case, 1 otherwise, 2 wrong usage, a file\n"
    "that cannot be read or is refused, a report that cannot be written, standard output that\n"
    "failed (a closed pipe: the report is still written whole), or a failure of the machine (a\n"
    "compiler that cannot be started, a scratch file that cannot be written: the run stops and\n"
    "shows no results);\n"
    "with --similar, 0 when done, 2 wrong usage, a file that cannot be read or is refused,\n"
    "standard output that failed, or such a failure of the machine.\n";

static void PrintUsage(FILE *to) {
    std::fputs(kUsage, to);
    std::fputs(kGradeHelp, to);
    std::fputs(kSimilarHelp, to);
    std::fputs(kUsageEnd, to);
}

// The teacher's commands go on when standard output is a pipe closed early (`| head`): the write fails
// instead of ending the process, the report is still written whole, and the exit code tells of the
// failure.
static void KeepGoingWhenOutputCloses() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

static int gArgc;
static char **gArgv;

// Does what the command line asks for; every way ends the process.
[[noreturn]] static void RunCommand(int argc, char **argv) {
    ConsoleInit();
    if (argc == 1) {
        CompileProgram(DialogueMode::Interactive, "");
        EndProcess(0);
    }
    std::string first = argv[1];
    if (argc == 2 && first == "--help") {
        PrintUsage(stdout);
        EndProcess(0);
    }
    if (argc == 2 && first == "--version") {
        std::puts("pas86 " PAS86_VERSION);
        EndProcess(0);
    }
    if (argc == 3 && first == "--run") {
        RemoveOldExecutable();
        CompileProgram(DialogueMode::Quiet, argv[2]);
        EndProcess(AssembleAndRun());
    }
    if (argc == 3 && (first == "--explain" || first == "--explain=json"))
        ExplainProgram(argv[2], first == "--explain" ? ExplainForm::kText : ExplainForm::kJson);
    if (first == "--grade" || first == "--similar") {
        KeepGoingWhenOutputCloses();
        std::vector<std::string> args(argv + 2, argv + argc);
        EndProcess(first == "--grade" ? RunGradeCommand(args) : RunSimilarCommand(args));
    }
    if (argc == 2 && (first.empty() || first[0] != '-')) {
        CompileProgram(DialogueMode::Batch, first);
        EndProcess(0);
    }
    PrintUsage(stderr);
    EndProcess(kIoFailureExit);
}

static void Command() {
    RunCommand(gArgc, gArgv);
}

int main(int argc, char **argv) {
    UseSystemArguments(argc, argv);
    gArgc = argc;
    gArgv = argv;
    RunOnLargeStack(Command);
}
