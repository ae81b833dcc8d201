#include "asmwords/reserved.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace {

constexpr std::string_view kReservedWords[] = {
#include "reserved_words.inc"
};

// The longest word of the table has 8 letters; longer names are never reserved.
constexpr size_t kLongestWord = 8;

// A word of up to eight bytes as one number, its first byte highest and zeros after its end: the numbers
// sort as the words do, so the table is searched by comparing numbers rather than texts.
constexpr uint64_t PackedWord(std::string_view word) {
    uint64_t key = 0;
    for (size_t i = 0; i < kLongestWord; ++i)
        key = key << 8 | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0u);
    return key;
}

constexpr auto kReservedKeys = [] {
    std::array<uint64_t, std::size(kReservedWords)> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = PackedWord(kReservedWords[i]);
    return keys;
}();
static_assert(std::is_sorted(kReservedKeys.begin(), kReservedKeys.end()), "the words are sorted");

} // namespace

bool IsAssemblerReservedWord(std::string_view word) {
    if (word.empty() || word.size() > kLongestWord) return false;
    char upper[kLongestWord];
    for (size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c == '\0') return false; // no word of the table holds one, and its number would end there
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return std::binary_search(kReservedKeys.begin(), kReservedKeys.end(),
                              PackedWord(std::string_view(upper, word.size())));
}

std::span<const uint64_t> AssemblerReservedKeys() {
    return kReservedKeys;
}
