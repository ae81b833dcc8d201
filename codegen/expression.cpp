/*
 * Defines the shared expression context; its three compile functions only report error 20.
 */
#include "codegen/expression.h"

#include "driver/errors.h"

std::string TargetType;
std::string TargetElementType;
bool LoadByteOperands;
bool InCondition;

void CompileExpression() {
    ReportError(20);
}
void CompileOperand() {
    ReportError(20);
}
void CompileRightSide() {
    ReportError(20);
}
