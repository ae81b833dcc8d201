// WRITE and WRITELN.
#pragma once

void CompileWrite();
