// pas86: compiles a program of the source language into "EndFil.asm".
//
//   pas86              the dialogue: asks for the source file name, waits for keys
//   pas86 FILE         batch use: the same messages and files, no prompt, no key waits
//   pas86 --run FILE   compiles quietly, then assembles and runs the program in this process with the
//                      libraries of asm86 and dos86
//   pas86 --check FILE...   compiles each in a scratch folder, errors in the form editors read (each
//                      compile a child, pas86 --check-child FILE)
//   pas86 --explain[=json] FILE   compiles quietly and prints the replay of both phases
//   pas86 --grade TESTS -- FILE...   runs every program against the test cases of a folder
//   pas86 --similar -- FILE...       finds programs that share most of their tokens
#include "driver/driver.h"
#include "driver/explain.h"
#include "classroom/grade.h"
#include "driver/check.h"
#include "driver/run.h"
#include "classroom/similar.h"
#include "platform/console.h"
#include "platform/language.h"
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
    "usage: pas86 [FILE | --run FILE | --check FILE... | --explain[=json] FILE | --grade TESTS FILE...\n"
    "             | --similar FILE... | --help | --version]\n"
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
    "                 one, its message left out\n";

static const char kUsageMiddle[] =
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
    "with --check, 0 when every FILE compiles, 1 when one does not, 2 wrong usage, a file that\n"
    "cannot be read, or a failure of the machine;\n"
    "with --grade, 0 when every program passes every case, 1 otherwise, 2 wrong usage, a file\n"
    "that cannot be read or is refused, a report that cannot be written, standard output that\n"
    "failed (a closed pipe: the report is still written whole), or a failure of the machine (a\n"
    "compiler that cannot be started, a scratch file that cannot be written: the run stops and\n"
    "shows no results);\n"
    "with --similar, 0 when done, 2 wrong usage, a file that cannot be read or is refused,\n"
    "standard output that failed, or such a failure of the machine.\n";

// The same text in Russian, line for line: an option added above has its Russian line at the same place
// here.
static const char kUsageRussian[] =
    "использование: pas86 [ФАЙЛ | --run ФАЙЛ | --check ФАЙЛ... | --explain[=json] ФАЙЛ | --grade ТЕСТЫ ФАЙЛ...\n"
    "             | --similar ФАЙЛ... | --help | --version]\n"
    "\n"
    "Компилирует программу в EndFil.asm и её файл лексем String.txt в текущей папке.\n"
    "  (без ФАЙЛА)    спросить имя исходного файла и ждать клавишу после каждой фазы\n"
    "  ФАЙЛ           компилировать ФАЙЛ: те же сообщения и файлы, без вопроса и без ожидания клавиш\n"
    "  --run ФАЙЛ     тихо компилировать ФАЙЛ, собрать EndFil.asm в EndFil.exe и выполнить его на\n"
    "                 эмулируемой машине, как сделали бы asm86 и dos86, но в этом же процессе;\n"
    "                 клавиатура и экран - этот терминал или эти потоки\n"
    "  --explain ФАЙЛ тихо компилировать ФАЙЛ (с теми же файлами) и показать обе фазы в работе:\n"
    "                 лексемы с их кодами и новыми записями таблиц имён, затем процедуры\n"
    "                 синтаксической фазы деревом, каждую с прочитанными лексемами и записанными\n"
    "                 строками листинга\n"
    "  --explain=json ФАЙЛ\n"
    "                 те же события в виде JSON Lines, по объекту в строке, ошибка (если есть) -\n"
    "                 последний, без её сообщения\n";

static const char kUsageMiddleRussian[] =
    "  --help         этот текст\n"
    "  --version      версия\n"
    "\n"
    "Для преподавателя, на многих программах сразу, каждая компилируется в своей временной папке\n"
    "(рядом с исходными файлами ничего не пишется), по одной программе на процессор:\n";

static const char kUsageEndRussian[] =
    "\n"
    "Исходные файлы: кодовая страница 866 или UTF-8 (видно по тексту), строки кончаются CR LF, CR или LF.\n"
    "Окружение: PAS86_CONSOLE=cp866 или utf8 задаёт форму текста консоли;\n"
    "           PAS86_SOURCE=cp866 или utf8 задаёт форму исходного файла;\n"
    "           PAS86_LANG=ru или en задаёт язык этой справки (иначе его задаёт локаль).\n"
    "Коды завершения: 0 - откомпилировано, 1 - ошибка с номером, 2 - сбой ввода-вывода или неверный\n"
    "вызов; с --run - код завершения dos86 (собственный код программы) после успешной компиляции;\n"
    "с --check - 0, когда каждый ФАЙЛ компилируется, 1, когда какой-то нет, 2 - неверный вызов, файл,\n"
    "который нельзя прочитать, или сбой машины;\n"
    "с --grade - 0, когда каждая программа проходит каждый тест, иначе 1; 2 - неверный вызов, файл,\n"
    "который нельзя прочитать или который отвергнут, отчёт, который нельзя записать, сбой\n"
    "стандартного вывода (закрытый канал: отчёт всё равно пишется целиком) или сбой машины\n"
    "(компилятор не запускается, временный файл не записывается: проверка останавливается и\n"
    "результатов не показывает);\n"
    "с --similar - 0 по окончании, 2 - неверный вызов, файл, который нельзя прочитать или который\n"
    "отвергнут, сбой стандартного вывода или такой же сбой машины.\n";

static void PrintUsage(FILE *to) {
    std::string english = std::string(kUsage) + kCheckHelp + kUsageMiddle + kGradeHelp + kSimilarHelp + kUsageEnd;
    std::string russian = std::string(kUsageRussian) + kCheckHelpRussian + kUsageMiddleRussian + kGradeHelpRussian +
                          kSimilarHelpRussian + kUsageEndRussian;
    WriteHelp(to, english, russian);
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
    if (first == "--check") EndProcess(RunCheckCommand(std::vector<std::string>(argv + 2, argv + argc)));
    if (argc == 3 && first == kCheckChildOption) RunCheckChild(argv[2]);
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
