// Code page 866, the character set of the DOS console, and its UTF-8 form.
#pragma once
#include <string>
#include <string_view>

// Transcodes code page 866 bytes to UTF-8. Bytes below 128 stay as they are.
std::string Cp866ToUtf8(std::string_view text);

// Transcodes UTF-8 text to code page 866. A character that has no code page 866 form becomes '?'.
std::string Utf8ToCp866(std::string_view text);
