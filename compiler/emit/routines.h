// The fixed texts of the run-time routines that the tail appends for the statements that used them.
#pragma once

void WriteDelRoutine();
void WriteCopyRoutine();
void WriteInsRoutine();
void WriteClearRoutine();
void WritePressRoutine();
