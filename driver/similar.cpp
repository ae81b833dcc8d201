/*
 * Finds pairs of programs that share long runs of equal tokens. RunSimilarCommand compiles the
 * files in parallel to get their token streams, then compares the pairs from memory. For a pair,
 * MaximalRuns merges two sorted window indexes into common runs, LayTiles chooses tiles that do
 * not overlap, and Similarity turns the covered tokens into a percentage. The indexes must be
 * built first, with the same minMatch that the later steps get. TileSequences gives the tiling
 * alone for two bare token sequences.
 */
#include "driver/similar.h"

#include "driver/batch.h"
#include "driver/outputfiles.h"

#include <algorithm>
#include <cstdio>
#include <queue>

const char kSimilarHelp[] =
    "  --similar [OPTION...] FILE...\n"
    "                 compare the programs by their tokens, with identifiers, numbers and literals\n"
    "                 all alike (renaming or respacing hides nothing): greedy string tiling finds\n"
    "                 their common runs of tokens; a pair's similarity is the share of both\n"
    "                 programs' tokens inside such runs. Prints the pairs at or above the threshold,\n"
    "                 most similar first, with the lines of both files that match. A program that\n"
    "                 does not compile takes part with the tokens its lexical phase wrote\n"
    "    --threshold=PERCENT  the least similarity shown (default 80)\n"
    "    --min-match=N        the least run of tokens that counts (default 8)\n"
    "    --jobs=N             programs read at once (default: one per processor)\n";

namespace {

constexpr unsigned long long kDefaultThreshold = 80;
constexpr unsigned long long kDefaultMinMatch = 8;
constexpr unsigned long long kMaxMinMatch = 1000;
constexpr unsigned long long kMaxJobs = 1024;

// Token codes: a reserved word keeps its number, a separator 100 + its number; identifiers, numbers and
// literals have one code each.
constexpr uint8_t kSeparatorBase = 100;
constexpr uint8_t kIdentifier = 200;
constexpr uint8_t kNumber = 201;
constexpr uint8_t kLiteral = 202;
// A reserved word or separator numbered 100 or more gets this code, so two such tokens compare
// equal whatever their numbers were.
constexpr uint8_t kUnknown = 255;

struct Options {
    unsigned long long threshold = kDefaultThreshold;
    unsigned long long minMatch = kDefaultMinMatch;
    unsigned jobs = 0;
    std::vector<std::string> files;
};

struct Program {
    std::string file;
    std::vector<uint8_t> tokens;
    std::vector<uint32_t> lines; // the source line of each token
    // The hash of every run of minMatch tokens with its position, sorted, for pairing runs quickly.
    std::vector<std::pair<uint64_t, uint32_t>> windows;
};

// first and second are positions in the list of programs, first the lower. In a tile, a counts
// tokens of the first program and b those of the second.
struct Pair {
    size_t first, second;
    double similarity;
    std::vector<Tile> tiles;
};

// An empty error means success. The failing branches set error and return false through the comma
// operator; options may then be partly filled and must not be used.
bool ParseOptions(const std::vector<std::string> &args, Options &options, std::string &error) {
    ParsedArgs parsed;
    error = ParseBatchArgs(args, {"threshold", "min-match", "jobs"}, {}, parsed);
    if (!error.empty()) return false;
    for (const auto &[name, value] : parsed.options) {
        unsigned long long n = 0;
        if (name == "threshold") {
            if (!ParseWholeNumber(value, 100, n))
                return error = "--threshold needs a percentage from 1 to 100", false;
            options.threshold = n;
        } else if (name == "min-match") {
            if (!ParseWholeNumber(value, kMaxMinMatch, n) || n < 2)
                return error = "--min-match needs a whole number of tokens from 2 to 1000", false;
            options.minMatch = n;
        } else if (name == "jobs") {
            if (!ParseWholeNumber(value, kMaxJobs, n))
                return error = "--jobs needs a whole number from 1 to 1024", false;
            options.jobs = static_cast<unsigned>(n);
        }
    }
    if (parsed.operands.empty()) return error = "--similar needs the programs to compare", false;
    options.files = parsed.operands;
    if (options.jobs == 0) options.jobs = DefaultJobs();
    return true;
}

// Reads a token file: a class letter and its number per token, "#" after every source line.
void ReadTokens(const std::string &text, Program &p) {
    uint32_t line = 1;
    for (size_t i = 0; i < text.size();) {
        char c = text[i++];
        if (c == '#') {
            ++line;
            continue;
        }
        unsigned n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            n = n * 10 + static_cast<unsigned>(text[i++] - '0');
        // The digits are already consumed here, so any other character, such as a line end, drops
        // out together with digits that follow it.
        if (c != 'S' && c != 'R' && c != 'I' && c != 'H' && c != 'L') continue;
        uint8_t code = kUnknown;
        if (c == 'S' && n < kSeparatorBase) code = static_cast<uint8_t>(n);
        if (c == 'R' && n < kIdentifier - kSeparatorBase) code = static_cast<uint8_t>(kSeparatorBase + n);
        if (c == 'I') code = kIdentifier;
        if (c == 'H') code = kNumber;
        if (c == 'L') code = kLiteral;
        p.tokens.push_back(code);
        p.lines.push_back(line);
    }
}

// Uses a rolling hash modulo 2^64, so moving on by one token costs the same for any minMatch. Ten
// tokens with minMatch 8 give windows at 0, 1 and 2; fewer than minMatch give none, and the
// program then matches nothing.
void IndexWindows(Program &p, uint32_t minMatch) {
    const uint64_t kBase = 1099511628211ull;
    if (p.tokens.size() < minMatch) return;
    uint64_t power = 1, hash = 0;
    for (uint32_t k = 0; k < minMatch; ++k) {
        hash = hash * kBase + p.tokens[k];
        if (k > 0) power *= kBase;
    }
    for (uint32_t i = 0;; ++i) {
        p.windows.emplace_back(hash, i);
        if (i + minMatch >= p.tokens.size()) break;
        // power is kBase to the power minMatch - 1. With minMatch 3 and B for kBase, t0*B*B + t1*B
        // + t2 loses its first term, is multiplied by B and gains t3.
        hash = (hash - p.tokens[i] * power) * kBase + p.tokens[i + minMatch];
    }
    std::sort(p.windows.begin(), p.windows.end());
}

// Every maximal common run of at least minMatch tokens, found by pairing equal windows.
std::vector<Tile> MaximalRuns(const Program &x, const Program &y, uint32_t minMatch) {
    std::vector<Tile> runs;
    const auto &wa = x.windows, &wb = y.windows;
    const auto &a = x.tokens, &b = y.tokens;
    size_t i = 0, j = 0;
    // Both lists are sorted by hash, so the side with the smaller hash moves on. Where hashes
    // agree the groups are paired in full: 3 windows against 4 give 12 candidates.
    while (i < wa.size() && j < wb.size()) {
        if (wa[i].first < wb[j].first) {
            ++i;
        } else if (wb[j].first < wa[i].first) {
            ++j;
        } else {
            size_t iEnd = i, jEnd = j;
            while (iEnd < wa.size() && wa[iEnd].first == wa[i].first) ++iEnd;
            while (jEnd < wb.size() && wb[jEnd].first == wb[j].first) ++jEnd;
            for (size_t p = i; p < iEnd; ++p)
                for (size_t q = j; q < jEnd; ++q) {
                    uint32_t s = wa[p].second, t = wb[q].second;
                    // A run that could start one token earlier is found from there.
                    if (s > 0 && t > 0 && a[s - 1] == b[t - 1]) continue;
                    // Different tokens can share a hash, so the windows themselves are compared.
                    // This stays in bounds because a window starts at least minMatch tokens before
                    // the end.
                    if (!std::equal(a.begin() + s, a.begin() + s + minMatch, b.begin() + t)) continue;
                    uint32_t length = minMatch;
                    while (s + length < a.size() && t + length < b.size() && a[s + length] == b[t + length])
                        ++length;
                    runs.push_back({s, t, length});
                }
            i = iEnd;
            j = jEnd;
        }
    }
    return runs;
}

// Lays the longest runs first; a run that overlaps tiles laid before gives its untouched parts back to
// the queue, so the result is that of tiling pass by pass, longest match first.
std::vector<Tile> LayTiles(std::vector<Tile> runs, size_t sizeA, size_t sizeB, uint32_t minMatch) {
    // The queue's top is the greatest element: the longest run, then the smallest a, then the
    // smallest b. Ties are thus settled the same way whatever the order of runs.
    auto shorter = [](const Tile &l, const Tile &r) {
        if (l.length != r.length) return l.length < r.length;
        return l.a != r.a ? l.a > r.a : l.b > r.b;
    };
    std::priority_queue<Tile, std::vector<Tile>, decltype(shorter)> queue(shorter, std::move(runs));
    std::vector<char> markedA(sizeA, 0), markedB(sizeB, 0);
    std::vector<Tile> tiles;
    while (!queue.empty()) {
        Tile t = queue.top();
        queue.pop();
        uint32_t free = 0;
        // k goes one step past the last token, where open is false, so that a free stretch
        // reaching the end is closed too.
        for (uint32_t k = 0; k <= t.length; ++k) {
            bool open = k < t.length && !markedA[t.a + k] && !markedB[t.b + k];
            if (open) {
                ++free;
                continue;
            }
            if (free == t.length) {
                tiles.push_back(t);
                for (uint32_t m = 0; m < t.length; ++m) markedA[t.a + m] = markedB[t.b + m] = 1;
            } else if (free >= minMatch) {
                // The piece waits its turn because a longer run may still be queued. With minMatch
                // 8 and tokens 9 to 11 of a run of 20 taken, pieces of 9 at offset 0 and of 8 at
                // offset 12 go back. A piece is shorter than its run, so the loop ends.
                queue.push({t.a + k - free, t.b + k - free, free});
            }
            free = 0;
        }
    }
    return tiles;
}

double Similarity(const std::vector<Tile> &tiles, size_t sizeA, size_t sizeB) {
    uint64_t covered = 0;
    for (const Tile &t : tiles) covered += t.length;
    // A covered token counts in both programs, hence 200: tiles of 48 tokens in all between
    // programs of 100 and 60 give 200 * 48 / 160 = 60. Two empty programs give 0, avoiding a
    // division by zero.
    return sizeA + sizeB == 0 ? 0 : 200.0 * static_cast<double>(covered) / static_cast<double>(sizeA + sizeB);
}

Program Index(const std::vector<uint8_t> &tokens, uint32_t minMatch) {
    Program p;
    p.tokens = tokens;
    IndexWindows(p, minMatch);
    return p;
}

// Reads a program's tokens by compiling it in a folder of its own.
Program ReadProgram(size_t index, const std::string &file, uint32_t minMatch) {
    Program p;
    p.file = file;
    std::string folder = JobFolder(index);
    // Without a folder the program keeps its place with no tokens, so positions in the list still
    // agree with the files given.
    if (folder.empty()) return p;
    CompileInFolder(file, folder);
    std::string text;
    if (ReadWholeFile(folder + "/" + kTokenFileName, text)) ReadTokens(text, p);
    IndexWindows(p, minMatch);
    return p;
}

// "lines 3-9 ~ 4-10, 12-14 ~ 15-17": the tiles in the order of the first file, neighbours joined.
std::string MatchingLines(const Pair &pair, const std::vector<Program> &programs) {
    const Program &x = programs[pair.first], &y = programs[pair.second];
    std::vector<Tile> tiles = pair.tiles;
    // LayTiles returns the tiles in the order laid, but the joining below compares only with the
    // last range.
    std::sort(tiles.begin(), tiles.end(), [](const Tile &l, const Tile &r) { return l.a < r.a; });
    struct Range {
        uint32_t a0, a1, b0, b1;
    };
    std::vector<Range> ranges;
    for (const Tile &t : tiles) {
        Range r{x.lines[t.a], x.lines[t.a + t.length - 1], y.lines[t.b], y.lines[t.b + t.length - 1]};
        if (!ranges.empty()) {
            Range &last = ranges.back();
            // Ranges join if they touch or overlap in both files: 3-9 ~ 4-10 and 10-12 ~ 11-13
            // become 3-12 ~ 4-13, while 10-12 ~ 40-42 stands alone. Only the second file needs a
            // lower bound, since the tiles are sorted by a.
            if (r.a0 <= last.a1 + 1 && r.b0 >= last.b0 && r.b0 <= last.b1 + 1) {
                last.a1 = std::max(last.a1, r.a1);
                last.b1 = std::max(last.b1, r.b1);
                continue;
            }
        }
        ranges.push_back(r);
    }
    auto span = [](uint32_t from, uint32_t to) {
        return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
    };
    std::string text = "lines ";
    for (size_t k = 0; k < ranges.size(); ++k)
        text += (k ? ", " : "") + span(ranges[k].a0, ranges[k].a1) + " ~ " + span(ranges[k].b0, ranges[k].b1);
    return text;
}

std::vector<Pair> SimilarPairs(const std::vector<Program> &programs, const Options &options) {
    // Job i writes only row i and the programs stay unchanged meanwhile, so the jobs need no lock.
    std::vector<std::vector<Pair>> found(programs.size());
    uint32_t minMatch = static_cast<uint32_t>(options.minMatch);
    double threshold = static_cast<double>(options.threshold);
    ForEachJob(programs.size(), options.jobs, [&](size_t i) {
        const Program &x = programs[i];
        for (size_t j = i + 1; j < programs.size(); ++j) {
            const Program &y = programs[j];
            // Programs of 100 and 60 tokens reach at most 200 * 60 / 160 = 75, so a threshold of
            // 80 spares them the costly tiling.
            size_t na = x.tokens.size(), nb = y.tokens.size();
            // Even if the shorter program were all inside tiles.
            if (na + nb == 0 ||
                200.0 * static_cast<double>(std::min(na, nb)) / static_cast<double>(na + nb) < threshold)
                continue;
            std::vector<Tile> tiles = LayTiles(MaximalRuns(x, y, minMatch), na, nb, minMatch);
            double similarity = Similarity(tiles, na, nb);
            if (similarity >= threshold) found[i].push_back({i, j, similarity, std::move(tiles)});
        }
    });
    std::vector<Pair> pairs;
    for (auto &row : found)
        for (Pair &p : row) pairs.push_back(std::move(p));
    // The rows were gathered in the order of the files, and a stable sort keeps that order among
    // equal similarities, however the jobs were timed.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair &l, const Pair &r) { return l.similarity > r.similarity; });
    return pairs;
}

} // namespace

std::vector<Tile> TileSequences(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second,
                                uint32_t minMatch) {
    Program x = Index(first, minMatch), y = Index(second, minMatch);
    return LayTiles(MaximalRuns(x, y, minMatch), first.size(), second.size(), minMatch);
}

// Returns 2 if the arguments, the input files or the scratch folder fail, otherwise 0, even when
// no pair is found.
int RunSimilarCommand(const std::vector<std::string> &args) {
    Options options;
    std::string error;
    if (!ParseOptions(args, options, error)) {
        std::fprintf(stderr, "pas86: %s\nTry 'pas86 --help'.\n", error.c_str());
        return 2;
    }
    if (!AllReadable(options.files)) return 2;
    if (!BeginScratch()) return 2;
    std::vector<Program> programs(options.files.size());
    uint32_t minMatch = static_cast<uint32_t>(options.minMatch);
    ForEachJob(options.files.size(), options.jobs,
               [&](size_t i) { programs[i] = ReadProgram(i, options.files[i], minMatch); });
    // The tokens and line numbers are in memory by now; the comparison reads no files.
    EndScratch();
    std::vector<Pair> pairs = SimilarPairs(programs, options);
    for (const Pair &p : pairs) {
        // Shown rounded down, so that no pair seems to reach a threshold it missed.
        std::printf("%3d%%  %s  %s\n      %s\n", static_cast<int>(p.similarity),
                    programs[p.first].file.c_str(), programs[p.second].file.c_str(),
                    MatchingLines(p, programs).c_str());
    }
    std::string count =
        pairs.empty() ? "no pair" : std::to_string(pairs.size()) + (pairs.size() == 1 ? " pair" : " pairs");
    std::printf("%s of %zu %s at %llu%% or more (runs of %llu tokens or more)\n", count.c_str(),
                programs.size(), programs.size() == 1 ? "program" : "programs", options.threshold,
                options.minMatch);
    return 0;
}
