// pas86 --similar: finds programs that share most of their structure, by greedy string tiling of their
// token sequences with the numbers of identifiers, numbers and literals erased.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The lines of --help that describe --similar.
extern const char kSimilarHelp[];
extern const char kSimilarHelpRussian[]; // the same in Russian, UTF-8

// Runs the command on the arguments that follow "--similar" and returns the exit code: 0 when done, 2
// for wrong usage or a file that cannot be read.
int RunSimilarCommand(const std::vector<std::string> &args);

// A run of equal tokens: `length` tokens from position `a` of the first sequence and `b` of the second.
struct Tile {
    uint32_t a, b, length;
    bool operator==(const Tile &) const = default;
};

// Greedy string tiling: the longest common runs of at least `minMatch` tokens first, no token in two
// tiles. Returns the tiles in the order they were laid.
std::vector<Tile> TileSequences(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second,
                                uint32_t minMatch);
