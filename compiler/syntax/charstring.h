// Character and string assignment: CHAR and STRING variables and array elements.
#pragma once

// target [ "[" index "]" ] ":" "=" source ";" -- source: a literal, a CHAR or STRING variable or
// element, or one character of a string
void CompileCharStringAssignment();
