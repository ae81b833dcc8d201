// asm86: parsing one operand of an instruction line.
#include "operands.h"

#include "program.h"

namespace asm86 {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------------
// Operands

std::string OperandParser::ParseEa(Tokens t, size_t &i, ParsedOperand &op) {
    // after '[': term { (+|-) term } ']'
    int sign = 1;
    // Terms and signs alternate: true means that a term must come next, so `[]` and `[bx+]` are
    // refused at the bracket.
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
        // A leading minus is taken without ending the wait for a term. `[-2+bx]` sets sign to -1,
        // the 2 makes disp -2, and sign goes back to 1 before bx is read. The test of sign refuses
        // a second minus in a row.
        if (IsPunct(k, '-') && sign == 1 && op.base < 0 && op.index < 0 && !op.hasDisp) {
            sign = -1;
            ++i;
            continue;
        }
        if (k.kind == Tok::kNumber) {
            if (k.value > 0xFFFF) return "displacement " + k.text + " does not fit in a word";
            // Numbers add up with their signs: `[bx+2-6]` ends with disp -4. Each number is held
            // to a word here, but the sum is not, so disp is wider than 16 bits.
            op.disp += sign * static_cast<int64_t>(k.value);
            op.hasDisp = true;
        } else if (k.kind == Tok::kName && Reg16Number(k.lower) >= 0) {
            int r = Reg16Number(k.lower);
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
        } else if (k.kind == Tok::kName && (Reg8Number(k.lower) >= 0 || SregNumber(k.lower) >= 0)) {
            return "'" + k.text + "' cannot address memory (only bx, bp, si, di)";
        } else if (k.kind == Tok::kName && kReg386.Count(k.lower)) {
            return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
        } else if (k.kind == Tok::kName && syms_.Find(k.lower)) {
            const NameInfo &s = *syms_.Find(k.lower);
            if (s.kind != SymKind::kData)
                return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
            // When ParseName calls, op.sym already holds the name before the bracket, so a second
            // name inside, as in `tab[other]`, is refused too.
            if (op.sym) return "two names in one address";
            if (sign < 0) return "a name cannot be subtracted in an address";
            op.sym = &s;
            // A size given with ptr wins over the size the name was defined with, so `byte ptr
            // [w]` stays a byte for a word w.
            if (!op.ptr) op.size = s.size;
        } else if (k.kind == Tok::kName && !kDialectMnemonics.Count(k.lower) &&
                   !kOtherReserved.Count(k.lower) && k.lower != "$"sv) {
            return "undefined symbol '" + k.text + "'";
        } else {
            return "'" + k.text +
                   "' cannot stand inside brackets (registers bx, bp, si, di, numbers and data names)";
        }
        expectTerm = false;
        sign = 1;
        ++i;
    }
    // The tokens ran out, either after a whole term or after a sign, as in `[bx+`.
    return "']' missing";
}

namespace {

// What may stand before the operand proper: byte ptr or word ptr, short, and a segment override.
std::string ParsePrefixes(Tokens t, size_t &i, ParsedOperand &op) {
    // The tokens must not be empty: the branch below reads t[i] without a test, which Parse has
    // made sure of. The prefixes have a fixed order, ptr or short first and the segment last, as
    // in `byte ptr es:[bx]`.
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
    if (i + 1 < t.size() && t[i].kind == Tok::kName && SregNumber(t[i].lower) >= 0 &&
        IsPunct(t[i + 1], ':')) {
        // Only a colon makes a segment register a prefix. Without it i stays where it is, and
        // Parse reads the register as the operand itself.
        op.seg = SregNumber(t[i].lower);
        i += 2;
    } else if (i + 1 < t.size() && t[i].kind == Tok::kName && kReg386.Count(t[i].lower) &&
               IsPunct(t[i + 1], ':')) {
        return "'" + t[i].text + "' is a 386 register; only 8086 registers are allowed";
    }
    return "";
}

// A number or a character constant.
std::string ParseValue(const Token &k, ParsedOperand &op) {
    if (op.seg >= 0) return "a segment override needs a memory operand";
    if (k.kind == Tok::kString) {
        std::string chars = StringChars(k);
        if (chars.size() != 1) return "a character constant has exactly one character: " + k.text;
        // Through unsigned char a byte above 7Fh gives 128 to 255, where a signed char would give
        // a negative value.
        op.value = static_cast<unsigned char>(chars[0]);
    } else {
        if (k.value > 0xFFFF) return "value " + k.text + " does not fit in a word";
        op.value = static_cast<int64_t>(k.value);
    }
    // op.size is left as the prefixes set it: 1 or 2 after ptr, otherwise 0, since a bare number
    // has no size of its own.
    op.kind = OpKind::kImm;
    return "";
}

// A register `k`, the whole operand: nothing may stand before it or after it (from t[i] on).
std::string ParseRegister(Tokens t, size_t i, const Token &k, ParsedOperand &op) {
    // Parse returns this result directly, so everything its own closing checks would catch, a
    // stray `short` or a token left over, has to be refused here.
    if (op.ptr || op.seg >= 0 || op.isShort) return "'" + k.text + "' is a register, not memory";
    if (i < t.size()) return "unexpected '" + t[i].text + "' after register " + k.text;
    if (Reg8Number(k.lower) >= 0) {
        op.kind = OpKind::kReg8;
        op.reg = Reg8Number(k.lower);
        op.size = 1;
    } else if (Reg16Number(k.lower) >= 0) {
        op.kind = OpKind::kReg16;
        op.reg = Reg16Number(k.lower);
        op.size = 2;
    } else {
        op.kind = OpKind::kSreg;
        op.reg = SregNumber(k.lower);
        op.size = 2;
    }
    return "";
}

} // namespace

// A name `k` (not a register), followed from t[i] on by an address where it is a data name.
std::string OperandParser::ParseName(Tokens t, size_t &i, const Token &k, ParsedOperand &op) {
    // the 386 registers begin with a letter: a name of '$', '@' or '_' (most of the compiler's) is not one
    if (IsLetter(static_cast<unsigned char>(k.lower[0])) && kReg386.Count(k.lower))
        return "'" + k.text + "' is a 386 register; only 8086 registers are allowed";
    if (k.lower == "$"sv) return "'$' (the location counter) is not part of this dialect";
    const NameInfo *found = syms_.Find(k.lower);
    if (!found) {
        if (kDialectMnemonics.Count(k.lower) || kOtherReserved.Count(k.lower))
            return "'" + k.text + "' cannot stand in an operand";
        // Without a label ahead every name must be defined already. With one, an unknown name that
        // is not a reserved word passes as that label.
        if (!ahead_) return "undefined symbol '" + k.text + "'";
    }
    const NameInfo &s = found ? *found : *ahead_;
    op.sym = &s;
    if (s.kind == SymKind::kData) {
        op.kind = OpKind::kMem;
        if (!op.ptr) op.size = s.size;
        // In `tab[bx+2]` the name is already in op.sym, and ParseEa adds base and displacement to
        // the same operand.
        if (i < t.size() && IsPunct(t[i], '[')) {
            ++i;
            return ParseEa(t, i, op);
        }
    } else if (s.kind == SymKind::kSegment) {
        if (op.ptr || op.seg >= 0 || op.isShort) return "segment name '" + k.text + "' used as memory";
        op.kind = OpKind::kSegRef;
    } else {
        if (op.ptr || op.seg >= 0)
            return std::string("'") + k.text + "' is " + KindWord(s.kind) + ", not data";
        // `short` is let through for code names, and op.isShort keeps it for whoever checks the
        // jump.
        op.kind = OpKind::kCode;
    }
    return "";
}

// `op` must be freshly made: the parsers add to disp and take a base, index or sym already set for
// a second one in the same address. On an error its fields may be half filled, so the message has
// to be looked at first.
std::string OperandParser::Parse(Tokens t, ParsedOperand &op) {
    op.toks = t;
    if (t.empty()) return "operand missing";
    size_t i = 0;
    if (std::string e = ParsePrefixes(t, i, op); !e.empty()) return e;
    if (i >= t.size()) return "operand incomplete";
    const Token &k = t[i];
    std::string e;
    if (IsPunct(k, '[')) {
        ++i;
        e = ParseEa(t, i, op);
        op.kind = OpKind::kMem;
    } else if (k.kind == Tok::kNumber || k.kind == Tok::kString) {
        e = ParseValue(k, op);
        ++i;
    } else if (IsPunct(k, '-')) {
        return "negative numbers are not part of this dialect";
    } else if (k.kind == Tok::kName) {
        ++i;
        // Registers are told from names before the symbol table is asked, and their result skips
        // the checks at the end.
        if (IsRegister(k.lower)) return ParseRegister(t, i, k, op);
        e = ParseName(t, i, k, op);
    } else {
        return "'" + k.text + "' cannot begin an operand";
    }
    if (!e.empty()) return e;
    // Each branch leaves i behind what it has read, so a token still there belongs to nothing,
    // like the second number in `5 6`.
    if (i < t.size()) return "unexpected '" + t[i].text + "' in operand";
    // This can be tested only now, as the kind of a name is known once it is looked up: `short
    // tab` fails here when tab is data.
    if (op.isShort && op.kind != OpKind::kCode) return "short applies only to a jump target";
    return "";
}

std::vector<Tokens> SplitOperands(Tokens t) {
    std::vector<Tokens> r;
    SplitOperands(t, r);
    return r;
}

// The parts are views of the tokens in `t`, which must outlive them. No tokens give no parts, but
// `ax,` gives two, the second empty, and Parse then reports that the operand is missing.
void SplitOperands(Tokens t, std::vector<Tokens> &r) {
    r.clear();
    if (t.empty()) return;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token &k = t[i];
        // Commas inside brackets or parentheses do not split, as depth is above zero there.
        if (IsPunct(k, '[') || IsPunct(k, '(')) ++depth;
        if (IsPunct(k, ']') || IsPunct(k, ')')) --depth;
        if (depth == 0 && IsPunct(k, ',')) {
            r.emplace_back(t.data() + start, i - start);
            start = i + 1;
        }
    }
    r.emplace_back(t.data() + start, t.size() - start);
}

} // namespace asm86
