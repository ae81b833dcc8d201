// Black-box tests of asm86: every test writes its source into a scratch directory of its own, runs the
// built asm86 there and looks at the exit code, the messages and the MZ executable it wrote.
#include "tests/oracle/fasm_route.h"
#include "tools/asm86/asm86.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------------
// Helpers

// UTF-8 to code page 866 for the texts of these tests (ASCII and Cyrillic letters).
std::string ToCp866(const std::string &s) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            r += static_cast<char>(c);
            ++i;
            continue;
        }
        unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
        i += 2;
        unsigned char o = '?';
        if (cp >= 0x410 && cp <= 0x42F)
            o = static_cast<unsigned char>(0x80 + (cp - 0x410)); // А..Я
        else if (cp >= 0x430 && cp <= 0x43F)
            o = static_cast<unsigned char>(0xA0 + (cp - 0x430)); // а..п
        else if (cp >= 0x440 && cp <= 0x44F)
            o = static_cast<unsigned char>(0xE0 + (cp - 0x440)); // р..я
        else if (cp == 0x401)
            o = 0xF0;
        else if (cp == 0x451)
            o = 0xF1;
        r += static_cast<char>(o);
    }
    return r;
}

std::string Join(const std::vector<std::string> &lines, const char *eol = "\r\n") {
    std::string r;
    for (const auto &l : lines) r += ToCp866(l) + eol;
    return r;
}

std::string ReadAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path &p, const std::string &data) {
    std::ofstream out(p, std::ios::binary);
    out << data;
}

std::string Hex(const std::string &bytes) {
    std::string r;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(bytes[i]));
        if (i) r += ' ';
        r += b;
    }
    return r;
}

std::string Unhex(const std::string &hex) {
    std::string r;
    std::string digits;
    for (char c : hex)
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        r += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return r;
}

// A scratch directory of one test, removed at its end.
class Scratch {
  public:
    Scratch() {
        std::string t = (fs::temp_directory_path() / "asm86test.XXXXXX").string();
        if (!mkdtemp(t.data())) std::abort();
        dir_ = t;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path &Dir() const { return dir_; }
    fs::path operator/(const std::string &name) const { return dir_ / name; }

  private:
    fs::path dir_;
};

struct RunResult {
    int code = -1; // -1 when a signal ended it
    std::string out, err;
    long peakKiB = 0; // the most memory it held at once
};

// Runs asm86 with the arguments in the directory, with extra environment settings NAME=VALUE (a NAME
// alone removes the variable); after `seconds` (0: never) it is ended by SIGALRM.
RunResult RunAsm86(const fs::path &cwd, const std::vector<std::string> &args,
                   const std::vector<std::string> &env = {}, unsigned seconds = 0) {
    fs::path so = cwd / ".stdout", se = cwd / ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (seconds) alarm(seconds); // the alarm outlives execv
        int fo = open(so.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fe = open(se.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int fi = open("/dev/null", O_RDONLY);
        dup2(fi, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        for (const auto &e : env) {
            size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<std::string> a = {PAS86_ASM86_PATH};
        a.insert(a.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (auto &s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKiB = usage.ru_maxrss;
    r.out = ReadAll(so);
    r.err = ReadAll(se);
    fs::remove(so);
    fs::remove(se);
    return r;
}

// The fields of an MZ header.
struct Mz {
    std::string file;
    bool ok = false;
    unsigned lastPage = 0, pages = 0, relocs = 0, headerParas = 0, minAlloc = 0, maxAlloc = 0;
    unsigned ss = 0, sp = 0, ip = 0, cs = 0, relocOffset = 0;
    std::vector<std::pair<unsigned, unsigned>> relocTable; // (offset, segment)

    unsigned U16(size_t at) const {
        return static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8);
    }
    explicit Mz(std::string f) : file(std::move(f)) {
        if (file.size() < 28 || file[0] != 'M' || file[1] != 'Z') return;
        lastPage = U16(2);
        pages = U16(4);
        relocs = U16(6);
        headerParas = U16(8);
        minAlloc = U16(10);
        maxAlloc = U16(12);
        ss = U16(14);
        sp = U16(16);
        ip = U16(20);
        cs = U16(22);
        relocOffset = U16(24);
        for (unsigned i = 0; i < relocs; ++i)
            relocTable.push_back({U16(relocOffset + 4 * i), U16(relocOffset + 4 * i + 2)});
        ok = true;
    }
    size_t ImageStart() const { return headerParas * 16u; }
    size_t FileSizeFromHeader() const { return (pages - 1) * 512u + (lastPage ? lastPage : 512u); }
    // Bytes of the load image at a segment (paragraph relative to the image) and offset.
    std::string At(unsigned seg, unsigned off, size_t n) const {
        size_t p = ImageStart() + seg * 16u + off;
        return p <= file.size() ? file.substr(p, n) : std::string();
    }
    unsigned ImageWord(size_t imageOffset) const { return U16(ImageStart() + imageOffset); }
};

// ---------------------------------------------------------------------------------------------------
// The frame in which the line forms are assembled: STSG of 256 bytes, DATASG with these offsets:
// c_ 0000h (db), n 0001h (dw), s 0003h (256 bytes), a 0103h (10 words), t 0117h (3 x 256 bytes),
// $1 0417h ('Hi$'), $2 041Ah, @@SchPu 041Bh (dw), $ln 041Dh; CODESG with MAIN PROC FAR.

const std::vector<std::string> kFrameHead = {
    "\tSTSG    SEGMENT PARA STACK",
    "\t\tdw        128        dup(?)",
    "\tSTSG    ENDS",
    "\tDATASG  SEGMENT",
    "\t\tc_\tdb\t?",
    "\t\tn\tdw\t?",
    "\t\ts\tdb\t256\tdup(?)",
    "\t\ta\tdw\t10\tdup(0)",
    "\t\tt\tdb\t3\tdup ( 256 dup(0) )",
    "\t\t$1\tdb\t'Hi','$'",
    "\t\t$2\tdb\t?",
    "\t\t@@SchPu dw     0",
    "\t\t$ln\tdb\t13,10,'$'",
    "\tDATASG  ENDS",
    "\tCODESG  SEGMENT",
    "\tMAIN    PROC      FAR",
    "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG",
};
const std::vector<std::string> kFrameTail = {"\t\tRET", "\tMAIN    ENDP", "\tCODESG  ENDS", "\t\tEND  MAIN"};

std::vector<std::string> Framed(const std::vector<std::string> &body) {
    std::vector<std::string> r = kFrameHead;
    r.insert(r.end(), body.begin(), body.end());
    r.insert(r.end(), kFrameTail.begin(), kFrameTail.end());
    return r;
}

// The source line number of body line i (0-based) in the frame.
int FramedLine(size_t i) {
    return static_cast<int>(kFrameHead.size() + i + 1);
}

// Assembles the framed body; returns the bytes of the code segment before the final RET (CBh).
std::string CodeOf(const std::vector<std::string> &body, std::string *err = nullptr) {
    Scratch s;
    WriteAll(s / "t.asm", Join(Framed(body)));
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    if (err) *err = r.err;
    if (r.code != 0) return "exit " + std::to_string(r.code) + ": " + r.err;
    Mz mz(ReadAll(s / "t.exe"));
    if (!mz.ok) return "no MZ executable";
    std::string code = mz.file.substr(mz.ImageStart() + mz.cs * 16u + mz.ip);
    if (code.empty() || static_cast<unsigned char>(code.back()) != 0xCB) return "code does not end in RETF";
    code.pop_back();
    return Hex(code);
}

// ---------------------------------------------------------------------------------------------------
// Each line form, against the bytes nasm gives for the equivalent Intel line

struct FormCase {
    std::vector<std::string> lines;
    const char *hex;
};

const FormCase kFormCases[] = {
#include "form_cases.inc"
};

// A line for a test's name: without its comment, blanks for TABs, runs of blanks as one.
std::string Shown(const std::string &line) {
    std::string r;
    for (char ch : line.substr(0, line.find(';'))) {
        if (ch == '\t') ch = ' ';
        if (ch == ' ' && (r.empty() || r.back() == ' ')) continue;
        r += ch;
    }
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

void PrintTo(const FormCase &c, std::ostream *os) {
    *os << '"' << Shown(c.lines.front()) << '"';
}

class LineForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(LineForm, EncodesLikeNasm) {
    const FormCase &c = GetParam();
    EXPECT_EQ(CodeOf(c.lines), c.hex) << "line: " << c.lines.front();
}

// The same line through the fasm route, with asm86 as a library in this process.
TEST_P(LineForm, EncodesLikeTheFasmRoute) {
    EXPECT_EQ(FasmOracleDifference(Join(Framed(GetParam().lines))), "") << GetParam().lines.front();
}

INSTANTIATE_TEST_SUITE_P(Dialect, LineForm, ::testing::ValuesIn(kFormCases));

// ---------------------------------------------------------------------------------------------------
// Forms outside the dialect: exit code 1, "t.asm(line): error: ...", no executable left

struct ErrorCase {
    std::vector<std::string> lines; // framed body
    size_t errorLine;               // index into lines of the line that must be reported
    const char *message;            // part of the message
};

const ErrorCase kErrorCases[] = {
    {{"\t\tmov     eax,1"}, 0, "386 register"},
    {{"\t\tmov     ax,[ebx]"}, 0, "386 register"},
    {{"\t\tmov     fs:[di],al"}, 0, "386 register"},
    {{"\t\tmovzx   ax,bl"}, 0, "unknown instruction"},
    {{"\t\tadc     ax,bx"}, 0, "not an instruction or directive of this dialect"},
    {{"\t\tjz      @1", "@1:"}, 0, "not an instruction or directive of this dialect"},
    {{"\t\tshl     ax,1"}, 0, "not an instruction or directive of this dialect"},
    {{"\t\trep     stosb"}, 0, "not an instruction or directive of this dialect"},
    {{"\t\tmovsb"}, 0, "rep movsb"},
    {{"\t\tpush    5"}, 0, "push an immediate"},
    {{"\t\tmov     ds,5"}, 0, "segment register with an immediate"},
    {{"\t\tmov     cs,ax"}, 0, "CS cannot be loaded"},
    {{"\t\tpop     cs"}, 0, "pop cs"},
    {{"\t\tmov     es,ds"}, 0, "one segment register into another"},
    {{"\t\tadd     ds,ax"}, 0, "segment register"},
    {{"\t\tmov     n,c_"}, 0, "memory-to-memory"},
    {{"\t\tmov     al,n"}, 0, "operand sizes do not match"},
    {{"\t\tmov     n,al"}, 0, "operand sizes do not match"},
    {{"\t\tmov     ax,bl"}, 0, "operand sizes do not match"},
    {{"\t\tmov     [di],byte ptr 300"}, 0, "does not fit in a byte"},
    {{"\t\tmov     al,word ptr 1"}, 0, "operand sizes do not match"},
    {{"\t\tmov     [di],1"}, 0, "operand size unknown"},
    {{"\t\tinc     [di]"}, 0, "operand size unknown"},
    {{"\t\tmov     al,256"}, 0, "does not fit in a byte"},
    {{"\t\tmov     ax,70000"}, 0, "does not fit in a word"},
    {{"\t\tmov     ax,-1"}, 0, "negative"},
    {{"\t\tmov     ax,0xff"}, 0, "bad number"},
    {{"\t\tmov     ax,12ab"}, 0, "bad number"},
    {{"\t\tmov     ax,'ab'"}, 0, "one character"},
    {{"\t\tmov     ax,\"a\""}, 0, "unexpected character"},
    {{"\t\tmov     ax,$"}, 0, "location counter"},
    {{"\t\tmov     ax,offset n"}, 0, "cannot stand in an operand"},
    {{"\t\tmov     ax,[ax]"}, 0, "cannot address memory"},
    {{"\t\tmov     ax,[bx+bp]"}, 0, "two base registers"},
    {{"\t\tmov     ax,[si+di]"}, 0, "two index registers"},
    {{"\t\tmov     ax,[bx"}, 0, "']' missing"},
    {{"\t\tmov     ax,1,2"}, 0, "two operands"},
    {{"\t\tmov     ax"}, 0, "two operands"},
    {{"\t\tmov     ax,undefd"}, 0, "undefined symbol 'undefd'"},
    {{"\t\tlea     ax,5"}, 0, "memory operand"},
    {{"\t\tlea     al,n"}, 0, "word register"},
    {{"\t\tint     256"}, 0, "0 to 255"},
    {{"\t\tret     4"}, 0, "no operands"},
    {{"\t\tjmp     n"}, 0, "data name, not a code label"},
    {{"\t\tcall    c_"}, 0, "data name, not a code label"},
    {{"\t\tjl      nowhere"}, 0, "undefined symbol 'nowhere'"},
    {{"\t\tmov     ax,endo", "endo:"}, 0, "not data"},
    {{"\t\tmov     ds,DATASG"}, 0, "immediate"},
    {{"\t\tmov     al,DATASG"}, 0, "word register"},
    {{"\t\tmov     ax,byte ptr DATASG"}, 0, "used as memory"},
    {{"\t\tmov     ax,bx", "\t.386"}, 1, "unexpected character '.'"},
    {{"\t\tmov     ax,bx", "\t\tmov     al,'x"}, 1, "closing quote"},
    {{"ax:"}, 0, "register and cannot be a label"},
    {{"\t\tsi\tdb\t?"}, 0, "register and cannot be a name"},
    {{"mov:"}, 0, "reserved word"},
    {{"\t\tnear\tdw\t?"}, 0, "reserved word"},
    {{"\t\ttitle\tdb\t?"}, 0, "reserved word"},
    {{"\t\tpage\tdb\t?"}, 0, "reserved word"},
    {{"endo:", "\t\tnop", "endo:"}, 1, "not an instruction"},
    {{"endo:", "endo:"}, 1, "already defined (line 18)"},
    {{"\t\tdb      300"}, 0, "does not fit in a byte"},
    {{"\t\tdw      'ab'"}, 0, "only stand in db"},
    {{"\t\tdb      3 dup 0"}, 0, "'(' expected after dup"},
    {{"\t\tdb      3 dup (0"}, 0, "')' expected"},
    {{"\t\tdb      70000 dup (0)"}, 0, "too large"},
    {{"\t\tdb      n"}, 0, "not a data item"},
    // conditional jumps and loop are short and never widened
    {{"\t\tjl      @1", "\t\tdb      200 dup(0)", "@1:"}, 0, "jump out of range"},
    {{"\t\tje\tshort\t@1", "\t\tdb      200 dup(0)", "@1:"}, 0, "jump out of range"},
    {{"\t\tloop    @1", "\t\tdb      130 dup(0)", "@1:"}, 0, "jump out of range"},
    {{"@1:", "\t\tdb      200 dup(0)", "\t\tjne     @1"}, 2, "jump out of range"},
    {{"\t\tmov     ax,bx", "\t\tjmp     short @1", "\t\tdb      200 dup(0)", "@1:"}, 1, "jump out of range"},
};

void PrintTo(const ErrorCase &c, std::ostream *os) {
    *os << '"' << Shown(c.lines[c.errorLine]) << '"';
}

class OutsideDialect : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OutsideDialect, IsAnErrorWithItsLine) {
    const ErrorCase &c = GetParam();
    Scratch s;
    WriteAll(s / "t.asm", Join(Framed(c.lines)));
    WriteAll(s / "t.exe", "old"); // a failed run leaves an old executable as it was
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    EXPECT_EQ(r.code, 1) << r.err;
    std::string where = "t.asm(" + std::to_string(FramedLine(c.errorLine)) + "): error: ";
    size_t at = r.err.find(where);
    ASSERT_NE(at, std::string::npos) << "expected " << where << " in: " << r.err;
    size_t eol = r.err.find('\n', at);
    EXPECT_NE(r.err.substr(at, eol - at).find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(s / "t.exe"), "old");
}

INSTANTIATE_TEST_SUITE_P(Dialect, OutsideDialect, ::testing::ValuesIn(kErrorCases));

// The line of a statement after many lines that say nothing (comments, blank lines): the encoder's
// messages and the listing's rows name it all the same, however far it lies from the statement before.
// Each case is the number of comment lines before a mov and between it and a jl.
struct GapCase {
    int before;
    int between;
};

const GapCase kGapCases[] = {{0, 0}, {253, 1}, {254, 254}, {255, 0}, {0, 255}, {256, 300}, {700, 70000}};

void PrintTo(const GapCase &c, std::ostream *os) {
    *os << c.before << " and " << c.between << " lines";
}

std::vector<std::string> GapBody(const GapCase &c, bool far) {
    std::vector<std::string> body(static_cast<size_t>(c.before), "; a comment");
    body.push_back("\t\tmov     ax,1");
    body.insert(body.end(), static_cast<size_t>(c.between), "");
    body.push_back("\t\tjl      @1");
    if (far) body.push_back("\t\tdb      200 dup(0)");
    body.push_back("@1:");
    return body;
}

class AfterLongGaps : public ::testing::TestWithParam<GapCase> {};

TEST_P(AfterLongGaps, StatementsKeepTheirLines) {
    const GapCase &c = GetParam();
    const int movLine = FramedLine(static_cast<size_t>(c.before));
    const int jlLine = movLine + c.between + 1;
    Scratch s;
    WriteAll(s / "far.asm", Join(Framed(GapBody(c, true))));
    RunResult r = RunAsm86(s.Dir(), {"far.asm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "far.asm(" + std::to_string(jlLine) +
                  "): error: jump out of range (conditional jumps and loop are short: -128 to +127 bytes)\n");
    WriteAll(s / "near.asm", Join(Framed(GapBody(c, false))));
    r = RunAsm86(s.Dir(), {"-l", "near.lst", "near.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string lst = ReadAll(s / "near.lst");
    char row[64];
    std::snprintf(row, sizeof row, "%5d  CODESG    0000    B8 01 00", movLine);
    EXPECT_NE(lst.find(row), std::string::npos) << row;
    std::snprintf(row, sizeof row, "%5d  CODESG    0003    7C 00", jlLine);
    EXPECT_NE(lst.find(row), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(Lines, AfterLongGaps, ::testing::ValuesIn(kGapCases));

// Errors of the program's structure: the whole text is given.
struct StructureCase {
    std::vector<std::string> lines;
    int line; // 1-based
    const char *message;
};

// A program whose data segment holds `data` from line 5 on and whose main procedure holds `code`.
std::vector<std::string> WithData(const std::vector<std::string> &data,
                                  const std::vector<std::string> &code = {}) {
    std::vector<std::string> r = {"\tSTSG    SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tSTSG    ENDS",
                                  "\tDATASG  SEGMENT"};
    r.insert(r.end(), data.begin(), data.end());
    for (const char *line : {"\tDATASG  ENDS", "\tCODESG  SEGMENT", "\tMAIN    PROC      FAR",
                             "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG"})
        r.push_back(line);
    r.insert(r.end(), code.begin(), code.end());
    for (const char *line : {"\t\tRET", "\tMAIN    ENDP", "\tCODESG  ENDS", "\t\tEND  MAIN"})
        r.push_back(line);
    return r;
}

const StructureCase kStructureCases[] = {
    // Names and strings that the assembler refuses: its reserved words in any case, as data names,
    // labels, segments and procedures, and the empty string.
    {WithData({"\t\tst\tdw\t?"}), 5, "'st' is a reserved word"},
    {WithData({"\t\tn\tdw\t?", "\t\tc\tdb\t?"}), 6, "'c' is a reserved word"},
    {WithData({"\t\tNothing\tdb\t?"}), 5, "'Nothing' is a reserved word"},
    {WithData({"\t\tADD\tdw\t?"}), 5, "'ADD' is a reserved word"},
    {WithData({"\t\tEcho\tdb\t256\tdup(?)"}), 5, "'Echo' is a reserved word"},
    {WithData({}, {"Test:", "\t\tjmp     Test"}), 9, "'Test' is a reserved word"},
    {WithData({}, {"dword:"}), 9, "'dword' is a reserved word"},
    {{"\tSTSG    SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tSTSG    ENDS", "\tORG  SEGMENT", "\tORG  ENDS"},
     4,
     "'ORG' is a reserved word"},
    {{"\tSTSG    SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tSTSG    ENDS", "\tK  SEGMENT",
      "\tlocal  PROC FAR", "\t\tASSUME CS:K", "\t\tret", "\tlocal  ENDP", "\tK  ENDS", "\t\tEND local"},
     5,
     "'local' is a reserved word"},
    {WithData({"\t\t$1\tdb\t'','$'"}), 5, "empty (null) string"},
    {WithData({"\t\t$1\tdb\t'a','$'", "\t\t\tdb\t'',0"}), 6, "empty (null) string"},
    // The assembler's limits: 512 characters a line, 255 a string, 247 a name.
    {WithData({"\t\tx\tdb\t1 ;" + std::string(503, 'a')}), 5, "line longer than 512 characters"},
    {WithData({"\t\tx\tdb\t1 ;" + std::string(502, 'a')}), 0, nullptr},
    {WithData({"\t\tx\tdb\t'" + std::string(256, 'a') + "','$'"}), 5, "string longer than 255 characters"},
    {WithData({"\t\tx\tdb\t'" + std::string(255, 'a') + "','$'"}), 0, nullptr},
    {WithData({"\t\t" + std::string(248, 'x') + "\tdb\t?"}), 5, "name longer than 247 characters"},
    {WithData({"\t\t" + std::string(247, 'x') + "\tdb\t?"}), 0, nullptr},
    {WithData({"\t\tc_\tdb\t?", "\t\tst_\tdw\t?", "\t\tstack\tdw\t?"}, {"\t\tmov     al,c_"}), 0, nullptr},
    {{"\tCODESG  SEGMENT", "\t\tmov ax,bx", "\tCODESG  ENDS", "\t\tEND  MAIN"}, 4, "'MAIN' is not defined"},
    {{"\t\tmov ax,bx"}, 1, "outside a segment"},
    {{"\t\tx db 1"}, 1, "outside a segment"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS"}, 3, "END missing"},
    // the text ends at a line that a blank line followed before: no line is read past the end
    {{";", "", ";"}, 3, "END missing"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)"}, 2, "not closed"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tT  ENDS", "\tS  ENDS", "\t\tEND S"}, 3, "ENDS of 'T'"},
    {{"\tS  SEGMENT PARA STACK", "\tT  SEGMENT", "\tT  ENDS", "\tS  ENDS"}, 2, "cannot nest"},
    {{"\tS  SEGMENT PUBLIC", "\tS  ENDS"}, 1, "not a SEGMENT option"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tret", "\tK  ENDS", "\t\tEND M"},
     8,
     "ENDP missing"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tret", "\tN  ENDP", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     8,
     "ENDP of 'N'"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND"},
     10,
     "END must name the start label"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tD  SEGMENT", "\t\tx  dw 0", "\tD  ENDS",
      "\tK  SEGMENT", "\tM  PROC FAR", "\t\tASSUME CS:K", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND x"},
     13,
     "not a code label"},
    {{"\tD  SEGMENT", "\t\tx  dw 0", "\tD  ENDS", "\tK  SEGMENT", "\tM  PROC FAR", "\t\tASSUME CS:K",
      "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     1,
     "no STACK segment"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tD  SEGMENT", "\t\tx  dw 0", "\tD  ENDS",
      "\tK  SEGMENT", "\tM  PROC FAR", "\t\tASSUME CS:K", "\t\tmov ax,x", "\t\tret", "\tM  ENDP", "\tK  ENDS",
      "\t\tEND M"},
     10,
     "no segment register is assumed to segment 'D'"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME DS:K", "\t\tjmp M", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     7,
     "CS is not assumed"},
    {WithData({"L:"}, {"\t\tjmp     L"}), 10, "jmp target 'L' lies in another segment"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME DS:K", "L:", "\t\tjmp L", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     8,
     "CS is not assumed"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K,XS:K", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     6,
     "not a segment register"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tcall F", "\t\tret", "\tM  ENDP", "\tF  PROC FAR", "\t\tret", "\tF  ENDP",
      "\tK  ENDS", "\t\tEND M"},
     7,
     "FAR procedure"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tret", "\tM  ENDP", "\tM  PROC", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     9,
     "already defined (line 5)"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tdb 60000 dup(0)", "\t\tdb 10000 dup(0)", "\t\tret", "\tM  ENDP", "\tK  ENDS",
      "\t\tEND M"},
     8,
     "larger than 64 KiB"},
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tdb 65530 dup(0)", "\t\tmov ax,bx", "\t\tmov ax,bx", "\t\tmov ax,bx", "\t\tret",
      "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     4,
     "larger than 64 KiB"}, // instructions are measured when encoded: the error comes at SEGMENT
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tjmp L", "\t\tdb 65530 dup(0)", "\t\tmov ax,bx", "\t\tmov ax,bx",
      "L:", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     4,
     "larger than 64 KiB"}, // not the jump whose distance no longer fits
    {{"\tS  SEGMENT PARA STACK", "\t\tdw 4 dup(?)", "\tS  ENDS", "\tK  SEGMENT", "\tM  PROC FAR",
      "\t\tASSUME CS:K", "\t\tret", "\tM  ENDP", "\tK  ENDS", "\t\tEND M"},
     0,
     nullptr}, // the same frame assembles
};

void PrintTo(const StructureCase &c, std::ostream *os) {
    *os << (c.message ? c.message : "assembles");
}

class Structure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(Structure, IsCheckedWithItsLine) {
    const StructureCase &c = GetParam();
    Scratch s;
    WriteAll(s / "t.asm", Join(c.lines));
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    if (!c.message) {
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(fs::exists(s / "t.exe"));
        return;
    }
    EXPECT_EQ(r.code, 1) << r.err;
    std::string want = "t.asm(" + std::to_string(c.line) + "): error: ";
    size_t at = r.err.find(want);
    ASSERT_NE(at, std::string::npos) << "expected " << want << " in: " << r.err;
    EXPECT_NE(r.err.substr(at, r.err.find('\n', at) - at).find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(s / "t.exe"));
}

INSTANTIATE_TEST_SUITE_P(Dialect, Structure, ::testing::ValuesIn(kStructureCases));

// ---------------------------------------------------------------------------------------------------
// The worked example of the framing Part: 96 lines, CR LF, code page 866

const std::vector<std::string> kWorkedExample = {
    "\tpage 60,132",
    "\tTITLE EndFil - результат работы компилятора",
    "\tSTSG    SEGMENT PARA STACK",
    "\t\tdw        128        dup(?)",
    "\tSTSG    ENDS",
    ";----------------------------------------",
    "\tDATASG  SEGMENT",
    "\t\t$Error\tdb\t'Ошибка !!!','$'",
    "\t\t$ln\tdb\t13,10,'$'",
    "\t\t$1\tdb\t'Hi','$'",
    "\t\t$2\tdb\t?",
    "\t\tc_\tdb\t?",
    "\t\tn\tdw\t?",
    "\t\ts\tdb\t256\tdup(?)",
    "\t\ta\tdw\t10\tdup(0)",
    "\t\t@@SchPu dw     0",
    "\tDATASG  ENDS",
    ";----------------------------------------",
    "\tCODESG  SEGMENT",
    "\tMAIN    PROC      FAR",
    "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG",
    "",
    "\t\tpush    ds          ;сохраняем вход PSP",
    "\t\tmov     ax,0",
    "\t\tpush    ax",
    "\t\tmov     ax,DATASG",
    "\t\tmov     ds,ax       ;установка сегмента данных",
    "\t\tmov     es,ax       ;установка сегмента данных",
    "",
    "\t\tpush    ax",
    "\t\tpush    bx",
    "\t\tpush    cx",
    "\t\tpush    dx",
    "\t\tpush    di",
    "\t\tpush    si",
    "\t\tpush    bp",
    "\t\tpush    sp",
    ";----------- Clear ---------------",
    "\t\tcall    $Clear",
    ";----------- End Clear ---------------",
    ";----------- Write ---------------",
    "\t\tpush     cx",
    "\t\tadd      [@@SchPu],1",
    "",
    "\t\tmov     ah,09",
    "\t\tlea     dx,$1",
    "\t\tint     21h",
    "",
    "\t\tpop     cx",
    "\t\tsub      [@@SchPu],1",
    ";----------- End Write ---------------",
    "\t\tmov    ax,0h",
    "endo:",
    "\t\tcmp    ax,0h",
    "\t\tje     endo1",
    "\t\tmov     cx,@@SchPu",
    "EnCik:",
    "\t\tpop     bx",
    "\t\tloop    EnCik",
    "\t\tmov     ah,09",
    "\t\tlea     dx,$ln",
    "\t\tint     21h",
    "\t\tmov     ah,09",
    "\t\tlea     dx,$Error",
    "\t\tint     21h",
    "endo1:",
    "",
    "\t\tpop    sp",
    "\t\tpop    bp",
    "\t\tpop    si",
    "\t\tpop    di",
    "\t\tpop    dx",
    "\t\tpop    cx",
    "\t\tpop    bx",
    "\t\tpop    ax",
    "",
    "\t\tRET",
    "\tMAIN    ENDP",
    "$Clear    proc    near",
    "\t\tpush     cx",
    "\t\tadd      [@@SchPu],1",
    "\t\tmov     ax,0600h         ;06 - прокр 00 - весь экр",
    "\t\tmov     bh,07h",
    "\t\tmov     cx,0000h         ;верхний левый",
    "\t\tmov     dx,184Fh         ;нижний правый",
    "\t\tint     10h",
    "\t\tmov     ah,02h           ;установка курсора",
    "\t\tmov     bh,00h           ;экран",
    "\t\tmov     dx,00h           ;dh=str",
    "\t\tint     10h",
    "\t\tsub      [@@SchPu],1",
    "\t\tpop     cx",
    "\t\tret",
    "$Clear   endp",
    "\tCODESG  ENDS",
    "\t\tEND  MAIN",
};

// Data and code of the worked example as nasm assembles the equivalent Intel text.
const char *const kWorkedData = "8E E8 A8 A1 AA A0 20 21 21 21 24 0D 0A 24 48 69 24";
const char *const kWorkedCode =
    "1EB8000050B810008ED88EC05053515257565554E83C00518306290101B4098D160E00CD2159832E290101B80000"
    "83F80074178B0E29015BE2FDB4098D160B00CD21B4098D160000CD215C5D5E5F5A595B58CB518306290101B80006"
    "B707B90000BA4F18CD10B402B700BA0000CD10832E29010159C3";

TEST(WorkedExample, AssemblesLikeTheFasmRoute) {
    EXPECT_EQ(FasmOracleDifference(Join(kWorkedExample)), "");
}

// The library face, in this process: the executable, the line map and the diagnostics, no files.
TEST(WorkedExample, AssemblesInThisProcessWithItsLineMap) {
    asm86::Assembly a = asm86::Assemble(Join(kWorkedExample));
    ASSERT_TRUE(a.Ok());
    ASSERT_EQ(a.lines.size(), kWorkedExample.size());
    const asm86::LineInfo &mov = a.lines[25]; // mov ax,DATASG
    EXPECT_EQ(mov.line, 26);
    ASSERT_GE(mov.segment, 0);
    EXPECT_EQ(a.segments[mov.segment].name, "CODESG");
    EXPECT_EQ(a.segments[mov.segment].paragraph, 0x23u);
    EXPECT_TRUE(mov.emits);
    EXPECT_EQ(mov.offset, 5u);
    EXPECT_EQ(Hex(mov.bytes), "B8 10 00");
    EXPECT_EQ(mov.text, "\t\tmov     ax,DATASG");
    EXPECT_FALSE(a.lines[21].emits); // an empty line
    // without the line map, the same executable
    asm86::Assembly bare = asm86::Assemble(Join(kWorkedExample), false);
    EXPECT_EQ(bare.executable, a.executable);
    EXPECT_TRUE(bare.lines.empty());
    asm86::Assembly bad = asm86::Assemble(Join(Framed({"\t\tmov     ax,undefd"})));
    ASSERT_FALSE(bad.Ok());
    EXPECT_TRUE(bad.executable.empty());
    EXPECT_EQ(asm86::FormatDiagnostic("t.asm", bad.errors.front()),
              "t.asm(" + std::to_string(FramedLine(0)) + "): error: undefined symbol 'undefd'");
}

TEST(WorkedExample, HasNinetySixLines) {
    EXPECT_EQ(kWorkedExample.size(), 96u);
}

TEST(WorkedExample, AssemblesIntoTheExpectedMzExecutable) {
    Scratch s;
    WriteAll(s / "EndFil.asm", Join(kWorkedExample));
    RunResult r = RunAsm86(s.Dir(), {"EndFil.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fs::exists(s / "EndFil.exe")); // the default name
    Mz mz(ReadAll(s / "EndFil.exe"));
    ASSERT_TRUE(mz.ok);
    // header: size in pages, header size, image size
    EXPECT_EQ(mz.FileSizeFromHeader(), mz.file.size());
    EXPECT_GE(mz.headerParas * 16u, 28u + 4u * mz.relocs);
    const size_t image = mz.file.size() - mz.ImageStart();
    // STSG 256 bytes, DATASG 12Bh bytes padded to 130h, CODESG 76h bytes
    EXPECT_EQ(image, 0x100u + 0x130u + 0x76u);
    // SS:SP: the STACK segment (first, paragraph 0) with SP at its size
    EXPECT_EQ(mz.ss, 0u);
    EXPECT_EQ(mz.sp, 0x100u);
    // CS:IP: MAIN, the label named by END, at the start of CODESG (paragraph 23h)
    EXPECT_EQ(mz.cs, 0x23u);
    EXPECT_EQ(mz.ip, 0u);
    EXPECT_EQ(mz.maxAlloc, 0xFFFFu);
    // one relocation: the word of "mov ax,DATASG", which holds DATASG's paragraph (10h)
    ASSERT_EQ(mz.relocs, 1u);
    unsigned fix = mz.relocTable[0].second * 16u + mz.relocTable[0].first;
    EXPECT_EQ(fix, 0x230u + 6u);
    EXPECT_EQ(static_cast<unsigned char>(mz.file[mz.ImageStart() + fix - 1]), 0xB8u);
    EXPECT_EQ(mz.ImageWord(fix), 0x10u);
    // contents of the segments
    EXPECT_EQ(Hex(mz.At(0, 0, 256)), Hex(std::string(256, '\0')));
    EXPECT_EQ(Hex(mz.At(0x10, 0, 17)), kWorkedData);
    EXPECT_EQ(Hex(mz.At(0x10, 0x115, 22)), Hex(std::string(22, '\0'))); // a: 10 dup(0), @@SchPu 0
    EXPECT_EQ(Hex(mz.At(0x23, 0, 0x76)), Hex(Unhex(kWorkedCode)));
}

TEST(WorkedExample, LoneLineFeedsAndCtrlZGiveTheSameExecutable) {
    Scratch s;
    WriteAll(s / "a.asm", Join(kWorkedExample));
    WriteAll(s / "b.asm", Join(kWorkedExample, "\n"));
    WriteAll(s / "c.asm", Join(kWorkedExample) + "\x1a garbage after Ctrl-Z \r\n");
    for (const char *f : {"a.asm", "b.asm", "c.asm"}) ASSERT_EQ(RunAsm86(s.Dir(), {f}).code, 0) << f;
    std::string a = ReadAll(s / "a.exe");
    EXPECT_EQ(a, ReadAll(s / "b.exe"));
    EXPECT_EQ(a, ReadAll(s / "c.exe"));
}

TEST(WorkedExample, ListingShowsOffsetsAndBytes) {
    Scratch s;
    WriteAll(s / "EndFil.asm", Join(kWorkedExample));
    RunResult r = RunAsm86(s.Dir(), {"-l", "EndFil.lst", "-o", "prog.exe", "EndFil.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(s / "prog.exe"));
    EXPECT_FALSE(fs::exists(s / "EndFil.exe"));
    std::string lst = ReadAll(s / "EndFil.lst");
    EXPECT_NE(lst.find("   26  CODESG    0005    B8 10 00"), std::string::npos) << lst;
    EXPECT_NE(lst.find("   59  CODESG    0038    E2 FD"), std::string::npos) << lst;
    EXPECT_NE(lst.find("   16  DATASG    0129    00 00"), std::string::npos) << lst;
    EXPECT_NE(lst.find(ToCp866("\t\tmov     ax,0600h         ;06 - прокр 00 - весь экр")), std::string::npos);
    // the same executable with and without a listing
    ASSERT_EQ(RunAsm86(s.Dir(), {"EndFil.asm"}).code, 0);
    EXPECT_EQ(ReadAll(s / "prog.exe"), ReadAll(s / "EndFil.exe"));
}

// ---------------------------------------------------------------------------------------------------
// A realistic whole program (data/Realistic.asm, 750 lines, CR LF, code page 866): the listing's head
// and tail with all five run-time routines, and the statement code of every generator
// (assignments with division and sign extension, array elements, LENGTH, IF with ELSE, FOR, WRITE and
// WRITELN of every kind of item, READ into a number, a character and a string, DEL, COPY, INS, the string
// and character moves, CLEAR, PRESS). Its code segment must be what nasm makes of the same program
// (data/Realistic.code.hex, made by turning the file into nasm syntax with plain text rules).

TEST(RealisticProgram, AssemblesLikeNasm) {
    Scratch s;
    fs::copy_file(fs::path(PAS86_ASM86_TEST_DATA) / "Realistic.asm", s / "EndFil.asm");
    RunResult r = RunAsm86(s.Dir(), {"-l", "EndFil.lst", "EndFil.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    Mz mz(ReadAll(s / "EndFil.exe"));
    ASSERT_TRUE(mz.ok);
    EXPECT_EQ(mz.FileSizeFromHeader(), mz.file.size());
    // STSG 100h bytes, DATASG 542h (padded to 550h), CODESG at paragraph 65h
    EXPECT_EQ(mz.ss, 0u);
    EXPECT_EQ(mz.sp, 0x100u);
    EXPECT_EQ(mz.cs, 0x65u);
    EXPECT_EQ(mz.ip, 0u);
    ASSERT_EQ(mz.relocs, 1u);
    EXPECT_EQ(mz.ImageWord(mz.relocTable[0].second * 16u + mz.relocTable[0].first), 0x10u);
    // the literals in code page 866
    EXPECT_EQ(mz.At(0x10, 0x14, 13), ToCp866("Привет, мир!$"));
    EXPECT_EQ(mz.At(0x10, 0, 11), ToCp866("Ошибка !!!$"));
    std::string code = mz.file.substr(mz.ImageStart() + 0x650);
    EXPECT_EQ(Hex(code), Hex(Unhex(ReadAll(fs::path(PAS86_ASM86_TEST_DATA) / "Realistic.code.hex"))));
    // the listing has every source line
    std::string lst = ReadAll(s / "EndFil.lst");
    EXPECT_NE(lst.find("  750  "), std::string::npos);
    EXPECT_EQ(FasmOracleDifference(ReadAll(fs::path(PAS86_ASM86_TEST_DATA) / "Realistic.asm")), "");
}

// ---------------------------------------------------------------------------------------------------
// Where the encoder decides sizes: the reach of a short jmp, the size of a displacement that holds a
// data name's offset, the uninitialised tail of the image. asm86 in this process against the fasm route.

struct OracleCase {
    const char *name;
    std::vector<std::string> lines; // framed body, or a whole program when `whole`
    bool whole = false;
};

void PrintTo(const OracleCase &c, std::ostream *os) {
    *os << c.name;
}

const OracleCase kOracleCases[] = {
    {"JmpAheadJustShort", {"\t\tjmp     @1", "\t\tdb      127 dup(0)", "@1:"}},
    {"JmpAheadJustNear", {"\t\tjmp     @1", "\t\tdb      128 dup(0)", "@1:"}},
    {"JmpBackJustShort", {"@1:", "\t\tdb      126 dup(0)", "\t\tjmp     @1"}},
    {"JmpBackJustNear", {"@1:", "\t\tdb      127 dup(0)", "\t\tjmp     @1"}},
    {"JmpsThatReachEachOther",
     {"\t\tjmp     @2", "\t\tjmp     @3", "\t\tdb      123 dup(0)", "@2:", "\t\tjmp     @1",
      "\t\tdb      1 dup(0)", "@3:", "\t\tdb      120 dup(0)", "@1:"}},
    {"ConditionalOverANearJmp",
     {"\t\tje      @1", "\t\tjmp     @2", "\t\tdb      122 dup(0)", "@1:", "\t\tdb      10 dup(0)", "@2:"}},
    {"CallsAheadAndBack", {"@0:", "\t\tcall    @1", "\t\tdb      300 dup(0)", "@1:", "\t\tcall    @0"}},
    {"DisplacementsOfNames",
     {"\t\tmov     al,c_[bx]", "\t\tmov     ax,n[bx]", "\t\tmov     al,s[bx+124]", "\t\tmov     al,s[bx+125]",
      "\t\tmov     al,s[bx-3]", "\t\tmov     al,t[di]", "\t\tmov     ax,a[si+2]", "\t\tlea     si,s[bp+di]",
      "\t\tmov     al,[bp]", "\t\tmov     al,[bp+si]", "\t\tmov     al,[bp+di+5]", "\t\tmov     al,[bx+di-1]",
      "\t\tmov     al,[di+0FFFFh]", "\t\tmov     al,[si+128]", "\t\tmov     al,[si-128]",
      "\t\tmov     al,[5]", "\t\tmov     al,es:[bp]", "\t\tmov     al,ds:[bp+2]", "\t\tmov     ax,cs:[bx]"}},
    {"EveryOperandShape",
     {"\t\tpush    n",
      "\t\tpop     n",
      "\t\tpop     es",
      "\t\tpush    cs",
      "\t\tinc     byte ptr [bx]",
      "\t\tdec     n",
      "\t\tinc     c_",
      "\t\tneg     byte ptr c_",
      "\t\tmul     n",
      "\t\tdiv     byte ptr [si]",
      "\t\tmov     ds,n",
      "\t\tmov     n,es",
      "\t\tcmp     n,1",
      "\t\tadd     n,300",
      "\t\tand     byte ptr [di],7",
      "\t\txor     al,al",
      "\t\tor      ax,[bx]",
      "\t\tsub     dl,[si]",
      "\t\tmov     word ptr [bx],0FFFFh",
      "\t\tadd     ax,0FF80h",
      "\t\tcmp     ax,65407",
      "\t\tadd     bl,255",
      "\t\tint     3",
      "@1:",
      "\t\tjnz     @1",
      "\t\tmov     c_,'x'",
      "\t\tmov     [bx+si],byte ptr 0",
      "\t\tsub     word ptr s[di],128",
      "\t\tmov     es,[bx]",
      "\t\tmov     n,ds",
      "\t\tmov     si,DATASG"}},
    {"UninitialisedTail",
     {"\tSTSG    SEGMENT PARA STACK", "\t\tdw 16 dup(?)", "\tSTSG    ENDS", "\tCODESG  SEGMENT",
      "\tMAIN    PROC      FAR", "\t\tASSUME    CS:CODESG,DS:D,SS:STSG", "\t\tmov     ax,D",
      "\t\tmov     ds,ax", "\t\tmov     x,1", "\t\tRET", "\tMAIN    ENDP", "\tCODESG  ENDS", "\tE  SEGMENT",
      "\tE  ENDS", "\tD  SEGMENT", "\t\tx\tdw\t1,?", "\t\ty\tdb\t100 dup(?)", "\tD  ENDS", "\t\tEND  MAIN"},
     true},
    {"StackLastAndWholeSegment",
     {"\tCODESG  SEGMENT", "\tMAIN    PROC      FAR", "\t\tASSUME    CS:CODESG", "\t\tRET", "\tMAIN    ENDP",
      "\tCODESG  ENDS", "\tSTSG    SEGMENT PARA STACK", "\t\tdb 65536 dup(?)", "\tSTSG    ENDS",
      "\t\tEND  MAIN"},
     true},
};

class FasmRoute : public ::testing::TestWithParam<OracleCase> {};

TEST_P(FasmRoute, GivesTheSameExecutable) {
    const OracleCase &c = GetParam();
    EXPECT_EQ(FasmOracleDifference(Join(c.whole ? c.lines : Framed(c.lines))), "");
}

// Every arithmetic operation and mov on every kind of destination with the values at the edges of a
// byte, of a sign-extended byte and of a word; every register pushed, popped, counted; every segment
// register before every kind of address.
TEST(FasmRouteAtTheEdges, GivesTheSameExecutable) {
    std::vector<std::string> body;
    const char *const words[] = {"ax",     "bx", "cx", "sp", "bp", "si", "di", "n", "word ptr [bx+si]",
                                 "a[di+2]"};
    const char *const bytes[] = {"al", "bl", "ah", "dh", "c_", "byte ptr [bp]", "s[si-1]"};
    const unsigned wordValues[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65407, 65408, 65535};
    const unsigned byteValues[] = {0, 1, 127, 128, 255};
    for (const char *op : {"mov", "add", "or", "and", "sub", "xor", "cmp"}) {
        for (const char *d : words)
            for (unsigned v : wordValues)
                body.push_back(std::string("\t\t") + op + "     " + d + "," + std::to_string(v));
        for (const char *d : bytes)
            for (unsigned v : byteValues)
                body.push_back(std::string("\t\t") + op + "     " + d + "," + std::to_string(v));
        for (const char *r : {"ax", "dx", "bp", "di"})
            for (const char *m : {"n", "[bx]", "[bp+di+300]", "a[si]"}) {
                body.push_back(std::string("\t\t") + op + "     " + r + "," + m);
                body.push_back(std::string("\t\t") + op + "     " + m + "," + r);
            }
    }
    for (const char *r : {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"})
        for (const char *op : {"push", "pop", "inc", "dec", "neg", "mul", "div"})
            body.push_back(std::string("\t\t") + op + "     " + r);
    for (const char *r : {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"})
        for (const char *op : {"inc", "dec", "neg", "mul", "div"})
            body.push_back(std::string("\t\t") + op + "     " + r);
    for (const char *sr : {"es", "cs", "ss", "ds"}) {
        body.push_back(std::string("\t\tpush    ") + sr);
        body.push_back(std::string("\t\tmov     ax,") + sr);
        if (std::string(sr) != "cs") {
            body.push_back(std::string("\t\tpop     ") + sr);
            body.push_back(std::string("\t\tmov     ") + sr + ",[bx+2]");
        }
        for (const char *m : {"[bx]", "[bp]", "[si]", "[di]", "[bx+si]", "[bx+di]", "[bp+si]", "[bp+di+5]",
                              "[bp-200]", "[bx+300]", "[5]", "[0FFFFh]"}) {
            body.push_back(std::string("\t\tmov     al,") + sr + ":" + m);
            body.push_back(std::string("\t\tlea     dx,") + sr + ":" + m);
            body.push_back(std::string("\t\tmov     ") + sr + ":" + m + ",ax");
        }
    }
    for (unsigned v : {0u, 3u, 33u, 255u}) body.push_back("\t\tint     " + std::to_string(v));
    EXPECT_EQ(FasmOracleDifference(Join(Framed(body))), "");
}

INSTANTIATE_TEST_SUITE_P(Encoder, FasmRoute, ::testing::ValuesIn(kOracleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Relocations, ASSUME, names, data

TEST(Relocations, OneEntryPerSegmentReference) {
    std::vector<std::string> body = {"\t\tmov     ax,DATASG", "\t\tmov     bx,STSG", "\t\tmov     cx,CODESG",
                                     "\t\tmov     dx,DATASG"};
    Scratch s;
    WriteAll(s / "t.asm", Join(Framed(body)));
    ASSERT_EQ(RunAsm86(s.Dir(), {"t.asm"}).code, 0);
    Mz mz(ReadAll(s / "t.exe"));
    ASSERT_TRUE(mz.ok);
    ASSERT_EQ(mz.relocs, 4u);
    // STSG at paragraph 0, DATASG at 10h (size 41Fh, padded to 420h), CODESG at 52h
    EXPECT_EQ(mz.cs, 0x52u);
    const unsigned want[] = {0x10, 0x00, 0x52, 0x10};
    std::vector<unsigned> fixes;
    for (auto &[off, seg] : mz.relocTable) fixes.push_back(seg * 16u + off);
    std::sort(fixes.begin(), fixes.end());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fixes[i], 0x520u + 1u + 3u * i);
        EXPECT_EQ(mz.ImageWord(fixes[i]), want[i]) << i;
    }
}

TEST(Assume, DataReachedOnlyThroughEsGetsAnOverride) {
    std::vector<std::string> lines = {
        "\tSTSG    SEGMENT PARA STACK",
        "\t\tdw 8 dup(?)",
        "\tSTSG    ENDS",
        "\tD1  SEGMENT",
        "\t\tx\tdw\t1234h",
        "\tD1  ENDS",
        "\tD2  SEGMENT",
        "\t\ty\tdb\t56h",
        "\tD2  ENDS",
        "\tCODESG  SEGMENT",
        "\tMAIN    PROC      FAR",
        "\t\tASSUME    CS:CODESG,DS:D1,ES:D2,SS:STSG",
        "\t\tmov     ax,x", // DS: no prefix
        "\t\tmov     al,y", // ES: prefix 26h
        "\t\tlea     si,y", // lea too
        "\t\tASSUME    ES:NOTHING,SS:D2",
        "\t\tmov     al,y",         // now through SS: prefix 36h
        "\t\tmov     al,ss:[bp+1]", // an override that is the default anyway: no prefix needed
        "\t\tmov     al,es:[bp+1]", // one that is not
        "\t\tRET",
        "\tMAIN    ENDP",
        "\tCODESG  ENDS",
        "\t\tEND  MAIN"};
    Scratch s;
    WriteAll(s / "t.asm", Join(lines));
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    Mz mz(ReadAll(s / "t.exe"));
    EXPECT_EQ(Hex(mz.At(mz.cs, 0, 16)), "A1 00 00 26 A0 00 00 26 8D 36 00 00 36 A0 00 00");
    EXPECT_EQ(Hex(mz.At(mz.cs, 16, 8)), "8A 46 01 26 8A 46 01 CB");
}

TEST(Names, AreCaseInsensitiveAndMayHoldDollarAtAndUnderscore) {
    std::vector<std::string> body = {"\t\tMOV     AX,N",
                                     "\t\tmov     ax,n",
                                     "\t\tLea     Dx,$LN",
                                     "@@x_1:",
                                     "\t\tjmp     @@X_1",
                                     "$a$:",
                                     "_b@:",
                                     "\t\tjne     $A$",
                                     "\t\tje      _B@"};
    EXPECT_EQ(CodeOf(body), "A1 01 00 A1 01 00 8D 16 1D 04 EB FE 75 FE 74 FC");
}

// Jumps and labels alone on their lines, which asm86 reads without their tokens where they are plain, and
// the lines that only look like them: each gives what the whole reading of its tokens gives, the same
// bytes or the same messages. The body starts at line 18 of the frame, MAIN (FAR) at offset 0.
struct PlainLineCase {
    std::vector<std::string> lines; // framed body
    const char *result;             // the code's bytes, or "exit 1: " and the messages
};

const PlainLineCase kPlainLineCases[] = {
    {{"@1:", "\t\tjmp     @1"}, "EB FE"},
    {{"\t\tJMP     SHORT @1   ;ahead", "@1:"}, "EB 00"},
    {{"\t\tjmp\tshort\t@1", "@1:"}, "EB 00"},
    {{"@1:", "\t\tjmp     short    @1"}, "EB FE"},
    {{"\t\tjne     @1 ;", "@1:  ; a label and its comment"}, "75 00"},
    {{"\t\tjmp\t@1\t; \x80\x81", "\t@1:"}, "EB 00"},
    {{"\t\tloop    @1", "@1:"}, "E2 00"},
    {{"Lbl:", "\t\tjmp     LBL"}, "EB FE"},
    {{"\t\tje      MAIN"}, "74 FE"}, // a conditional jump may reach a FAR procedure
    {{"\t\tjmp     MAIN"},
     "exit 1: t.asm(18): error: jmp of the FAR procedure 'MAIN' is not part of this dialect\n"},
    {{"\t\tcall    MAIN"},
     "exit 1: t.asm(18): error: call of the FAR procedure 'MAIN' is not part of this dialect\n"},
    {{"\t\tcall    short @1", "@1:"}, "exit 1: t.asm(18): error: call cannot be short\n"},
    {{"\t\tjmp     DATASG"}, "exit 1: t.asm(18): error: jmp needs a code label, not 'DATASG'\n"},
    {{"\t\tv\tdw\t0", "\t\tjmp     v"},
     "exit 1: t.asm(19): error: jmp target 'v' is a data name, not a code label\n"},
    {{"\t\tjmp     ax"}, "exit 1: t.asm(18): error: jmp needs a code label, not 'ax'\n"},
    {{"\t\tjmp     $"}, "exit 1: t.asm(18): error: '$' (the location counter) is not part of this dialect\n"},
    {{"\t\tjmp     eax"},
     "exit 1: t.asm(18): error: 'eax' is a 386 register; only 8086 registers are allowed\n"},
    {{"\t\tjmp     nowhere"}, "exit 1: t.asm(18): error: undefined symbol 'nowhere'\n"},
    // a directive word after the mnemonic makes the line that directive, of a name "jmp"
    {{"\t\tjmp     proc"},
     "exit 1: t.asm(18): error: procedure 'jmp' inside procedure 'MAIN' (procedures cannot nest)\n"},
    {{"\t\tjmp     db"}, "exit 1: t.asm(18): error: data item missing\n"},
    {{"\t\tjmp     short proc"}, "exit 1: t.asm(18): error: 'proc' cannot stand in an operand\n"},
    {{"\t\tjmp     short"}, "exit 1: t.asm(18): error: operand incomplete\n"},
    {{"\t\tjmp     short short"}, "exit 1: t.asm(18): error: 'short' cannot stand in an operand\n"},
    {{"\t\tjmp     short:", "@1:"}, "exit 1: t.asm(18): error: ':' cannot begin an operand\n"},
    {{"\t\tjmp     @1,@1", "@1:"}, "exit 1: t.asm(18): error: jmp takes one operand\n"},
    {{"\t\tjmp     @1[bx]", "@1:"}, "exit 1: t.asm(18): error: unexpected '[' in operand\n"},
    {{"\t\tjmp     @1 x", "@1:"}, "exit 1: t.asm(18): error: unexpected 'x' in operand\n"},
    {{"\t\tjmp     @1:", "@1:"}, "exit 1: t.asm(18): error: unexpected ':' in operand\n"},
    {{"\t\tjmp     1abc"},
     "exit 1: t.asm(18): error: bad number '1abc' (decimal digits, or hexadecimal digits ending in h)\n"},
    {{"\t\tjmps    @1", "@1:"}, "exit 1: t.asm(18): error: unknown instruction or directive 'jmps'\n"},
    {{"\t\tjmp     " + std::string(248, 'x')}, "exit 1: t.asm(18): error: name longer than 247 characters\n"},
    {{std::string(248, 'x') + ":"}, "exit 1: t.asm(18): error: name longer than 247 characters\n"},
    {{"\t\tjmp     @1", "@1:", "@1:"}, "exit 1: t.asm(20): error: '@1' is already defined (line 19)\n"},
    {{"title:"}, "exit 1: t.asm(18): error: 'title' is a reserved word and cannot be a name\n"},
    {{"jmp:"}, "exit 1: t.asm(18): error: 'jmp' is a reserved word and cannot be a name\n"},
    {{"$:"}, "exit 1: t.asm(18): error: '$' alone cannot be a name\n"},
    {{"ax:"}, "exit 1: t.asm(18): error: 'ax' is a register and cannot be a label\n"},
};

void PrintTo(const PlainLineCase &c, std::ostream *os) {
    *os << '"' << Shown(c.lines.front()).substr(0, 40) << '"';
}

class JumpsAndLabels : public ::testing::TestWithParam<PlainLineCase> {};

TEST_P(JumpsAndLabels, ReadAsTheirTokensTell) {
    EXPECT_EQ(CodeOf(GetParam().lines), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Lines, JumpsAndLabels, ::testing::ValuesIn(kPlainLineCases));

// Words that the assembler reserves are refused as names even where the dialect gives them no meaning;
// a word it does not reserve ("stack") is a name like any other.
TEST(Names, WordsOfTheAssemblerAreRefusedOutsideTheDialectToo) {
    std::vector<std::string> lines = {"\tSTSG    SEGMENT PARA STACK",
                                      "\t\tdw 4 dup(?)",
                                      "\tSTSG    ENDS",
                                      "\tDATASG  SEGMENT",
                                      "\t\tname\tdb\t256\tdup(?)",
                                      "\t\tsize\tdw\t?",
                                      "\t\ttest\tdb\t?",
                                      "\t\tstack\tdb\t?",
                                      "\tDATASG  ENDS",
                                      "\tCODESG  SEGMENT",
                                      "\tMAIN    PROC      FAR",
                                      "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG",
                                      "\t\tlea     dx,name",
                                      "\t\tmov     ax,size",
                                      "\t\tmov     al,test",
                                      "\t\tmov     stack,al",
                                      "\t\tRET",
                                      "\tMAIN    ENDP",
                                      "\tCODESG  ENDS",
                                      "\t\tEND  MAIN"};
    Scratch s;
    WriteAll(s / "t.asm", Join(lines));
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "t.asm(5): error: 'name' is a reserved word and cannot be a name\n"
                     "t.asm(6): error: 'size' is a reserved word and cannot be a name\n"
                     "t.asm(7): error: 'test' is a reserved word and cannot be a name\n"
                     "t.asm(13): error: 'name' cannot stand in an operand\n"
                     "t.asm(14): error: 'size' cannot stand in an operand\n"
                     "t.asm(15): error: 'test' cannot stand in an operand\n");
    EXPECT_FALSE(fs::exists(s / "t.exe"));
}

TEST(Data, DupNestsAndQuestionMarksAreZeroInTheImage) {
    std::vector<std::string> lines = {"\tSTSG    SEGMENT PARA STACK",
                                      "\t\tdw 4 dup(?)",
                                      "\tSTSG    ENDS",
                                      "\tDATASG  SEGMENT",
                                      "\t\tx\tdb\t2\tdup ( 3 dup(7),'ab' )", // 7 7 7 a b 7 7 7 a b
                                      "\t\ty\tdw\t1,0ffffh,?,2 dup(1234h)",
                                      "\t\tz\tdb\t'it''s',?,0",
                                      "\t\t$e\tdb\t'$'", // the empty literal
                                      "\tDATASG  ENDS",
                                      "\tCODESG  SEGMENT",
                                      "\tMAIN    PROC      FAR",
                                      "\t\tASSUME    CS:CODESG,DS:DATASG,SS:STSG",
                                      "\t\tlea     dx,$e",
                                      "\t\tmov     ax,y",
                                      "\t\tRET",
                                      "\tMAIN    ENDP",
                                      "\tCODESG  ENDS",
                                      "\t\tEND  MAIN"};
    Scratch s;
    WriteAll(s / "t.asm", Join(lines));
    RunResult r = RunAsm86(s.Dir(), {"t.asm"});
    ASSERT_EQ(r.code, 0) << r.err;
    Mz mz(ReadAll(s / "t.exe"));
    EXPECT_EQ(mz.sp, 8u);
    EXPECT_EQ(Hex(mz.At(1, 0, 31)), "07 07 07 61 62 07 07 07 61 62 01 00 FF FF 00 00 34 12 34 12 "
                                    "69 74 27 73 00 00 24 00 00 00 00");
    EXPECT_EQ(Hex(mz.At(mz.cs, 0, 8)), "8D 16 1A 00 A1 0A 00 CB");
}

// ---------------------------------------------------------------------------------------------------
// The command line

TEST(CommandLine, VersionAndHelp) {
    Scratch s;
    RunResult v = RunAsm86(s.Dir(), {"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.rfind("asm86 ", 0), 0u) << v.out;
    RunResult h = RunAsm86(s.Dir(), {"--help"});
    EXPECT_EQ(h.code, 0);
    EXPECT_NE(h.out.find("usage: asm86 [-o OUT.EXE] [-l LISTING] FILE.asm"), std::string::npos);
    EXPECT_NE(h.out.find("exit codes"), std::string::npos);
    EXPECT_NE(h.out.find("runs no other program"), std::string::npos);
}

TEST(CommandLine, WrongUseIsExitCodeTwo) {
    Scratch s;
    EXPECT_EQ(RunAsm86(s.Dir(), {}).code, 2);
    EXPECT_EQ(RunAsm86(s.Dir(), {"-x", "a.asm"}).code, 2);
    EXPECT_EQ(RunAsm86(s.Dir(), {"-o"}).code, 2);
    EXPECT_EQ(RunAsm86(s.Dir(), {"a.asm", "b.asm"}).code, 2);
    RunResult r = RunAsm86(s.Dir(), {"missing.asm"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("missing.asm"), std::string::npos);
}

TEST(CommandLine, DefaultOutputReplacesTheExtension) {
    Scratch s;
    fs::create_directory(s / "sub");
    WriteAll(s / "sub" / "Prog.ASM", Join(kWorkedExample));
    WriteAll(s / "plain", Join(kWorkedExample));
    ASSERT_EQ(RunAsm86(s.Dir(), {"sub/Prog.ASM"}).code, 0);
    EXPECT_TRUE(fs::exists(s / "sub" / "Prog.exe"));
    ASSERT_EQ(RunAsm86(s.Dir(), {"plain"}).code, 0);
    EXPECT_TRUE(fs::exists(s / "plain.exe"));
}

// The encoder is asm86's own: with no fasm on the PATH, and whatever ASM86_FASM once named, the same
// executable comes out.
TEST(CommandLine, AssemblesWithoutFasm) {
    Scratch s;
    WriteAll(s / "EndFil.asm", Join(kWorkedExample));
    ASSERT_EQ(RunAsm86(s.Dir(), {"-o", "a.exe", "EndFil.asm"}).code, 0);
    RunResult r = RunAsm86(s.Dir(), {"-o", "b.exe", "EndFil.asm"}, {"PATH=/nonexistent", "ASM86_FASM"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    RunResult f =
        RunAsm86(s.Dir(), {"-o", "c.exe", "EndFil.asm"}, {"PATH=/nonexistent", "ASM86_FASM=/bin/false"});
    EXPECT_EQ(f.code, 0) << f.err;
    std::string a = ReadAll(s / "a.exe");
    EXPECT_TRUE(Mz(a).ok);
    EXPECT_EQ(ReadAll(s / "b.exe"), a);
    EXPECT_EQ(ReadAll(s / "c.exe"), a);
}

TEST(CommandLine, UnwritableOutputIsExitCodeTwo) {
    Scratch s;
    WriteAll(s / "EndFil.asm", Join(kWorkedExample));
    RunResult r = RunAsm86(s.Dir(), {"-o", "no/such/dir/x.exe", "EndFil.asm"});
    EXPECT_EQ(r.code, 2);
}

TEST(CommandLine, WritesNoTemporaryFiles) {
    Scratch s;
    fs::create_directory(s / "tmp");
    std::vector<std::string> env = {"TMPDIR=" + (s / "tmp").string()};
    WriteAll(s / "good.asm", Join(kWorkedExample));
    WriteAll(s / "far.asm", Join(Framed({"\t\tjl      @1", "\t\tdb      200 dup(0)", "@1:"})));
    EXPECT_EQ(RunAsm86(s.Dir(), {"good.asm"}, env).code, 0);
    EXPECT_EQ(RunAsm86(s.Dir(), {"-l", "good.lst", "good.asm"}, env).code, 0);
    EXPECT_EQ(RunAsm86(s.Dir(), {"far.asm"}, env).code, 1);
    EXPECT_TRUE(fs::is_empty(s / "tmp"));
}

// ---------------------------------------------------------------------------------------------------
// The files around a run: asm86 reads only a regular file of at most 64 MiB, never writes over its
// source, and replaces an output only with a complete one.

// What stands in the scratch folder before a run, and what must stand there after it. A file's text is
// its bytes, or one of these:
//   before: "@good" a source that assembles, "@bad" one with an error, "@fifo" a FIFO, "@null" a null
//           character device, "@dir" a folder, "@huge" a sparse file of 64 MiB and a byte, "->NAME" a
//           symbolic link to NAME;
//   after:  "@good" the source as it was, "@mz" an MZ executable, "@listing" a listing, "@fifo",
//           "@null", "@dir" still that kind of file, "" no such file.
// After the run the folder holds exactly the files named there, so no temporary file is left.
struct FileCase {
    const char *name;
    std::vector<std::pair<std::string, std::string>> before;
    std::vector<std::string> args;
    int code;
    const char *message; // a part of standard error; empty when there must be none
    std::vector<std::pair<std::string, std::string>> after;
};

void PrintTo(const FileCase &c, std::ostream *os) {
    *os << c.name;
}

const std::string kOld = "MZ old bytes, not assembly\r\n";
const std::string kHugeMessage = "larger than 64 MiB";

const FileCase kFileCases[] = {
    // The output or the listing is the source, or the two are one file: refused before any work.
    {"OutputIsTheSource",
     {{"src.asm", "@good"}},
     {"-o", "src.asm", "src.asm"},
     2,
     "the output src.asm is the source file itself",
     {{"src.asm", "@good"}}},
    {"OutputIsTheSourceByAnotherName",
     {{"src.asm", "@good"}, {"sub", "@dir"}},
     {"-o", "sub/../src.asm", "./src.asm"},
     2,
     "is the source file itself",
     {{"src.asm", "@good"}, {"sub", "@dir"}}},
    {"OutputIsALinkToTheSource",
     {{"src.asm", "@good"}, {"link.exe", "->src.asm"}},
     {"-o", "link.exe", "src.asm"},
     2,
     "is the source file itself",
     {{"src.asm", "@good"}, {"link.exe", "@good"}}},
    {"ListingIsTheSource",
     {{"src.asm", "@good"}},
     {"-l", "src.asm", "src.asm"},
     2,
     "the listing src.asm is the source file itself",
     {{"src.asm", "@good"}, {"src.exe", ""}}},
    {"OutputAndListingAreOneFile",
     {{"src.asm", "@good"}},
     {"-o", "a.exe", "-l", "./a.exe", "src.asm"},
     2,
     "are the same file",
     {{"src.asm", "@good"}, {"a.exe", ""}}},
    // An executable given by mistake is its own default output.
    {"ExecutableGivenAsTheSource",
     {{"prog.exe", kOld}},
     {"prog.exe"},
     2,
     "is the source file itself",
     {{"prog.exe", kOld}}},
    // An error leaves old outputs as they were; success replaces them.
    {"ErrorLeavesOldOutputs",
     {{"bad.asm", "@bad"}, {"bad.exe", kOld}, {"bad.lst", kOld}},
     {"-l", "bad.lst", "bad.asm"},
     1,
     "bad.asm(",
     {{"bad.asm", "@bad"}, {"bad.exe", kOld}, {"bad.lst", kOld}}},
    {"SuccessReplacesOldOutputs",
     {{"src.asm", "@good"}, {"src.exe", kOld}, {"src.lst", kOld}},
     {"-l", "src.lst", "src.asm"},
     0,
     "",
     {{"src.asm", "@good"}, {"src.exe", "@mz"}, {"src.lst", "@listing"}}},
    {"UnwritableListingLeavesTheOldOutput",
     {{"src.asm", "@good"}, {"src.exe", kOld}},
     {"-l", "none/src.lst", "src.asm"},
     2,
     "cannot write none/src.lst",
     {{"src.asm", "@good"}, {"src.exe", kOld}}},
    // An output that is not a regular file is written in place and never removed.
    {"ErrorLeavesAFifoOutput",
     {{"bad.asm", "@bad"}, {"out", "@fifo"}},
     {"-o", "out", "bad.asm"},
     1,
     "bad.asm(",
     {{"bad.asm", "@bad"}, {"out", "@fifo"}}},
    {"SuccessWritesIntoAFifo",
     {{"src.asm", "@good"}, {"out", "@fifo"}},
     {"-o", "out", "src.asm"},
     0,
     "",
     {{"src.asm", "@good"}, {"out", "@fifo"}}},
    {"ErrorLeavesADevice",
     {{"bad.asm", "@bad"}, {"null", "@null"}},
     {"-o", "null", "bad.asm"},
     1,
     "bad.asm(",
     {{"bad.asm", "@bad"}, {"null", "@null"}}},
    {"SuccessWritesIntoADevice",
     {{"src.asm", "@good"}, {"null", "@null"}},
     {"-o", "null", "-l", "null.lst", "src.asm"},
     0,
     "",
     {{"src.asm", "@good"}, {"null", "@null"}, {"null.lst", "@listing"}}},
    // Only a regular file of at most 64 MiB is read.
    {"FifoSourceIsRefused",
     {{"f.asm", "@fifo"}},
     {"f.asm"},
     2,
     "cannot read f.asm: not a regular file",
     {{"f.asm", "@fifo"}, {"f.exe", ""}}},
    {"DeviceSourceIsRefused",
     {},
     {"-o", "z.exe", "/dev/zero"},
     2,
     "cannot read /dev/zero: not a regular file",
     {{"z.exe", ""}}},
    {"FolderSourceIsRefused",
     {{"d.asm", "@dir"}},
     {"d.asm"},
     2,
     "cannot read d.asm: is a directory",
     {{"d.asm", "@dir"}, {"d.exe", ""}}},
    {"HugeSourceIsRefused",
     {{"h.asm", "@huge"}},
     {"h.asm"},
     2,
     "cannot read h.asm: larger than 64 MiB",
     {{"h.asm", "@huge"}, {"h.exe", ""}}},
};

class Files : public ::testing::TestWithParam<FileCase> {};

// A null character device of this test's own, so that a fault could never harm the system's; where
// none can be made (without the right to), the system's /dev/null through a link, which such a user
// can then not remove either.
bool MakeNullDevice(const fs::path &p) {
    if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        int fd = open(p.c_str(), O_WRONLY);
        if (fd >= 0) return close(fd) == 0;
        fs::remove(p);
    }
    if (geteuid() == 0) return false;
    fs::create_symlink("/dev/null", p);
    return true;
}

std::string Placed(const std::string &text) {
    if (text == "@good") return Join(kWorkedExample);
    if (text == "@bad") return Join(Framed({"\t\tmov     eax,1"}));
    return text;
}

void CheckAfter(const fs::path &p, const std::string &want) {
    struct stat sb {};
    bool there = stat(p.c_str(), &sb) == 0;
    SCOPED_TRACE(p.filename().string() + " " + want);
    if (want.empty()) {
        EXPECT_FALSE(there);
        return;
    }
    ASSERT_TRUE(there);
    if (want == "@fifo" || want == "@null" || want == "@dir") {
        EXPECT_EQ(sb.st_mode & S_IFMT, want == "@fifo" ? S_IFIFO : want == "@null" ? S_IFCHR : S_IFDIR);
        return;
    }
    ASSERT_TRUE(S_ISREG(sb.st_mode));
    if (want == "@huge") {
        EXPECT_EQ(static_cast<uint64_t>(sb.st_size), (uint64_t{64} << 20) + 1);
        return;
    }
    std::string bytes = ReadAll(p);
    if (want == "@mz")
        EXPECT_TRUE(Mz(bytes).ok);
    else if (want == "@listing")
        EXPECT_EQ(bytes.rfind("asm86 ", 0), 0u);
    else
        EXPECT_EQ(bytes, Placed(want));
}

TEST_P(Files, AreNeverHarmed) {
    const FileCase &c = GetParam();
    Scratch s;
    int fifo = -1; // held open for reading and writing, so that a writer neither waits nor fails
    for (const auto &[name, text] : c.before) {
        fs::path p = s / name;
        if (text == "@fifo") {
            ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
            fifo = open(p.c_str(), O_RDWR | O_NONBLOCK);
            ASSERT_GE(fifo, 0);
        } else if (text == "@null") {
            if (!MakeNullDevice(p)) GTEST_SKIP() << "no character device can be made here";
        } else if (text == "@dir") {
            fs::create_directory(p);
        } else if (text == "@huge") {
            WriteAll(p, "");
            fs::resize_file(p, (uint64_t{64} << 20) + 1);
        } else if (text.rfind("->", 0) == 0) {
            fs::create_symlink(text.substr(2), p);
        } else {
            WriteAll(p, Placed(text));
        }
    }
    RunResult r = RunAsm86(s.Dir(), c.args, {}, 60);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (*c.message)
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    else
        EXPECT_EQ(r.err, "");
    std::vector<std::string> expected, present;
    for (const auto &[name, want] : c.after) {
        CheckAfter(s / name, want);
        if (!want.empty()) expected.push_back(name);
    }
    for (const auto &e : fs::directory_iterator(s.Dir())) present.push_back(e.path().filename().string());
    std::sort(expected.begin(), expected.end());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, expected);
    if (fifo >= 0) {
        std::string through(1 << 16, '\0');
        ssize_t n = read(fifo, through.data(), through.size());
        through.resize(n > 0 ? static_cast<size_t>(n) : 0);
        close(fifo);
        EXPECT_EQ(Mz(through).ok, c.code == 0) << "what came through the FIFO";
    }
    struct stat sb {};
    EXPECT_TRUE(stat("/dev/null", &sb) == 0 && S_ISCHR(sb.st_mode));
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Files, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase> &i) {
                             return std::string(i.param.name);
                         });

// A source far beyond what its segments or the program can hold fails without holding its items: each
// `db 65535 dup(?)` line would take 256 KiB of them.
struct LargeDataCase {
    const char *name;
    bool segmentEach; // each data line in a segment of its own, or all in one
    int lines;        // of data
    const char *message;
};

void PrintTo(const LargeDataCase &c, std::ostream *os) {
    *os << c.name;
}

class LargeData : public ::testing::TestWithParam<LargeDataCase> {};

TEST_P(LargeData, FailsInLittleMemory) {
    const LargeDataCase &c = GetParam();
    std::vector<std::string> lines = {"STSG SEGMENT PARA STACK", "dw 128 dup(?)", "STSG ENDS"};
    bool one = !c.segmentEach;
    if (one) lines.push_back("DATASG SEGMENT");
    for (int i = 0; i < c.lines; ++i) {
        std::string n = std::to_string(i);
        if (!one) lines.push_back("D" + n + " SEGMENT");
        lines.push_back("db 65535 dup(?)");
        if (!one) lines.push_back("D" + n + " ENDS");
    }
    if (one) lines.push_back("DATASG ENDS");
    for (const char *l : {"CODESG SEGMENT", "MAIN PROC FAR", "ASSUME CS:CODESG,SS:STSG", "RET", "MAIN ENDP",
                          "CODESG ENDS", "END MAIN"})
        lines.push_back(l);
    Scratch s;
    WriteAll(s / "big.asm", Join(lines));
    RunResult r = RunAsm86(s.Dir(), {"-l", "big.lst", "big.asm"}, {}, 120);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 500);
    EXPECT_LT(r.peakKiB, 100 * 1024);
}

const LargeDataCase kLargeDataCases[] = {
    {"OneSegment", false, 20000, "big.asm(6): error: segment larger than 64 KiB"},
    {"SegmentsOfTheirOwn", true, 2000, "big.asm: error: the program is larger than 1 MiB"},
};

INSTANTIATE_TEST_SUITE_P(Data, LargeData, ::testing::ValuesIn(kLargeDataCases),
                         [](const ::testing::TestParamInfo<LargeDataCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
