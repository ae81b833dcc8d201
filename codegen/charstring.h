// Character and string assignment: CHAR and STRING variables and array elements.
#pragma once

void CompileCharStringAssignment();
