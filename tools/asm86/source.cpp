// asm86: checks the dialect of Microsoft-style 8086 assembly that the compiler writes and translates it
// into fasm syntax. Everything that fasm sees has been checked here first; fasm only encodes.
#include "source.h"

#include "asmwords/reserved.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace asm86 {

std::vector<std::string> SplitLines(const std::string &bytes) {
    std::vector<std::string> lines;
    std::string cur;
    bool any = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1a') break; // Ctrl-Z ends a DOS text file
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            any = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            continue;
        }
        cur += c;
        any = true;
    }
    if (any) lines.push_back(cur);
    return lines;
}

namespace {

std::string Lower(std::string s) {
    for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool IsNameStart(unsigned char c) {
    return std::isalpha(c) || c == '$' || c == '@' || c == '_';
}
bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == '$' || c == '@' || c == '_';
}

// ---------------------------------------------------------------------------------------------------
// Registers and reserved words

const char *const kReg8[] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
const char *const kReg16[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
const char *const kSreg[] = {"es", "cs", "ss", "ds"};
enum { ES = 0, CS = 1, SS = 2, DS = 3 };
enum { BX = 3, SP = 4, BP = 5, SI = 6, DI = 7 };

int FindIn(const char *const *table, int n, const std::string &lower) {
    for (int i = 0; i < n; ++i)
        if (lower == table[i]) return i;
    return -1;
}
int Reg8(const std::string &l) {
    return FindIn(kReg8, 8, l);
}
int Reg16(const std::string &l) {
    return FindIn(kReg16, 8, l);
}
int Sreg(const std::string &l) {
    return FindIn(kSreg, 4, l);
}

const std::set<std::string> kReg386 = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi", "fs", "gs",
                                       "cr0", "cr2", "cr3", "dr0", "dr1", "dr2", "dr3", "dr6", "dr7"};

bool IsRegister(const std::string &l) {
    return Reg8(l) >= 0 || Reg16(l) >= 0 || Sreg(l) >= 0;
}

// The mnemonics of the dialect.
const std::set<std::string> kDialectMnemonics = {"mov",  "add", "sub",  "cmp", "and",   "or",  "xor", "push",
                                                 "pop",  "inc", "dec",  "neg", "mul",   "div", "lea", "int",
                                                 "call", "ret", "jmp",  "je",  "jne",   "jg",  "jge", "jl",
                                                 "jle",  "jnz", "loop", "rep", "movsb", "std", "cld"};

// The directives and operators of the dialect: they cannot be names.
const std::set<std::string> kDialectKeywords = {"db",     "dw",  "segment", "ends",  "proc", "endp",
                                                "assume", "end", "page",    "title", "ptr",  "byte",
                                                "word",   "dup", "short",   "far",   "near"};

// Further words that a Microsoft macro assembler knows: not instructions of the dialect, and no names
// either, since that assembler refuses them as names (so do all the words of asmwords/reserved.txt).
const std::set<std::string> kOtherReserved = {
    // other 8086 instructions
    "aaa", "aad", "aam", "aas", "adc", "cbw", "clc", "cli", "cmc", "cmps", "cmpsb", "cmpsw", "cwd", "daa",
    "das", "esc", "hlt", "idiv", "imul", "in", "into", "iret", "ja", "jae", "jb", "jbe", "jc", "jcxz", "jna",
    "jnae", "jnb", "jnbe", "jnc", "jng", "jnge", "jnl", "jnle", "jno", "jnp", "jns", "jo", "jp", "jpe", "jpo",
    "js", "jz", "lahf", "lds", "les", "lock", "lods", "lodsb", "lodsw", "loope", "loopne", "loopnz", "loopz",
    "movs", "movsw", "nop", "not", "out", "popf", "pushf", "rcl", "rcr", "repe", "repne", "repnz", "repz",
    "retf", "retn", "rol", "ror", "sahf", "sal", "sar", "sbb", "scas", "scasb", "scasw", "shl", "shr", "stc",
    "sti", "stos", "stosb", "stosw", "test", "wait", "xchg", "xlat", "xlatb",
    // directives and operators
    "db", "dw", "dd", "dq", "dt", "equ", "segment", "ends", "proc", "endp", "assume", "end", "page", "title",
    "subttl", "org", "label", "public", "extrn", "extern", "group", "include", "even", "comment", "name",
    "ptr", "byte", "word", "dword", "qword", "tbyte", "dup", "short", "far", "near", "offset", "seg", "type",
    "length", "size", "this", "mod", "eq", "ne", "lt", "le", "gt", "ge", "high", "low", "nothing"};

// ---------------------------------------------------------------------------------------------------
// Tokens

// Limits of the assembler that asm86 stands in for: the characters of a line, of a name and of a quoted
// string.
const size_t kMaxLineLength = 512;
const size_t kMaxNameLength = 247;
const size_t kMaxStringLength = 255;

enum class Tok { Name, Number, String, Punct };

struct Token {
    Tok kind = Tok::Punct;
    std::string text;  // as written
    std::string lower; // names: lower case
    uint64_t value = 0;
    std::string bytes; // strings: the characters
    char punct = 0;
};

struct LineTokens {
    std::vector<Token> toks;
    std::string error; // non-empty: the line could not be split into tokens
};

// Splits one line into tokens, dropping the comment. Numbers: decimal digits, or hexadecimal digits that
// begin with a decimal digit and end in h. Strings: '...' with '' standing for one quote.
LineTokens Tokenize(const std::string &line) {
    LineTokens r;
    size_t i = 0, n = line.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (c == ';') break;
        Token t;
        if (IsNameStart(c)) {
            size_t j = i;
            while (j < n && IsNameChar(static_cast<unsigned char>(line[j]))) ++j;
            if (j - i > kMaxNameLength) {
                r.error = "name longer than " + std::to_string(kMaxNameLength) + " characters";
                return r;
            }
            t.kind = Tok::Name;
            t.text = line.substr(i, j - i);
            t.lower = Lower(t.text);
            i = j;
        } else if (std::isdigit(c)) {
            size_t j = i;
            while (j < n && std::isalnum(static_cast<unsigned char>(line[j]))) ++j;
            t.kind = Tok::Number;
            t.text = line.substr(i, j - i);
            i = j;
            std::string digits = t.text;
            int base = 10;
            if (digits.size() > 1 && (digits.back() == 'h' || digits.back() == 'H')) {
                base = 16;
                digits.pop_back();
            }
            uint64_t v = 0;
            for (char d : digits) {
                int dv;
                if (std::isdigit(static_cast<unsigned char>(d)))
                    dv = d - '0';
                else if (base == 16 && std::isxdigit(static_cast<unsigned char>(d)))
                    dv = std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
                else {
                    r.error =
                        "bad number '" + t.text + "' (decimal digits, or hexadecimal digits ending in h)";
                    return r;
                }
                v = v * base + dv;
                if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull + 1; // saturate: too large anyway
            }
            t.value = v;
        } else if (c == '\'') {
            size_t j = i + 1;
            std::string s;
            bool closed = false;
            while (j < n) {
                if (line[j] == '\'') {
                    if (j + 1 < n && line[j + 1] == '\'') {
                        s += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                s += line[j++];
            }
            if (!closed) {
                r.error = "string without its closing quote";
                return r;
            }
            if (s.size() > kMaxStringLength) {
                r.error = "string longer than " + std::to_string(kMaxStringLength) + " characters";
                return r;
            }
            t.kind = Tok::String;
            t.text = line.substr(i, j - i);
            t.bytes = s;
            i = j;
        } else if (std::string(",:[]+-()?").find(static_cast<char>(c)) != std::string::npos) {
            t.kind = Tok::Punct;
            t.punct = static_cast<char>(c);
            t.text = std::string(1, static_cast<char>(c));
            ++i;
        } else {
            char buf[64];
            if (c >= 0x20 && c < 0x7f)
                std::snprintf(buf, sizeof buf, "unexpected character '%c'", c);
            else
                std::snprintf(buf, sizeof buf, "unexpected byte %02Xh outside a string or comment", c);
            r.error = buf;
            return r;
        }
        r.toks.push_back(std::move(t));
    }
    return r;
}

bool IsPunct(const Token &t, char p) {
    return t.kind == Tok::Punct && t.punct == p;
}
bool IsWord(const Token &t, const char *w) {
    return t.kind == Tok::Name && t.lower == w;
}

// A safe fasm identifier for a name: lower case (names are case-insensitive), with '$', '@' and '_'
// spelled out so that no two names meet and fasm's own meanings of '$', '@@' and '.' never arise.
std::string FasmName(const std::string &lower) {
    std::string r = "s_";
    for (char c : lower) {
        if (c == '$')
            r += "_d";
        else if (c == '@')
            r += "_a";
        else if (c == '_')
            r += "__";
        else
            r += c;
    }
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Symbols

enum class SymKind { Segment, Proc, Label, Data };

struct Symbol {
    SymKind kind;
    std::string name; // as first written
    int line = 0;
    int segment = -1; // for Proc, Label, Data: the segment it lies in; for Segment: its own index
    int size = 0;     // Data: 1 (db) or 2 (dw)
    bool far = false; // Proc
    std::string fasm;
};

const char *KindWord(SymKind k) {
    switch (k) {
    case SymKind::Segment:
        return "a segment";
    case SymKind::Proc:
        return "a procedure";
    case SymKind::Label:
        return "a code label";
    case SymKind::Data:
        return "a data name";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------
// Statements (what pass 1 finds on each line)

enum class StKind { None, Title, Page, SegBegin, SegEnd, ProcBegin, ProcEnd, Assume, End, Data, Instr };

struct DataValue {
    int32_t v; // -1: uninitialised ('?')
};

struct Stmt {
    int line = 0;
    StKind kind = StKind::None;
    std::string labelKey;        // a "name:" label on the line (lower case), defined in pass 1
    std::string nameKey;         // SEGMENT/ENDS/PROC/ENDP/data name (lower case)
    std::vector<Token> toks;     // the tokens after the name/mnemonic
    std::string mnemonic;        // Instr: lower case
    bool rep = false;            // Instr: preceded by rep
    int dataSize = 0;            // Data: 1 or 2
    std::vector<int32_t> values; // Data: expanded items (-1 = '?')
    int segment = -1;            // the segment the line lies in
    bool farProc = false;        // ProcBegin
};

struct OpenState {
    int segment = -1;
    std::string segKey;
    std::string procKey;
};

struct Pass2State {
    int segment = -1;
    bool inProc = false;
    bool farProc = false;
    int assume[4] = {-2, -2, -2, -2}; // segment index, -1 NOTHING, -2 never assumed
};

class Translator {
  public:
    Translator(const std::vector<std::string> &lines, bool probes) : lines_(lines), probes_(probes) {}
    Translation Run();

  private:
    void Error(int line, const std::string &msg) {
        if (out_.errors.size() < 200) out_.errors.push_back({line, msg});
    }

    // pass 1
    void Pass1();
    void Pass1Line(int lineNo, const std::string &text);
    bool CheckNewName(int line, const Token &t);
    void Define(int line, const Token &t, SymKind kind, int segment, int size, bool far);
    bool ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size,
                        std::vector<int32_t> &values, int depth, char closer);

    // pass 2
    void Pass2();
    void EmitInstr(const Stmt &st);
    void EmitData(const Stmt &st);
    void Emit(int line, const std::string &text) {
        out_.fasmSource += text;
        out_.fasmSource += '\n';
        out_.fasmLineToSource.push_back(line);
    }

    const std::vector<std::string> &lines_;
    bool probes_;
    Translation out_;
    std::vector<Stmt> stmts_;
    std::map<std::string, Symbol> syms_;
    std::vector<int> segSymbolLine_; // line of each segment's SEGMENT
    std::vector<uint64_t> segDataSize_;
    std::vector<bool> segHasCode_;
    std::vector<bool> segStack_;
    std::string endLabel_, endLabelText_;
    int endLine_ = 0;
    bool sawEnd_ = false;
    OpenState open_;
    Pass2State p2_;
};

bool Translator::CheckNewName(int line, const Token &t) {
    if (t.kind != Tok::Name) {
        Error(line, "'" + t.text + "' cannot be a name");
        return false;
    }
    if (t.lower == "$") {
        Error(line, "'$' alone cannot be a name");
        return false;
    }
    if (IsRegister(t.lower)) {
        Error(line, "'" + t.text + "' is a register and cannot be a name");
        return false;
    }
    if (kReg386.count(t.lower)) {
        Error(line, "'" + t.text + "' is a 386 register name and cannot be a name");
        return false;
    }
    if (kDialectMnemonics.count(t.lower) || kDialectKeywords.count(t.lower) ||
        kOtherReserved.count(t.lower) || IsAssemblerReservedWord(t.lower)) {
        Error(line, "'" + t.text + "' is a reserved word and cannot be a name");
        return false;
    }
    auto it = syms_.find(t.lower);
    if (it != syms_.end()) {
        Error(line, "'" + t.text + "' is already defined (line " + std::to_string(it->second.line) + ")");
        return false;
    }
    return true;
}

void Translator::Define(int line, const Token &t, SymKind kind, int segment, int size, bool far) {
    Symbol s;
    s.kind = kind;
    s.name = t.text;
    s.line = line;
    s.segment = segment;
    s.size = size;
    s.far = far;
    s.fasm = FasmName(t.lower);
    syms_[t.lower] = s;
}

// Data items: item { "," item }, item = number | string | "?" | number "dup" "(" items ")".
bool Translator::ParseDataItems(int line, const std::vector<Token> &toks, size_t &pos, int size,
                                std::vector<int32_t> &values, int depth, char closer) {
    if (depth > 8) {
        Error(line, "dup nested too deeply");
        return false;
    }
    const size_t limit = 65536;
    while (true) {
        if (pos >= toks.size()) {
            Error(line, "data item missing");
            return false;
        }
        const Token &t = toks[pos];
        if (IsPunct(t, '?')) {
            values.push_back(-1);
            ++pos;
        } else if (t.kind == Tok::String) {
            if (size != 1) {
                Error(line, "a string can only stand in db");
                return false;
            }
            if (t.bytes.empty()) {
                Error(line, "empty (null) string in db");
                return false;
            }
            for (unsigned char c : t.bytes) values.push_back(c);
            ++pos;
        } else if (t.kind == Tok::Number) {
            if (pos + 1 < toks.size() && IsWord(toks[pos + 1], "dup")) {
                uint64_t count = t.value;
                pos += 2;
                if (pos >= toks.size() || !IsPunct(toks[pos], '(')) {
                    Error(line, "'(' expected after dup");
                    return false;
                }
                ++pos;
                std::vector<int32_t> inner;
                if (!ParseDataItems(line, toks, pos, size, inner, depth + 1, ')')) return false;
                if (pos >= toks.size() || !IsPunct(toks[pos], ')')) {
                    Error(line, "')' expected to close dup");
                    return false;
                }
                ++pos;
                if (count > limit || (inner.size() && count * inner.size() * size > limit) ||
                    values.size() * size + count * inner.size() * size > limit) {
                    Error(line, "data too large for a segment (64 KiB)");
                    return false;
                }
                for (uint64_t k = 0; k < count; ++k) values.insert(values.end(), inner.begin(), inner.end());
            } else {
                uint64_t maxv = size == 1 ? 0xFF : 0xFFFF;
                if (t.value > maxv) {
                    Error(line, "value " + t.text +
                                    (size == 1 ? " does not fit in a byte" : " does not fit in a word"));
                    return false;
                }
                values.push_back(static_cast<int32_t>(t.value));
                ++pos;
            }
        } else {
            Error(line, "'" + t.text + "' is not a data item (a number, a string, '?' or n dup(...))");
            return false;
        }
        if (values.size() * size > limit) {
            Error(line, "data too large for a segment (64 KiB)");
            return false;
        }
        if (pos < toks.size() && IsPunct(toks[pos], ',')) {
            ++pos;
            continue;
        }
        if (pos >= toks.size()) return closer == 0 ? true : (Error(line, "')' expected to close dup"), false);
        if (closer && IsPunct(toks[pos], closer)) return true;
        Error(line, "unexpected '" + toks[pos].text + "' in the data items");
        return false;
    }
}

void Translator::Pass1() {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (sawEnd_) break; // like MASM: nothing after END is read
        Pass1Line(static_cast<int>(i + 1), lines_[i]);
    }
}

void Translator::Pass1Line(int lineNo, const std::string &text) {
    if (text.size() > kMaxLineLength) {
        Error(lineNo, "line longer than " + std::to_string(kMaxLineLength) + " characters");
        return;
    }
    Stmt st;
    st.line = lineNo;
    st.segment = open_.segment;

    // TITLE takes the rest of the line as its text, whatever the bytes.
    {
        size_t p = text.find_first_not_of(" \t");
        if (p != std::string::npos && text.size() - p >= 5 && Lower(text.substr(p, 5)) == "title" &&
            (text.size() == p + 5 || text[p + 5] == ' ' || text[p + 5] == '\t')) {
            LineTokens after = Tokenize(text.substr(p + 5));
            if (after.error.empty() && !after.toks.empty() && after.toks[0].kind == Tok::Name &&
                (after.toks[0].lower == "db" || after.toks[0].lower == "dw")) {
                Error(lineNo, "'" + text.substr(p, 5) + "' is a reserved word and cannot be a name");
                return;
            }
            st.kind = StKind::Title;
            stmts_.push_back(st);
            return;
        }
    }

    LineTokens lt = Tokenize(text);
    if (!lt.error.empty()) {
        Error(lineNo, lt.error);
        return;
    }
    std::vector<Token> &t = lt.toks;
    size_t pos = 0;

    // "name:" label
    if (t.size() >= 2 && t[0].kind == Tok::Name && IsPunct(t[1], ':') && !IsRegister(t[0].lower)) {
        if (open_.segment < 0) {
            Error(lineNo, "label '" + t[0].text + "' outside a segment");
        } else if (CheckNewName(lineNo, t[0])) {
            Define(lineNo, t[0], SymKind::Label, open_.segment, 0, false);
            st.labelKey = t[0].lower;
        }
        pos = 2;
    } else if (t.size() >= 2 && t[0].kind == Tok::Name && IsPunct(t[1], ':') && IsRegister(t[0].lower) &&
               (t.size() == 2)) {
        Error(lineNo, "'" + t[0].text + "' is a register and cannot be a label");
        return;
    }
    if (pos >= t.size()) {
        stmts_.push_back(st);
        return;
    }

    const Token &first = t[pos];
    if (first.kind != Tok::Name) {
        Error(lineNo, "'" + first.text + "' cannot begin a statement");
        return;
    }
    const Token *second = pos + 1 < t.size() ? &t[pos + 1] : nullptr;
    auto rest = [&](size_t from) { return std::vector<Token>(t.begin() + from, t.end()); };

    // name SEGMENT / ENDS / PROC / ENDP / db / dw
    if (second && second->kind == Tok::Name &&
        (second->lower == "segment" || second->lower == "ends" || second->lower == "proc" ||
         second->lower == "endp" || second->lower == "db" || second->lower == "dw")) {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before " + second->text);
            return;
        }
        const std::string &w = second->lower;
        std::vector<Token> args = rest(2);
        if (w == "segment") {
            if (open_.segment >= 0) {
                Error(lineNo, "segment '" + first.text + "' inside segment '" +
                                  out_.segments[open_.segment].name + "' (segments cannot nest)");
                return;
            }
            bool stack = false, para = false;
            for (const Token &a : args) {
                if (IsWord(a, "para") && !para)
                    para = true;
                else if (IsWord(a, "stack") && !stack)
                    stack = true;
                else {
                    Error(lineNo, "'" + a.text + "' is not a SEGMENT option of this dialect (PARA, STACK)");
                    return;
                }
            }
            if (!CheckNewName(lineNo, first)) return;
            int idx = static_cast<int>(out_.segments.size());
            Define(lineNo, first, SymKind::Segment, idx, 0, false);
            out_.segments.push_back({first.text, FasmName(first.lower)});
            segSymbolLine_.push_back(lineNo);
            segDataSize_.push_back(0);
            segHasCode_.push_back(false);
            segStack_.push_back(stack);
            open_.segment = idx;
            open_.segKey = first.lower;
            st.kind = StKind::SegBegin;
            st.nameKey = first.lower;
            st.segment = idx;
        } else if (w == "ends") {
            if (!args.empty()) {
                Error(lineNo, "unexpected '" + args[0].text + "' after ENDS");
                return;
            }
            if (open_.segment < 0) {
                Error(lineNo, "ENDS without an open segment");
                return;
            }
            if (first.lower != open_.segKey) {
                Error(lineNo, "ENDS of '" + first.text + "' while segment '" +
                                  out_.segments[open_.segment].name + "' is open");
                return;
            }
            if (!open_.procKey.empty()) {
                Error(lineNo,
                      "segment ends inside procedure '" + syms_[open_.procKey].name + "' (ENDP missing)");
                open_.procKey.clear();
            }
            st.kind = StKind::SegEnd;
            open_.segment = -1;
            open_.segKey.clear();
        } else if (w == "proc") {
            bool far = false;
            if (args.size() == 1 && IsWord(args[0], "far"))
                far = true;
            else if (args.size() == 1 && IsWord(args[0], "near"))
                far = false;
            else if (!args.empty()) {
                Error(lineNo, "PROC takes FAR or NEAR, not '" + args[0].text + "'");
                return;
            }
            if (open_.segment < 0) {
                Error(lineNo, "procedure '" + first.text + "' outside a segment");
                return;
            }
            if (!open_.procKey.empty()) {
                Error(lineNo, "procedure '" + first.text + "' inside procedure '" +
                                  syms_[open_.procKey].name + "' (procedures cannot nest)");
                return;
            }
            if (!CheckNewName(lineNo, first)) return;
            Define(lineNo, first, SymKind::Proc, open_.segment, 0, far);
            open_.procKey = first.lower;
            st.kind = StKind::ProcBegin;
            st.nameKey = first.lower;
            st.farProc = far;
        } else if (w == "endp") {
            if (!args.empty()) {
                Error(lineNo, "unexpected '" + args[0].text + "' after ENDP");
                return;
            }
            if (open_.procKey.empty()) {
                Error(lineNo, "ENDP without an open procedure");
                return;
            }
            if (first.lower != open_.procKey) {
                Error(lineNo, "ENDP of '" + first.text + "' while procedure '" + syms_[open_.procKey].name +
                                  "' is open");
                return;
            }
            st.kind = StKind::ProcEnd;
            st.nameKey = first.lower;
            open_.procKey.clear();
        } else { // db / dw with a name
            int size = w == "db" ? 1 : 2;
            if (open_.segment < 0) {
                Error(lineNo, "data outside a segment");
                return;
            }
            size_t p = 0;
            std::vector<int32_t> values;
            if (!ParseDataItems(lineNo, args, p, size, values, 0, 0)) return;
            if (!CheckNewName(lineNo, first)) return;
            Define(lineNo, first, SymKind::Data, open_.segment, size, false);
            st.kind = StKind::Data;
            st.nameKey = first.lower;
            st.dataSize = size;
            st.values = std::move(values);
            segDataSize_[open_.segment] += st.values.size() * size;
            if (segDataSize_[open_.segment] > 65536) Error(lineNo, "segment larger than 64 KiB");
        }
        stmts_.push_back(std::move(st));
        return;
    }

    const std::string &w = first.lower;
    if (w == "db" || w == "dw") {
        int size = w == "db" ? 1 : 2;
        if (open_.segment < 0) {
            Error(lineNo, "data outside a segment");
            return;
        }
        std::vector<Token> args = rest(pos + 1);
        size_t p = 0;
        std::vector<int32_t> values;
        if (!ParseDataItems(lineNo, args, p, size, values, 0, 0)) return;
        st.kind = StKind::Data;
        st.dataSize = size;
        st.values = std::move(values);
        segDataSize_[open_.segment] += st.values.size() * size;
        if (segDataSize_[open_.segment] > 65536) Error(lineNo, "segment larger than 64 KiB");
        stmts_.push_back(std::move(st));
        return;
    }
    if (w == "segment" || w == "ends" || w == "proc" || w == "endp") {
        Error(lineNo, first.text + " needs a name before it");
        return;
    }
    if (w == "page") {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before PAGE");
            return;
        }
        // page [lines][,columns]
        std::vector<Token> a = rest(pos + 1);
        bool ok =
            a.empty() || (a.size() == 1 && a[0].kind == Tok::Number) ||
            (a.size() == 3 && a[0].kind == Tok::Number && IsPunct(a[1], ',') && a[2].kind == Tok::Number) ||
            (a.size() == 2 && IsPunct(a[0], ',') && a[1].kind == Tok::Number);
        if (!ok) {
            Error(lineNo, "PAGE takes [lines][,columns]");
            return;
        }
        st.kind = StKind::Page;
        stmts_.push_back(st);
        return;
    }
    if (w == "assume") {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before ASSUME");
            return;
        }
        st.kind = StKind::Assume;
        st.toks = rest(pos + 1);
        stmts_.push_back(std::move(st));
        return;
    }
    if (w == "end") {
        if (pos != 0) {
            Error(lineNo, "a label cannot stand before END");
            return;
        }
        std::vector<Token> a = rest(pos + 1);
        if (a.size() != 1 || a[0].kind != Tok::Name) {
            Error(lineNo, a.empty() ? "END must name the start label" : "END takes one start label");
        } else {
            endLabel_ = a[0].lower;
            endLabelText_ = a[0].text;
        }
        if (open_.segment >= 0) {
            Error(lineNo, "END inside segment '" + out_.segments[open_.segment].name + "' (ENDS missing)");
            open_.segment = -1;
        }
        sawEnd_ = true;
        endLine_ = lineNo;
        st.kind = StKind::End;
        stmts_.push_back(std::move(st));
        return;
    }
    if (w == "title") { // "title" directly followed by something else than a blank
        Error(lineNo, "TITLE must be followed by a blank and its text");
        return;
    }

    // instruction
    size_t p = pos;
    if (t[p].lower == "rep") {
        st.rep = true;
        ++p;
        if (p >= t.size() || t[p].kind != Tok::Name) {
            Error(lineNo, "rep must be followed by movsb");
            return;
        }
    }
    const Token &m = t[p];
    if (m.kind != Tok::Name) {
        Error(lineNo, "'" + m.text + "' cannot begin a statement");
        return;
    }
    if (!kDialectMnemonics.count(m.lower) || m.lower == "rep") {
        if (kOtherReserved.count(m.lower) && !IsRegister(m.lower))
            Error(lineNo, "'" + m.text + "' is not an instruction or directive of this dialect");
        else if (IsRegister(m.lower) || kReg386.count(m.lower))
            Error(lineNo, "'" + m.text + "' is a register, not an instruction");
        else if (second && IsPunct(*second, ':'))
            Error(lineNo, "'" + m.text + "' cannot be a label");
        else
            Error(lineNo, "unknown instruction or directive '" + m.text + "'");
        return;
    }
    if (st.rep && m.lower != "movsb") {
        Error(lineNo, "rep must be followed by movsb, not '" + m.text + "'");
        return;
    }
    if (!st.rep && m.lower == "movsb") {
        Error(lineNo, "movsb is used only as 'rep movsb' in this dialect");
        return;
    }
    if (open_.segment < 0) {
        Error(lineNo, "instruction outside a segment");
        return;
    }
    segHasCode_[open_.segment] = true;
    st.kind = StKind::Instr;
    st.mnemonic = m.lower;
    st.toks = rest(p + 1);
    stmts_.push_back(std::move(st));
}

// ---------------------------------------------------------------------------------------------------
// Operands

enum class OpKind { Reg8, Reg16, Sreg, Imm, Mem, SegRef, Code };

struct Operand {
    OpKind kind = OpKind::Imm;
    int reg = -1;
    int64_t value = 0; // Imm
    int size = 0;      // 0 unknown, 1 byte, 2 word (Mem from its name or ptr; Imm from ptr)
    bool ptr = false;  // size was given with byte ptr / word ptr
    bool isShort = false;
    int seg = -1; // explicit segment override
    int base = -1, index = -1;
    int64_t disp = 0;
    bool hasDisp = false;
    const Symbol *sym = nullptr; // Mem: data name; SegRef: the segment; Code: the label or procedure
    std::string text;            // the operand as written, for messages
};

class OperandParser {
  public:
    OperandParser(const std::map<std::string, Symbol> &syms) : syms_(syms) {}
    // Parses the tokens of one operand; returns an error message or "".
    std::string Parse(const std::vector<Token> &t, Operand &op);

  private:
    std::string ParseEa(const std::vector<Token> &t, size_t &i, Operand &op);
    const std::map<std::string, Symbol> &syms_;
};

std::string OperandParser::ParseEa(const std::vector<Token> &t, size_t &i, Operand &op) {
    // after '[': term { (+|-) term } ']'
    int sign = 1;
    bool expectTerm = true;
    while (i < t.size()) {
        const Token &k = t[i];
        if (IsPunct(k, ']')) {
            if (expectTerm) return "missing term before ']'";
            ++i;
            return "";
        }
        if (!expectTerm) {
            if (IsPunct(k, '+'))
                sign = 1;
            else if (IsPunct(k, '-'))
                sign = -1;
            else
                return "'+' or ']' expected in an address, not '" + k.text + "'";
            expectTerm = true;
            ++i;
            continue;
        }
        if (IsPunct(k, '-') && sign == 1 && op.base < 0 && op.index < 0 && !op.hasDisp) {
            sign = -1;
            ++i;
            continue;
        }
        if (k.kind == Tok::Number) {
            if (k.value > 0xFFFF) return "displacement " + k.text + " does not fit in a word";
            op.disp += sign * static_cast<int64_t>(k.value);
            op.hasDisp = true;
        } else if (k.kind == Tok::Name && Reg16(k.lower) >= 0) {
            int r = Reg16(k.lower);
            if (sign < 0) return "a register cannot be subtracted in an address";
            if (r == BX || r == BP) {
                if (op.base >= 0) return "two base registers (bx, bp) in one address";
                op.base = r;
            } else if (r == SI || r == DI) {
                if (op.index >= 0) return "two index registers (si, di) in one address";
                op.index = r;
            } else {
                return "'" + k.text + "' cannot address memory (only bx, bp, si, di)";
            }
        } else if (k.kind == Tok::Name && (Reg8(k.lower) >= 0 || Sreg(k.lower) >= 0)) {
            return "'" + k.text + "' cannot address memory (only bx, bp, si, di)";
        } else if (k.kind == Tok::Name && kReg386.count(k.lower)) {
            return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
        } else if (k.kind == Tok::Name && syms_.count(k.lower)) {
            const Symbol &s = syms_.at(k.lower);
            if (s.kind != SymKind::Data)
                return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
            if (op.sym) return "two names in one address";
            if (sign < 0) return "a name cannot be subtracted in an address";
            op.sym = &s;
            if (!op.ptr) op.size = s.size;
        } else if (k.kind == Tok::Name && !kDialectMnemonics.count(k.lower) &&
                   !kOtherReserved.count(k.lower) && k.lower != "$") {
            return "undefined symbol '" + k.text + "'";
        } else {
            return "'" + k.text +
                   "' cannot stand inside brackets (registers bx, bp, si, di, numbers and data names)";
        }
        expectTerm = false;
        sign = 1;
        ++i;
    }
    return "']' missing";
}

std::string OperandParser::Parse(const std::vector<Token> &t, Operand &op) {
    for (size_t k = 0; k < t.size(); ++k) op.text += (k ? " " : "") + t[k].text;
    if (t.empty()) return "operand missing";
    size_t i = 0;
    if (i + 1 < t.size() && (IsWord(t[i], "byte") || IsWord(t[i], "word")) && IsWord(t[i + 1], "ptr")) {
        op.size = IsWord(t[i], "byte") ? 1 : 2;
        op.ptr = true;
        i += 2;
    } else if (IsWord(t[i], "byte") || IsWord(t[i], "word")) {
        return "'" + t[i].text + "' must be followed by ptr";
    }
    if (i < t.size() && IsWord(t[i], "short")) {
        if (op.ptr) return "short cannot follow ptr";
        op.isShort = true;
        ++i;
    }
    if (i + 1 < t.size() && t[i].kind == Tok::Name && Sreg(t[i].lower) >= 0 && IsPunct(t[i + 1], ':')) {
        op.seg = Sreg(t[i].lower);
        i += 2;
    } else if (i + 1 < t.size() && t[i].kind == Tok::Name && kReg386.count(t[i].lower) &&
               IsPunct(t[i + 1], ':')) {
        return "'" + t[i].text + "' is a 386 register; only 8086 registers are allowed";
    }
    if (i >= t.size()) return "operand incomplete";
    const Token &k = t[i];
    if (IsPunct(k, '[')) {
        ++i;
        std::string e = ParseEa(t, i, op);
        if (!e.empty()) return e;
        op.kind = OpKind::Mem;
    } else if (k.kind == Tok::Number || k.kind == Tok::String) {
        if (op.seg >= 0) return "a segment override needs a memory operand";
        if (k.kind == Tok::String) {
            if (k.bytes.size() != 1) return "a character constant has exactly one character: " + k.text;
            op.value = static_cast<unsigned char>(k.bytes[0]);
        } else {
            if (k.value > 0xFFFF) return "value " + k.text + " does not fit in a word";
            op.value = static_cast<int64_t>(k.value);
        }
        op.kind = OpKind::Imm;
        ++i;
    } else if (IsPunct(k, '-')) {
        return "negative numbers are not part of this dialect";
    } else if (k.kind == Tok::Name) {
        ++i;
        if (Reg8(k.lower) >= 0 || Reg16(k.lower) >= 0 || Sreg(k.lower) >= 0) {
            if (op.ptr || op.seg >= 0 || op.isShort) return "'" + k.text + "' is a register, not memory";
            if (i < t.size()) return "unexpected '" + t[i].text + "' after register " + k.text;
            if (Reg8(k.lower) >= 0) {
                op.kind = OpKind::Reg8;
                op.reg = Reg8(k.lower);
                op.size = 1;
            } else if (Reg16(k.lower) >= 0) {
                op.kind = OpKind::Reg16;
                op.reg = Reg16(k.lower);
                op.size = 2;
            } else {
                op.kind = OpKind::Sreg;
                op.reg = Sreg(k.lower);
                op.size = 2;
            }
            return "";
        }
        if (kReg386.count(k.lower))
            return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
        if (k.lower == "$") return "'$' (the location counter) is not part of this dialect";
        auto it = syms_.find(k.lower);
        if (it == syms_.end()) {
            if (kDialectMnemonics.count(k.lower) || kOtherReserved.count(k.lower))
                return "'" + k.text + "' cannot stand in an operand";
            return "undefined symbol '" + k.text + "'";
        }
        const Symbol &s = it->second;
        op.sym = &s;
        if (s.kind == SymKind::Data) {
            op.kind = OpKind::Mem;
            if (!op.ptr) op.size = s.size;
            if (i < t.size() && IsPunct(t[i], '[')) {
                ++i;
                std::string e = ParseEa(t, i, op);
                if (!e.empty()) return e;
            }
        } else if (s.kind == SymKind::Segment) {
            if (op.ptr || op.seg >= 0 || op.isShort) return "segment name '" + k.text + "' used as memory";
            op.kind = OpKind::SegRef;
        } else {
            if (op.ptr || op.seg >= 0)
                return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
            op.kind = OpKind::Code;
        }
    } else {
        return "'" + k.text + "' cannot begin an operand";
    }
    if (i < t.size()) return "unexpected '" + t[i].text + "' in operand";
    if (op.isShort && op.kind != OpKind::Code) return "short applies only to a jump target";
    return "";
}

// Splits the operand tokens at top-level commas.
std::vector<std::vector<Token>> SplitOperands(const std::vector<Token> &t) {
    std::vector<std::vector<Token>> r;
    if (t.empty()) return r;
    r.emplace_back();
    int depth = 0;
    for (const Token &k : t) {
        if (IsPunct(k, '[') || IsPunct(k, '(')) ++depth;
        if (IsPunct(k, ']') || IsPunct(k, ')')) --depth;
        if (depth == 0 && IsPunct(k, ',')) {
            r.emplace_back();
            continue;
        }
        r.back().push_back(k);
    }
    return r;
}

std::string SizeWord(int s) {
    return s == 1 ? "byte" : "word";
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Pass 2: check every instruction against the 8086 forms of the dialect and write fasm lines

void Translator::EmitData(const Stmt &st) {
    // Runs of equal values become "N dup (v)", '?' runs "N dup (?)".
    const char *dir = st.dataSize == 1 ? "db" : "dw";
    std::string prefix = st.nameKey.empty() ? "" : syms_[st.nameKey].fasm + ": ";
    if (st.values.empty()) {
        if (!prefix.empty()) Emit(st.line, syms_[st.nameKey].fasm + ":");
        return;
    }
    std::string lineText;
    int pending = 0;
    auto flush = [&]() {
        if (pending == 0) return;
        Emit(st.line, prefix + dir + " " + lineText);
        prefix.clear();
        lineText.clear();
        pending = 0;
    };
    size_t i = 0;
    while (i < st.values.size()) {
        size_t j = i;
        while (j < st.values.size() && st.values[j] == st.values[i]) ++j;
        size_t run = j - i;
        std::string v = st.values[i] < 0 ? "?" : std::to_string(st.values[i]);
        std::string item;
        if (run >= 4) {
            item = std::to_string(run) + " dup (" + v + ")";
            i = j;
        } else {
            item = v;
            ++i;
        }
        if (pending) lineText += ",";
        lineText += item;
        if (++pending >= 16) flush();
    }
    flush();
}

namespace {

bool FitsSize(int64_t v, int size) {
    return size == 1 ? (v >= 0 && v <= 0xFF) : (v >= 0 && v <= 0xFFFF);
}

} // namespace

void Translator::EmitInstr(const Stmt &st) {
    const int line = st.line;
    const std::string &m = st.mnemonic;
    auto ops_t = SplitOperands(st.toks);
    std::vector<Operand> ops(ops_t.size());
    OperandParser parser(syms_);
    for (size_t k = 0; k < ops_t.size(); ++k) {
        std::string e = parser.Parse(ops_t[k], ops[k]);
        if (!e.empty()) {
            Error(line, e);
            return;
        }
    }
    auto need = [&](size_t n) {
        if (ops.size() != n) {
            Error(line, m + (n == 0   ? " takes no operands"
                             : n == 1 ? " takes one operand"
                                      : " takes two operands"));
            return false;
        }
        return true;
    };

    // Memory operand in fasm syntax, with the segment prefix that ASSUME calls for.
    auto mem = [&](const Operand &o, bool withSize, std::string &out) -> bool {
        int seg = o.seg;
        if (o.sym && o.sym->kind == SymKind::Data) {
            int target = o.sym->segment;
            int def = (o.base == BP) ? SS : DS;
            if (seg < 0) {
                if (p2_.assume[def] == target)
                    seg = -1;
                else {
                    const int order[] = {DS, SS, ES, CS};
                    int found = -1;
                    for (int r : order)
                        if (p2_.assume[r] == target) {
                            found = r;
                            break;
                        }
                    if (found < 0) {
                        Error(line, "no segment register is assumed to segment '" +
                                        out_.segments[target].name + "' of '" + o.sym->name + "' (ASSUME)");
                        return false;
                    }
                    seg = found;
                }
            }
        }
        std::string inner;
        if (seg >= 0) inner += std::string(kSreg[seg]) + ":";
        std::vector<std::string> terms;
        if (o.sym) terms.push_back(o.sym->fasm);
        if (o.base >= 0) terms.push_back(kReg16[o.base]);
        if (o.index >= 0) terms.push_back(kReg16[o.index]);
        std::string expr;
        for (size_t k = 0; k < terms.size(); ++k) expr += (k ? "+" : "") + terms[k];
        int64_t d = o.disp;
        if (d != 0 || terms.empty()) {
            if (terms.empty()) {
                expr = std::to_string(d & 0xFFFF);
            } else if (d > 0) {
                expr += "+" + std::to_string(d);
            } else {
                expr += "-" + std::to_string(-d);
            }
        }
        inner += expr;
        out = (withSize && o.size ? SizeWord(o.size) + " " : std::string()) + "[" + inner + "]";
        return true;
    };
    auto reg = [&](const Operand &o) -> std::string {
        if (o.kind == OpKind::Reg8) return kReg8[o.reg];
        if (o.kind == OpKind::Reg16) return kReg16[o.reg];
        return kSreg[o.reg];
    };
    auto isReg = [](const Operand &o) { return o.kind == OpKind::Reg8 || o.kind == OpKind::Reg16; };
    auto rm = [&](const Operand &o, std::string &out) -> bool {
        if (isReg(o) || o.kind == OpKind::Sreg) {
            out = reg(o);
            return true;
        }
        return mem(o, true, out);
    };
    auto emit = [&](const std::string &text) { Emit(line, "  " + text); };
    auto codeTarget = [&](const Operand &o, const char *what) -> bool {
        if (o.kind != OpKind::Code) {
            if (o.kind == OpKind::Mem && o.sym)
                Error(line,
                      std::string(what) + " target '" + o.sym->name + "' is a data name, not a code label");
            else
                Error(line, std::string(what) + " needs a code label, not '" + o.text + "'");
            return false;
        }
        if (o.sym->segment != p2_.segment) {
            Error(line, std::string(what) + " target '" + o.sym->name + "' lies in another segment");
            return false;
        }
        if (p2_.assume[CS] != p2_.segment) {
            Error(line, "CS is not assumed to segment '" + out_.segments[p2_.segment].name +
                            "' (ASSUME CS:" + out_.segments[p2_.segment].name + ")");
            return false;
        }
        return true;
    };

    if (m == "mov" || m == "add" || m == "sub" || m == "cmp" || m == "and" || m == "or" || m == "xor") {
        if (!need(2)) return;
        Operand &d = ops[0];
        Operand &s = ops[1];
        bool isMov = m == "mov";
        if (d.kind == OpKind::Imm || d.kind == OpKind::SegRef || d.kind == OpKind::Code) {
            Error(line, "the first operand of " + m + " must be a register or memory, not '" + d.text + "'");
            return;
        }
        if (s.kind == OpKind::Code) {
            Error(line, "'" + s.text + "' is " + KindWord(s.sym->kind) + ", not data");
            return;
        }
        if (d.kind == OpKind::Sreg || s.kind == OpKind::Sreg) {
            if (!isMov) {
                Error(line, m + " cannot work on a segment register");
                return;
            }
            if (d.kind == OpKind::Sreg && s.kind == OpKind::Sreg) {
                Error(line, "8086 cannot move one segment register into another");
                return;
            }
            if (d.kind == OpKind::Sreg && d.reg == CS) {
                Error(line, "CS cannot be loaded with mov");
                return;
            }
            const Operand &other = d.kind == OpKind::Sreg ? s : d;
            if (other.kind == OpKind::Imm || other.kind == OpKind::SegRef) {
                Error(line, "8086 cannot load a segment register with an immediate value");
                return;
            }
            if (other.kind == OpKind::Reg8 || (other.kind == OpKind::Mem && other.size == 1)) {
                Error(line, "operand sizes do not match (a segment register is a word)");
                return;
            }
            std::string a, b;
            if (!rm(d, a) || !rm(s, b)) return;
            if (d.kind == OpKind::Mem && d.size == 0) a = "word " + a;
            if (s.kind == OpKind::Mem && s.size == 0) b = "word " + b;
            emit("mov " + a + "," + b);
            return;
        }
        if (s.kind == OpKind::SegRef) {
            if (!isMov || d.kind != OpKind::Reg16) {
                Error(line, "a segment name can only be loaded into a word register with mov");
                return;
            }
            emit("mov " + reg(d) + "," + s.sym->fasm);
            return;
        }
        if (d.kind == OpKind::Mem && s.kind == OpKind::Mem) {
            Error(line, "8086 has no memory-to-memory form of " + m);
            return;
        }
        if (s.kind == OpKind::Imm) {
            int size = d.size;
            if (d.kind == OpKind::Mem && size == 0) size = s.ptr ? s.size : 0;
            if (size == 0) {
                Error(line, "operand size unknown: write byte ptr or word ptr");
                return;
            }
            if (s.ptr && s.size != size) {
                Error(line, "operand sizes do not match");
                return;
            }
            if (!FitsSize(s.value, size)) {
                Error(line, "value " + std::to_string(s.value) + " does not fit in a " + SizeWord(size));
                return;
            }
            std::string a;
            if (isReg(d))
                a = reg(d);
            else {
                Operand dd = d;
                dd.size = size;
                if (!mem(dd, true, a)) return;
            }
            emit(m + " " + a + "," + std::to_string(s.value));
            return;
        }
        // register/memory with register/memory
        if (d.size && s.size && d.size != s.size) {
            Error(line, "operand sizes do not match");
            return;
        }
        std::string a, b;
        if (!rm(d, a) || !rm(s, b)) return;
        emit(m + " " + a + "," + b);
        return;
    }
    if (m == "push" || m == "pop") {
        if (!need(1)) return;
        Operand &o = ops[0];
        if (o.kind == OpKind::Imm || o.kind == OpKind::SegRef) {
            Error(line, "8086 cannot " + m + " an immediate value");
            return;
        }
        if (o.kind == OpKind::Code) {
            Error(line, "'" + o.text + "' is " + KindWord(o.sym->kind) + ", not data");
            return;
        }
        if (o.kind == OpKind::Reg8 || (o.kind == OpKind::Mem && o.size == 1)) {
            Error(line, m + " works on words only");
            return;
        }
        if (o.kind == OpKind::Sreg && o.reg == CS && m == "pop") {
            Error(line, "pop cs is not a valid 8086 instruction");
            return;
        }
        std::string a;
        if (o.kind == OpKind::Mem) {
            Operand oo = o;
            oo.size = 2;
            if (!mem(oo, true, a)) return;
        } else if (!rm(o, a))
            return;
        emit(m + " " + a);
        return;
    }
    if (m == "inc" || m == "dec" || m == "neg" || m == "mul" || m == "div") {
        if (!need(1)) return;
        Operand &o = ops[0];
        if (!isReg(o) && o.kind != OpKind::Mem) {
            Error(line, m + " needs a register or memory operand, not '" + o.text + "'");
            return;
        }
        if (o.kind == OpKind::Mem && o.size == 0) {
            Error(line, "operand size unknown: write byte ptr or word ptr");
            return;
        }
        std::string a;
        if (!rm(o, a)) return;
        emit(m + " " + a);
        return;
    }
    if (m == "lea") {
        if (!need(2)) return;
        if (ops[0].kind != OpKind::Reg16) {
            Error(line, "lea needs a word register as its first operand");
            return;
        }
        if (ops[1].kind != OpKind::Mem) {
            Error(line, "lea needs a memory operand as its second operand, not '" + ops[1].text + "'");
            return;
        }
        std::string b;
        if (!mem(ops[1], false, b)) return;
        emit("lea " + reg(ops[0]) + "," + b);
        return;
    }
    if (m == "int") {
        if (!need(1)) return;
        if (ops[0].kind != OpKind::Imm || ops[0].ptr || !FitsSize(ops[0].value, 1)) {
            Error(line, "int needs an interrupt number from 0 to 255");
            return;
        }
        emit("int " + std::to_string(ops[0].value));
        return;
    }
    if (m == "ret") {
        if (!need(0)) return;
        emit(p2_.inProc && p2_.farProc ? "retf" : "ret");
        return;
    }
    if (m == "std" || m == "cld") {
        if (!need(0)) return;
        emit(m);
        return;
    }
    if (m == "movsb") { // only with rep (checked in pass 1)
        if (!need(0)) return;
        emit("rep movsb");
        return;
    }
    if (m == "call" || m == "jmp") {
        if (!need(1)) return;
        Operand &o = ops[0];
        if (!codeTarget(o, m.c_str())) return;
        if (o.sym->kind == SymKind::Proc && o.sym->far) {
            Error(line, m + " of the FAR procedure '" + o.sym->name + "' is not part of this dialect");
            return;
        }
        if (m == "call" && o.isShort) {
            Error(line, "call cannot be short");
            return;
        }
        emit(m + (o.isShort ? " short " : " ") + o.sym->fasm);
        return;
    }
    // conditional jumps and loop: always short, never widened
    if (!need(1)) return;
    Operand &o = ops[0];
    if (!codeTarget(o, m.c_str())) return;
    if (m == "loop")
        emit("loop " + o.sym->fasm);
    else
        emit(m + " short " + o.sym->fasm);
}

void Translator::Pass2() {
    p2_ = Pass2State();
    for (const Stmt &st : stmts_) {
        if (probes_ && (st.kind == StKind::Data || st.kind == StKind::Instr))
            Emit(st.line, "l_" + std::to_string(st.line) + ":");
        if (!st.labelKey.empty()) Emit(st.line, syms_[st.labelKey].fasm + ":");
        switch (st.kind) {
        case StKind::SegBegin:
            if (p2_.segment >= 0 && probes_) Emit(st.line, "z_" + std::to_string(p2_.segment) + ":");
            p2_.segment = st.segment;
            Emit(st.line, "segment " + out_.segments[st.segment].fasmName);
            // The only assertion in the text (main.cpp reports its failure as a segment too large),
            // made at the segment's start on the offset of its end: fasm would otherwise first stop
            // at a near jump or call inside the segment whose distance no longer fits.
            Emit(st.line, "assert e_" + std::to_string(st.segment) + " <= 10000h");
            break;
        case StKind::SegEnd:
            if (probes_) Emit(st.line, "z_" + std::to_string(p2_.segment) + ":");
            Emit(st.line, "e_" + std::to_string(p2_.segment) + ":");
            p2_.segment = -1;
            break;
        case StKind::ProcBegin:
            p2_.inProc = true;
            p2_.farProc = st.farProc;
            Emit(st.line, syms_[st.nameKey].fasm + ":");
            break;
        case StKind::ProcEnd:
            p2_.inProc = false;
            p2_.farProc = false;
            break;
        case StKind::Assume: {
            auto parts = SplitOperands(st.toks);
            if (parts.empty()) Error(st.line, "ASSUME needs sreg:segment pairs");
            for (auto &p : parts) {
                if (p.size() != 3 || p[0].kind != Tok::Name || !IsPunct(p[1], ':') ||
                    p[2].kind != Tok::Name) {
                    Error(st.line, "ASSUME takes sreg:segment pairs separated by commas");
                    break;
                }
                int r = Sreg(p[0].lower);
                if (r < 0) {
                    Error(st.line, "'" + p[0].text + "' is not a segment register");
                    break;
                }
                if (p[2].lower == "nothing") {
                    p2_.assume[r] = -1;
                    continue;
                }
                auto it = syms_.find(p[2].lower);
                if (it == syms_.end() || it->second.kind != SymKind::Segment) {
                    Error(st.line, "'" + p[2].text + "' is not a segment");
                    break;
                }
                p2_.assume[r] = it->second.segment;
            }
            break;
        }
        case StKind::Data:
            EmitData(st);
            break;
        case StKind::Instr:
            EmitInstr(st);
            break;
        default:
            break;
        }
    }
}

Translation Translator::Run() {
    open_ = OpenState();
    out_.listingProbes = probes_;
    for (size_t i = 0; i < lines_.size(); ++i)
        out_.listing.push_back({static_cast<int>(i + 1), -1, false, lines_[i]});
    Pass1();
    int lastLine = static_cast<int>(lines_.size());
    if (!sawEnd_) {
        if (open_.segment >= 0)
            Error(lastLine,
                  "segment '" + out_.segments[open_.segment].name + "' is not closed (ENDS missing)");
        Error(lastLine, "END missing at the end of the file");
    }
    // the program frame: start label, stack segment
    int stackSeg = -1;
    for (size_t i = 0; i < segStack_.size(); ++i)
        if (segStack_[i]) {
            if (stackSeg >= 0)
                Error(segSymbolLine_[i], "a second STACK segment");
            else
                stackSeg = static_cast<int>(i);
        }
    if (out_.segments.empty() && sawEnd_) Error(endLine_, "the program has no segment");
    if (stackSeg < 0 && !out_.segments.empty()) Error(segSymbolLine_[0], "the program has no STACK segment");
    if (stackSeg >= 0 && segHasCode_[stackSeg])
        Error(segSymbolLine_[stackSeg], "the STACK segment holds instructions");
    if (stackSeg >= 0 && segDataSize_[stackSeg] == 0)
        Error(segSymbolLine_[stackSeg], "the STACK segment is empty");
    const Symbol *start = nullptr;
    if (sawEnd_ && !endLabel_.empty()) {
        auto it = syms_.find(endLabel_);
        if (it == syms_.end())
            Error(endLine_, "start label '" + endLabelText_ + "' is not defined");
        else if (it->second.kind != SymKind::Proc && it->second.kind != SymKind::Label)
            Error(endLine_, "start label '" + it->second.name + "' is " + KindWord(it->second.kind) +
                                ", not a code label");
        else
            start = &it->second;
    }

    Emit(0, "format MZ");
    if (start) Emit(endLine_, "entry " + out_.segments[start->segment].fasmName + ":" + start->fasm);
    if (stackSeg >= 0)
        Emit(segSymbolLine_[stackSeg], "stack " + out_.segments[stackSeg].fasmName + ":" +
                                           std::to_string(segDataSize_[stackSeg] & 0xFFFF));
    Pass2();

    for (const Stmt &st : stmts_) {
        if (st.kind == StKind::Data || st.kind == StKind::Instr) {
            out_.listing[st.line - 1].emits = true;
        }
        if (st.line >= 1) out_.listing[st.line - 1].segment = st.segment;
    }
    if (probes_ && out_.errors.empty()) {
        // Display "L<line>=<offset hex>" for every line that emits bytes and "Z<seg>=<size>" per segment.
        Emit(0, "macro asm86_hex v {");
        Emit(0, " local d");
        Emit(0, " repeat 4");
        Emit(0, "  d = ((v) shr ((4-%)*4)) and 0Fh");
        Emit(0, "  if d < 10");
        Emit(0, "   display '0'+d");
        Emit(0, "  else");
        Emit(0, "   display 'A'+d-10");
        Emit(0, "  end if");
        Emit(0, " end repeat");
        Emit(0, "}");
        for (const Stmt &st : stmts_) {
            if (st.kind != StKind::Data && st.kind != StKind::Instr) continue;
            Emit(0, "display 'L" + std::to_string(st.line) + "='");
            Emit(0, "asm86_hex l_" + std::to_string(st.line));
            Emit(0, "display 13,10");
        }
        for (size_t i = 0; i < out_.segments.size(); ++i) {
            Emit(0, "display 'Z" + std::to_string(i) + "='");
            Emit(0, "asm86_hex z_" + std::to_string(i));
            Emit(0, "display 13,10");
        }
    }
    std::sort(out_.errors.begin(), out_.errors.end(),
              [](const Diagnostic &a, const Diagnostic &b) { return a.line < b.line; });
    return std::move(out_);
}

Translation Translate(const std::vector<std::string> &lines, bool withListingProbes) {
    Translator t(lines, withListingProbes);
    return t.Run();
}

bool ParseProbeOutput(const std::string &text, ProbeOffsets &out) {
    std::istringstream in(text);
    std::string l;
    std::map<int, uint32_t> sizes;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.size() < 3 || (l[0] != 'L' && l[0] != 'Z')) continue;
        size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        int n = std::atoi(l.substr(1, eq - 1).c_str());
        uint32_t v = static_cast<uint32_t>(std::strtoul(l.substr(eq + 1).c_str(), nullptr, 16));
        if (l[0] == 'L')
            out.lineOffsets.push_back({n, v});
        else
            sizes[n] = v;
    }
    for (auto &[k, v] : sizes) {
        if (k != static_cast<int>(out.segmentSizes.size())) return false;
        out.segmentSizes.push_back(v);
    }
    return true;
}

} // namespace asm86
