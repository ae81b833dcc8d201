// The reserved words as asm86 and the compiler look them up, against the list they are made from, read
// here line by line: every word in any case of its letters, and the names next to a word that are not.
#include "asmwords/reserved.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> ListedWords() {
    std::set<std::string> words;
    std::ifstream list(PAS86_RESERVED_WORDS_FILE);
    for (std::string line; std::getline(list, line);)
        if (!line.empty() && line[0] != '#') words.insert(line);
    return words;
}

// The word in upper case (0), lower case (1) or every second letter lower (2).
std::string Cased(std::string w, int how) {
    for (size_t i = 0; i < w.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        const bool lower = how == 1 || (how == 2 && i % 2 == 1);
        w[i] = static_cast<char>(lower ? std::tolower(c) : std::toupper(c));
    }
    return w;
}

TEST(ReservedWords, EveryListedWordInAnyCase) {
    const std::set<std::string> words = ListedWords();
    ASSERT_GT(words.size(), 100u);
    for (const std::string &w : words)
        for (int how : {0, 1, 2}) EXPECT_TRUE(IsAssemblerReservedWord(Cased(w, how))) << Cased(w, how);
}

// Each word lengthened, shortened, changed in its last byte, or with a byte that no name holds: reserved
// only where the list has that word too.
TEST(ReservedWords, NeighboursOfAWordOnlyWhereListed) {
    const std::set<std::string> words = ListedWords();
    for (const std::string &w : words) {
        const std::string neighbours[] = {w + "A",
                                          w + "0",
                                          "_" + w,
                                          w.substr(0, w.size() - 1),
                                          w.substr(1),
                                          w.substr(0, w.size() - 1) + static_cast<char>(w.back() + 1),
                                          w + std::string(1, '\0'),
                                          std::string(1, '\0') + w,
                                          w + "$",
                                          w + std::string(8, 'X')};
        for (const std::string &n : neighbours) {
            const bool listed = n.find('\0') == std::string::npos && words.count(n) > 0;
            EXPECT_EQ(IsAssemblerReservedWord(n), listed) << '"' << n << '"' << " beside " << w;
            EXPECT_EQ(IsAssemblerReservedWord(Cased(n, 1)), listed) << Cased(n, 1);
        }
    }
}

TEST(ReservedWords, NamesOfNoWord) {
    const char *const kNames[] = {"", "a1", "zz", "xyzzy", "movxyz", "__", "@@", "$", "ax_", "equ2"};
    const std::set<std::string> words = ListedWords();
    for (const char *n : kNames) EXPECT_EQ(IsAssemblerReservedWord(n), words.count(Cased(n, 0)) > 0) << n;
}

} // namespace
