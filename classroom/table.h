// The forms of a report: a table for the terminal and CSV for a spreadsheet, both UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One byte as a report shows a byte it cannot show as it is: \xNN, two upper-case hexadecimal digits.
std::string EscapedByte(unsigned char byte);

// Text, such as a file's name, as it may go to a terminal or a spreadsheet: UTF-8 as it is, but control
// bytes (below 20h, 7Fh), the C1 controls, the characters that break lines or turn the direction of text
// (U+2028, U+2029, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and bytes that are no UTF-8
// as \xNN each; nothing of it can move the cursor, change colours or start a new line.
std::string Printable(std::string_view text);

// Rows of cells, each cell made Printable, each column as wide as its widest cell (counted in
// characters), two spaces apart; the first row is the heading. Lines end with LF.
std::string TextTable(const std::vector<std::vector<std::string>> &rows);

// Rows as CSV, each cell made Printable: a cell that begins with "=", "+", "-" or "@" gets a "'" before
// it, so that no spreadsheet takes it for a formula; a cell holding a comma or a double quote is quoted,
// its quotes doubled; rows end with CR LF.
std::string CsvText(const std::vector<std::vector<std::string>> &rows);
