// The listing's way back to the source, recorded only when a caller asks for it (the explorer page links
// each listing line to the statement that wrote it). The listing itself does not change.
#pragma once
#include <string>

// True while the map is recorded.
extern bool ListingMapOn;

// Starts recording into the file `name`: one line per line of "EndFil.asm", the number of the source
// line whose tokens were being compiled when it was written. False when the file cannot be created.
bool RecordListingMap(const std::string &name);

// Records the source line of the listing line just written.
void NoteListingLine();
