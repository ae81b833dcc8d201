// The names of the variables' data items in the listing.
#pragma once
#include <string>
#include <string_view>

// The name of a variable's data item, as the data segment and every operand write it: the variable's
// name as written, with "_" appended when the assembler would take the name for one of its own words (a
// register, an instruction, a directive, an operator, in any case of letters) or the listing already uses
// it (a segment or label of the frame, a numbered label): "c" gives "c_", "Main" gives "Main_".
std::string DataItemName(std::string_view name);
