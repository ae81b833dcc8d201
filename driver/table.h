// The forms of a report: a table for the terminal and CSV for a spreadsheet, both UTF-8.
#pragma once
#include <string>
#include <vector>

// Rows of cells, each column as wide as its widest cell (counted in characters), two spaces apart; the
// first row is the heading. Lines end with LF.
std::string TextTable(const std::vector<std::vector<std::string>> &rows);

// Rows as CSV: a cell holding a comma, a double quote, CR or LF is quoted, its quotes doubled; rows end
// with CR LF.
std::string CsvText(const std::vector<std::vector<std::string>> &rows);
