// Token codes and the token file "String.txt", through which the lexical phase hands the program to the
// syntax phase: a class letter (S keyword, R separator, I identifier, H number, L literal) and a decimal
// number per token, and the line mark "#" after every source line, all on one line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kKeywordCount = 51;
inline constexpr int kSeparatorCount = 16;

// Reserved words in upper case; keyword n is kKeywordTable[n - 1].
extern const char *const KeywordTable[kKeywordCount];
// Separator n is SeparatorTable[n - 1].
extern const char SeparatorTable[kSeparatorCount + 1];

struct MatchRecord {
    uint16_t Number;
    std::string ClassLetter;
};

extern MatchRecord KeywordMatch;
extern MatchRecord SeparatorMatch;
extern bool TokenFileOpen;

extern std::string CurrentToken;

// Creates "String.txt" (emptying an earlier one) before the first source line is read; error 13 when it
// cannot be created.
void CreateTokenFile();
// Flushes and closes the token file at the end of the lexical phase.
void FinishTokenFile();
void WriteToken(std::string_view text);
// Writes the token of class `classLetter` with the number n.
void WriteNumberedToken(const std::string &classLetter, unsigned n);
void WriteKeywordToken();
void WriteSeparatorToken();

// Opens the token file for reading; false when it cannot be opened.
bool OpenTokenFile();
void CloseTokenFile();
void NextToken();

// The class letter of CurrentToken, or 0 when it is empty.
char TokenClass();
// Removes the class letter of CurrentToken in place and returns the number that followed it (0 when the
// rest is not a number).
int StripTokenClass();
// The number that follows the class letter of CurrentToken, leaving the token as it is.
int TokenNumber();
