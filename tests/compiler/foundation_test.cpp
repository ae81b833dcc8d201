// The dialogue, the lexical phase, the declarations and the frame of the listing.
#include "harness.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. An empty optional or a negative exit code means that this result is not
// compared, so a row about tokens can leave the outcome of the later phases open.
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and hold nothing but
    // letters, digits and underscores.
    const char *name;
    // The last line need not end in "\n": it still gets its line mark in the token file. An empty
    // source has no line and gets none.
    std::string source;                 // UTF-8 with "\n" line ends, written as CR LF code page 866
    std::optional<std::string> console; // the whole expected console, UTF-8
    // Compared when it is 0 or more; -1 leaves it open.
    int exitCode;
    // A token is a class letter and a number, and "#" closes a line: "PROGRAM demo;" gives
    // S1I1R12#. After a lexical error the text stops before the faulty lexeme, so its last line
    // has no "#". An empty string expects an existing but empty file, unlike std::nullopt.
    std::optional<std::string> tokens; // the whole expected String.txt
};

// For errors the scan itself finds. The number that ends the message is the line being scanned.
std::string Lex(const std::string &message) {
    return LexicalFailure(message);
}
// For errors found after the scan, when the token file is complete. Rows whose source reaches
// BEGIN without a VAR section call SyntaxFailure directly with true, and their successful
// counterparts use Success(true).
std::string Syn(const std::string &message) {
    return SyntaxFailure(message);
}

const std::string kDemo = "PROGRAM demo;\n"
                          "VAR a, b : INTEGER;\n"
                          "BEGIN /* start */\n"
                          "  a := 25;\n"
                          "  b := a + 25;\n"
                          "  WRITELN('Sum', b);\n"
                          "END.\n";

// The lexemes `first` + n + `last` for n from 1 to count, ten to a line, with `between` after each but
// the last, and the tokens of the first `kept` of them with their `between`s and the line marks: class
// `letter`, numbered from `from`. A name table holds 99 entries, so a lexeme that needs a hundredth
// stops the scan where it stands.
struct Numbered {
    // `first` and `last` enclose the number, as the apostrophes do in '7', and are empty for plain
    // numbers.
    std::string first, last, between;
    char letter;
    // Table number of the first lexeme: 1 for an empty table, 2 for names, because the program
    // name already holds 1.
    int from;
};
std::string NumberedLexemes(const Numbered &n, int count) {
    std::string text;
    // The separator is left out after the last lexeme, but the break depends on i alone: kNumbers
    // with 12 gives "1+2+", and so on to "10+", a line break, then "11+12". With 100 the text ends
    // in a break.
    for (int i = 1; i <= count; ++i)
        text += n.first + std::to_string(i) + n.last + (i < count ? n.between : "") + (i % 10 ? "" : "\n");
    return text;
}
// `kept` is one less than the count of lexemes, as the last one finds no room. The separator's
// token is passed in because it is a number of the token file and cannot be derived from
// `between`.
std::string NumberedTokens(const Numbered &n, const std::string &betweenToken, int kept) {
    std::string tokens;
    // Unlike the source text, the separator follows the last token too: the scan passes it before
    // it meets the lexeme that does not fit. For kNames, i = 10 adds I11R8#. With 99 kept there
    // are nine line marks, and the tenth line stays open.
    for (int i = 1; i <= kept; ++i)
        tokens += n.letter + std::to_string(n.from + i - 1) + betweenToken + (i % 10 ? "" : "#");
    return tokens;
}
// These three are used by calls inside kCases, so they must be initialized before it and stand
// above it. The comma between the literals is token R8.
const Numbered kLiterals{"'", "'", ",", 'L', 1};
// Written without quotes, so the digits are the lexeme; the + between them is R6.
const Numbered kNumbers{"", "", "+", 'H', 1};
// v1 is entry 2 and v98 entry 2 + 98 - 1 = 99, the last that fits, so v99 already fails and 99
// names are enough where the other tables need 100. The blank in the separator leaves no token.
const Numbered kNames{"v", "", ", ", 'I', 2};

const Case kCases[] = {
    // Token file
    {"TokenFileOfTheDemoProgram", kDemo, std::nullopt, -1,
     "S1I1R12#S6I2R8I3R13S9R12#S24#I2R13R3H1R12#I3R13R3I2R6H1R12#S40R10L1R8I3R11R12#S25R9#"},
    {"ThreeEmptyLinesGiveThreeLineMarks", "\n\n\n", Syn("Ошибка 2  ! PROGRAM отсутствует ! 4"), 1, "###"},
    {"EmptySourceLeavesAnEmptyTokenFile", "", Syn("Ошибка 2  ! PROGRAM отсутствует ! 1"), 1, ""},
    {"BlankAndCommentLinesGiveOnlyTheMark", "   \t\n/* note */\nPROGRAM p; BEGIN END.\n", Success(true), 0,
     "##S1I1R12S24S25R9#"},
    {"NoBlankNeededBetweenLexemes", "PROGRAM p; VAR a,b:INTEGER; BEGIN a:=b", std::nullopt, -1,
     "S1I1R12S6I2R8I3R13S9R12S24I2R13R3I3#"},
    {"KeywordsInAnyLetterCase", "program p; begin End.\n", Success(true), 0, "S1I1R12S24S25R9#"},
    {"WordsWithDigitsAreIdentifiers", "PROGRAM p; VAR X1, BEGIN1 : CHAR; BEGIN END.", std::nullopt, 0,
     "S1I1R12S6I2R8I3R13S7R12S24S25R9#"},
    {"NumberFollowedByLetters", "PROGRAM p; 12ab BEGIN", std::nullopt, -1, "S1I1R12H1I2S24#"},
    {"NumbersAreComparedAsWritten", "PROGRAM p; BEGIN END. 5 05 5", std::nullopt, 0,
     "S1I1R12S24S25R9H1H2H1#"},
    // 1 and 17 begin their search at the same place of the number table's index: the later one is found
    // past it.
    {"NumbersWhoseSearchesBeginAtOnePlace", "PROGRAM p; BEGIN END. 1 17 17 1 17", std::nullopt, 0,
     "S1I1R12S24S25R9H1H2H2H1H2#"},
    {"LiteralsAreComparedExactly", "PROGRAM p; BEGIN END. 'abc' 'ABC' 'abc'", std::nullopt, 0,
     "S1I1R12S24S25R9L1L2L1#"},
    {"LongLiteralsDifferingOnlyInTheMiddle",
     "PROGRAM p; BEGIN END. 'abcdefgh1ijklmnop' 'abcdefgh2ijklmnop' 'abcdefgh1ijklmnop'", std::nullopt, 0,
     "S1I1R12S24S25R9L1L2L1#"},
    {"LiteralsOfSevenAndEightBytes", "PROGRAM p; BEGIN END. 'abcde' 'abcdef' 'abcde' 'abcdef'", std::nullopt,
     0, "S1I1R12S24S25R9L1L2L1L2#"},
    {"LongNumbersAreComparedAsWritten", "PROGRAM p; BEGIN END. 12345678 12345679 012345678 12345678",
     std::nullopt, 0, "S1I1R12S24S25R9H1H2H3H1#"},
    {"NumbersOfSevenAndEightDigits", "PROGRAM p; BEGIN END. 1234567 1234568 12345678 1234567 12345678",
     std::nullopt, 0, "S1I1R12S24S25R9H1H2H3H1H3#"},
    {"WordsEndWhereTheirLettersDo", "PROGRAM p; VAR a,ab,abc:CHAR; BEGIN abc:=a;ab:=abc(a)ab", std::nullopt,
     -1, "S1I1R12S6I2R8I3R8I4R13S7R12S24I4R13R3I2R12I3R13R3I4R10I2R11I3#"},
    {"LiteralsHoldTabsAndLettersBeyondAscii", "PROGRAM p; BEGIN END. 'a\tз''b' 'a\tз' 'a\tзbcdefgh\t'",
     std::nullopt, 0, "S1I1R12S24S25R9L1L2L1L3#"},
    {"TwoApostrophesEndOneLiteralAndBeginTheNext", "PROGRAM p; BEGIN END. 'it''s'", std::nullopt, 0,
     "S1I1R12S24S25R9L1L2#"},
    {"IdentifiersIgnoreLetterCase", "PROGRAM p; VAR Total : INTEGER; BEGIN TOTAL", std::nullopt, -1,
     "S1I1R12S6I2R13S9R12S24I2#"},
    {"EightLetterIdentifiersIgnoreLetterCase",
     "PROGRAM p; VAR abcdefgh, abcdefgi : INTEGER; BEGIN ABCDEFGI aBcDeFgH", std::nullopt, -1,
     "S1I1R12S6I2R8I3R13S9R12S24I3I2#"},
    {"WordsThatOnlyBeginOrEndLikeKeywordsAreIdentifiers",
     "PROGRAM p; VAR begi, ends, writelns, xend, procedur : CHAR; BEGIN END.", std::nullopt, 0,
     "S1I1R12S6I2R8I3R8I4R8I5R8I6R13S7R12S24S25R9#"},
    // Every reserved word short enough to be read, in any case of letters (PROCEDURE, keyword 22, is
    // too long for a word).
    {"EveryReservedWordHasItsNumber",
     "PROGRAM p; BEGIN END.\n"
     "program Uses LABEL const TYPE var CHAR byte INTEGER word REAL longint SHORTINT length DEL ins\n"
     "COPY set ARRAY string BOOLEAN Function BEGIN end FOR to DOWNTO do IF then ELSE case OF while\n"
     "REPEAT until WITH write WRITELN read READLN inc DEC ord CHR succ PRED div PRESS clear\n",
     std::nullopt, 0,
     "S1I1R12S24S25R9#S1S2S3S4S5S6S7S8S9S10S11S12S13S14S15S16#S17S18S19S20S21S23S24S25S26S27S28S29S30S31S32"
     "S33S34S35#S36S37S38S39S40S41S42S43S44S45S46S47S48S49S50S51#"},
    {"EmptyCommentAndSlashAtLineEnd", "PROGRAM p; /**/ BEGIN END. /\n", std::nullopt, 0,
     "S1I1R12S24S25R9R5#"},
    {"CommentsDoNotNestAndCommentCloseIsTwoSeparators", "PROGRAM p; /* a /* b */ BEGIN END. */", std::nullopt,
     0, "S1I1R12S24S25R9R4R5#"},
    {"TwoSlashesAreTwoSeparators", "PROGRAM p; BEGIN END. //", std::nullopt, 0, "S1I1R12S24S25R9R5R5#"},
    {"FirstIdentifierIsEnteredEvenAfterBegin", "BEGIN x", Syn("Ошибка 2  ! PROGRAM отсутствует ! 1"), 1,
     "S24I1#"},

    // Lexical errors, with the line being scanned
    {"RepeatedDeclarationIsError14", "PROGRAM p;\nVAR x, y : INTEGER;\nVAR x : BYTE;\n",
     Lex("Ошибка 14 ! Повторный идентификатор ! 3"), 1, "S1I1R12#S6I2R8I3R13S9R12#S6"},
    {"UnknownIdentifierIsError15", "PROGRAM p;\nVAR x, y : INTEGER;\nBEGIN x := z; END.\n",
     Lex("Ошибка 15 ! Неизвестный идентификатор ! 3"), 1, "S1I1R12#S6I2R8I3R13S9R12#S24I2R13R3"},
    {"UnderscoreIsError12", "PROGRAM p;\nVAR x, y : INTEGER;\nBEGIN y := x_1; END.\n",
     Lex("Ошибка 12 ! Недопустимый символ ! 3"), 1, "S1I1R12#S6I2R8I3R13S9R12#S24I3R13R3I2"},
    {"ProgramNameCountsAsAName", "PROGRAM test;\nVAR test : INTEGER;\n",
     Lex("Ошибка 14 ! Повторный идентификатор ! 2"), 1, "S1I1R12#S6"},
    {"NineLetterWordIsError10", "PROGRAM p;\nVAR abcdefghi : INTEGER;\n",
     Lex("Ошибка 10 ! Слишком длинное имя ! 2"), 1, "S1I1R12#S6"},
    {"NineCharactersEndingInADigitAreError10", "PROGRAM p;\nVAR abcdefgh1 : INTEGER;\n",
     Lex("Ошибка 10 ! Слишком длинное имя ! 2"), 1, "S1I1R12#S6"},
    {"EightLetterWordIsAccepted", "PROGRAM p; VAR abcdefgh : INTEGER; BEGIN END.", std::nullopt, 0,
     "S1I1R12S6I2R13S9R12S24S25R9#"},
    {"ProcedureIsTooLong", "PROGRAM p;\nPROCEDURE", Lex("Ошибка 10 ! Слишком длинное имя ! 2"), 1,
     "S1I1R12#"},

    // Where a word ends: at the first byte after it that is neither a letter nor a digit, those next to
    // the letters and digits among them, and a letter's case does not count
    {"LettersAndDigitsAtTheirEdgesGoOnAName", "PROGRAM aZz09Aa;\n", std::nullopt, 1, "S1I1R12#"},
    {"NameEndsAtASlash", "PROGRAM p;\nVAR ab/ : INTEGER;\n", std::nullopt, 1, "S1I1R12#S6I2R5R13S9R12#"},
    {"NameEndsAtAColon", "PROGRAM p;\nVAR ab: INTEGER;\n", std::nullopt, 1, "S1I1R12#S6I2R13S9R12#"},
    {"NameEndsAtABracket", "PROGRAM p;\nVAR ab[ : INTEGER;\n", std::nullopt, 1, "S1I1R12#S6I2R15R13S9R12#"},
    {"NameEndsAtAnAtSign", "PROGRAM ab@;\n", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NameEndsAtAGraveAccent", "PROGRAM ab`;\n", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NameEndsAtABrace", "PROGRAM ab{;\n", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NameEndsAtDelete", "PROGRAM ab\x7F;\n", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NameEndsAtACyrillicLetterWhoseLowBitsAreALetter", "PROGRAM abя;\n",
     Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NameEndsAtAControlCharacter", "PROGRAM ab\x11;\n", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1,
     "S1I1"},
    {"NameEndsAtTheLastControlCharacterBelowTheDigitsCase", "PROGRAM ab\x19;\n",
     Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1I1"},
    {"NamesThatDifferInTheirLastByteAreTwo", "PROGRAM p;\nVAR abcdefgh, abcdefgi, ab, abc, a : INTEGER;\n",
     std::nullopt, 1, "S1I1R12#S6I2R8I3R8I4R8I5R8I6R13S9R12#"},
    {"NamesThatDifferInCaseAreOne", "PROGRAM p;\nVAR ab, AB : INTEGER;\n",
     Lex("Ошибка 14 ! Повторный идентификатор ! 2"), 1, "S1I1R12#S6I2R8"},
    // Words that the scanner's index of words puts in one place: bm where END is, ad and qa together
    {"NamesSharingAPlaceOfTheIndexAreFound",
     "PROGRAM p;\nVAR bm, ad, qa : INTEGER;\nBEGIN bm := ad; qa := bm; ad := qa; END.\n", std::nullopt, 0,
     "S1I1R12#S6I2R8I3R8I4R13S9R12#S24I2R13R3I3R12I4R13R3I2R12I3R13R3I4R12S25R9#"},
    {"NameSharingAPlaceOfTheIndexIsUnknownWhereNotDeclared",
     "PROGRAM p;\nVAR ad : INTEGER;\nBEGIN ad := qa; END.\n",
     Lex("Ошибка 15 ! Неизвестный идентификатор ! 3"), 1, "S1I1R12#S6I2R13S9R12#S24I2R13R3"},
    {"UnclosedLiteralIsError9", "PROGRAM p;\nBEGIN WRITE('abc);\n", Lex("Ошибка 9  ! Незакрытый литерал ! 2"),
     1, "S1I1R12#S24S39R10"},
    {"LiteralUnclosedAfterMoreThanEightBytesIsError9", "PROGRAM p;\nBEGIN WRITE('abcdefghijk);\n",
     Lex("Ошибка 9  ! Незакрытый литерал ! 2"), 1, "S1I1R12#S24S39R10"},
    {"CommentClosedOnALaterLineIsError11", "PROGRAM p; /* open\n*/\n",
     Lex("Ошибка 11 ! Незакрытый комментарий ! 1"), 1, "S1I1R12"},
    {"SlashStarSlashIsAnUnclosedComment", "/*/", Lex("Ошибка 11 ! Незакрытый комментарий ! 1"), 1, ""},
    {"CyrillicOutsideLiteralsIsError12", "PROGRAM п;", Lex("Ошибка 12 ! Недопустимый символ ! 1"), 1, "S1"},
    // The token file holds every token of the line before the lexeme that overfills its table.
    {"HundredthLiteralIsError41", "PROGRAM p;\nBEGIN WRITE(" + NumberedLexemes(kLiterals, 100) + ");\n",
     Lex("Ошибка 41 ! Переполнение таблицы имен ! 11"), 1,
     "S1I1R12#S24S39R10" + NumberedTokens(kLiterals, "R8", 99)},
    {"HundredthNumberIsError41", "PROGRAM p;\nBEGIN WRITE(" + NumberedLexemes(kNumbers, 100) + ");\n",
     Lex("Ошибка 41 ! Переполнение таблицы имен ! 11"), 1,
     "S1I1R12#S24S39R10" + NumberedTokens(kNumbers, "R6", 99)},
    {"HundredthNameIsError41", "PROGRAM p;\nVAR " + NumberedLexemes(kNames, 99) + " : INTEGER;\n",
     Lex("Ошибка 41 ! Переполнение таблицы имен ! 11"), 1, "S1I1R12#S6" + NumberedTokens(kNames, "R8", 98)},

    // Header and declarations
    {"MissingProgramIsError2", "VAR a : INTEGER; BEGIN END.", Syn("Ошибка 2  ! PROGRAM отсутствует ! 1"), 1,
     std::nullopt},
    {"ProgramNameMustBeAnIdentifierError5", "PROGRAM 5; BEGIN END.",
     Syn("Ошибка 5  ! Имя программы неверно ! 1"), 1, std::nullopt},
    {"ForgottenSemicolonBeforeVarIsError4", "PROGRAM p\nVAR a : INTEGER;",
     Syn("Ошибка 4  ! Отсутствует разделитель ! 2"), 1, std::nullopt},
    {"CommaAfterProgramNameIsError3", "PROGRAM p, VAR a : INTEGER;",
     Syn("Ошибка 3  ! Неверный разделитель ! 1"), 1, std::nullopt},
    {"OneTokenBeforeBeginIsPassedOver", "PROGRAM p; LABEL BEGIN END.", Success(true), 0, std::nullopt},
    {"TwoTokensBeforeBeginAreError6", "PROGRAM p; LABEL x; BEGIN END.",
     Syn("Ошибка 6  ! Объявление переменных отсутствует ! 1"), 1, std::nullopt},
    {"VarWithoutNameIsError8", "PROGRAM p; VAR BEGIN END.", Syn("Ошибка 8  ! Отсутствует идентификатор ! 1"),
     1, std::nullopt},
    {"TypeThatIsNoKeywordIsError1", "PROGRAM p; VAR a : 5;", Syn("Ошибка 1  ! Неверный тип ! 1"), 1,
     std::nullopt},
    {"ArrayWithParenthesisIsError3", "PROGRAM p; VAR a : ARRAY(5) OF CHAR;",
     Syn("Ошибка 3  ! Неверный разделитель ! 1"), 1, std::nullopt},
    {"ArrayWithoutBracketIsError4", "PROGRAM p; VAR a : ARRAY 5] OF CHAR;",
     Syn("Ошибка 4  ! Отсутствует разделитель ! 1"), 1, std::nullopt},
    {"ArrayOfArrayIsError1", "PROGRAM p; VAR a : ARRAY[5] OF ARRAY;", Syn("Ошибка 1  ! Неверный тип ! 1"), 1,
     std::nullopt},
    {"ArrayWithoutOfIsError1", "PROGRAM p; VAR a : ARRAY[5] CHAR;", Syn("Ошибка 1  ! Неверный тип ! 1"), 1,
     std::nullopt},
    {"ArrayOfInsIsError1", "PROGRAM p; VAR a : ARRAY[5] OF INS;", Syn("Ошибка 1  ! Неверный тип ! 1"), 1,
     std::nullopt},
    {"ArrayBoundZeroIsError1", "PROGRAM p; VAR a : ARRAY[0] OF CHAR;", Syn("Ошибка 1  ! Неверный тип ! 1"), 1,
     std::nullopt},
    {"ArrayBoundAbove65535IsError1", "PROGRAM p; VAR a : ARRAY[65536] OF CHAR;",
     Syn("Ошибка 1  ! Неверный тип ! 1"), 1, std::nullopt},
    {"ArrayBoundThatIsANameIsError1", "PROGRAM p; VAR a : ARRAY[CHAR] OF CHAR;",
     Syn("Ошибка 1  ! Неверный тип ! 1"), 1, std::nullopt},
    {"NameWithoutColonIsError4", "PROGRAM p; VAR a INTEGER;", Syn("Ошибка 4  ! Отсутствует разделитель ! 1"),
     1, std::nullopt},
    {"NameWithEqualsIsError3", "PROGRAM p; VAR a = INTEGER;", Syn("Ошибка 3  ! Неверный разделитель ! 1"), 1,
     std::nullopt},
    {"TypeWithoutSemicolonIsError4", "PROGRAM p; VAR a : INTEGER\nBEGIN END.",
     Syn("Ошибка 4  ! Отсутствует разделитель ! 2"), 1, std::nullopt},
    {"SyntaxErrorsCountLinesOfCommentsAndBlanks", "PROGRAM p;\n\n/* c */\nVAR a : 7;",
     Syn("Ошибка 1  ! Неверный тип ! 4"), 1, std::nullopt},

    // Program body
    {"EndOfFileAfterBeginIsError25", "PROGRAM p; BEGIN",
     SyntaxFailure("Ошибка 25 ! Конец файла отсутствует ! ", true), 1, std::nullopt},
    {"EndOfFileInVarSectionIsError25", "PROGRAM p; VAR a, ", Syn("Ошибка 25 ! Конец файла отсутствует ! "), 1,
     std::nullopt},
    {"EndFollowedBySemicolonIsError3", "PROGRAM p; BEGIN END;",
     SyntaxFailure("Ошибка 3  ! Неверный разделитель ! 1", true), 1, std::nullopt},
    {"EndAtEndOfFileIsError4", "PROGRAM p; BEGIN END",
     SyntaxFailure("Ошибка 4  ! Отсутствует разделитель ! 2", true), 1, std::nullopt},
    {"BeginAsStatementIsError22", "PROGRAM p; BEGIN BEGIN END.",
     SyntaxFailure("Ошибка 22 ! Отсутствует идентификатор или служебное слово! 1", true), 1, std::nullopt},
    {"KeywordThatIsNoStatementIsError22", "PROGRAM p;\nBEGIN\nWHILE",
     SyntaxFailure("Ошибка 22 ! Отсутствует идентификатор или служебное слово! 3", true), 1, std::nullopt},
    {"NumberStartingAStatementIsError17", "PROGRAM p; BEGIN 5 := 1; END.",
     SyntaxFailure("Ошибка 17 ! Присутствует разделитель ! 1", true), 1, std::nullopt},
    {"LiteralStartingAStatementIsError17", "PROGRAM p; BEGIN 'a'; END.",
     SyntaxFailure("Ошибка 17 ! Присутствует разделитель ! 1", true), 1, std::nullopt},
    {"ProgramNameStartingAStatementIsError16", "PROGRAM p; BEGIN p := 1; END.",
     SyntaxFailure("Ошибка 16 ! Это же имя программы ! 1", true), 1, std::nullopt},
    {"VariableWithoutGeneratorIsError1", "PROGRAM p; VAR r : REAL; BEGIN r := 1; END.",
     Syn("Ошибка 1  ! Неверный тип ! 1"), 1, std::nullopt},
    {"ArrayOfWordStatementIsError1", "PROGRAM p; VAR w : ARRAY[2] OF WORD; BEGIN w[1] := 1; END.",
     Syn("Ошибка 1  ! Неверный тип ! 1"), 1, std::nullopt},
    {"NameLeftWithoutTypeIsError1", "PROGRAM p; VAR a, BEGIN a := 1; END.",
     Syn("Ошибка 1  ! Неверный тип ! 1"), 1, std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing test would describe its row by the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Carries no state; it ties the table to the test body below under a suite name of its own.
class FoundationCase : public testing::TestWithParam<Case> {};

// The row is compiled once and up to three results of that run are compared.
TEST_P(FoundationCase, Compiles) {
    const Case &c = GetParam();
    // DosText turns the row's UTF-8 and "\n" into the code page 866 and CR LF that the compiler
    // reads, so rows can be written as plain literals.
    CompileResult r = Compile(DosText(c.source));
    // Skipped for rows without a console text; the exit code may still be checked for them.
    if (c.console) {
        // EXPECT lets the test go on, so a wrong message is shown together with the exit code and
        // tokens, which help to find the phase at fault.
        EXPECT_EQ(r.console, *c.console);
    }
    // Keeps the -1 of the open rows from being compared as a real exit code.
    if (c.exitCode >= 0) {
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
    if (c.tokens) {
        // ASSERT ends the test here if there is no token file, because the next line dereferences
        // the optional.
        ASSERT_TRUE(r.tokens.has_value());
        // The text is compared whole, so a token or line mark too many after the expected ones
        // also fails.
        EXPECT_EQ(*r.tokens, *c.tokens);
    }
}

// The table is defined above and copied row by row into the tests, one test for each row.
INSTANTIATE_TEST_SUITE_P(Table, FoundationCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) {
                             // Gives names such as
                             // Table/FoundationCase.Compiles/UnderscoreIsError12; a repeated row
                             // name would be refused by GoogleTest.
                             return std::string(info.param.name);
                         });

// The data item of a literal holding a NUL byte writes that byte as a number. (A line feed ends the line,
// so it cannot stand in a literal.)
TEST(LiteralItem, NulIsWrittenAsANumber) {
    // The length 38 is given because a std::string built from the pointer alone would end at the
    // first NUL. It counts the escapes as one byte each, CR and LF included, and must be changed
    // with the text. The line end is already CR LF, so DosText is not used.
    CompileResult r = Compile(std::string("PROGRAM p; BEGIN END. 'a\0b' '\0' 'x\0'\r\n", 38));
    // Success(true) because the source has no VAR section; the loose literals after "END." do not
    // make it fail.
    EXPECT_EQ(r.console, Success(true));
    ASSERT_TRUE(r.asmText.has_value());
    // The literals take the items $1 to $3 in order of appearance, and the item after the last
    // literal, $4 here, reserves a byte. A NUL splits the quoted text: 'a', 0, 'b' and then the
    // closing '$'. The literal that is a lone NUL has no quoted part before the '$'.
    EXPECT_EQ(AsmBlock(*r.asmText, "\t\t$1\tdb\t'a',0,'b','$'", "\t\t$4\tdb\t?"),
              "\t\t$1\tdb\t'a',0,'b','$'\n\t\t$2\tdb\t0,'$'\n\t\t$3\tdb\t'x',0,'$'\n\t\t$4\tdb\t?\n");
}

// A variable's data item is named after it. A name that the assembler or the listing already gives a
// meaning (a register, an instruction, a directive, a segment or label of the frame, a numbered label), in
// any case of letters, is still a variable: its data item carries a "_".
TEST(ListingNames, GiveDataItemsWithAnUnderscore) {
    // The names mix cases to show that the comparison ignores them. To reach the listing a name
    // must also be a legal variable: at most eight letters and digits, no reserved word, and
    // neither p nor a, which the source uses itself.
    for (const char *name :
         {"ax",   "Ch",    "fS",    "cr0",    "LOOP",    "int",   "ptr",     "dup", "segment", "Main",
          "stsg", "EnCik", "endo1", "next12", "NOTERR3", "vvod7", "dalshe1", "c",   "St",      "TEST"}) {
        // A fresh program for each name keeps the items apart. The variable a comes first as a
        // control: its item keeps its plain name and gives the extracted block a fixed first line.
        CompileResult r =
            Compile(DosText(std::string("PROGRAM p; VAR a,\n") + name + " : INTEGER; BEGIN END.\n"));
        // The name is added to the messages because twenty programs run in one test. The console
        // must be that of success: such a name is no error in the source.
        EXPECT_EQ(r.console, Success()) << name;
        EXPECT_EQ(r.exitCode, 0) << name;
        // Guards the dereference below. A failure here ends the whole test, so the names after
        // this one are not tried.
        ASSERT_TRUE(r.asmText.has_value()) << name;
        // The underscore follows the spelling of the source, so Main becomes Main_ and not main_
        // or MAIN_. An INTEGER is a dw item.
        const std::string items = "\t\ta\tdw\t?\n\t\t" + std::string(name) + "_\tdw\t?\n";
        EXPECT_EQ(AsmBlock(*r.asmText, "\t\ta\tdw\t?", "\t\t" + std::string(name) + "_\tdw\t?"), items)
            << name;
    }
}

// The empty literal's data item is the "$" alone (the assembler refuses an empty string); its bytes are
// those of every other literal's item: the characters, none here, and the "$".
TEST(LiteralItem, EmptyLiteralIsTheDollarAlone) {
    // The second literal shows that the empty one takes a number of its own: 'a' is $2 and the
    // reserving item after it $3.
    CompileResult r = Compile(DosText("PROGRAM p; BEGIN WRITE('', 'a'); END.\n"));
    EXPECT_EQ(r.console, Success(true));
    ASSERT_TRUE(r.asmText.has_value());
    // The block is compared as one text, so an empty pair of quotes before the '$', or a missing
    // item between $1 and $3, would fail.
    EXPECT_EQ(AsmBlock(*r.asmText, "\t\t$1\tdb\t'$'", "\t\t$3\tdb\t?"),
              "\t\t$1\tdb\t'$'\n\t\t$2\tdb\t'a','$'\n\t\t$3\tdb\t?\n");
}

} // namespace
