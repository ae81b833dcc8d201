// Token files the lexical phase never writes, read by the syntax phase (through pas86-tokenfuzz, whose
// name tables declare identifier 2 an INTEGER): a number written with a leading zero, or a class letter
// without digits, is no keyword's or separator's token, while the common tokens around it are read as
// written.
#include "run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// PROGRAM fz ; VAR I2 : INTEGER ; BEGIN, one line mark per line.
const std::string kHead = "S1I1R12#S6I2R13S9R12#S24#";

struct Case {
    const char *name;
    std::string tokens;
    int exitCode;
    const char *message; // the numbered message, empty when there is none
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const Case kCases[] = {
    {"PlainTokensCompile", kHead + "I2R13R3H1R12#S25R9#", 0, ""},
    {"LastTokenWithoutLineMark", kHead + "I2R13R3H1R12#S25R9", 0, ""},
    {"NumberWithALeadingZeroIsThatNumber", kHead + "I2R13R3H01R12#S25R9#", 0, ""},
    {"ColonWithALeadingZeroIsNoColon", kHead + "I2R013R3H1R12#S25R9#", 1,
     "Ошибка 18 ! \":=\" отсутствует ! 4"},
    {"EqualSignWithALeadingZeroIsNoEqualSign", kHead + "I2R13R03H1R12#S25R9#", 1,
     "Ошибка 18 ! \":=\" отсутствует ! 4"},
    {"SemicolonWithALeadingZeroIsNoSemicolon", kHead + "I2R13R3H1R012#S25R9#", 1,
     "Ошибка 3  ! Неверный разделитель ! 4"},
    {"PeriodWithALeadingZeroIsNoPeriod", kHead + "I2R13R3H1R12#S25R09#", 1,
     "Ошибка 3  ! Неверный разделитель ! 5"},
    {"EndWithALeadingZeroBeginsNoStatement", kHead + "I2R13R3H1R12#S025R9#", 1,
     "Ошибка 22 ! Отсутствует идентификатор или служебное слово! 5"},
    {"KeywordLetterWithoutDigits", kHead + "I2R13R3H1R12#S#25R9#", 1,
     "Ошибка 22 ! Отсутствует идентификатор или служебное слово! 5"},
};

class TokenRead : public testing::TestWithParam<Case> {};

TEST_P(TokenRead, ReadAsWritten) {
    const Case &c = GetParam();
    Scratch s;
    s.Write("in.txt", c.tokens);
    const SpawnResult r = RunIn(s, {"pas86-tokenfuzz", s.Path("in.txt")}, "", 120);
    EXPECT_EQ(r.exitCode, c.exitCode);
    const std::vector<std::string> messages = Messages(r);
    if (*c.message == '\0') {
        EXPECT_TRUE(messages.empty());
    } else {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TokenRead, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
