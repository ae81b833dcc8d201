// asm86: the operands of an instruction line, parsed into registers, values, memory and names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "symbols.h"

namespace asm86 {

enum class OpKind { kReg8, kReg16, kSreg, kImm, kMem, kSegRef, kCode };

struct ParsedOperand {
    OpKind kind = OpKind::kImm;
    int reg = -1;
    int64_t value = 0; // Imm
    int size = 0;      // 0 unknown, 1 byte, 2 word (Mem from its name or ptr; Imm from ptr)
    bool ptr = false;  // size was given with byte ptr / word ptr
    bool isShort = false;
    int seg = -1; // explicit segment override
    int base = -1, index = -1;
    int64_t disp = 0;
    bool hasDisp = false;
    const NameInfo *sym = nullptr; // Mem: data name; SegRef: the segment; Code: the label or procedure
    Tokens toks;                   // the operand as written, for messages

    std::string Text() const {
        std::string r;
        for (size_t k = 0; k < toks.size(); ++k) {
            if (k) r += ' ';
            r += toks[k].text;
        }
        return r;
    }
};

class OperandParser {
  public:
    // With `ahead`, a name not yet defined is taken for that code label: the names a line uses need not
    // all be defined before it is read.
    OperandParser(const SymbolTable &syms, const NameInfo *ahead = nullptr) : syms_(syms), ahead_(ahead) {}
    // Parses the tokens of one operand; returns an error message or "".
    std::string Parse(Tokens t, ParsedOperand &op);

  private:
    std::string ParseEa(Tokens t, size_t &i, ParsedOperand &op);
    std::string ParseName(Tokens t, size_t &i, const Token &k, ParsedOperand &op);
    const SymbolTable &syms_;
    const NameInfo *ahead_;
};

// Splits the operand tokens at top-level commas, into views of them.
std::vector<Tokens> SplitOperands(Tokens t);
// The same into `parts`, whose room is used again.
void SplitOperands(Tokens t, std::vector<Tokens> &parts);

} // namespace asm86
