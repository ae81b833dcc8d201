// asm86: assembles the 8086 assembly text that the pas86 compiler writes ("EndFil.asm") into a DOS MZ
// executable. The dialect is checked here; the machine code is encoded by fasm (flat assembler).
#include "fasm.h"
#include "source.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef PAS86_VERSION
#define PAS86_VERSION "0.0.0"
#endif

namespace {

constexpr int kExitOk = 0;
constexpr int kExitSource = 1;
constexpr int kExitIo = 2;

const char *const kHelp =
    "usage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm\n"
    "\n"
    "Assembles FILE.asm, the 8086 assembly text that the pas86 compiler writes (code page 866,\n"
    "CR LF lines), into a DOS MZ executable.\n"
    "\n"
    "options:\n"
    "  -o OUT.EXE   the executable to write (default: FILE with its extension replaced by .exe)\n"
    "  -l LISTING   also write a listing: every source line with its segment offset and bytes\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Errors in the source are reported on standard error as \"FILE(line): error: message\".\n"
    "The machine code is encoded by fasm (flat assembler): /usr/bin/fasm, or the program named\n"
    "by the environment variable ASM86_FASM.\n"
    "\n"
    "exit codes:\n"
    "  0  success: the executable was written\n"
    "  1  errors in the source: nothing is written and an old output file is removed\n"
    "  2  wrong command line, input/output failure, or fasm could not be run\n";

void Usage(const char *msg) {
    std::fprintf(stderr,
                 "asm86: %s\nusage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm (asm86 --help tells more)\n",
                 msg);
}

std::string DefaultOutput(const std::string &in) {
    size_t slash = in.find_last_of('/');
    size_t dot = in.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        dot != (slash == std::string::npos ? 0 : slash + 1))
        return in.substr(0, dot) + ".exe";
    return in + ".exe";
}

// The line number in fasm's "file [line]:" report line, or 0 when the line is no such report.
int FasmReportLine(std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    if (line.empty() || line.back() != ':') return 0;
    size_t open = line.rfind('[');
    if (open == std::string::npos) return 0;
    size_t close = line.find(']', open);
    if (close == std::string::npos || close == open + 1) return 0;
    int number = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        if (number > 10000000) return 0;
        number = number * 10 + (line[i] - '0');
    }
    return number;
}

std::string FasmMessage(std::string msg) {
    while (!msg.empty() && (msg.back() == '.' || msg.back() == ' ' || msg.back() == '\r')) msg.pop_back();
    if (msg == "relative jump out of range")
        return "jump out of range (conditional jumps and loop are short: -128 to +127 bytes)";
    if (msg == "assertion failed") return "segment larger than 64 KiB";
    return msg;
}

std::string Hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// The listing: line number, segment and offset, up to eight bytes per row, the source text.
std::string MakeListing(const std::string &file, const asm86::Translation &tr,
                        const asm86::ProbeOffsets &probes, const std::string &exe) {
    std::string out = "asm86 " PAS86_VERSION " listing of " + file + "\r\n\r\n";
    out += " line  segment   offset  bytes                    source\r\n";
    if (exe.size() < 32) return out;
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(exe[at]) |
                                     (static_cast<unsigned char>(exe[at + 1]) << 8));
    };
    uint32_t headerBytes = u16(8) * 16;
    std::vector<uint32_t> segStart;
    uint32_t pos = 0;
    for (uint32_t size : probes.segmentSizes) {
        segStart.push_back(pos);
        pos += (size + 15) & ~15u;
    }
    std::map<int, uint32_t> offsetOf;
    for (auto &[line, off] : probes.lineOffsets) offsetOf[line] = off;
    for (size_t i = 0; i < tr.listing.size(); ++i) {
        const asm86::ListingEntry &e = tr.listing[i];
        std::string segName, offs, bytes;
        std::vector<std::string> more;
        if (e.emits && e.segment >= 0 && e.segment < static_cast<int>(segStart.size()) &&
            offsetOf.count(e.line)) {
            uint32_t off = offsetOf[e.line];
            uint32_t end = probes.segmentSizes[e.segment];
            for (size_t j = i + 1; j < tr.listing.size(); ++j) {
                const asm86::ListingEntry &n = tr.listing[j];
                if (n.segment != e.segment) break;
                if (n.emits && offsetOf.count(n.line)) {
                    end = offsetOf[n.line];
                    break;
                }
            }
            segName = tr.segments[e.segment].name;
            offs = Hex(off, 4);
            std::string row;
            int inRow = 0;
            uint32_t count = end > off ? end - off : 0;
            uint32_t shown = count > 32 ? 24 : count;
            for (uint32_t k = 0; k < shown; ++k) {
                size_t at = headerBytes + segStart[e.segment] + off + k;
                if (inRow) row += ' ';
                row += at < exe.size() ? Hex(static_cast<unsigned char>(exe[at]), 2) : "??";
                if (++inRow == 8) {
                    more.push_back(row);
                    row.clear();
                    inRow = 0;
                }
            }
            if (shown < count) {
                if (inRow) row += ' ';
                row += "... (" + std::to_string(count) + " bytes)";
            }
            if (!row.empty()) more.push_back(row);
            if (!more.empty()) {
                bytes = more.front();
                more.erase(more.begin());
            }
        }
        char head[96];
        std::snprintf(head, sizeof head, "%5d  %-8.8s  %-6s  %-24s ", e.line, segName.c_str(), offs.c_str(),
                      bytes.c_str());
        out += head + e.text + "\r\n";
        for (auto &r : more) {
            std::snprintf(head, sizeof head, "%5s  %-8s  %-6s  %-24s", "", "", "", r.c_str());
            out += std::string(head) + "\r\n";
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    std::string input, output, listing;
    bool haveOutput = false, haveListing = false, endOpts = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!endOpts && a == "--help") {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        if (!endOpts && a == "--version") {
            std::puts("asm86 " PAS86_VERSION);
            return kExitOk;
        }
        if (!endOpts && a == "--") {
            endOpts = true;
            continue;
        }
        if (!endOpts && (a == "-o" || a == "-l")) {
            if (i + 1 >= argc) {
                Usage((a + " needs a file name").c_str());
                return kExitIo;
            }
            if (a == "-o") {
                if (haveOutput) {
                    Usage("-o given twice");
                    return kExitIo;
                }
                output = argv[++i];
                haveOutput = true;
            } else {
                if (haveListing) {
                    Usage("-l given twice");
                    return kExitIo;
                }
                listing = argv[++i];
                haveListing = true;
            }
            continue;
        }
        if (!endOpts && a.size() > 1 && a[0] == '-') {
            Usage(("unknown option " + a).c_str());
            return kExitIo;
        }
        if (!input.empty()) {
            Usage("only one source file can be given");
            return kExitIo;
        }
        input = a;
    }
    if (input.empty()) {
        Usage("no source file given");
        return kExitIo;
    }
    if (!haveOutput) output = DefaultOutput(input);
    if (output.empty() || (haveListing && listing.empty())) {
        Usage("empty file name");
        return kExitIo;
    }

    std::string bytes, err;
    if (!asm86::ReadFile(input, bytes, err)) {
        std::fprintf(stderr, "asm86: cannot read %s: %s\n", input.c_str(), err.c_str());
        return kExitIo;
    }
    std::vector<std::string> lines = asm86::SplitLines(bytes);
    asm86::Translation tr = asm86::Translate(lines, haveListing);

    auto failSource = [&]() {
        unlink(output.c_str());
        if (haveListing) unlink(listing.c_str());
        return kExitSource;
    };
    if (!tr.errors.empty()) {
        for (const auto &d : tr.errors) {
            if (d.line > 0)
                std::fprintf(stderr, "%s(%d): error: %s\n", input.c_str(), d.line, d.message.c_str());
            else
                std::fprintf(stderr, "%s: error: %s\n", input.c_str(), d.message.c_str());
        }
        return failSource();
    }

    asm86::TempDir dir;
    if (!dir.Create(err)) {
        std::fprintf(stderr, "asm86: %s\n", err.c_str());
        return kExitIo;
    }
    if (!asm86::WriteFile(dir.Path(asm86::TempDir::kSource), tr.fasmSource, err)) {
        std::fprintf(stderr, "asm86: cannot write the temporary file: %s\n", err.c_str());
        return kExitIo;
    }
    asm86::FasmResult fr = asm86::RunFasm(dir);
    if (!fr.started) {
        std::fprintf(stderr, "asm86: cannot run fasm (%s): %s\n", asm86::FasmProgram().c_str(),
                     fr.startError.c_str());
        return kExitIo;
    }
    if (fr.signal) {
        std::fprintf(stderr, "asm86: fasm (%s) ended by signal %d\n", asm86::FasmProgram().c_str(),
                     fr.signal);
        return kExitIo;
    }
    if (fr.exitCode != 0) {
        // fasm reports "file [line]:", the line, "processed: ...", "error: message."
        int fasmLine = 0;
        std::string message;
        size_t p = 0;
        while (p < fr.err.size()) {
            size_t e = fr.err.find('\n', p);
            std::string l = fr.err.substr(p, e == std::string::npos ? std::string::npos : e - p);
            p = e == std::string::npos ? fr.err.size() : e + 1;
            if (fasmLine == 0) fasmLine = FasmReportLine(l);
            if (l.rfind("error: ", 0) == 0) message = l.substr(7);
        }
        if (message.empty()) {
            std::fprintf(stderr, "asm86: fasm (%s) failed with exit code %d: %s%s\n",
                         asm86::FasmProgram().c_str(), fr.exitCode, fr.err.c_str(), fr.out.c_str());
            return kExitIo;
        }
        int srcLine = fasmLine >= 1 && fasmLine <= static_cast<int>(tr.fasmLineToSource.size())
                          ? tr.fasmLineToSource[fasmLine - 1]
                          : 0;
        if (srcLine > 0)
            std::fprintf(stderr, "%s(%d): error: %s\n", input.c_str(), srcLine, FasmMessage(message).c_str());
        else
            std::fprintf(stderr, "%s: error: %s\n", input.c_str(), FasmMessage(message).c_str());
        return failSource();
    }
    std::string exe;
    if (!asm86::ReadFile(dir.Path(asm86::TempDir::kOutput), exe, err)) {
        std::fprintf(stderr, "asm86: fasm wrote no executable: %s\n", err.c_str());
        return kExitIo;
    }
    if (!asm86::WriteFile(output, exe, err)) {
        std::fprintf(stderr, "asm86: cannot write %s: %s\n", output.c_str(), err.c_str());
        return kExitIo;
    }
    if (haveListing) {
        asm86::ProbeOffsets probes;
        asm86::ParseProbeOutput(fr.out, probes);
        if (!asm86::WriteFile(listing, MakeListing(input, tr, probes, exe), err)) {
            std::fprintf(stderr, "asm86: cannot write %s: %s\n", listing.c_str(), err.c_str());
            unlink(output.c_str());
            return kExitIo;
        }
    }
    return kExitOk;
}
