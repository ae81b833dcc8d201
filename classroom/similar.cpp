#include "classroom/similar.h"

#include "classroom/batch.h"
#include "classroom/table.h"
#include "report/outputfiles.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <queue>

const char kSimilarHelp[] =
    "  --similar [OPTION...] [--] FILE...\n"
    "                 compare the programs by their tokens, with identifiers, numbers and literals\n"
    "                 all alike (renaming or respacing hides nothing): greedy string tiling finds\n"
    "                 their common runs of tokens; a pair's similarity is the share of both\n"
    "                 programs' tokens inside such runs. Prints the pairs at or above the threshold,\n"
    "                 most similar first, with the lines of both files that match. A program that\n"
    "                 does not compile takes part with the tokens its lexical phase wrote. The\n"
    "                 options come before the first FILE, each once; every word from there on is a\n"
    "                 FILE, even one that begins with \"-\" (\"--\" ends the options as well: write\n"
    "                 \"--similar -- *.pas\"). Each FILE must be a regular file of at most 4 MiB\n"
    "    --threshold=PERCENT  the least similarity shown (default 80)\n"
    "    --min-match=N        the least run of tokens that counts (default 8)\n"
    "    --jobs=N             programs read at once (default: one per processor)\n";

const char kSimilarHelpRussian[] =
    "  --similar [ПАРАМЕТР...] [--] ФАЙЛ...\n"
    "                 сравнить программы по лексемам, считая все идентификаторы, числа и литералы\n"
    "                 одинаковыми (переименование и пробелы ничего не скрывают): жадное покрытие\n"
    "                 плитками находит их общие цепочки лексем; сходство пары - доля лексем обеих\n"
    "                 программ внутри таких цепочек. Печатает пары со сходством не ниже порога,\n"
    "                 самые похожие первыми, с совпадающими строками обоих файлов. Программа, которая\n"
    "                 не компилируется, участвует лексемами, которые записала её лексическая фаза.\n"
    "                 Параметры идут до первого ФАЙЛА, каждый один раз; всякое слово с него и дальше\n"
    "                 считается ФАЙЛОМ, даже начинающееся с \"-\" (\"--\" тоже завершает параметры:\n"
    "                 пишите \"--similar -- *.pas\"). Каждый ФАЙЛ должен быть обычным файлом не\n"
    "                 больше 4 МиБ\n"
    "    --threshold=ПРОЦЕНТ  наименьшее показываемое сходство в процентах (по умолчанию 80)\n"
    "    --min-match=N        наименьшая учитываемая цепочка лексем (по умолчанию 8)\n"
    "    --jobs=N             программ, читаемых одновременно (по умолчанию: по одной на процессор)\n";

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

struct Pair {
    size_t first, second;
    double similarity;
    std::vector<Tile> tiles;
};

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
        hash = (hash - p.tokens[i] * power) * kBase + p.tokens[i + minMatch];
    }
    std::sort(p.windows.begin(), p.windows.end());
}

// Where a run of equal tokens may begin: a pair of equal windows whose tokens before differ (or one of
// them is the first). `reach` is the most the run can hold, until the end of either sequence, before its
// length is known; `exact` once it is known, the tokens then all equal.
struct Candidate {
    uint32_t a, b, reach;
    bool exact;
};

// Candidates kept for one pair of programs at most: only programs made of a few statements repeated in
// every order come near it, and past it the rest is left out (a lower similarity, never a higher one).
constexpr size_t kMaxCandidates = size_t{1} << 20;

// The token before a window, 256 for the first window: windows with the same one extend a run that
// begins earlier and are no beginning.
uint32_t Before(const std::vector<uint8_t> &tokens, uint32_t at) {
    return at == 0 ? 256u : tokens[at - 1];
}

// The windows of one hash in one program, by the token before them.
std::vector<std::pair<uint32_t, uint32_t>> ByTokenBefore(const std::vector<std::pair<uint64_t, uint32_t>> &w,
                                                         size_t from, size_t to,
                                                         const std::vector<uint8_t> &tokens) {
    std::vector<std::pair<uint32_t, uint32_t>> group;
    for (size_t k = from; k < to; ++k) group.emplace_back(Before(tokens, w[k].second), w[k].second);
    std::sort(group.begin(), group.end());
    return group;
}

// Pairs the windows of one hash whose tokens before differ; those with the same are skipped a range at
// a time, so that a program of one line repeated costs no more than its length.
void PairGroup(const std::vector<std::pair<uint32_t, uint32_t>> &ga,
               const std::vector<std::pair<uint32_t, uint32_t>> &gb, size_t sizeA, size_t sizeB,
               std::vector<Candidate> &out) {
    auto add = [&](uint32_t s, uint32_t t) {
        if (out.size() >= kMaxCandidates) return;
        out.push_back({s, t, static_cast<uint32_t>(std::min(sizeA - s, sizeB - t)), false});
    };
    for (const auto &[before, s] : ga) {
        // The windows of `gb` with the same token before, none for the first window.
        auto sameFrom = std::lower_bound(gb.begin(), gb.end(), std::make_pair(before, uint32_t{0}));
        auto sameTo = std::upper_bound(gb.begin(), gb.end(), std::make_pair(before, UINT32_MAX));
        if (before == 256) sameFrom = sameTo = gb.end();
        for (auto q = gb.begin(); q != sameFrom && out.size() < kMaxCandidates; ++q) add(s, q->second);
        for (auto q = sameTo; q != gb.end() && out.size() < kMaxCandidates; ++q) add(s, q->second);
    }
}

// Every beginning of a common run, found by pairing equal windows.
std::vector<Candidate> RunStarts(const Program &x, const Program &y) {
    std::vector<Candidate> starts;
    const auto &wa = x.windows, &wb = y.windows;
    size_t i = 0, j = 0;
    while (i < wa.size() && j < wb.size() && starts.size() < kMaxCandidates) {
        if (wa[i].first < wb[j].first) {
            ++i;
        } else if (wb[j].first < wa[i].first) {
            ++j;
        } else {
            size_t iEnd = i, jEnd = j;
            while (iEnd < wa.size() && wa[iEnd].first == wa[i].first) ++iEnd;
            while (jEnd < wb.size() && wb[jEnd].first == wb[j].first) ++jEnd;
            PairGroup(ByTokenBefore(wa, i, iEnd, x.tokens), ByTokenBefore(wb, j, jEnd, y.tokens),
                      x.tokens.size(), y.tokens.size(), starts);
            i = iEnd;
            j = jEnd;
        }
    }
    return starts;
}

// The tokens of one sequence inside tiles; each leads to the first free one at or after it, so that a
// look along a run skips what is laid.
class Marks {
  public:
    explicit Marks(size_t size) : next_(size + 1) {
        for (size_t k = 0; k <= size; ++k) next_[k] = static_cast<uint32_t>(k);
    }
    bool Free(uint32_t at) const { return next_[at] == at; }
    uint32_t NextFree(uint32_t at) {
        while (next_[at] != at) {
            next_[at] = next_[next_[at]];
            at = next_[at];
        }
        return at;
    }
    void Mark(uint32_t at) { next_[at] = at + 1; }

  private:
    std::vector<uint32_t> next_;
};

// Lays the longest runs first. A candidate is looked along when it comes to the top: its parts that are
// free in both sequences and equal go back with their lengths, and one that is whole and free is laid;
// so the result is that of tiling pass by pass, longest match first. Among candidates of one length,
// those whose length is not known yet are looked at first, and then the run that begins first.
std::vector<Tile> LayTiles(std::vector<Candidate> starts, const std::vector<uint8_t> &a,
                           const std::vector<uint8_t> &b, uint32_t minMatch) {
    auto later = [](const Candidate &l, const Candidate &r) {
        if (l.reach != r.reach) return l.reach < r.reach;
        if (l.exact != r.exact) return l.exact;
        return l.a != r.a ? l.a > r.a : l.b > r.b;
    };
    std::priority_queue<Candidate, std::vector<Candidate>, decltype(later)> queue(later, std::move(starts));
    Marks marksA(a.size()), marksB(b.size());
    std::vector<Tile> tiles;
    while (!queue.empty()) {
        Candidate c = queue.top();
        queue.pop();
        if (c.reach < minMatch) continue;
        uint32_t k = 0;
        while (k < c.reach) {
            uint32_t s = c.a + k, t = c.b + k;
            if (!marksA.Free(s)) {
                k = marksA.NextFree(s) - c.a;
                continue;
            }
            if (!marksB.Free(t)) {
                k = marksB.NextFree(t) - c.b;
                continue;
            }
            // Free in both: the equal part that follows.
            uint32_t from = k;
            while (k < c.reach && marksA.Free(c.a + k) && marksB.Free(c.b + k) && a[c.a + k] == b[c.b + k])
                ++k;
            uint32_t length = k - from;
            if (c.exact && length == c.reach) {
                tiles.push_back({c.a, c.b, length});
                for (uint32_t m = 0; m < length; ++m) {
                    marksA.Mark(c.a + m);
                    marksB.Mark(c.b + m);
                }
                break;
            }
            if (length >= minMatch) queue.push({c.a + from, c.b + from, length, true});
            // Two free tokens that differ end the run.
            if (k < c.reach && marksA.Free(c.a + k) && marksB.Free(c.b + k)) break;
        }
    }
    return tiles;
}

double Similarity(const std::vector<Tile> &tiles, size_t sizeA, size_t sizeB) {
    uint64_t covered = 0;
    for (const Tile &t : tiles) covered += t.length;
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
    if (folder.empty()) return p;
    CompileInFolder(file, folder);
    std::string text;
    // The token file of a program of at most kMaxInputBytes; a few times as long at the most.
    if (ReadWholeFile(folder + "/" + kTokenFileName, text, 16 * kMaxInputBytes)) ReadTokens(text, p);
    RemoveJobFolder(folder);
    IndexWindows(p, minMatch);
    return p;
}

// "lines 3-9 ~ 4-10, 12-14 ~ 15-17": the tiles in the order of the first file, neighbours joined.
std::string MatchingLines(const Pair &pair, const std::vector<Program> &programs) {
    const Program &x = programs[pair.first], &y = programs[pair.second];
    std::vector<Tile> tiles = pair.tiles;
    std::sort(tiles.begin(), tiles.end(), [](const Tile &l, const Tile &r) { return l.a < r.a; });
    struct Range {
        uint32_t a0, a1, b0, b1;
    };
    std::vector<Range> ranges;
    for (const Tile &t : tiles) {
        Range r{x.lines[t.a], x.lines[t.a + t.length - 1], y.lines[t.b], y.lines[t.b + t.length - 1]};
        if (!ranges.empty()) {
            Range &last = ranges.back();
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
    std::vector<std::vector<Pair>> found(programs.size());
    uint32_t minMatch = static_cast<uint32_t>(options.minMatch);
    double threshold = static_cast<double>(options.threshold);
    ForEachJob(programs.size(), options.jobs, [&](size_t i) {
        const Program &x = programs[i];
        for (size_t j = i + 1; j < programs.size(); ++j) {
            const Program &y = programs[j];
            size_t na = x.tokens.size(), nb = y.tokens.size();
            // Even if the shorter program were all inside tiles.
            if (na + nb == 0 ||
                200.0 * static_cast<double>(std::min(na, nb)) / static_cast<double>(na + nb) < threshold)
                continue;
            std::vector<Tile> tiles = LayTiles(RunStarts(x, y), x.tokens, y.tokens, minMatch);
            double similarity = Similarity(tiles, na, nb);
            if (similarity >= threshold) found[i].push_back({i, j, similarity, std::move(tiles)});
        }
    });
    std::vector<Pair> pairs;
    for (auto &row : found)
        for (Pair &p : row) pairs.push_back(std::move(p));
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair &l, const Pair &r) { return l.similarity > r.similarity; });
    return pairs;
}

} // namespace

std::vector<Tile> TileSequences(const std::vector<uint8_t> &first, const std::vector<uint8_t> &second,
                                uint32_t minMatch) {
    Program x = Index(first, minMatch), y = Index(second, minMatch);
    return LayTiles(RunStarts(x, y), first, second, minMatch);
}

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
    EndScratch();
    if (EndedByHostFailure()) return 2;
    std::vector<Pair> pairs = SimilarPairs(programs, options);
    for (const Pair &p : pairs) {
        // Shown rounded down, so that no pair seems to reach a threshold it missed.
        std::printf("%3d%%  %s  %s\n      %s\n", static_cast<int>(p.similarity),
                    Printable(programs[p.first].file).c_str(), Printable(programs[p.second].file).c_str(),
                    MatchingLines(p, programs).c_str());
    }
    std::string count =
        pairs.empty() ? "no pair" : std::to_string(pairs.size()) + (pairs.size() == 1 ? " pair" : " pairs");
    std::printf("%s of %zu %s at %llu%% or more (runs of %llu tokens or more)\n", count.c_str(),
                programs.size(), programs.size() == 1 ? "program" : "programs", options.threshold,
                options.minMatch);
    return 0;
}
