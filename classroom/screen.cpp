#include "classroom/screen.h"

#include "classroom/table.h"
#include "platform/cp866.h"

#include <algorithm>
#include <vector>

namespace {

const size_t kShownCharacters = 60;

// The text as compared: without CR bytes and without one LF at the very end.
std::string Comparable(std::string_view text, bool keepLineFeeds = true) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && (keepLineFeeds || c != '\n')) out += c;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Whether `screen` is `expected` with the keys of `echo` mixed in, in their order. The screen is walked
// once with the numbers of keys that can explain its prefix; they lie in a narrow band, walked alone.
bool EqualWithoutEcho(const std::string &screen, const std::string &echo, const std::string &expected) {
    if (echo.empty() || screen.size() != expected.size() + echo.size()) return false;
    std::vector<char> now(echo.size() + 2, 0), next(echo.size() + 2, 0);
    now[0] = 1;
    size_t low = 0, high = 0; // the band of key counts that may be live
    for (size_t i = 0; i < screen.size(); ++i) {
        size_t newLow = echo.size() + 1, newHigh = 0;
        for (size_t k = low; k <= high; ++k) {
            if (!now[k]) continue;
            now[k] = 0;
            size_t e = i - k;
            if (k < echo.size() && screen[i] == echo[k]) {
                next[k + 1] = 1;
                newLow = std::min(newLow, k + 1);
                newHigh = std::max(newHigh, k + 1);
            }
            if (e < expected.size() && screen[i] == expected[e]) {
                next[k] = 1;
                newLow = std::min(newLow, k);
                newHigh = std::max(newHigh, k);
            }
        }
        if (newLow > newHigh) return false;
        now.swap(next);
        low = newLow;
        high = newHigh;
    }
    return now[echo.size()] != 0;
}

// A line as shown in a report: UTF-8, control bytes as \xNN, long lines cut.
std::string Shown(std::string_view line) {
    std::string text;
    size_t shown = 0;
    for (char c : line) {
        if (++shown > kShownCharacters) {
            text += "...";
            break;
        }
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            text += EscapedByte(u);
        } else {
            text += Cp866ToUtf8(std::string_view(&c, 1));
        }
    }
    return "\"" + text + "\"";
}

// The line of the text that holds offset `at` (an offset at the end belongs to the last line).
std::string_view LineAt(std::string_view text, size_t at) {
    size_t start = at == 0 ? 0 : text.rfind('\n', at - 1);
    start = start == std::string_view::npos || at == 0 ? 0 : start + 1;
    size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

size_t LineNumber(std::string_view text, size_t at) {
    size_t n = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) n += text[i] == '\n';
    return n;
}

// Where the screen and the expected text part: the offsets in both, walking them side by side and, when
// `skip` is given, passing over the keys of the echo where the expected text does not go on with them.
void Divergence(const std::string &screen, const std::string &expected, const std::string *skip, size_t &s,
                size_t &e) {
    size_t k = 0;
    s = e = 0;
    while (s < screen.size()) {
        if (e < expected.size() && screen[s] == expected[e]) {
            ++s, ++e;
        } else if (skip != nullptr && k < skip->size() && screen[s] == (*skip)[k]) {
            ++s, ++k;
        } else {
            break;
        }
    }
}

// Says where the screen and the expected text part, in lines of the expected text: a line of it that the
// screen lacks, a line of the screen past its end, or the two lines that differ.
std::string Difference(const std::string &screen, const std::string &echo, const std::string &expected) {
    size_t s1, e1, s2, e2;
    Divergence(screen, expected, nullptr, s1, e1);
    Divergence(screen, expected, &echo, s2, e2);
    size_t s = e2 > e1 ? s2 : s1, e = e2 > e1 ? e2 : e1;
    auto at = [&](size_t offset) { return "line " + std::to_string(LineNumber(expected, offset)) + ": "; };
    bool screenEnded = s == screen.size(), expectedEnded = e == expected.size();
    if (screenEnded && !expectedEnded && expected[e] == '\n')
        return at(e + 1) + Shown(LineAt(expected, e + 1)) + " missing";
    if (screenEnded && (s == 0 || screen[s - 1] == '\n'))
        return at(e) + Shown(LineAt(expected, e)) + " missing";
    if (expectedEnded && !screenEnded && screen[s] == '\n')
        return "line " + std::to_string(LineNumber(expected, e) + 1) + ": " + Shown(LineAt(screen, s + 1)) +
               " more than expected";
    if (expectedEnded && (e == 0 || expected[e - 1] == '\n'))
        return at(e) + Shown(LineAt(screen, s)) + " more than expected";
    return at(e) + Shown(LineAt(screen, s)) + " instead of " + Shown(LineAt(expected, e));
}

} // namespace

ScreenComparison CompareScreen(std::string_view screen, std::string_view echo, std::string_view expected) {
    ScreenComparison result;
    std::string s = Comparable(screen), e = Comparable(expected), k = Comparable(echo, false);
    result.equal = s == e || EqualWithoutEcho(s, k, e);
    if (!result.equal) result.difference = Difference(s, k, e);
    return result;
}

bool IsUtf8BeyondAscii(std::string_view bytes) {
    bool beyond = false;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || (length == 2 && c < 0xC2) || i + length > bytes.size()) return false;
        for (size_t j = 1; j < length; ++j)
            if ((static_cast<unsigned char>(bytes[i + j]) & 0xC0) != 0x80) return false;
        beyond = beyond || length > 1;
        i += length;
    }
    return beyond;
}
