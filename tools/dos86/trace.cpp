/*
 * Runs a program one step at a time and writes a line for each instruction completed, joined with
 * its source line if a listing is given. ReadListing turns the listing's rows into a map keyed by
 * offset in the load image. TraceRun saves the registers and bytes before an instruction, steps
 * the machine, and has WriteLine print them with the registers after it. WriteLine subtracts the
 * image's start from the address to look up the map, so both sides must agree on how segments are
 * laid out.
 */
#include "trace.h"

#include "platform/cp866.h"

#include <algorithm>
#include <capstone/capstone.h>
#include <cctype>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

// The columns of a listing row: line number, segment, offset, bytes, source (see asm86).
static constexpr size_t kNumberEnd = 5, kSegmentAt = 7, kSegmentEnd = 15, kOffsetAt = 17, kBytesAt = 25,
                        kSourceAt = 50;
static constexpr const char *kNotAListing = "not a listing of asm86";
// The processor clock is read once in this many calls of Run, to keep its cost out of the single
// step.
static constexpr uint64_t kClockEvery = 4096;

// Cuts columns `from` up to but not including `to` and trims the spaces. A row that is too short
// or blank there gives an empty string.
static std::string Field(const std::string &row, size_t from, size_t to) {
    if (row.size() <= from) return "";
    std::string f = row.substr(from, to - from);
    f.erase(0, f.find_first_not_of(' '));
    f.erase(f.find_last_not_of(' ') + 1);
    return f;
}

static bool ParseHex(const std::string &text, uint32_t &value) {
    // Eight digits are the most that fit in 32 bits. On failure `value` may hold a partial number.
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // Setting bit 20h turns A-F into a-f, so both cases parse: "1F" gives 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c))
                                                       ? c - '0'
                                                       : (c | 0x20) - 'a' + 10);
    }
    return true;
}

// The bytes a row shows: hex pairs, or "... (N bytes)" for the whole line's count.
static uint32_t BytesOfRow(const std::string &bytes, uint32_t &whole) {
    // "B8 05 00" returns 3 and leaves `whole` alone. "00 00 ... (300 bytes)" returns 2 and sets
    // `whole` to 300; the 5 skips "... (" to reach the number.
    size_t dots = bytes.find("... (");
    if (dots != std::string::npos)
        whole = static_cast<uint32_t>(std::strtoul(bytes.c_str() + dots + 5, nullptr, 10));
    std::istringstream in(bytes.substr(0, dots));
    std::string pair;
    uint32_t n = 0;
    while (in >> pair) ++n;
    return n;
}

// Works in two passes, because a segment's start depends on the full size of those before it:
// first the rows are collected, then the segments are placed and the rows entered in the map.
bool ReadListing(const std::string &path, Listing &listing, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    struct Row {
        unsigned number;
        std::string segment;
        uint32_t offset, bytes;
        std::string text;
    };
    std::vector<Row> rows;
    std::vector<std::string> order;
    std::map<std::string, uint32_t> size;
    std::string line;
    bool header = false;
    while (std::getline(in, line)) {
        // The file is opened in binary, so the CR of a CR LF line end is still there.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(" line  segment", 0) == 0) header = true;
        std::string number = Field(line, 0, kNumberEnd), bytes = Field(line, kBytesAt, kSourceAt - 1);
        uint32_t whole = 0;
        if (number.empty()) {
            // A row that goes on with the bytes of the line above.
            if (!rows.empty() && !bytes.empty()) {
                uint32_t n = BytesOfRow(bytes, whole);
                // A count for the whole line replaces the sum so far; otherwise the continued
                // bytes are added to it.
                rows.back().bytes = whole ? whole : rows.back().bytes + n;
            }
            continue;
        }
        std::string segment = Field(line, kSegmentAt, kSegmentEnd);
        uint32_t offset = 0;
        // Passes over headings and other lines that lack a decimal number, a segment name or a hex
        // offset.
        if (!std::all_of(number.begin(), number.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            segment.empty() || !ParseHex(Field(line, kOffsetAt, kBytesAt - 2), offset))
            continue;
        uint32_t n = BytesOfRow(bytes, whole);
        std::string text = line.size() > kSourceAt ? line.substr(kSourceAt) : "";
        std::replace(text.begin(), text.end(), '\t', ' ');
        text.erase(0, text.find_first_not_of(' '));
        rows.push_back({static_cast<unsigned>(std::stoul(number)), segment, offset, whole ? whole : n,
                        Cp866ToUtf8(text)});
        // Keeps the segments in order of first appearance, which the map would lose by sorting
        // names. The 0 marks the segment as seen; the sizes are worked out after the loop.
        if (!size.count(segment)) order.push_back(segment);
        size[segment] = 0;
    }
    // A segment ends where its furthest row ends, so the rows need not come in order of offset.
    for (const Row &r : rows) size[r.segment] = std::max(size[r.segment], r.offset + r.bytes);
    if (!header) {
        error = path + " is " + kNotAListing;
        return false;
    }
    // The segments lie in the image one after the other, each from a paragraph.
    std::map<std::string, uint32_t> start;
    uint32_t at = 0;
    for (const std::string &s : order) {
        start[s] = at;
        // Rounds up to a multiple of 16: a first segment of 23h bytes puts the next at 30h, and
        // that one's offset 4 at 34h in the image.
        at += (size[s] + 15) & ~15u;
    }
    // Rows without bytes are left out, since they would claim the address of the code that follows
    // them. If two rows share an address, the later one stays.
    for (const Row &r : rows)
        if (r.bytes != 0) listing.lines[start[r.segment] + r.offset] = {r.number, r.text};
    return true;
}

namespace {

// Holds one Capstone handle for 16-bit code. If it cannot be opened, the trace goes on and shows
// instructions as single "db" bytes.
class Disassembler {
  public:
    Disassembler() { ok_ = cs_open(CS_ARCH_X86, CS_MODE_16, &handle_) == CS_ERR_OK; }
    ~Disassembler() {
        if (ok_) cs_close(&handle_);
    }
    // The instruction's text and length; an opcode Capstone does not know shows as its first byte.
    std::string Text(const uint8_t *bytes, size_t size, uint16_t ip, size_t &length) {
        cs_insn *insn = nullptr;
        // Decodes at most one instruction. Passing `ip` as its address makes the targets of
        // relative jumps come out as offsets in the code segment.
        size_t count = ok_ ? cs_disasm(handle_, bytes, size, ip, 1, &insn) : 0;
        if (count == 0) {
            length = 1;
            char text[16];
            std::snprintf(text, sizeof text, "db 0x%02x", bytes[0]);
            return text;
        }
        length = insn->size;
        std::string text = std::string(insn->mnemonic) + (insn->op_str[0] ? " " : "") + insn->op_str;
        // The text has been copied by now, so Capstone's buffer can go.
        cs_free(insn, count);
        return text;
    }

  private:
    csh handle_ = 0;
    bool ok_ = false;
};

// `before` supplies the instruction's address, while the registers and flags printed are the
// machine's present ones. It must therefore be called before the next step.
void WriteLine(std::FILE *out, const Dos86Machine &machine, const Dos86Registers &before,
               const uint8_t *bytes, size_t length, const std::string &text, const Listing *listing,
               uint32_t imageStart) {
    Dos86Registers r = machine.Registers();
    std::string hex;
    for (size_t i = 0; i < length; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        hex += b;
    }
    std::fprintf(out,
                 "%04X:%04X  %-14s %-28s AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X SP=%04X "
                 "DS=%04X ES=%04X SS=%04X FL=%04X %c%c%c%c%c%c%c%c%c",
                 before.cs, before.ip, hex.c_str(), text.c_str(), r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp,
                 r.sp, r.ds, r.es, r.ss, r.flags, r.flags & 0x800 ? 'O' : '-', r.flags & 0x400 ? 'D' : '-',
                 r.flags & 0x200 ? 'I' : '-', r.flags & 0x100 ? 'T' : '-', r.flags & 0x80 ? 'S' : '-',
                 r.flags & 0x40 ? 'Z' : '-', r.flags & 0x10 ? 'A' : '-', r.flags & 0x4 ? 'P' : '-',
                 r.flags & 0x1 ? 'C' : '-');
    uint32_t linear = static_cast<uint32_t>(before.cs) * 16 + before.ip;
    // Below the image the unsigned subtraction would wrap around to a false key.
    if (listing != nullptr && linear >= imageStart) {
        // Matches the exact address, so when a source line yields several instructions, the first
        // shows its text and the later ones do not.
        auto line = listing->lines.find(linear - imageStart);
        if (line != listing->lines.end())
            std::fprintf(out, "  %u: %s", line->second.number, line->second.text.c_str());
    }
    std::fputc('\n', out);
}

} // namespace

Dos86Outcome TraceRun(const std::vector<uint8_t> &file, Dos86Keyboard &keyboard, Dos86Screen &screen,
                      const Dos86Limits &limits, std::FILE *out, const Listing *listing) {
    Dos86Machine machine;
    // Starts out as a host error that has not loaded, so a refused file returns at once with the
    // reason Load put in `fault`.
    Dos86Outcome outcome{Dos86Stop::kHostError, kDos86ExitHostError, {}, false, 0};
    if (!machine.Load(file.data(), file.size(), outcome.fault)) return outcome;
    outcome.loaded = true;
    machine.Attach(&keyboard, &screen);
    machine.SetStepBudget(limits.steps);
    // The load image follows the program segment prefix, which DS points at when the program starts.
    uint32_t imageStart = (static_cast<uint32_t>(machine.Registers().ds) + 0x10) * 16;
    Disassembler disassembler;
    std::clock_t used = 0;
    const double limit = static_cast<double>(limits.seconds) * CLOCKS_PER_SEC;
    std::clock_t beforeSlice = std::clock();
    // A repeated string instruction takes a step for each element: its line, written when it has
    // ended, shows the registers from before its first.
    Dos86Registers before{};
    uint8_t bytes[16];
    size_t length = 0;
    std::string text;
    bool begun = false;
    for (uint64_t calls = 1; !machine.Ended(); ++calls) {
        // Taken before the step, as the instruction may change its registers or even its own
        // bytes. While an instruction is unfinished, the first snapshot is kept.
        if (!begun) {
            before = machine.Registers();
            uint32_t linear = static_cast<uint32_t>(before.cs) * 16 + before.ip;
            for (uint32_t i = 0; i < sizeof bytes; ++i) bytes[i] = machine.ReadMemory(linear + i);
            text = disassembler.Text(bytes, sizeof bytes, before.ip, length);
        }
        uint64_t count = machine.Instructions();
        machine.Run(1);
        // An unchanged count means the step did not complete its instruction, as within a repeated
        // string instruction. The line is written when the count moves on.
        begun = machine.Instructions() == count && !machine.Ended();
        if (machine.Instructions() != count)
            WriteLine(out, machine, before, bytes, length, text, listing, imageStart);
        // Counts calls and not instructions, so a long repeated instruction is also held to the
        // time limit.
        if (calls % kClockEvery == 0) {
            std::clock_t now = std::clock();
            used += now - beforeSlice;
            beforeSlice = now;
            // A program that has already ended keeps its own result, even if it used up the time.
            if (!machine.Ended() && static_cast<double>(used) >= limit)
                machine.StopForTimeLimit(limits.seconds);
        }
    }
    // The machine has ended, so this call just fetches the reason it stopped.
    outcome.stop = machine.Run(0);
    outcome.exitCode = machine.ExitCode();
    outcome.fault = machine.Fault();
    outcome.instructions = machine.Instructions();
    return outcome;
}
