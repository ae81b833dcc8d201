// Numeric assignment: an INTEGER or BYTE variable or array element := expression.
#pragma once

// The line that opens the code of every assignment, numeric or not.
extern const char kAssignmentStartLine[];

// target [ "[" index "]" ] ":" "=" expression ";"
void CompileNumericAssignment();
