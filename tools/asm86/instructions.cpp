// asm86: the instruction lines: read in pass 1, and in pass 2 checked against the 8086 forms of the
// dialect and put into the program.
#include "translator.h"

#include "operands.h"

#include <algorithm>
#include <iterator>

namespace asm86 {

using namespace std::string_view_literals;

// [rep] mnemonic operands
bool Translator::InstructionLine(int lineNo, Stmt &st, std::vector<Token> &t, size_t pos,
                                 const Token *second) {
    size_t p = pos;
    const bool rep = t[p].lower == "rep"sv;
    if (rep) {
        ++p;
        if (p >= t.size() || t[p].kind != Tok::kName) {
            Error(lineNo, "rep must be followed by movsb");
            return false;
        }
    }
    const Token &m = t[p];
    if (m.kind != Tok::kName) {
        Error(lineNo, "'" + m.text + "' cannot begin a statement");
        return false;
    }
    // the dialect's mnemonics are those MnemonicOf knows, and rep before movsb alone; any other word
    // comes out as ret
    const Mnemonic mnemonic = MnemonicOf(m.lower);
    if (mnemonic == Mnemonic::kRet && m.lower != "ret"sv) {
        if (kOtherReserved.Count(m.lower) && !IsRegister(m.lower))
            Error(lineNo, "'" + m.text + "' is not an instruction or directive of this dialect");
        else if (IsRegister(m.lower) || kReg386.Count(m.lower))
            Error(lineNo, "'" + m.text + "' is a register, not an instruction");
        else if (second && IsPunct(*second, ':'))
            Error(lineNo, "'" + m.text + "' cannot be a label");
        else
            Error(lineNo, "unknown instruction or directive '" + m.text + "'");
        return false;
    }
    if (rep && m.lower != "movsb"sv) {
        Error(lineNo, "rep must be followed by movsb, not '" + m.text + "'");
        return false;
    }
    if (!rep && m.lower == "movsb"sv) {
        Error(lineNo, "movsb is used only as 'rep movsb' in this dialect");
        return false;
    }
    if (open_.segment < 0) {
        Error(lineNo, "instruction outside a segment");
        return false;
    }
    segHasCode_[open_.segment] = 1;
    st.kind = StKind::kInstr;
    // Only the line is kept for the second pass, not its tokens: it reads them again, once for each
    // state the line is checked in, and the tokens of thousands of lines need not be held meanwhile.
    StmtText &text = TextFor(st);
    text.source = lineText_;
    text.operandsAt = static_cast<uint16_t>(p + 1);
    text.mnemonic = mnemonic;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Pass 2: every instruction checked against the 8086 forms of the dialect and put into the program

namespace {

std::string SizeWord(int s) {
    return s == 1 ? "byte" : "word";
}

bool FitsSize(int64_t v, int size) {
    return size == 1 ? (v >= 0 && v <= 0xFF) : (v >= 0 && v <= 0xFFFF);
}

} // namespace

// A word as one number (PackWord), told apart by a switch: no table to search and no text compared.
Mnemonic MnemonicOf(std::string_view lower) {
    if (lower.empty() || lower.size() > 8) return Mnemonic::kRet;
    switch (PackWord(lower)) {
    case PackWord("add"):
        return Mnemonic::kAdd;
    case PackWord("and"):
        return Mnemonic::kAnd;
    case PackWord("call"):
        return Mnemonic::kCall;
    case PackWord("cld"):
        return Mnemonic::kCld;
    case PackWord("cmp"):
        return Mnemonic::kCmp;
    case PackWord("dec"):
        return Mnemonic::kDec;
    case PackWord("div"):
        return Mnemonic::kDiv;
    case PackWord("inc"):
        return Mnemonic::kInc;
    case PackWord("int"):
        return Mnemonic::kInt;
    case PackWord("je"):
        return Mnemonic::kJe;
    case PackWord("jg"):
        return Mnemonic::kJg;
    case PackWord("jge"):
        return Mnemonic::kJge;
    case PackWord("jl"):
        return Mnemonic::kJl;
    case PackWord("jle"):
        return Mnemonic::kJle;
    case PackWord("jmp"):
        return Mnemonic::kJmp;
    case PackWord("jne"):
    case PackWord("jnz"):
        return Mnemonic::kJne;
    case PackWord("lea"):
        return Mnemonic::kLea;
    case PackWord("loop"):
        return Mnemonic::kLoop;
    case PackWord("mov"):
        return Mnemonic::kMov;
    case PackWord("movsb"):
        return Mnemonic::kRepMovsb;
    case PackWord("mul"):
        return Mnemonic::kMul;
    case PackWord("neg"):
        return Mnemonic::kNeg;
    case PackWord("or"):
        return Mnemonic::kOr;
    case PackWord("pop"):
        return Mnemonic::kPop;
    case PackWord("push"):
        return Mnemonic::kPush;
    case PackWord("std"):
        return Mnemonic::kStd;
    case PackWord("sub"):
        return Mnemonic::kSub;
    case PackWord("xor"):
        return Mnemonic::kXor;
    default:
        return Mnemonic::kRet; // ret itself, and every other word
    }
}

namespace {

bool IsReg(const ParsedOperand &o) {
    return o.kind == OpKind::kReg8 || o.kind == OpKind::kReg16;
}

Operand RegOperand(const ParsedOperand &o) {
    Operand r;
    r.kind = o.kind == OpKind::kReg8    ? OperandKind::kReg8
             : o.kind == OpKind::kReg16 ? OperandKind::kReg16
                                        : OperandKind::kSreg;
    r.reg = static_cast<uint8_t>(o.reg);
    r.size = static_cast<uint8_t>(o.kind == OpKind::kReg8 ? 1 : 2);
    return r;
}

// "'name' is a code label, not data": a code name where data is wanted. (Appended in place: GCC 12 warns
// falsely of overlapping copies in a chain of +.)
std::string NotData(const ParsedOperand &o) {
    std::string message = "'";
    message.append(o.Text()).append("' is ").append(KindWord(o.sym->kind)).append(", not data");
    return message;
}

Operand ImmOperand(int64_t value, int size) {
    Operand r;
    r.kind = OperandKind::kImm;
    r.value = static_cast<int32_t>(value);
    r.size = static_cast<uint8_t>(size);
    return r;
}

} // namespace

bool Translator::Need(int line, TokenText m, size_t have, size_t n) {
    if (have == n) return true;
    Error(line, m + (n == 0 ? " takes no operands" : n == 1 ? " takes one operand" : " takes two operands"));
    return false;
}

// A memory operand with the segment register that ASSUME calls for; size 0 keeps the operand's own.
bool Translator::Mem(int line, const ParsedOperand &o, int size, Operand &out) {
    int seg = o.seg;
    if (o.sym && o.sym->kind == SymKind::kData && seg < 0) {
        int target = o.sym->segment;
        int def = o.base == BP ? SS : DS;
        if (p2_.assume[def] != target) {
            for (int r : {DS, SS, ES, CS})
                if (p2_.assume[r] == target) {
                    seg = r;
                    break;
                }
            if (seg < 0) {
                Error(line, "no segment register is assumed to segment '" +
                                out_.program.segments[target].name + "' of '" + o.sym->name + "' (ASSUME)");
                return false;
            }
        }
    }
    if (o.disp < -0x8000 || o.disp > 0xFFFF) {
        Error(line, "address out of range (-8000h to 0FFFFh)");
        return false;
    }
    out = Operand();
    out.kind = OperandKind::kMem;
    out.size = static_cast<uint8_t>(size ? size : o.size);
    out.prefix = static_cast<int8_t>(seg);
    out.base = static_cast<int8_t>(o.base);
    out.index = static_cast<int8_t>(o.index);
    out.disp = static_cast<int32_t>(o.disp);
    out.symbol = o.sym ? o.sym->index : -1;
    return true;
}

bool Translator::RegOrMem(int line, const ParsedOperand &o, Operand &out) {
    if (IsReg(o) || o.kind == OpKind::kSreg) {
        out = RegOperand(o);
        return true;
    }
    return Mem(line, o, 0, out);
}

bool Translator::CodeTarget(int line, const ParsedOperand &o, TokenText what) {
    if (o.kind != OpKind::kCode) {
        if (o.kind == OpKind::kMem && o.sym)
            Error(line, what + " target '" + o.sym->name + "' is a data name, not a code label");
        else
            Error(line, what + " needs a code label, not '" + o.Text() + "'");
        return false;
    }
    if (o.sym->segment != p2_.segment) {
        Error(line, what + " target '" + o.sym->name + "' lies in another segment");
        return false;
    }
    if (p2_.assume[CS] != p2_.segment) {
        Error(line, "CS is not assumed to segment '" + out_.program.segments[p2_.segment].name +
                        "' (ASSUME CS:" + out_.program.segments[p2_.segment].name + ")");
        return false;
    }
    return true;
}

// mov and the arithmetic and logic instructions: register or memory with register, memory or value.
bool Translator::CheckMovAlu(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (!Need(line, m, ops.size(), 2)) return false;
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    bool isMov = in.mnemonic == Mnemonic::kMov;
    if (d.kind == OpKind::kImm || d.kind == OpKind::kSegRef || d.kind == OpKind::kCode) {
        Error(line, "the first operand of " + m + " must be a register or memory, not '" + d.Text() + "'");
        return false;
    }
    if (s.kind == OpKind::kCode) {
        Error(line, NotData(s));
        return false;
    }
    if (d.kind == OpKind::kSreg || s.kind == OpKind::kSreg) {
        if (!isMov) {
            Error(line, m + " cannot work on a segment register");
            return false;
        }
        return CheckMovSreg(line, ops, in);
    }
    if (s.kind == OpKind::kSegRef) {
        if (!isMov || d.kind != OpKind::kReg16) {
            Error(line, "a segment name can only be loaded into a word register with mov");
            return false;
        }
        in.op[0] = RegOperand(d);
        in.op[1].kind = OperandKind::kSegment;
        in.op[1].size = 2;
        in.op[1].symbol = s.sym->segment;
        return true;
    }
    if (d.kind == OpKind::kMem && s.kind == OpKind::kMem) {
        Error(line, "8086 has no memory-to-memory form of " + m);
        return false;
    }
    if (s.kind == OpKind::kImm) return CheckMovAluImm(line, ops, in);
    if (d.size && s.size && d.size != s.size) {
        Error(line, "operand sizes do not match");
        return false;
    }
    if (!RegOrMem(line, d, in.op[0]) || !RegOrMem(line, s, in.op[1])) return false;
    // memory without a size of its own takes the register's
    int size = d.size ? d.size : s.size;
    for (Operand &o : in.op) o.size = static_cast<uint8_t>(size);
    return true;
}

bool Translator::CheckMovSreg(int line, std::vector<ParsedOperand> &ops, Instruction &in) {
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    if (d.kind == OpKind::kSreg && s.kind == OpKind::kSreg) {
        Error(line, "8086 cannot move one segment register into another");
        return false;
    }
    if (d.kind == OpKind::kSreg && d.reg == CS) {
        Error(line, "CS cannot be loaded with mov");
        return false;
    }
    const ParsedOperand &other = d.kind == OpKind::kSreg ? s : d;
    if (other.kind == OpKind::kImm || other.kind == OpKind::kSegRef) {
        Error(line, "8086 cannot load a segment register with an immediate value");
        return false;
    }
    if (other.kind == OpKind::kReg8 || (other.kind == OpKind::kMem && other.size == 1)) {
        Error(line, "operand sizes do not match (a segment register is a word)");
        return false;
    }
    if (!RegOrMem(line, d, in.op[0]) || !RegOrMem(line, s, in.op[1])) return false;
    for (Operand &o : in.op)
        if (o.kind == OperandKind::kMem) o.size = 2;
    return true;
}

bool Translator::CheckMovAluImm(int line, std::vector<ParsedOperand> &ops, Instruction &in) {
    ParsedOperand &d = ops[0];
    ParsedOperand &s = ops[1];
    int size = d.size;
    if (d.kind == OpKind::kMem && size == 0) size = s.ptr ? s.size : 0;
    if (size == 0) {
        Error(line, "operand size unknown: write byte ptr or word ptr");
        return false;
    }
    if (s.ptr && s.size != size) {
        Error(line, "operand sizes do not match");
        return false;
    }
    if (!FitsSize(s.value, size)) {
        Error(line, "value " + std::to_string(s.value) + " does not fit in a " + SizeWord(size));
        return false;
    }
    in.op[1] = ImmOperand(s.value, size);
    if (IsReg(d)) {
        in.op[0] = RegOperand(d);
        return true;
    }
    return Mem(line, d, size, in.op[0]);
}

bool Translator::CheckPushPop(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    if (o.kind == OpKind::kImm || o.kind == OpKind::kSegRef) {
        Error(line, "8086 cannot " + m + " an immediate value");
        return false;
    }
    if (o.kind == OpKind::kCode) {
        Error(line, NotData(o));
        return false;
    }
    if (o.kind == OpKind::kReg8 || (o.kind == OpKind::kMem && o.size == 1)) {
        Error(line, m + " works on words only");
        return false;
    }
    if (o.kind == OpKind::kSreg && o.reg == CS && in.mnemonic == Mnemonic::kPop) {
        Error(line, "pop cs is not a valid 8086 instruction");
        return false;
    }
    if (o.kind == OpKind::kMem) return Mem(line, o, 2, in.op[0]);
    return RegOrMem(line, o, in.op[0]);
}

bool Translator::CheckUnary(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    if (!IsReg(o) && o.kind != OpKind::kMem) {
        Error(line, m + " needs a register or memory operand, not '" + o.Text() + "'");
        return false;
    }
    if (o.kind == OpKind::kMem && o.size == 0) {
        Error(line, "operand size unknown: write byte ptr or word ptr");
        return false;
    }
    return RegOrMem(line, o, in.op[0]);
}

// lea, int, ret and the instructions without operands.
bool Translator::CheckOthers(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (in.mnemonic == Mnemonic::kLea) {
        if (!Need(line, m, ops.size(), 2)) return false;
        if (ops[0].kind != OpKind::kReg16) {
            Error(line, "lea needs a word register as its first operand");
            return false;
        }
        if (ops[1].kind != OpKind::kMem) {
            Error(line, "lea needs a memory operand as its second operand, not '" + ops[1].Text() + "'");
            return false;
        }
        in.op[0] = RegOperand(ops[0]);
        if (!Mem(line, ops[1], 0, in.op[1])) return false;
        in.op[1].size = 0;
        return true;
    }
    if (in.mnemonic == Mnemonic::kInt) {
        if (!Need(line, m, ops.size(), 1)) return false;
        if (ops[0].kind != OpKind::kImm || ops[0].ptr || !FitsSize(ops[0].value, 1)) {
            Error(line, "int needs an interrupt number from 0 to 255");
            return false;
        }
        in.op[0] = ImmOperand(ops[0].value, 1);
        return true;
    }
    if (!Need(line, m, ops.size(), 0)) return false;
    // ret leaves a FAR procedure with a far return; movsb stands only after rep (checked in pass 1)
    if (in.mnemonic == Mnemonic::kRet && p2_.inProc && p2_.farProc) in.mnemonic = Mnemonic::kRetf;
    return true;
}

bool Translator::CheckJump(int line, TokenText m, std::vector<ParsedOperand> &ops, Instruction &in) {
    if (!Need(line, m, ops.size(), 1)) return false;
    ParsedOperand &o = ops[0];
    if (!CodeTarget(line, o, m)) return false;
    if (in.mnemonic == Mnemonic::kCall || in.mnemonic == Mnemonic::kJmp) {
        if (o.sym->kind == SymKind::kProc && o.sym->far) {
            Error(line, m + " of the FAR procedure '" + o.sym->name + "' is not part of this dialect");
            return false;
        }
        if (in.mnemonic == Mnemonic::kCall && o.isShort) {
            Error(line, "call cannot be short");
            return false;
        }
    }
    // conditional jumps and loop are always short: never widened
    in.isShort = o.isShort;
    in.op[0].kind = OperandKind::kLabel;
    in.op[0].symbol = o.sym->index;
    return true;
}

// The number of the second pass's state (segment, ASSUME, far return), found again only after a line
// that changed it: the instructions are told apart by one number instead of the six.
int Translator::FindStateNo() {
    const std::array<int, 6> state = {p2_.segment,   p2_.assume[0], p2_.assume[1],
                                      p2_.assume[2], p2_.assume[3], p2_.inProc && p2_.farProc};
    stateNo_ = states_.try_emplace(state, static_cast<int>(states_.size())).first->second;
    return stateNo_;
}

// An instruction text not yet checked in this state: checked, and its instruction put in and kept.
void Translator::CheckAndPut(const Stmt &st, int line, int segment, int state) {
    const int root = st.text;
    Instruction in;
    if (!CheckPlainJump(texts_[root], in) && !CheckInstruction(line, texts_[root], in)) return;
    const int instruction = static_cast<int>(out_.program.instructions.size());
    out_.program.instructions.push_back(in);
    checks_.push_back({state, instruction, texts_[root].checked});
    texts_[root].checked = static_cast<int>(checks_.size() - 1);
    Put(Statement::Kind::kInstruction, line, segment, instruction);
}

// A plain jump line (its name found where pass 1 saw it) to a code label that CheckJump takes: its
// instruction made as CheckJump makes it, without the line's tokens. False, with nothing told, for any
// other line, which is left to CheckInstruction and its messages. Most instruction texts checked are such
// jumps, each to a label of its own.
bool Translator::CheckPlainJump(const StmtText &text, Instruction &in) const {
    if (text.jumpNameAt == 0) return false;
    // the name is looked up where it stands in the line, as the compiler writes its labels in lower case;
    // a name with a capital is looked up in a lower case copy
    const std::string_view source = text.source;
    size_t end = text.jumpNameAt;
    bool capitals = false;
    for (; end < source.size() && kLineBytes.inName[static_cast<unsigned char>(source[end])]; ++end)
        capitals |= source[end] >= 'A' && source[end] <= 'Z';
    std::string_view key = source.substr(text.jumpNameAt, end - text.jumpNameAt);
    char lower[kMaxNameLength];
    if (capitals) {
        if (key.size() > kMaxNameLength) return false;
        for (size_t k = 0; k < key.size(); ++k)
            lower[k] = key[k] >= 'A' && key[k] <= 'Z' ? static_cast<char>(key[k] - 'A' + 'a') : key[k];
        key = std::string_view(lower, key.size());
    }
    const NameInfo *target = syms_.Find(key);
    if (!target || (target->kind != SymKind::kLabel && target->kind != SymKind::kProc) ||
        target->segment != p2_.segment || p2_.assume[CS] != p2_.segment)
        return false;
    const bool callOrJmp = text.mnemonic == Mnemonic::kCall || text.mnemonic == Mnemonic::kJmp;
    if ((callOrJmp && target->kind == SymKind::kProc && target->far) ||
        (text.mnemonic == Mnemonic::kCall && text.shortJump))
        return false;
    in.mnemonic = text.mnemonic;
    in.isShort = text.shortJump;
    in.op[0].kind = OperandKind::kLabel;
    in.op[0].symbol = target->index;
    in.count = 1;
    return true;
}

// The operands of an instruction line (whose text is `text`) parsed and checked against the
// dialect's forms; false when they do not pass, the error told.
bool Translator::CheckInstruction(int line, const StmtText &text, Instruction &in) {
    Tokenize(text.source, checkTokens_);
    TokenText m = checkTokens_.toks[text.operandsAt - 1].lower;
    // the operands' room is the translator's, used again by every line checked
    std::vector<Tokens> &parts = checkParts_;
    SplitOperands(Tokens(checkTokens_.toks).subspan(text.operandsAt), parts);
    std::vector<ParsedOperand> &ops = checkOperands_;
    ops.assign(parts.size(), ParsedOperand());
    OperandParser parser(syms_, ahead_.index >= 0 ? &ahead_ : nullptr);
    for (size_t k = 0; k < parts.size(); ++k) {
        std::string e = parser.Parse(parts[k], ops[k]);
        if (!e.empty()) {
            Error(line, e);
            return false;
        }
    }
    in.mnemonic = text.mnemonic;
    bool ok;
    switch (in.mnemonic) {
    case Mnemonic::kMov:
    case Mnemonic::kAdd:
    case Mnemonic::kSub:
    case Mnemonic::kCmp:
    case Mnemonic::kAnd:
    case Mnemonic::kOr:
    case Mnemonic::kXor:
        ok = CheckMovAlu(line, m, ops, in);
        break;
    case Mnemonic::kPush:
    case Mnemonic::kPop:
        ok = CheckPushPop(line, m, ops, in);
        break;
    case Mnemonic::kInc:
    case Mnemonic::kDec:
    case Mnemonic::kNeg:
    case Mnemonic::kMul:
    case Mnemonic::kDiv:
        ok = CheckUnary(line, m, ops, in);
        break;
    case Mnemonic::kLea:
    case Mnemonic::kInt:
    case Mnemonic::kRet:
    case Mnemonic::kStd:
    case Mnemonic::kCld:
    case Mnemonic::kRepMovsb:
        ok = CheckOthers(line, m, ops, in);
        break;
    default:
        ok = CheckJump(line, m, ops, in);
        break;
    }
    if (!ok) return false;
    in.count = static_cast<uint8_t>(ops.size());
    return true;
}

} // namespace asm86
