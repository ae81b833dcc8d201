// The FOR statement.
#pragma once

void CompileFor();
