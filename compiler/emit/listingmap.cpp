/*
 * Appends the current TokenLineNo to one shared file per call, once recording has started.
 */
#include "emit/listingmap.h"

#include "lexer/tokens.h"
#include "platform/textfile.h"
#include "report/errors.h"

#include <string>

bool ListingMapOn;

static TextFile MapFile;

bool RecordListingMap(const std::string &name) {
    ListingMapOn = CreateForWriting(MapFile, name);
    return ListingMapOn;
}

void NoteListingLine() {
    // ListingMapOn is not tested here; that is left to the caller.
    WriteText(MapFile, std::to_string(TokenLineNo) + '\n');
}
