/*
 * Prints a checked program as fasm source, has fasm encode it, and compares the resulting MZ
 * executable with the one asm86 builds from the same source. FasmOracleDifference drives the whole
 * path: FasmText writes the text, RunFasm turns it into executable bytes, Load parses both
 * executables and Compare names the first difference. An empty string means success throughout, so
 * a failure at any step comes back as a non-empty reason.
 */
#include "fasm_route.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;
using namespace asm86;

namespace {

// Indexed by Operand::reg, so the order must stay that of the x86 register encoding; the same
// holds for the two tables below.
const char *const kReg8Names[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char *const kReg16Names[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char *const kSregNames[] = {"es", "cs", "ss", "ds"};

struct MnemonicText {
    Mnemonic mnemonic;
    const char *text;
};

// Each mnemonic that a program can hold needs a row: FasmText appends nothing when no row matches.
const MnemonicText kMnemonicTexts[] = {
    {Mnemonic::kMov, "mov"},   {Mnemonic::kAdd, "add"},
    {Mnemonic::kSub, "sub"},   {Mnemonic::kCmp, "cmp"},
    {Mnemonic::kAnd, "and"},   {Mnemonic::kOr, "or"},
    {Mnemonic::kXor, "xor"},   {Mnemonic::kPush, "push"},
    {Mnemonic::kPop, "pop"},   {Mnemonic::kInc, "inc"},
    {Mnemonic::kDec, "dec"},   {Mnemonic::kNeg, "neg"},
    {Mnemonic::kMul, "mul"},   {Mnemonic::kDiv, "div"},
    {Mnemonic::kLea, "lea"},   {Mnemonic::kInt, "int"},
    {Mnemonic::kCall, "call"}, {Mnemonic::kRet, "ret"},
    {Mnemonic::kRetf, "retf"}, {Mnemonic::kJmp, "jmp"},
    {Mnemonic::kJe, "je"},     {Mnemonic::kJne, "jne"},
    {Mnemonic::kJg, "jg"},     {Mnemonic::kJge, "jge"},
    {Mnemonic::kJl, "jl"},     {Mnemonic::kJle, "jle"},
    {Mnemonic::kLoop, "loop"}, {Mnemonic::kRepMovsb, "rep movsb"},
    {Mnemonic::kStd, "std"},   {Mnemonic::kCld, "cld"},
};

// Built from the index, so a source name that is a reserved word in fasm never reaches the text.
// The prefix keeps symbol 3 ("s_3") apart from segment 3 ("g_3").
std::string SymbolName(int i) {
    return "s_" + std::to_string(i);
}
std::string SegmentName(int i) {
    return "g_" + std::to_string(i);
}

std::string OperandText(const Operand &o, const Instruction &in) {
    switch (o.kind) {
    case OperandKind::kReg8:
        return kReg8Names[o.reg];
    case OperandKind::kReg16:
        return kReg16Names[o.reg];
    case OperandKind::kSreg:
        return kSregNames[o.reg];
    case OperandKind::kImm:
        return std::to_string(o.value);
    case OperandKind::kSegment:
        return SegmentName(o.symbol);
    case OperandKind::kLabel: {
        // Whatever is not JMP, CALL or LOOP counts as a conditional jump and is forced to its
        // short form; left to itself, fasm may choose a longer encoding. LOOP has no other form
        // than the short one.
        bool conditional =
            in.mnemonic != Mnemonic::kJmp && in.mnemonic != Mnemonic::kCall && in.mnemonic != Mnemonic::kLoop;
        return (in.isShort || conditional ? "short " : "") + SymbolName(o.symbol);
    }
    case OperandKind::kMem: {
        // Any size other than 1 or 2 leaves the operand without a size word.
        std::string r = o.size == 1 ? "byte [" : o.size == 2 ? "word [" : "[";
        if (o.prefix >= 0) r += std::string(kSregNames[o.prefix]) + ":";
        std::string expr;
        if (o.symbol >= 0) expr = SymbolName(o.symbol);
        for (int reg : {o.base, o.index})
            if (reg >= 0) {
                if (!expr.empty()) expr += '+';
                expr += kReg16Names[reg];
            }
        // A bare address is printed as an unsigned 16-bit number, so -2 becomes 65534. Beside a
        // symbol or register the displacement keeps its sign: symbol 3, base bx and -2 give
        // "s_3+bx-2".
        if (expr.empty())
            expr = std::to_string(o.disp & 0xFFFF);
        else if (o.disp != 0)
            expr.append(o.disp > 0 ? "+" : "-").append(std::to_string(o.disp > 0 ? o.disp : -o.disp));
        return r + expr + "]";
    }
    case OperandKind::kNone:
        break;
    }
    return "";
}

void DataText(const Program &p, const Statement &st, std::string &out) {
    // Runs of equal values as "N dup (v)", sixteen items a line.
    const char *dir = p.data[st.ref].size == 1 ? "db " : "dw ";
    int pending = 0;
    size_t i = 0;
    const int32_t *values = p.dataValues.data() + p.data[st.ref].first;
    const size_t count = p.data[st.ref].count;
    while (i < count) {
        size_t j = i;
        while (j < count && values[j] == values[i]) ++j;
        // A negative value stands for uninitialised data.
        std::string v = values[i] < 0 ? "?" : std::to_string(values[i]);
        std::string item = j - i >= 4 ? std::to_string(j - i) + " dup (" + v + ")" : v;
        // A run shorter than four is written one item at a time: 5,5,5,0,0,0,0 gives "5,5,5,4 dup
        // (0)".
        i = j - i >= 4 ? j : i + 1;
        out += pending ? "," : dir;
        out += item;
        if (++pending == 16) {
            out += "\n";
            pending = 0;
        }
    }
    if (pending) out += "\n";
}

// Returns an empty string when the file cannot be opened; for an executable, Load then reports the
// missing header.
std::string ReadAll(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The fields of an MZ file that the loader uses.
struct Loaded {
    std::string image;
    std::vector<uint32_t> fixups; // image offsets of the relocated words, sorted
    // SS and CS are paragraphs counted from the start of the load image; the two memory limits are
    // also in 16-byte paragraphs.
    uint32_t ss = 0, sp = 0, cs = 0, ip = 0, minAlloc = 0, maxAlloc = 0;
    std::string error;
};

// Little-endian word. The caller must make sure that at + 1 lies inside the string; the casts keep
// bytes above 0x7F from being sign-extended.
uint32_t U16(const std::string &f, size_t at) {
    return static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8;
}

Loaded Load(const std::string &f) {
    Loaded l;
    // The size is tested first, which keeps every fixed header field read below within the string.
    if (f.size() < 28 || f[0] != 'M' || f[1] != 'Z') {
        l.error = "no MZ header";
        return l;
    }
    uint32_t lastPage = U16(f, 2), pages = U16(f, 4), relocs = U16(f, 6), header = U16(f, 8) * 16;
    // A last-page count of 0 means a full page. With 3 pages and 100 bytes in the last one, the
    // size is 1536 - 412 = 1124.
    uint32_t size = pages * 512 - (lastPage ? 512 - lastPage : 0);
    // Past this check the header and the whole relocation table lie inside the file, so the reads
    // and the substr below stay in range.
    if (size != f.size() || header > size || U16(f, 24) + 4 * relocs > header) {
        l.error = "the header does not match the file";
        return l;
    }
    l.image = f.substr(header);
    for (uint32_t i = 0; i < relocs; ++i) {
        size_t at = U16(f, 24) + 4 * i;
        // An entry holds the offset, then the segment: 2:5 becomes 37. Different pairs that name
        // the same byte therefore compare equal.
        l.fixups.push_back(U16(f, at + 2) * 16 + U16(f, at));
    }
    // The order of entries has no effect on loading, so it must not count as a difference.
    std::sort(l.fixups.begin(), l.fixups.end());
    l.minAlloc = U16(f, 10);
    l.maxAlloc = U16(f, 12);
    l.ss = U16(f, 14);
    l.sp = U16(f, 16);
    l.ip = U16(f, 20);
    l.cs = U16(f, 22);
    return l;
}

std::string Compare(const Loaded &mine, const Loaded &fasm) {
    if (!mine.error.empty()) return "asm86's executable: " + mine.error;
    if (!fasm.error.empty()) return "fasm's executable: " + fasm.error;
    if (mine.image != fasm.image) {
        size_t n = std::min(mine.image.size(), fasm.image.size());
        // Only the common length is searched. When one image is a prefix of the other, the offset
        // reported is the shorter size.
        size_t at = std::mismatch(mine.image.begin(), mine.image.begin() + n, fasm.image.begin()).first -
                    mine.image.begin();
        return "the load images differ from image offset " + std::to_string(at) + " (sizes " +
               std::to_string(mine.image.size()) + " and " + std::to_string(fasm.image.size()) + ")";
    }
    if (mine.fixups != fasm.fixups) return "the relocations differ";
    if (mine.ss != fasm.ss || mine.sp != fasm.sp) return "SS:SP differ";
    if (mine.cs != fasm.cs || mine.ip != fasm.ip) return "CS:IP differ";
    if (mine.minAlloc != fasm.minAlloc || mine.maxAlloc != fasm.maxAlloc)
        return "the memory asked for differs";
    return "";
}

} // namespace

std::string FasmText(const Program &p) {
    std::string out = "format MZ\n";
    if (p.startSymbol >= 0)
        out +=
            "entry " + SegmentName(p.symbols[p.startSymbol].segment) + ":" + SymbolName(p.startSymbol) + "\n";
    if (p.stackSegment >= 0)
        out += "stack " + SegmentName(p.stackSegment) + ":" + std::to_string(p.stackSize) + "\n";
    int opened = -1;
    // Opens every segment up to the given index, including those without a statement: after g_0,
    // asking for 3 writes g_1, g_2 and g_3. An index already opened writes nothing, so segment
    // statements must come in ascending order.
    auto openUpTo = [&](int segment) {
        while (opened < segment) out += "segment " + SegmentName(++opened) + "\n";
    };
    for (const Statement &st : p.statements) {
        if (st.kind == Statement::Kind::kSegment) {
            openUpTo(static_cast<int>(st.ref));
        } else if (st.kind == Statement::Kind::kDefine) {
            out += SymbolName(st.ref) + ":\n";
        } else if (st.kind == Statement::Kind::kData) {
            DataText(p, st, out);
        } else {
            const Instruction &in = p.instructions[st.ref];
            for (const MnemonicText &m : kMnemonicTexts)
                if (m.mnemonic == in.mnemonic) out += std::string(" ") + m.text;
            for (int k = 0; k < in.count; ++k) out.append(k ? "," : " ").append(OperandText(in.op[k], in));
            out += "\n";
        }
    }
    // Trailing segments that no statement opened must still be defined, as the entry or stack line
    // may name them.
    openUpTo(static_cast<int>(p.segments.size()) - 1);
    return out;
}

bool RunFasm(const std::string &text, std::string &exe, std::string &error) {
    std::string templ = (fs::temp_directory_path() / "fasm-oracle-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is valid only after this call.
    if (!mkdtemp(templ.data())) {
        error = "no temporary directory";
        return false;
    }
    fs::path dir = templ;
    {
        // The inner scope closes the stream, which flushes the text to disk before fasm reads it.
        std::ofstream src(dir / "src.asm", std::ios::binary);
        src << text;
    }
    // fasm works in a fixed amount of memory: some eight times the text's size.
    std::string memory = std::to_string(std::max<size_t>(65536, text.size() / 1024 * 8));
    std::string src = (dir / "src.asm").string(), out = (dir / "out.exe").string();
    std::string log = (dir / "fasm.log").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the opening of descriptor 1, since the actions run in order; error output then
    // lands in the same log.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<std::string> args = {"fasm", "-m", memory, src, out};
    std::vector<char *> argv;
    // argv points into the strings of args, which must not change or go away before the spawn.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno, hence strerror(rc) below.
    int rc = posix_spawnp(&pid, "fasm", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    // A fasm killed by a signal counts as a failure too.
    bool ok = rc == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (rc != 0)
        error = std::string("fasm, the test oracle, cannot be run: ") + std::strerror(rc);
    else if (!ok)
        error = "fasm refused the text: " + ReadAll(log);
    else
        exe = ReadAll(out);
    std::error_code ec;
    // Comes after the log or executable has been read into a string. The error_code overload keeps
    // a failed clean-up from throwing or changing the result.
    fs::remove_all(dir, ec);
    return ok;
}

std::string FasmOracleDifference(std::string_view source) {
    Assembly mine = Assemble(source);
    if (!mine.Ok()) return "asm86 refused it: " + FormatDiagnostic("EndFil.asm", mine.errors.front());
    CheckedSource checked = Check(source);
    std::string exe, error;
    // A fasm that is missing or fails is returned as a difference, so a test cannot pass without
    // the comparison having run.
    if (!RunFasm(FasmText(checked.program), exe, error)) return error;
    return Compare(Load(mine.executable), Load(exe));
}
