// One program in every form a text file takes: CR LF, LF or CR line ends, code page 866 or UTF-8 with or
// without its byte order mark. Each form gives the token file, the listing and the run of the code
// page 866 file with CR LF, byte for byte.
#include "../compiler/harness.h"
#include "platform/cp866.h"

#include <gtest/gtest.h>

namespace {

// UTF-8 with "\n" line ends; with Cyrillic, box drawing and signs of the code page's upper half in
// literals and a comment, and a line of 226 bytes in code page 866 (437 in UTF-8).
std::string Program() {
    std::string longLine = "  WRITELN('";
    for (int n = 0; n < 200; ++n) longLine += n % 2 ? "я" : "Ё";
    longLine += "', ' ░▒▓ №√°');\n";
    return "PROGRAM privet;\n"
           "VAR imya : STRING;\n"
           "BEGIN /* Приветствие */\n"
           "  WRITE('Как вас зовут? ');\n"
           "  READ(imya);\n"
           "  WRITELN('Здравствуйте, ', imya, '!');\n" +
           longLine + "END.\n";
}

const char kKeys[] = "Ann\n";

struct Form {
    const char *name;
    const char *lineEnd;
    bool utf8;
    bool byteOrderMark;
};

void PrintTo(const Form &f, std::ostream *os) {
    *os << f.name;
}

std::string Written(const Form &f) {
    std::string text = f.utf8 ? Program() : Utf8ToCp866(Program());
    std::string out = f.byteOrderMark ? "\xEF\xBB\xBF" : "";
    for (char c : text) {
        if (c == '\n')
            out += f.lineEnd;
        else
            out += c;
    }
    return out;
}

const Form kForms[] = {
    {"Cp866CrLf", "\r\n", false, false},
    {"Cp866Lf", "\n", false, false},
    {"Cp866Cr", "\r", false, false},
    {"Utf8CrLf", "\r\n", true, false},
    {"Utf8Lf", "\n", true, false},
    {"Utf8Cr", "\r", true, false},
    {"Utf8WithMarkCrLf", "\r\n", true, true},
    {"Utf8WithMarkLf", "\n", true, true},
    {"Utf8WithMarkCr", "\r", true, true},
};

class SourceForm : public testing::TestWithParam<Form> {};

TEST_P(SourceForm, GivesTheFilesAndTheRunOfTheDosForm) {
    static const CompileResult dos = RunPas86({"--run", "prog.pas"}, Written(kForms[0]), kKeys);
    ASSERT_EQ(dos.exitCode, 0) << dos.errors;
    ASSERT_NE(dos.console.find("Здравствуйте, Ann!"), std::string::npos) << dos.console;
    CompileResult r = RunPas86({"--run", "prog.pas"}, Written(GetParam()), kKeys);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.console, dos.console);
    EXPECT_EQ(r.tokens, dos.tokens);
    EXPECT_EQ(r.asmText, dos.asmText);
}

INSTANTIATE_TEST_SUITE_P(Forms, SourceForm, testing::ValuesIn(kForms),
                         [](const testing::TestParamInfo<Form> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
