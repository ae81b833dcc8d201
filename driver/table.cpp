/*
 * Lays out rows of UTF-8 cells as aligned text or as CSV. TextTable goes over the rows twice,
 * since padding needs the final column widths; CsvText needs one pass.
 */
#include "driver/table.h"

#include <algorithm>

// Skips continuation bytes (10xxxxxx), so a two-byte Cyrillic letter counts as one character.
static size_t Characters(const std::string &utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string TextTable(const std::vector<std::vector<std::string>> &rows) {
    std::vector<size_t> widths;
    for (const auto &row : rows) {
        // Rows may differ in length; the longest sets the number of columns.
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Characters(row[c]));
    }
    std::string text;
    for (const auto &row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(widths[c] - Characters(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

static std::string CsvCell(const std::string &cell) {
    // Other cells pass unchanged, while a "b" becomes "a ""b""".
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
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
