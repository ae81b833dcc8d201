// Writing a whole output file without ever harming one its writer did not write: a regular file (or a
// new one) is written to a temporary file in its own folder and renamed over it only once complete, so
// a failure leaves the old file as it was; a file that exists and is not a regular file (a device such
// as /dev/null, a FIFO) is written in place and never removed or replaced.
#pragma once
#include <string>
#include <string_view>

// A file written but not yet in its place.
struct PendingFile {
    std::string target;    // the file it replaces
    std::string temporary; // the complete temporary file; empty when written in place or taken back
};

// Writes `bytes` for `path`: to a temporary file beside it, or in place. On failure (with the system's
// reason in `error`) nothing is left behind.
bool WritePending(const std::string &path, std::string_view bytes, PendingFile &pending, std::string &error);

// Renames the temporary file over its target; on failure (with `error`) the temporary file is removed.
bool CommitPending(PendingFile &pending, std::string &error);

// Removes the temporary file, if there is one; the target stays as it was.
void DropPending(PendingFile &pending);

// WritePending and CommitPending in one.
bool ReplaceFile(const std::string &path, std::string_view bytes, std::string &error);
