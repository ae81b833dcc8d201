// asm86 as a library: checking, encoding and the MZ file in a row, and the listing of the result.
#include "asm86.h"

#include "encode.h"
#include "mz.h"
#include "program.h"

#include <cstdio>

#ifndef PAS86_VERSION
#define PAS86_VERSION "0.0.0"
#endif

namespace asm86 {

namespace {

// The line map: every emitting line's offset and bytes.
void MapLines(const Program &p, const Encoded &e, std::vector<LineInfo> &lines) {
    size_t segment = 0;
    int32_t line = 0;
    size_t nextFar = 0;
    for (size_t i = 0; i < p.statements.size(); ++i) {
        const Statement &st = p.statements[i];
        // The line is carried from one statement to the next, because NextLine takes the previous
        // line and the running nextFar; so the call comes before the skip below.
        line = p.statementLines.NextLine(i, line, nextFar);
        if (st.kind == Statement::Kind::kSegment) segment = st.ref;
        // A line below 1 has no entry in lines, and the index line - 1 would fall before its
        // start.
        if (st.kind == Statement::Kind::kDefine || st.kind == Statement::Kind::kSegment || line < 1) continue;
        LineInfo &l = lines[line - 1];
        l.offset = e.statementAt[i];
        // A paragraph is 16 bytes: a segment at paragraph 2 and a statement at offset 5 give byte
        // 2 * 16 + 5 = 37 of the image.
        l.bytes = e.image.substr(e.paragraphs[segment] * 16 + e.statementAt[i], e.statementSize[i]);
    }
}

std::string Hex(uint32_t v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*X", digits, v);
    return b;
}

// Up to eight bytes a row; of a line of more than 32 bytes the first 24 and the count.
std::vector<std::string> ByteRows(const std::string &bytes) {
    std::vector<std::string> rows;
    std::string row;
    int inRow = 0;
    size_t count = bytes.size();
    // 32 bytes fill four rows, while 33 bytes give three rows of eight and a fourth that reads
    // "... (33 bytes)".
    size_t shown = count > 32 ? 24 : count;
    for (size_t k = 0; k < shown; ++k) {
        if (inRow) row += ' ';
        row += Hex(static_cast<unsigned char>(bytes[k]), 2);
        if (++inRow == 8) {
            rows.push_back(row);
            row.clear();
            inRow = 0;
        }
    }
    if (shown < count) {
        if (inRow) row += ' ';
        row += "... (" + std::to_string(count) + " bytes)";
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

} // namespace

Assembly Assemble(std::string_view source, bool lineMap) {
    Assembly a;
    CheckedSource checked = Check(source, lineMap);
    // Lines and segment names are taken before the first return, so the caller gets them for a
    // refused source too; paragraph and size stay 0 until the encoding succeeds.
    a.lines = std::move(checked.lines);
    for (const Segment &s : checked.program.segments) a.segments.push_back({s.name, 0, 0});
    if (!checked.errors.empty()) {
        a.errors = std::move(checked.errors);
        return a;
    }
    const Program &p = checked.program;
    Encoded e = Encode(p, lineMap);
    if (e.errors.empty() && e.relocations.size() > 0xFFFF)
        e.errors.push_back({0, "more than 65535 segment references"});
    if (!e.errors.empty()) {
        a.errors = std::move(e.errors);
        return a;
    }
    for (size_t s = 0; s < a.segments.size(); ++s) {
        a.segments[s].paragraph = e.paragraphs[s];
        a.segments[s].size = e.sizes[s];
    }
    // This must come before WriteMz, which is handed the encoded program by move.
    if (lineMap) MapLines(p, e, a.lines);
    MzLayout m;
    m.ss = e.paragraphs[p.stackSegment];
    // An 8086 stack grows downward, so the stack pointer starts at the stack's size.
    m.sp = p.stackSize;
    int startSegment = p.symbols[p.startSymbol].segment;
    m.cs = e.paragraphs[startSegment];
    m.ip = static_cast<uint32_t>(e.symbolAt[p.startSymbol]);
    a.executable = WriteMz(std::move(e), m);
    return a;
}

std::string FormatDiagnostic(std::string_view file, const Diagnostic &d) {
    std::string r(file);
    if (d.line > 0) {
        r += '(';
        r += std::to_string(d.line);
        r += ')';
    }
    r += ": error: ";
    r += d.message;
    return r;
}

std::string Listing(std::string_view file, const Assembly &a) {
    std::string out = "asm86 " PAS86_VERSION " listing of " + std::string(file) + "\r\n\r\n";
    out += " line  segment   offset  bytes                    source\r\n";
    for (const LineInfo &l : a.lines) {
        std::string segName, offs;
        std::vector<std::string> rows;
        // Segment is -1 outside any segment, so it is tested before it serves as an index.
        if (l.emits && l.segment >= 0) {
            segName = a.segments[l.segment].name;
            offs = Hex(l.offset, 4);
            rows = ByteRows(l.bytes);
        }
        char head[96];
        // The name is cut to eight characters to keep the columns in line; a full row of eight
        // bytes takes 23 of its 24 places.
        std::snprintf(head, sizeof head, "%5d  %-8.8s  %-6s  %-24s ", l.line, segName.c_str(), offs.c_str(),
                      rows.empty() ? "" : rows[0].c_str());
        // The source text is appended outside the fixed buffer, so a long line is not cut.
        out += head + l.text + "\r\n";
        for (size_t r = 1; r < rows.size(); ++r) {
            std::snprintf(head, sizeof head, "%5s  %-8s  %-6s  %-24s", "", "", "", rows[r].c_str());
            out += std::string(head) + "\r\n";
        }
    }
    return out;
}

} // namespace asm86
