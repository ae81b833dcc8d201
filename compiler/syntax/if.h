// The IF statement.
#pragma once

void CompileIf();
