// WRITE and WRITELN: literals, numbers, characters and strings printed through DOS.
#pragma once

// ( WRITE | WRITELN ) [ "(" item { "," item } ")" ] ";"
void CompileWrite();
