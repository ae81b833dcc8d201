// CLEAR and PRESS.
#pragma once

void CompileClear();
void CompilePress();
