// Arithmetic expressions: code that leaves the value in AX, checked against the type of the current
// assignment target, which the callers publish in the context below.
#pragma once
#include <string>

extern std::string TargetType;
extern std::string TargetElementType;
extern bool LoadByteOperands;
extern bool InCondition;

void CompileExpression();
void CompileOperand();
void CompileRightSide();
