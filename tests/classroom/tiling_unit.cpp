// Greedy string tiling of token sequences, against the classic pass-by-pass search written plainly.
#include "classroom/similar.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

// Each pass takes the longest runs free in both sequences, in the order of their starts, and lays those
// no earlier tile of the pass overlaps; passes go on while runs longer than the least are found.
std::vector<Tile> PlainTiling(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, uint32_t least) {
    std::vector<char> markA(a.size(), 0), markB(b.size(), 0);
    std::vector<Tile> tiles;
    uint32_t longest;
    do {
        longest = least;
        std::vector<Tile> found;
        for (uint32_t i = 0; i < a.size(); ++i)
            for (uint32_t j = 0; j < b.size(); ++j) {
                uint32_t k = 0;
                while (i + k < a.size() && j + k < b.size() && a[i + k] == b[j + k] && !markA[i + k] &&
                       !markB[j + k])
                    ++k;
                if (k > longest) {
                    found.clear();
                    longest = k;
                }
                if (k == longest) found.push_back({i, j, k});
            }
        for (const Tile &t : found) {
            bool free = true;
            for (uint32_t k = 0; k < t.length; ++k) free = free && !markA[t.a + k] && !markB[t.b + k];
            if (!free) continue;
            for (uint32_t k = 0; k < t.length; ++k) markA[t.a + k] = markB[t.b + k] = 1;
            tiles.push_back(t);
        }
    } while (longest > least);
    return tiles;
}

std::vector<Tile> Sorted(std::vector<Tile> tiles) {
    std::sort(tiles.begin(), tiles.end(),
              [](const Tile &l, const Tile &r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
    return tiles;
}

// Random sequences from few token kinds, so that they share many runs, some of them repeated; the second
// is the first with changes, as a copied program is.
TEST(Tiling, LaysTheTilesOfThePlainSearch) {
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        int kinds = 2 + round % 5;
        std::uniform_int_distribution<int> token(1, kinds), length(0, 120);
        std::vector<uint8_t> a(static_cast<size_t>(length(random)));
        for (uint8_t &t : a) t = static_cast<uint8_t>(token(random));
        std::vector<uint8_t> b = a;
        for (int change = round % 7; change > 0 && !b.empty(); --change) {
            size_t at = static_cast<size_t>(random() % b.size());
            if (random() % 2)
                b.erase(b.begin() + static_cast<long>(at));
            else
                b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(token(random)));
        }
        if (round % 3 == 0) std::reverse(b.begin(), b.end());
        uint32_t least = 2 + static_cast<uint32_t>(round % 6);
        EXPECT_EQ(Sorted(TileSequences(a, b, least)), Sorted(PlainTiling(a, b, least))) << "round " << round;
    }
}

// Programs of one line or a few lines over and over: every window equals hundreds of others, and the
// tiles must still be those of the plain search.
TEST(Tiling, RepeatedLinesTileAsThePlainSearchDoes) {
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        std::uniform_int_distribution<int> token(1, 4), period(1, 6);
        std::vector<uint8_t> line(static_cast<size_t>(period(random)));
        for (uint8_t &t : line) t = static_cast<uint8_t>(token(random));
        std::vector<uint8_t> a, b;
        for (int k = 0; k < 300 / static_cast<int>(line.size()); ++k)
            a.insert(a.end(), line.begin(), line.end());
        b = a;
        // A few lines changed or left out, and the two lengths apart.
        for (int change = round % 4; change > 0; --change)
            b[static_cast<size_t>(random() % b.size())] = static_cast<uint8_t>(token(random));
        b.resize(b.size() - static_cast<size_t>(random() % 40));
        if (round % 2) std::swap(a, b);
        uint32_t least = 2 + static_cast<uint32_t>(round % 7);
        EXPECT_EQ(Sorted(TileSequences(a, b, least)), Sorted(PlainTiling(a, b, least))) << "round " << round;
    }
}

TEST(Tiling, FindsNothingShorterThanTheLeastRun) {
    EXPECT_TRUE(TileSequences({1, 2, 3}, {1, 2, 3}, 4).empty());
    EXPECT_TRUE(TileSequences({}, {1, 2, 3}, 2).empty());
    EXPECT_EQ(TileSequences({1, 2, 3, 4}, {9, 1, 2, 3, 4}, 4), (std::vector<Tile>{{0, 1, 4}}));
}

} // namespace
