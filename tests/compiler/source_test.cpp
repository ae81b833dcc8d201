// Source files as they come: line ends of DOS, Unix and old Macintosh text, code page 866 or UTF-8 text,
// PAS86_SOURCE, and file names that are not ASCII.
#include "harness.h"

#include "platform/cp866.h"

#include <gtest/gtest.h>

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string Cp866(const std::string &utf8) {
    return Utf8ToCp866(utf8);
}

struct Case {
    const char *name;
    std::string bytes;    // the source file as it is on disk
    std::string variable; // "NAME=value", added to pas86's environment; none when empty
    std::string console;  // the whole expected console, UTF-8
    int exitCode;
    std::optional<std::string> tokens; // the whole expected String.txt; none when it must not exist
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

const char kTokensOfSmall[] = "S1I1R12#S6I2R13S9R12#S24I2R13R3H1R12S25R9#";
const char kError9[] = "Ошибка 9  ! Незакрытый литерал ! ";
const char kError12[] = "Ошибка 12 ! Недопустимый символ ! ";

// A line holds 255 bytes of code page 866: the second line of this program reaches its closing apostrophe
// only with `letters` of 241 or fewer (each two bytes in UTF-8).
std::string LongLiteralProgram(int letters) {
    std::string line = "BEGIN WRITE('";
    for (int n = 0; n < letters; ++n) line += "ж";
    return "PROGRAM p;\n" + line + "'\n); END.\n";
}

// The source is read in blocks of 64 KiB. EdgeProgram is a program whose line `line` ends at byte `end`
// of the file, where its line end `lineEnd` begins, with blank lines before it (those of EdgeFill);
// `after` follows its line end.
const size_t kBlock = 65536;

std::string EdgeFill(size_t bytes, const std::string &lineEnd) {
    const size_t lines = (bytes + 99) / 100;
    std::string fill;
    for (size_t n = 0; n < lines; ++n)
        fill += std::string(bytes / lines + (n < bytes % lines ? 1 : 0) - lineEnd.size(), ' ') + lineEnd;
    return fill;
}

size_t EdgeFillBytes(size_t end, const std::string &line, const std::string &lineEnd) {
    return end - std::string("PROGRAM p;").size() - lineEnd.size() - line.size();
}

std::string EdgeProgram(size_t end, const std::string &line, const std::string &lineEnd,
                        const std::string &after = "") {
    return "PROGRAM p;" + lineEnd + EdgeFill(EdgeFillBytes(end, line, lineEnd), lineEnd) + line + lineEnd +
           after;
}

// The token file of such a program: the header's tokens, a mark for each blank line, then `rest`.
std::string EdgeTokens(size_t end, const std::string &line, const std::string &lineEnd,
                       const std::string &rest) {
    return "S1I1R12#" + std::string((EdgeFillBytes(end, line, lineEnd) + 99) / 100, '#') + rest;
}

// The number of the line that EdgeProgram places at `end`.
std::string EdgeLineNo(size_t end, const std::string &line, const std::string &lineEnd) {
    return std::to_string((EdgeFillBytes(end, line, lineEnd) + 99) / 100 + 2);
}

// A line whose first byte beyond ASCII, an invalid one, lies beyond the 255th byte: no line keeps it, but
// it makes the whole text code page 866.
const std::string kBadByteInACutRest = "BEGIN /* a */" + std::string(300, ' ') + "\xFF";

// A line that holds its literal whole only when its letters take one byte each, as UTF-8 read: the
// second line of LongLiteralProgram(241).
const std::string kLongCyrillicLiteral = LongLiteralProgram(241).substr(11, 13 + 241 * 2 + 1);

// A line longer than is kept, whose bytes beyond the 255th would be error 12 if they were read.
const std::string kLongBeginEnd = "BEGIN END." + std::string(300, ' ') + "@@@@";

const Case kCases[] = {
    // Line ends
    {"LfLineEnds", "PROGRAM p;\nVAR a : INTEGER;\nBEGIN a := 1; END.\n", "", Success(), 0, kTokensOfSmall},
    {"CrLineEnds", "PROGRAM p;\rVAR a : INTEGER;\rBEGIN a := 1; END.\r", "", Success(), 0, kTokensOfSmall},
    {"MixedLineEnds", "PROGRAM p;\r\nVAR a : INTEGER;\nBEGIN a := 1; END.\r", "", Success(), 0,
     kTokensOfSmall},
    {"LfThenCrAreTwoLineEnds", "PROGRAM p;\n\rBEGIN END.\n", "", Success(true), 0, "S1I1R12##S24S25R9#"},
    {"LastLineWithoutLineEnd", "PROGRAM p;\nBEGIN END.", "", Success(true), 0, "S1I1R12#S24S25R9#"},
    {"CtrlZEndsAnLfFile", "PROGRAM p;\nBEGIN END.\n\x1axyz\n", "", Success(true), 0, "S1I1R12#S24S25R9#"},
    {"CtrlZEndsTheFileWithinALine", "PROGRAM p;\nBEGIN END.\x1a xyz\n", "", Success(true), 0,
     "S1I1R12#S24S25R9#"},
    {"TabsBetweenAllLexemes",
     "PROGRAM p;\tVAR\t\ta\t:\tINTEGER;\t\t\t\t\t\t\t\t\t\tBEGIN\t\t\t\ta\t:=\t1;\tEND.\n", "", Success(), 0,
     "S1I1R12S6I2R13S9R12S24I2R13R3H1R12S25R9#"},
    {"LexicalErrorLineInAnLfFile", "PROGRAM p;\nVAR a : INTEGER;\n\nBEGIN a := b; END.\n", "",
     LexicalFailure("Ошибка 15 ! Неизвестный идентификатор ! 4"), 1, "S1I1R12#S6I2R13S9R12##S24I2R13R3"},
    {"SyntaxErrorLineInAnLfFile", "PROGRAM p;\n\n/* c */\nVAR a : 7;\n", "",
     SyntaxFailure("Ошибка 1  ! Неверный тип ! 4"), 1, "S1I1R12###S6I2R13H1R12#"},
    {"LoneLfInALiteralIsError9", "PROGRAM p; BEGIN WRITE('a\nb'); END.\r\n", "",
     LexicalFailure(std::string(kError9) + "1"), 1, "S1I1R12S24S39R10"},
    {"LoneCrInALiteralIsError9", "PROGRAM p;\nBEGIN WRITE('a\rb'); END.\n", "",
     LexicalFailure(std::string(kError9) + "2"), 1, "S1I1R12#S24S39R10"},

    // Line ends and lexemes where one block of the file ends and the next begins
    {"CrLfSplitByTheBlockEdge", EdgeProgram(kBlock - 1, "BEGIN END.", "\r\n"), "", Success(true), 0,
     EdgeTokens(kBlock - 1, "BEGIN END.", "\r\n", "S24S25R9#")},
    {"CrLfJustBeforeTheBlockEdge", EdgeProgram(kBlock - 2, "BEGIN END.", "\r\n"), "", Success(true), 0,
     EdgeTokens(kBlock - 2, "BEGIN END.", "\r\n", "S24S25R9#")},
    {"LoneCrAtTheBlockEdge", EdgeProgram(kBlock - 1, "BEGIN", "\r", "END.\r"), "", Success(true), 0,
     EdgeTokens(kBlock - 1, "BEGIN", "\r", "S24#S25R9#")},
    {"LfAtTheBlockEdge", EdgeProgram(kBlock - 1, "BEGIN END.", "\n"), "", Success(true), 0,
     EdgeTokens(kBlock - 1, "BEGIN END.", "\n", "S24S25R9#")},
    {"WordSplitByTheBlockEdge", EdgeProgram(kBlock + 2, "BEGIN END.", "\r\n"), "", Success(true), 0,
     EdgeTokens(kBlock + 2, "BEGIN END.", "\r\n", "S24S25R9#")},
    {"LiteralSplitByTheBlockEdge", EdgeProgram(kBlock + 12, "BEGIN WRITE('abcdefghij'); END.", "\r\n"), "",
     Success(true), 0,
     EdgeTokens(kBlock + 12, "BEGIN WRITE('abcdefghij'); END.", "\r\n", "S24S39R10L1R11R12S25R9#")},

    // The line limit in code page 866 text
    {"LineOf255BytesIsReadWhole", "PROGRAM p; BEGIN" + std::string(235, ' ') + "END.\r\n", "", Success(true),
     0, "S1I1R12S24S25R9#"},
    {"ByteAfterThe255thIsNotRead", "PROGRAM p; BEGIN" + std::string(236, ' ') + "END.\r\n", "",
     SyntaxFailure("Ошибка 4  ! Отсутствует разделитель ! 2", true), 1, "S1I1R12S24S25#"},
    {"WordCutByTheLimitEndsThere", "PROGRAM p; BEGIN" + std::string(236, ' ') + "ENDX.\r\n", "",
     SyntaxFailure("Ошибка 4  ! Отсутствует разделитель ! 2", true), 1, "S1I1R12S24S25#"},
    // The same with text after the line, and a line whose cut-off rest passes the block edge
    {"LineOf255BytesBeforeMoreLines",
     "PROGRAM p; BEGIN" + std::string(235, ' ') + "END.\r\n" + std::string(300, ' ') + "\r\n", "",
     Success(true), 0, "S1I1R12S24S25R9##"},
    {"WordCutByTheLimitBeforeMoreLines",
     "PROGRAM p; BEGIN" + std::string(236, ' ') + "ENDX.\r\n" + std::string(300, ' ') + "\r\n", "",
     SyntaxFailure("Ошибка 4  ! Отсутствует разделитель ! 3", true), 1, "S1I1R12S24S25##"},
    {"CutRestPassesTheBlockEdge", EdgeProgram(kBlock + 30, kLongBeginEnd, "\r\n"), "", Success(true), 0,
     EdgeTokens(kBlock + 30, kLongBeginEnd, "\r\n", "S24S25R9#")},
    {"CutRestEndsWithCrLfSplitByTheBlockEdge", EdgeProgram(kBlock - 1, kLongBeginEnd, "\r\n"), "",
     Success(true), 0, EdgeTokens(kBlock - 1, kLongBeginEnd, "\r\n", "S24S25R9#")},

    // UTF-8 text
    {"Utf8CyrillicOutsideLiteralsIsError12", "PROGRAM п;\n", "", LexicalFailure(std::string(kError12) + "1"),
     1, "S1"},
    {"EuroIsError12AtItsLine", "PROGRAM p;\nBEGIN\nWRITE('5 €');\nEND.\n", "",
     LexicalFailure(std::string(kError12) + "3"), 1, "S1I1R12#S24#"},
    {"EmojiInACommentIsError12", "PROGRAM p; /* 😀 */\nBEGIN END.\n", "",
     LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"EuroBeyondTheLineLimitIsNotRead", "PROGRAM p; BEGIN END." + std::string(240, ' ') + "€\n", "",
     Success(true), 0, "S1I1R12S24S25R9#"},
    {"BadBytesAfterTheByteOrderMarkAreError12", kBom + "PROGRAM p;\nBEGIN WRITE('\xFF'); END.\n", "",
     LexicalFailure(std::string(kError12) + "2"), 1, "S1I1R12#"},
    {"CharacterCutShortByItsLineEndIsError12", kBom + "PROGRAM p; /* \xD0\n*/\n", "",
     LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"TextAfterCtrlZDoesNotCountForTheGuess", "PROGRAM p; BEGIN WRITE('€'); END.\n\x1a\xFF", "",
     LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"CtrlZAmongBlanksEndsTheGuess",
     "PROGRAM p; BEGIN WRITE('€'); END.\n" + std::string(16, ' ') + "\x1a" + std::string(16, ' ') + "\xFF",
     "", LexicalFailure(std::string(kError12) + "1"), 1, ""},
    // The form is told where the first byte beyond ASCII is met, in a later block of the file, on a line
    // that the block's edge splits, or in a line's cut rest
    {"EuroFirstMetInALaterBlockIsError12", EdgeProgram(kBlock + 5000, "BEGIN WRITE('€'); END.", "\n"), "",
     LexicalFailure(kError12 + EdgeLineNo(kBlock + 5000, "BEGIN WRITE('€'); END.", "\n")), 1,
     EdgeTokens(kBlock + 5000, "BEGIN WRITE('€'); END.", "\n", "")},
    {"EuroFirstMetAfterTheBlockEdgeOnItsLineIsError12",
     EdgeProgram(kBlock + 13, "BEGIN WRITE('abc€'); END.", "\n"), "",
     LexicalFailure(kError12 + EdgeLineNo(kBlock + 13, "BEGIN WRITE('abc€'); END.", "\n")), 1,
     EdgeTokens(kBlock + 13, "BEGIN WRITE('abc€'); END.", "\n", "")},
    {"CyrillicFirstMetInALaterBlockIsUtf8",
     EdgeProgram(kBlock + 5000, kLongCyrillicLiteral, "\n", "); END.\n"), "", Success(true), 0,
     EdgeTokens(kBlock + 5000, kLongCyrillicLiteral, "\n", "S24S39R10L1#R11R12S25R9#")},
    {"BadByteInACutRestMakesTheTextCp866", "PROGRAM p;\n" + kBadByteInACutRest + "\nWRITE('€'); END.\n", "",
     Success(true), 0, "S1I1R12#S24#S39R10L1R11R12S25R9#"},
    {"BadByteInACutRestAfterTheBlockEdgeMakesTheTextCp866",
     EdgeProgram(kBlock + 50, kBadByteInACutRest, "\n", "WRITE('€'); END.\n"), "", Success(true), 0,
     EdgeTokens(kBlock + 50, kBadByteInACutRest, "\n", "S24#S39R10L1R11R12S25R9#")},
    {"ByteOrderMarkAloneIsAnEmptySource", kBom, "", SyntaxFailure("Ошибка 2  ! PROGRAM отсутствует ! 1"), 1,
     ""},
    {"LineLimitCountsCp866BytesOfUtf8", LongLiteralProgram(241), "", Success(true), 0,
     "S1I1R12#S24S39R10L1#R11R12S25R9#"},
    {"LineLimitCutsUtf8AtTheSamePlace", LongLiteralProgram(242), "",
     LexicalFailure(std::string(kError9) + "2"), 1, "S1I1R12#S24S39R10"},

    // Code page 866 text that is also valid UTF-8 ("раз" is E0 A0 A7): the guess takes it for UTF-8, whose
    // character U+0827 code page 866 has not; PAS86_SOURCE decides.
    {"Cp866TextThatIsValidUtf8IsTakenForUtf8", Cp866("PROGRAM p; BEGIN WRITE('раз'); END.\n"), "",
     LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"SourceCp866ReadsItAsItIs", Cp866("PROGRAM p; BEGIN WRITE('раз'); END.\n"), "PAS86_SOURCE=cp866",
     Success(true), 0, "S1I1R12S24S39R10L1R11R12S25R9#"},
    {"SourceCp866ReadsUtf8BytesAsCp866", "PROGRAM p; BEGIN WRITE('€'); END.\n", "PAS86_SOURCE=cp866",
     Success(true), 0, "S1I1R12S24S39R10L1R11R12S25R9#"},
    {"SourceCp866KeepsTheByteOrderMark", kBom + "PROGRAM p; BEGIN END.\n", "PAS86_SOURCE=cp866",
     LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"SourceUtf8RefusesCp866Cyrillic", Cp866("PROGRAM p;\nBEGIN WRITE('Привет'); END.\n"),
     "PAS86_SOURCE=utf8", LexicalFailure(std::string(kError12) + "2"), 1, "S1I1R12#"},
    {"SourceUtf8DropsTheByteOrderMark", kBom + "PROGRAM p; BEGIN END.\n", "PAS86_SOURCE=utf8", Success(true),
     0, "S1I1R12S24S25R9#"},
    {"EmptySourceSettingIsTheGuess", "PROGRAM p; BEGIN WRITE('€'); END.\n",
     "PAS86_SOURCE=", LexicalFailure(std::string(kError12) + "1"), 1, ""},
    {"OtherSourceSettingEndsTheRunAtOnce", "PROGRAM p; BEGIN END.\n", "PAS86_SOURCE=latin1", "", 2,
     std::nullopt},
};

class SourceCase : public testing::TestWithParam<Case> {};

TEST_P(SourceCase, Compiles) {
    const Case &c = GetParam();
    CompileResult r = RunPas86(
        {}, c.bytes, "prog.pas\n\n\n",
        {"prog.pas", c.variable.empty() ? std::vector<std::string>() : std::vector<std::string>{c.variable}});
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.tokens, c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Table, SourceCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

TEST(SourceSetting, WrongValueIsNamed) {
    CompileResult r =
        RunPas86({"prog.pas"}, "PROGRAM p; BEGIN END.\n", "", {"prog.pas", {"PAS86_SOURCE=utf-16"}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.errors, "pas86: PAS86_SOURCE must be cp866 or utf8, not 'utf-16'\n");
    EXPECT_EQ(r.console, "");
}

// The console as pas86 wrote it, byte for byte.
std::string RawConsole(const CompileResult &r) {
    return Utf8ToCp866(r.console);
}

std::string WithName(std::string transcript, const std::string &name) {
    return transcript.replace(transcript.find("prog.pas"), 8, name);
}

// A file name is the system's spelling of the file: typed at the prompt in UTF-8, it opens the file, and
// the echo of a name read from a pipe shows the bytes as they came, on a console in either form.
TEST(FileName, CyrillicNameTypedAtThePrompt) {
    const std::string name = "программа.pas";
    CompileResult utf8 =
        RunPas86({}, "PROGRAM p; BEGIN END.\n", name + "\n\n\n", {name, {"PAS86_CONSOLE=utf8"}});
    EXPECT_EQ(utf8.exitCode, 0);
    EXPECT_EQ(RawConsole(utf8), WithName(Success(true), name));
    CompileResult cp866 =
        RunPas86({}, "PROGRAM p; BEGIN END.\n", name + "\n\n\n", {name, {"PAS86_CONSOLE=cp866"}});
    EXPECT_EQ(cp866.exitCode, 0);
    EXPECT_EQ(RawConsole(cp866), WithName(Cp866(Success(true)), name));
}

TEST(FileName, CyrillicNameOnTheCommandLine) {
    const std::string name = "программа.pas";
    CompileResult r = RunPas86({name}, "PROGRAM p; BEGIN END.\n", "", {name, {}});
    EXPECT_EQ(r.exitCode, 0) << r.console;
    EXPECT_EQ(r.tokens, "S1I1R12S24S25R9#");
}

} // namespace
