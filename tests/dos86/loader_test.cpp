// Loading executables: relocations across several segments, and files that are not sound executables,
// each refused with one line and exit code 126.
#include "harness.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Two code segments and two data segments; the second of each lies at a non-zero paragraph, so the
// far call and the data references only work when every relocation was applied.
constexpr const char *kSegmentsSource = "format MZ\n"
                                        "entry main:start\n"
                                        "stack 100h\n"
                                        "segment first\n"
                                        "        db 40 dup 0\n"
                                        "segment main\n"
                                        "start:  mov ax, second\n"
                                        "        mov ds, ax\n"
                                        "        call far helper:print\n"
                                        "        mov ax, 4C03h\n"
                                        "        int 21h\n"
                                        "segment helper\n"
                                        "print:  mov dx, text\n"
                                        "        mov ah, 9\n"
                                        "        int 21h\n"
                                        "        retf\n"
                                        "segment second\n"
                                        "        db 20 dup 0\n"
                                        "text    db 'second segment$'\n";

// Reads a little-endian word: bytes 34 12 give 0x1234. There is no bounds check, so at + 1 must
// lie inside the file.
uint16_t Word(const std::vector<uint8_t> &b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// The counterpart of Word, low byte first. It overwrites two bytes and never grows the file.
void PutWord(std::vector<uint8_t> &b, size_t at, uint16_t value) {
    b[at] = static_cast<uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<uint8_t>(value >> 8);
}

// Gives a grown or shrunk image its page counts back, so that only the intended fault remains.
void FixSizeFields(std::vector<uint8_t> &b) {
    // An MZ header stores the size as bytes in the last 512-byte page and a page count rounded up.
    // For 700000 bytes that is 96 and 1368; an exact multiple gives 0, which stands for a full
    // last page.
    PutWord(b, 2, static_cast<uint16_t>(b.size() % 512));
    PutWord(b, 4, static_cast<uint16_t>((b.size() + 511) / 512));
}

// One way to damage a good executable. spoil edits the bytes in place, and message is just the
// beginning of the expected complaint, after the "dos86: prog.exe: " prefix.
struct BadFileCase {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> spoil;
    const char *message;
};

// Apart from the rows that replace or resize the file, each row changes one word of the header: 2
// and 4 hold the size, 6 the relocation count, 8 the header size in 16-byte paragraphs, 0x0A the
// extra memory, 0x14 the initial IP and 0x18 the offset of the relocation table. So 0xFFFF at 8
// means 65535 * 16 = 1048560 bytes. A relocation entry is an offset followed by a segment, hence
// the + 2 that reaches the segment of the first one.
const BadFileCase kBadFiles[] = {
    {"Empty", [](std::vector<uint8_t> &b) { b.clear(); }, "not an MZ executable (no MZ signature)"},
    {"TextFile",
     [](std::vector<uint8_t> &b) {
         b.assign({'h', 'e', 'l', 'l', 'o', '\n'});
     },
     "not an MZ executable (no MZ signature)"},
    {"ShortHeader", [](std::vector<uint8_t> &b) { b.resize(20); },
     "truncated executable: the MZ header needs 28 bytes, the file has 20"},
    {"TruncatedImage", [](std::vector<uint8_t> &b) { b.resize(b.size() - 3); },
     "truncated executable: the header declares"},
    {"NoPages", [](std::vector<uint8_t> &b) { PutWord(b, 4, 0); },
     "bad MZ header: the file size is given as 0 pages"},
    {"LastPageTooLong", [](std::vector<uint8_t> &b) { PutWord(b, 2, 600); },
     "bad MZ header: last page holds 600 bytes (at most 511)"},
    {"HeaderTooShort", [](std::vector<uint8_t> &b) { PutWord(b, 8, 1); },
     "bad MZ header: header size of 16 bytes"},
    {"HeaderLongerThanFile", [](std::vector<uint8_t> &b) { PutWord(b, 8, 0xFFFF); },
     "bad MZ header: header size of 1048560 bytes"},
    {"RelocationTableOutsideFile", [](std::vector<uint8_t> &b) { PutWord(b, 0x18, 0xFFF0); },
     "bad MZ header: the relocation table lies outside the file"},
    {"TooManyRelocations", [](std::vector<uint8_t> &b) { PutWord(b, 6, 0xFFFF); },
     "bad MZ header: the relocation table lies outside the file"},
    {"RelocationOutsideImage", [](std::vector<uint8_t> &b) { PutWord(b, Word(b, 0x18) + 2, 0x8000); },
     "bad MZ header: relocation 1 points outside the load image"},
    {"EntryOutsideImage", [](std::vector<uint8_t> &b) { PutWord(b, 0x14, 0xFFF0); },
     "bad MZ header: the entry point lies outside the load image"},
    {"ExtraMemoryTooLarge", [](std::vector<uint8_t> &b) { PutWord(b, 0x0A, 0xFFFF); },
     "executable too large"},
    {"ImageTooLarge",
     [](std::vector<uint8_t> &b) {
         b.resize(700000);
         // Without this the header would still declare the small image, and the added bytes would
         // count as data after it, which the loader ignores.
         FixSizeFields(b);
     },
     "executable too large: the image of"},
};

// Keeps GoogleTest from dumping the raw bytes of the std::function in a failure message.
void PrintTo(const BadFileCase &c, std::ostream *out) {
    *out << c.name;
}

class BadFile : public testing::TestWithParam<BadFileCase> {};

// Assembles a sound program afresh for each row, spoils its bytes, writes them back under the same
// name and runs it. The program must not start at all, hence the empty standard output.
TEST_P(BadFile, RefusedWithOneLine) {
    ScratchDir dir;
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", kSegmentsSource, diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    std::vector<uint8_t> bytes = ReadBytes(exe);
    // The relocation rows alter the table or its count, and one writes into the first entry, which
    // has to exist.
    ASSERT_GT(Word(bytes, 6), 0) << "the fixture needs relocations";
    GetParam().spoil(bytes);
    WriteBytes(exe, bytes);
    RunResult r = RunDos86(dir, "prog.exe", "");
    EXPECT_EQ(r.exitCode, 126);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests for a prefix, so numbers that depend on the fixture's size may
    // follow the expected text.
    EXPECT_EQ(r.err.rfind(std::string("dos86: prog.exe: ") + GetParam().message, 0), 0u) << r.err;
    // The first line feed must also be the last character, which means exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

// The names serve as test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Dos86, BadFile, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase> &info) { return info.param.name; });

// The text shows that both the far call and the DS reference were relocated. Exit code 3 comes
// from 4C03h after the call, so it also shows that the far return came back to the right segment.
TEST(Loader, RelocatesEverySegment) {
    ScratchDir dir;
    std::string diagnostics;
    ASSERT_FALSE(Assemble(dir, "prog.exe", kSegmentsSource, diagnostics).empty()) << diagnostics;
    RunResult r = RunDos86(dir, "prog.exe", "");
    EXPECT_EQ(r.out, "second segment");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 3);
}

// DOS takes either byte order of the signature.
TEST(Loader, AcceptsZmSignature) {
    ScratchDir dir;
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", kSegmentsSource, diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    std::vector<uint8_t> bytes = ReadBytes(exe);
    // Only the two signature bytes are swapped; the rest of the header stays valid, so the program
    // must run as usual.
    bytes[0] = 'Z';
    bytes[1] = 'M';
    WriteBytes(exe, bytes);
    RunResult r = RunDos86(dir, "prog.exe", "");
    EXPECT_EQ(r.out, "second segment");
    EXPECT_EQ(r.exitCode, 3);
}

// Overlay data after the declared image is not loaded and does no harm.
TEST(Loader, IgnoresDataAfterImage) {
    ScratchDir dir;
    std::string diagnostics;
    std::string exe = Assemble(dir, "prog.exe", kSegmentsSource, diagnostics);
    ASSERT_FALSE(exe.empty()) << diagnostics;
    std::vector<uint8_t> bytes = ReadBytes(exe);
    // The size fields are left as fasm wrote them, which puts the 5000 new bytes beyond the
    // declared image.
    bytes.resize(bytes.size() + 5000, 0xCC);
    WriteBytes(exe, bytes);
    RunResult r = RunDos86(dir, "prog.exe", "");
    EXPECT_EQ(r.out, "second segment");
    EXPECT_EQ(r.exitCode, 3);
}

// The reason after the name is the system's own text for a missing file, and the exit code is the
// same 126 as for a damaged one.
TEST(Loader, MissingFile) {
    ScratchDir dir;
    RunResult r = RunDos86(dir, "absent.exe", "");
    EXPECT_EQ(r.exitCode, 126);
    EXPECT_EQ(r.err, "dos86: cannot open absent.exe: No such file or directory\n");
}

// On Linux a directory can be opened for reading and fails only at the first read, so the
// complaint is "cannot read" and not "cannot open".
TEST(Loader, DirectoryIsNoExecutable) {
    ScratchDir dir;
    RunResult r = RunDos86(dir, ".", "");
    EXPECT_EQ(r.exitCode, 126);
    EXPECT_EQ(r.err, "dos86: cannot read .: Is a directory\n");
}

} // namespace
