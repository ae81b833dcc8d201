// The rule by which a graded program's screen matches the expected text.
#include "classroom/screen.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The screen and the echo are raw bytes: Enter is a lone \r in the echo, while a screen line on
// which it was typed ends in \r\r\n. The difference is empty in the rows that match and otherwise
// the whole message, in UTF-8, with lines counted from 1.
struct Match {
    const char *name;
    std::string screen, echo, expected;
    bool equal;
    std::string difference;
};

void PrintTo(const Match &m, std::ostream *os) {
    *os << m.name;
}

class Screen : public testing::TestWithParam<Match> {};

TEST_P(Screen, MatchesByTheRule) {
    const Match &m = GetParam();
    ScreenComparison c = CompareScreen(m.screen, m.echo, m.expected);
    EXPECT_EQ(c.equal, m.equal);
    EXPECT_EQ(c.difference, m.difference);
}

INSTANTIATE_TEST_SUITE_P(
    Grade, Screen,
    testing::Values(
        Match{"Same", "a = 17\r\r\nok\r\n", "17\r", "a = 17\r\r\nok\r\n", true, ""},
        Match{"LineFeedsOnly", "a = 17\r\r\nok\r\n", "17\r", "a = 17\nok\n", true, ""},
        Match{"NoFinalLineEnd", "ok\r\n", "", "ok", true, ""},
        Match{"OnlyOneFinalLineEndIsFree", "ok\r\n\r\n", "", "ok", false, "line 2: \"\" more than expected"},
        Match{"WithoutTheEcho", "a = 17\r\r\nb = 5\r\r\n", "17\r5\r", "a = \nb = \n", true, ""},
        // The key '1' is typed after a line that also shows "1": the echo is the later one.
        Match{"EchoAfterTheSameCharacter", "1 - go\r\nchoice: 1\r\r\nbye\r\n", "1\r", "1 - go\nchoice: \nbye",
              true, ""},
        Match{"EchoAtTheEnd", "Press a key...x", "x", "Press a key...", true, ""},
        Match{"HalfTheEchoIsNoMatch", "a = 17\r\r\n", "17\r", "a = 1\n", false,
              "line 1: \"a = 17\" instead of \"a = 1\""},
        Match{"EchoOfKeysNotRead", "a = \r\n", "", "a = 17\n", false,
              "line 1: \"a = \" instead of \"a = 17\""},
        Match{"DifferenceOnALaterLine", "a = 2\r\r\nsum 6\r\n", "2\r", "a = \nsum 4\n", false,
              "line 2: \"sum 6\" instead of \"sum 4\""},
        Match{"MissingLine", "one\r\n", "", "one\ntwo\n", false, "line 2: \"two\" missing"},
        Match{"ControlBytesShown", "a\x1a\r\n", "", "a\n", false, "line 1: \"a\\x1A\" instead of \"a\""},
        Match{"CodePage866", "\x8f\xe0\xa8\xa2\xa5\xe2\r\n", "", "\x8f\xe0\xa8\xa2\xa5\xe2!\r\n", false,
              "line 1: \"Привет\" instead of \"Привет!\""}),
    [](const testing::TestParamInfo<Match> &info) { return info.param.name; });

// Whether taking the keys out of the screen, in order, each once, can leave the expected text: every
// choice of the screen's positions tried.
bool RemovalLeaves(const std::string &screen, const std::string &echo, const std::string &expected,
                   size_t from = 0, size_t k = 0, std::string kept = "") {
    // A key left over fails this choice even when the kept text is right: the echo goes out whole
    // or not at all.
    if (from == screen.size()) return k == echo.size() && kept == expected;
    if (k < echo.size() && screen[from] == echo[k] &&
        RemovalLeaves(screen, echo, expected, from + 1, k + 1, kept))
        return true;
    // Keeping is tried even where the character equals the key, since the earlier take can be the
    // wrong one. For screen "aba", echo "a" and expected "ab", taking the first a leaves "ba", but
    // keeping it and taking the last one leaves "ab".
    return RemovalLeaves(screen, echo, expected, from + 1, k, kept + screen[from]);
}

TEST(Screen, EchoTakenOutAsEveryChoiceWould) {
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        auto text = [&](size_t length) {
            std::string t;
            for (size_t i = 0; i < length; ++i) t += static_cast<char>('a' + random() % 2);
            return t;
        };
        // With at most 6 and 4 characters the screen has at most 10, which keeps the exhaustive
        // search to no more than 1024 ends.
        std::string expected = text(random() % 7), echo = text(1 + random() % 4);
        // Mostly screens that are the expected text with the echo mixed in, some with a change.
        std::string screen;
        size_t e = 0, k = 0;
        // Both texts keep their own order, and when one runs out the other fills the rest, so
        // before any change the echo can be taken out to leave the expected text.
        while (e < expected.size() || k < echo.size())
            screen += (k < echo.size() && (e == expected.size() || random() % 2)) ? echo[k++] : expected[e++];
        // The codes of a and b are 0x61 and 0x62, so XOR with 3 turns one into the other. The
        // changed screen may still match, so the answer is searched for below.
        if (round % 4 == 0 && !screen.empty()) screen[random() % screen.size()] ^= 3;
        bool equal = screen == expected || RemovalLeaves(screen, echo, expected);
        EXPECT_EQ(CompareScreen(screen, echo, expected).equal, equal)
            << screen << " " << echo << " " << expected;
    }
}

} // namespace
