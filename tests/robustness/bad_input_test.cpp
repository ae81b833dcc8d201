// Bad input for the three programs: garbage, huge and deeply nested sources, full name tables, names
// that are no files, output files that cannot be written, executables that are not executables.
#include "run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace {

const std::string kHead = "PROGRAM p;\r\nVAR i : INTEGER;\r\nBEGIN\r\n";
const std::string kEnd = "END.\r\n";

std::string Repeat(const std::string &text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t n = 0; n < times; ++n) out += text;
    return out;
}

// The same bytes on every run.
std::string Garbage(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char &c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

std::string Nested(const std::string &open, const std::string &close, size_t depth) {
    return kHead + Repeat(open + "\r\n", depth) + "i := 1;\r\n" + Repeat(close + "\r\n", depth) + kEnd;
}

// Declares `count` names, ten to a line, after the program's own; the table holds 99 with the
// program's name.
std::string ManyNames(int count) {
    std::string vars;
    for (int n = 1; n <= count; ++n) {
        vars += 'v';
        vars += std::to_string(n);
        vars += n % 10 == 0 || n == count ? " : INTEGER;\r\n" : ", ";
    }
    return "PROGRAM p;\r\nVAR " + vars + "BEGIN\r\nEND.\r\n";
}

std::string ManyNumbers(int count) {
    std::string body;
    for (int n = 1; n <= count; ++n) body += "i := " + std::to_string(n) + ";\r\n";
    return kHead + body + kEnd;
}

std::string ManyLiterals(int count) {
    std::string body;
    for (int n = 1; n <= count; ++n) body += "WRITE('" + std::to_string(n) + "');\r\n";
    return kHead + body + kEnd;
}

struct SourceCase {
    const char *name;
    std::function<std::string()> source;
    int exitCode;
    const char *lastLine; // UTF-8; nullptr: any one numbered message
    // The program's code is larger than the one code segment of a DOS program: the compiler stops the
    // listing at the line whose code passes the segment, reads the program to its end and then stops with
    // error 42.
    bool tooLarge = false;
};

void PrintTo(const SourceCase &c, std::ostream *os) {
    *os << c.name;
}

const char kControlLiteral[] = "PROGRAM p;\r\nBEGIN\r\nWRITE('a\0b\x01\x1b');\r\nEND.\r\n";
const char kSuccess[] = "Компиляция завершена успешно !!! Смотри файл endfil.asm !!!";
const char kTooLarge[] = "Ошибка 42 ! Программа не помещается в сегмент кода ! ";

const SourceCase kSourceCases[] = {
    {"BinaryGarbage", [] { return Garbage(64 << 10, 1); }, 1, nullptr},
    {"BinaryGarbageAfterAValidHead", [] { return kHead + Garbage(64 << 10, 2); }, 1, nullptr},
    {"NulBytesInAStatementLine", [] { return kHead + std::string("i := 1;\0\0\r\n", 11) + kEnd; }, 1,
     "Ошибка 12 ! Недопустимый символ ! 4"},
    {"OnlyNulBytes", [] { return std::string(4096, '\0'); }, 1, "Ошибка 12 ! Недопустимый символ ! 1"},
    // Any byte but CR and LF may stand in a literal; the listing still assembles. A line feed ends the
    // line, and so the literal.
    {"LineFeedInALiteral",
     [] { return std::string("PROGRAM p;\r\nBEGIN\r\nWRITE('a\nb', '\n');\r\nEND.\r\n"); }, 1,
     "Ошибка 9  ! Незакрытый литерал ! 3"},
    {"NulAndControlBytesInALiteral", [] { return std::string(kControlLiteral, sizeof kControlLiteral - 1); },
     0, kSuccess},
    // A line keeps its first 255 bytes.
    {"LineOfOneMiBOfBlanks",
     [] { return "PROGRAM p;" + std::string(1 << 20, ' ') + "\r\nBEGIN\r\nEND.\r\n"; }, 0, kSuccess},
    {"LineOfOneMiBOfLetters", [] { return "PROGRAM p;\r\n" + std::string(1 << 20, 'a') + "\r\n"; }, 1,
     "Ошибка 10 ! Слишком длинное имя ! 2"},
    {"LiteralOfOneMiB", [] { return kHead + "WRITE('" + std::string(1 << 20, 'x') + "');\r\n" + kEnd; }, 1,
     "Ошибка 9  ! Незакрытый литерал ! 4"},
    {"LineOfOneMiBWithoutLineEnd", [] { return std::string(1 << 20, 'x'); }, 1,
     "Ошибка 10 ! Слишком длинное имя ! 1"},
    {"SourceOfTenMiB",
     [] {
         std::string line = "i := i + 1; /*" + std::string(90, '.') + "*/\r\n";
         return kHead + Repeat(line, (10 << 20) / line.size()) + kEnd;
     },
     1, kTooLarge, true},
    // Nesting is limited only by memory.
    {"HundredThousandNestedIf", [] { return Nested("IF i = i THEN BEGIN", "END;", 100000); }, 1, kTooLarge,
     true},
    {"HundredThousandNestedFor", [] { return Nested("FOR i := 1 TO 2 DO BEGIN", "END;", 100000); }, 1,
     kTooLarge, true},
    {"HundredThousandNestedParentheses",
     [] {
         return kHead + "i :=\r\n" + Repeat("((((((((((\r\n", 10000) + "1\r\n" +
                Repeat("))))))))))\r\n", 10000) + ";\r\n" + kEnd;
     },
     0, kSuccess, false},
    // A number is loaded into a 16-bit register as written.
    {"NumberOfSixteenBitsFits", [] { return kHead + "i := 65535 + 0065535;\r\n" + kEnd; }, 0, kSuccess},
    {"NumberBeyondSixteenBits", [] { return kHead + "i := 1 + 65536;\r\n" + kEnd; }, 1,
     "Ошибка 20 ! Неверное выражение ! 4"},
    // All data lives in one segment of 64 KiB, with 17 bytes of the frame's own items.
    {"DataOfOneSegmentFits",
     [] {
         return std::string(
             "PROGRAM p;\r\nVAR a : ARRAY [65519] OF BYTE;\r\nBEGIN\r\na[65519] := 1;\r\nEND.\r\n");
     },
     0, kSuccess},
    {"DataBeyondOneSegment",
     [] {
         return std::string(
             "PROGRAM p;\r\nVAR i : INTEGER;\r\n a : ARRAY [65518] OF BYTE;\r\nBEGIN\r\nEND.\r\n");
     },
     1, "Ошибка 1  ! Неверный тип ! 3"},
    {"StringArrayBeyondOneSegment",
     [] { return std::string("PROGRAM p;\r\nVAR t : ARRAY [256] OF STRING;\r\nBEGIN\r\nEND.\r\n"); }, 1,
     "Ошибка 1  ! Неверный тип ! 2"},
    {"LiteralsCountTowardsTheSegment",
     [] {
         return "PROGRAM p;\r\nVAR a : ARRAY [65400] OF BYTE;\r\nBEGIN\r\nWRITE('" + std::string(200, 'x') +
                "');\r\nEND.\r\n";
     },
     1, "Ошибка 1  ! Неверный тип ! 2"},
    // Every declared name is an identifier, whose number finds its record.
    {"SeparatorAsADeclaredName",
     [] {
         return std::string(
             "PROGRAM p;\r\nVAR i : INTEGER;\r\n; : INTEGER;\r\nb : BYTE;\r\nBEGIN\r\nEND.\r\n");
     },
     1, "Ошибка 8  ! Отсутствует идентификатор ! 3"},
    {"KeywordAsADeclaredName",
     [] { return std::string("PROGRAM p;\r\nVAR i : INTEGER;\r\nCHAR : INTEGER;\r\nBEGIN\r\nEND.\r\n"); }, 1,
     "Ошибка 8  ! Отсутствует идентификатор ! 3"},
    {"NinetyNineNamesFit", [] { return ManyNames(98); }, 0, kSuccess},
    {"HundredNames", [] { return ManyNames(99); }, 1, "Ошибка 41 ! Переполнение таблицы имен ! 11"},
    {"NinetyNineNumbersFit", [] { return ManyNumbers(99); }, 0, kSuccess},
    {"HundredNumbers", [] { return ManyNumbers(100); }, 1, "Ошибка 41 ! Переполнение таблицы имен ! 103"},
    {"NinetyNineLiteralsFit", [] { return ManyLiterals(99); }, 0, kSuccess},
    {"HundredLiterals", [] { return ManyLiterals(100); }, 1, "Ошибка 41 ! Переполнение таблицы имен ! 103"},
};

class BadSource : public testing::TestWithParam<SourceCase> {};

TEST_P(BadSource, CompilesOrStopsWithOneMessage) {
    const SourceCase &c = GetParam();
    Scratch s;
    s.Write("prog.pas", c.source());
    SpawnResult r = RunIn(s, {"pas86", "prog.pas"});
    EXPECT_EQ(CompileOutcomeFault(r), "");
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::vector<std::string> lines = ConsoleLines(r);
    ASSERT_FALSE(lines.empty());
    if (c.lastLine) {
        EXPECT_EQ(lines.back(), c.lastLine);
    }
    if (c.exitCode == 0) {
        // Whatever compiled also assembles.
        SpawnResult a = RunIn(s, {"asm86", "-o", "EndFil.exe", "EndFil.asm"});
        EXPECT_EQ(a.exitCode, 0) << a.err.substr(0, 2000);
    }
    if (c.tooLarge) {
        std::string asmText;
        ASSERT_TRUE(ReadFile(s.Path("EndFil.asm"), asmText));
        EXPECT_FALSE(asmText.ends_with("\tCODESG  ENDS\r\n\t\tEND  MAIN\r\n"));
        EXPECT_LT(asmText.size(), size_t{4} << 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadSource, testing::ValuesIn(kSourceCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The name typed at the prompt.
struct NameCase {
    const char *name;
    std::string typed;
};

const NameCase kNameCases[] = {
    {"Directory", "folder\n"},
    {"Empty", "\n"},
    {"EndOfInputAtOnce", ""},
    {"Missing", "missing.pas\n"},
    {"CurrentDirectory", ".\n"},
    // The first 255 bytes are the name.
    {"LineOfOneMiB", std::string(1 << 20, 'a') + "\n"},
    {"NulBytes", std::string("prog.pas\0x\n", 11)},
};

void PrintTo(const NameCase &c, std::ostream *os) {
    *os << c.name;
}

class PromptName : public testing::TestWithParam<NameCase> {};

TEST_P(PromptName, IsErrorThirteenWithNoFileWritten) {
    Scratch s;
    std::filesystem::create_directory(s.Path("folder"));
    // A name cut at a NUL byte would name this file.
    s.Write("prog.pas", "PROGRAM p;\r\nBEGIN\r\nEND.\r\n");
    SpawnResult r = RunIn(s, {"pas86"}, GetParam().typed);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_FALSE(SanitizerReported(r)) << r.err;
    std::vector<std::string> lines = ConsoleLines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ошибка 13 ! Ошибка открытия файла ! ");
    EXPECT_FALSE(std::filesystem::exists(s.Path("String.txt")));
}

INSTANTIATE_TEST_SUITE_P(Robustness, PromptName, testing::ValuesIn(kNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Output files that cannot be written: where creating the file fails it is error 13, where writing
// fails it is an input/output failure with its own exit code.
enum class Blocker { Directory, FullDevice };

struct OutputCase {
    const char *name;
    const char *file;
    Blocker blocker;
    int exitCode;
    const char *lastLine;
};

void PrintTo(const OutputCase &c, std::ostream *os) {
    *os << c.name;
}

const OutputCase kOutputCases[] = {
    {"TokenFileIsADirectory", "String.txt", Blocker::Directory, 1, "Ошибка 13 ! Ошибка открытия файла ! "},
    {"AsmFileIsADirectory", "EndFil.asm", Blocker::Directory, 1, "Ошибка 13 ! Ошибка открытия файла ! "},
    {"TokenFileOnAFullDevice", "String.txt", Blocker::FullDevice, 2, "Лексический анализ !"},
    {"AsmFileOnAFullDevice", "EndFil.asm", Blocker::FullDevice, 2, "Синтаксический анализ !"},
};

class UnwritableOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(UnwritableOutput, StopsWithItsExitCode) {
    const OutputCase &c = GetParam();
    Scratch s;
    std::string source;
    ReadFile(std::string(EXAMPLES_DIR) + "/hello.pas", source);
    s.Write("prog.pas", source);
    if (c.blocker == Blocker::Directory)
        std::filesystem::create_directory(s.Path(c.file));
    else
        std::filesystem::create_symlink("/dev/full", s.Path(c.file));
    SpawnResult r = RunIn(s, {"pas86", "prog.pas"});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_FALSE(SanitizerReported(r)) << r.err;
    std::vector<std::string> lines = ConsoleLines(r);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    if (c.exitCode == 2) {
        EXPECT_NE(r.err.find(std::string("input/output failure: writing ") + c.file), std::string::npos)
            << r.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, UnwritableOutput, testing::ValuesIn(kOutputCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A console that cannot take the text is an input/output failure, after a success and after an error.
TEST(Robustness, FullConsoleIsAnInputOutputFailure) {
    for (const char *name : {"prog.pas", "missing.pas"}) {
        Scratch s;
        std::string source;
        ReadFile(std::string(EXAMPLES_DIR) + "/hello.pas", source);
        s.Write("prog.pas", source);
        SpawnResult r = RunIn(s, {"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", Program("pas86"), name});
        EXPECT_EQ(r.exitCode, 2) << name << ": " << r.err;
        EXPECT_NE(r.err.find("input/output failure: console output"), std::string::npos) << r.err;
    }
}

// Executables that dos86 must refuse as such, before anything runs.
std::string HelloExe() {
    std::string exe;
    ReadFile(std::string(FUZZ_DIR) + "/corpus/dos86/hello.exe", exe);
    return exe;
}

std::string Patched(std::string exe, size_t at, uint16_t value) {
    exe[at] = static_cast<char>(value & 0xFF);
    exe[at + 1] = static_cast<char>(value >> 8);
    return exe;
}

struct ExeCase {
    const char *name;
    std::function<std::string()> bytes;
    const char *message; // part of the message on standard error
};

void PrintTo(const ExeCase &c, std::ostream *os) {
    *os << c.name;
}

const ExeCase kExeCases[] = {
    {"Empty", [] { return std::string(); }, "not an MZ executable"},
    {"Text", [] { return std::string("PROGRAM p;\r\nBEGIN\r\nEND.\r\n"); }, "not an MZ executable"},
    {"SignatureOnly", [] { return std::string("MZ"); }, "truncated"},
    {"HalfAHeader", [] { return HelloExe().substr(0, 20); }, "truncated"},
    {"WholeHeaderOnly", [] { return HelloExe().substr(0, 28); }, "truncated"},
    {"TruncatedLoadModule", [] { return HelloExe().substr(0, HelloExe().size() / 2); }, "truncated"},
    {"PagesBeyondTheFile", [] { return Patched(HelloExe(), 4, 0xFFFF); }, "truncated"},
    {"HeaderLongerThanTheFile", [] { return Patched(HelloExe(), 8, 0x8000); }, ""},
    {"RelocationsBeyondTheFile", [] { return Patched(HelloExe(), 6, 0x4000); }, ""},
    {"Garbage", [] { return "MZ" + Garbage(4096, 3); }, ""},
};

class BadExecutable : public testing::TestWithParam<ExeCase> {};

TEST_P(BadExecutable, IsRefusedWithAMessage) {
    const ExeCase &c = GetParam();
    Scratch s;
    s.Write("prog.exe", c.bytes());
    SpawnResult r = RunIn(s, {"dos86", "--screen=raw", "--steps=1000000", "prog.exe"}, "", 60);
    EXPECT_FALSE(SanitizerReported(r)) << r.err;
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 126) << r.err;
    EXPECT_NE(r.err.find(std::string("dos86: prog.exe: ") + c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadExecutable, testing::ValuesIn(kExeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Code that the emulator cannot run stops the program as an emulator fault, with a message.
std::string WithEntryCode(const std::string &code) {
    std::string exe = HelloExe();
    auto word = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(exe[at]) | static_cast<uint8_t>(exe[at + 1]) << 8);
    };
    size_t entry = word(8) * 16 + word(22) * 16 + word(20);
    exe.replace(entry, code.size(), code);
    return exe;
}

struct CodeCase {
    const char *name;
    std::string code;
    const char *message;
};

void PrintTo(const CodeCase &c, std::ostream *os) {
    *os << c.name;
}

const CodeCase kCodeCases[] = {
    // A far JMP or CALL needs a memory operand; the emulator's translator gives up on a register.
    {"FarJumpThroughARegister", "\xFF\xEA", "invalid opcode"},
    {"FarCallThroughARegister", "\xFF\xDA", "invalid opcode"},
    {"LoadFarPointerFromARegister", "\xC4\xC0", "invalid opcode"},
    {"DivisionByZero", "\x31\xC9\xF7\xF1", "division"},
};

class FaultingCode : public testing::TestWithParam<CodeCase> {};

TEST_P(FaultingCode, IsAnEmulatorFault) {
    const CodeCase &c = GetParam();
    Scratch s;
    s.Write("prog.exe", WithEntryCode(c.code));
    SpawnResult r = RunIn(s, {"dos86", "--screen=raw", "prog.exe"}, "", 60);
    EXPECT_FALSE(SanitizerReported(r)) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 125) << r.err;
    EXPECT_NE(r.err.find(std::string("dos86: ") + c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Robustness, FaultingCode, testing::ValuesIn(kCodeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Assembly text that asm86 must refuse with its error exit code.
struct AsmCase {
    const char *name;
    std::function<std::string()> text;
};

void PrintTo(const AsmCase &c, std::ostream *os) {
    *os << c.name;
}

const AsmCase kAsmCases[] = {
    {"Empty", [] { return std::string(); }},
    {"BinaryGarbage", [] { return Garbage(64 << 10, 4); }},
    {"NulBytes", [] { return std::string(4096, '\0'); }},
    {"LineOfOneMiB", [] { return std::string(1 << 20, 'a') + "\r\n"; }},
    {"TruncatedProgram",
     [] {
         std::string text;
         ReadFile(std::string(FUZZ_DIR) + "/corpus/asm86/hello.asm", text);
         return text.substr(0, text.size() / 2);
     }},
};

class BadAssembly : public testing::TestWithParam<AsmCase> {};

TEST_P(BadAssembly, IsRefusedWithAMessage) {
    Scratch s;
    s.Write("prog.asm", GetParam().text());
    SpawnResult r = RunIn(s, {"asm86", "-o", "prog.exe", "prog.asm"}, "", 120);
    EXPECT_FALSE(SanitizerReported(r)) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err.substr(0, 2000);
    EXPECT_NE(r.err.find("error"), std::string::npos) << r.err.substr(0, 2000);
    EXPECT_FALSE(std::filesystem::exists(s.Path("prog.exe")));
}

INSTANTIATE_TEST_SUITE_P(Robustness, BadAssembly, testing::ValuesIn(kAsmCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
