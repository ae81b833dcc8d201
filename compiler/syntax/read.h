// READ.
#pragma once

void CompileRead();
