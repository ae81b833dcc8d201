// Arithmetic expressions: code that leaves the value in AX, checked against the type of the current
// assignment target, which the callers publish in the context below. Nothing here restores a flag that a
// caller set: each caller sets what it needs before the call.
#pragma once
#include "symbols/vartable.h"
#include <cstdint>

// Type of the current assignment target (INTEGER, BYTE, CHAR, STRING or an array), kNone outside an
// assignment.
extern VarType TargetType;
// Element type of an array target; outside assignments it may still hold that of the last one.
extern VarType TargetElementType;
// One-byte operands (BYTE and CHAR variables, BYTE elements) are loaded as values while this is set;
// otherwise a BYTE element leaves only its offset and a CHAR variable writes nothing.
extern bool LoadByteOperands;
// Set by IF while it compiles its operands: a CHAR element is then loaded into AL.
extern bool InCondition;
// Index expressions being compiled at the moment; the target checks of plain variables and INTEGER
// elements apply only outside them.
extern int16_t IndexDepth;
// Set while the argument of LENGTH is compiled; every operand clears it on entry.
extern bool InLengthArgument;
// Set around a parenthesised or index expression and cleared after it (not restored).
extern bool InSubexpression;

// expression = term { ("+" | "-") term }
void CompileExpression();
// operand = [ "-" ] ( number | variable | array "[" index "]" | LENGTH "(" argument ")" | "(" expression ")"
// ) On an array identifier it leaves the element's offset in SI.
void CompileOperand();
// expression ";" -- the ";" is checked, not consumed
void CompileRightSide();
