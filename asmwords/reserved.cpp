#include "asmwords/reserved.h"

#include <algorithm>
#include <iterator>

static const std::string_view kReservedWords[] = {
#include "reserved_words.inc"
};

// The longest word of the table has 8 letters; longer names are never reserved.
static constexpr size_t kLongestWord = 8;

bool IsAssemblerReservedWord(std::string_view word) {
    if (word.empty() || word.size() > kLongestWord) return false;
    char upper[kLongestWord];
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords),
                              std::string_view(upper, word.size()));
}
