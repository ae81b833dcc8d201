// Code page 866, the character set of the DOS screen and keyboard, and its UTF-8 form.
#pragma once

#include <string>
#include <string_view>

// The UTF-8 text of `bytes` read as code page 866. Bytes below 80h are ASCII and pass unchanged.
std::string Cp866ToUtf8(std::string_view bytes);

// The code page 866 byte for the Unicode character `code_point`, or '?' when the code page has none.
unsigned char Cp866FromCodePoint(char32_t code_point);
