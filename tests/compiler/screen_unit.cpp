// The rule by which a graded program's screen matches the expected text.
#include "driver/screen.h"

#include <gtest/gtest.h>

namespace {

struct Match {
    const char *name;
    // The initialisers of the table follow this order: what the screen showed, with CR LF line
    // ends, then the keys typed, then the text to match.
    std::string screen, echo, expected;
    bool equal;
    // Must be empty when `equal` is true; otherwise it describes one line, counted from 1.
    std::string difference;
};

// Keeps control bytes and code page 866 text out of the test output.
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

// The table fixes the rule by example. Typed keys may appear in the expected text or be left out
// as a whole: with "17" typed, "a = 17" and "a = " both match, but "a = 1" does not. Keys that
// never reached the screen are not added to it. CR CR LF counts as one line end, and one final
// line end may be missing, not two. Differences are reported in UTF-8, with a control byte written
// as \x1A.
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

} // namespace
