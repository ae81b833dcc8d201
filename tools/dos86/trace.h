// dos86 --trace: a line for every instruction the program runs, with its bytes, its text as Capstone
// writes it and the registers and flags after it; with the listing that `asm86 -l` wrote, also the
// number and text of the source line the instruction came from.
#pragma once

#include "dos86.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct ListingLine {
    unsigned number;
    std::string text; // UTF-8
};

// The source lines that hold code or data, by where their bytes lie in the load image.
struct Listing {
    std::map<uint32_t, ListingLine> lines;
};

// Reads a listing of asm86. Returns false with the reason when the file cannot be read or is none.
bool ReadListing(const std::string &path, Listing &listing, std::string &error);

// Runs the program as Dos86Run does, writing the trace to `out`; `listing` may be null.
Dos86Outcome TraceRun(const std::vector<uint8_t> &file, Dos86Keyboard &keyboard, Dos86Screen &screen,
                      const Dos86Limits &limits, std::FILE *out, const Listing *listing);
