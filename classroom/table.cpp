/*
 * Turns rows of cells into an aligned table or into CSV. TextTable and CsvText both pass each cell
 * through Printable first, so widths, padding and quoting work on text that no longer holds line
 * breaks or broken UTF-8. Printable walks its input with Utf8Character, keeps the characters it
 * accepts and spells out the bytes of the others with EscapedByte. No state is kept between calls.
 */
#include "classroom/table.h"

#include <algorithm>
#include <cstdint>

std::string EscapedByte(unsigned char byte) {
    const char *hex = "0123456789ABCDEF";
    return {'\\', 'x', hex[byte >> 4], hex[byte & 15]};
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text` (shortest form, no surrogate,
// at most U+10FFFF), or 0 when it begins with a byte that starts none; `code` receives the character.
size_t Utf8Character(std::string_view text, uint32_t &code) {
    // The caller must pass at least one byte; Printable does, as its index stays below the size.
    unsigned char c = static_cast<unsigned char>(text[0]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || length > text.size()) return 0;
    // The mask drops the length marker of the first byte: for D0 96 it leaves 10h, and 10h << 6 |
    // 16h gives U+0416.
    code = length == 1 ? c : c & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // An overlong form fails here: C0 80 decodes to 0, below the 80h that two bytes must reach.
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Characters that a terminal or an editor acts on instead of showing them.
bool Acting(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

size_t Characters(const std::string &utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The apostrophe goes in before the quoting, so it lands inside the quotes: =1,2 becomes "'=1,2".
// Line breaks need no quoting, as Printable has escaped them.
std::string CsvCell(const std::string &text) {
    std::string cell = Printable(text);
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@'))
        cell.insert(0, 1, '\'');
    if (cell.find_first_of(",\"") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        size_t length = Utf8Character(text.substr(i), code);
        if (length != 0 && !Acting(code)) {
            shown.append(text.substr(i, length));
            i += length;
            continue;
        }
        // A malformed byte has length 0 but must still move the scan on by one; a well-formed
        // acting character is escaped whole, U+200E as \xE2\x80\x8E.
        for (size_t k = 0; k < std::max<size_t>(length, 1); ++k)
            shown += EscapedByte(static_cast<unsigned char>(text[i + k]));
        i += std::max<size_t>(length, 1);
    }
    return shown;
}

std::string TextTable(const std::vector<std::vector<std::string>> &rows) {
    std::vector<std::vector<std::string>> shown;
    std::vector<size_t> widths;
    for (const auto &row : rows) {
        shown.emplace_back();
        for (const std::string &cell : row) shown.back().push_back(Printable(cell));
        // Rows may differ in length; the widths grow to the longest one.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Characters(shown.back()[c]));
    }
    std::string text;
    for (const auto &row : shown) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // The subtraction cannot wrap, as the width is the maximum over these same cells; 3
            // characters in a column of 5 get 4 spaces.
            if (c + 1 < row.size()) line += std::string(widths[c] - Characters(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

std::string CsvText(const std::vector<std::vector<std::string>> &rows) {
    std::string text;
    for (const auto &row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c) text += ',';
            text += CsvCell(row[c]);
        }
        text += "\r\n";
    }
    return text;
}
