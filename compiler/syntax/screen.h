// CLEAR and PRESS: the screen statements, each a call of its run-time routine.
#pragma once

// Entered on the keyword; return on the first token after the ";".
void CompileClear();
void CompilePress();
