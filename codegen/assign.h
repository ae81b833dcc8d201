// Numeric assignment: an INTEGER or BYTE variable or array element := expression.
#pragma once

void CompileNumericAssignment();
