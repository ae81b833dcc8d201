// Text files of the target system in the current directory: lines end at CR (an LF directly after it is
// skipped), Ctrl-Z ends the file, a line holds at most 255 bytes.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

struct TextFile {
    std::FILE *handle = nullptr;
    std::string name;
    std::string pending;    // room for written text not yet handed to the stream
    size_t pendingSize = 0; // how much of it is in use
};

// Opens an existing regular file for reading; false when it cannot be opened.
bool OpenForReading(TextFile &file, const std::string &name);

// Creates a file or empties an existing one; false when that fails.
bool CreateForWriting(TextFile &file, const std::string &name);

// True at the physical end of the file or at a Ctrl-Z.
bool AtEnd(TextFile &file);

// Reads the next line into `line`; only its first 255 bytes are kept.
void ReadLine(TextFile &file, std::string &line);

// Reads one byte; -1 at the end of the file.
int ReadChar(TextFile &file);

// Writes text; a failure ends the process as an input/output failure. What is written reaches the file
// however the process ends.
void WriteText(TextFile &file, std::string_view text);

// Writes text and the CR LF that ends a line of the target system.
void WriteLine(TextFile &file, std::string_view text);

// Closes the file (flushing it first); a failure ends the process as an input/output failure.
void CloseFile(TextFile &file);
