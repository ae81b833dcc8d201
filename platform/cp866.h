// Code page 866, the character set of the DOS console, and its UTF-8 form.
#pragma once
#include <string>
#include <string_view>

// Transcodes code page 866 bytes to UTF-8. Bytes below 128 stay as they are.
std::string Cp866ToUtf8(std::string_view text);

// Transcodes UTF-8 text to code page 866. A character that has no code page 866 form becomes '?'.
std::string Utf8ToCp866(std::string_view text);

// The code page 866 byte of a Unicode character; -1 when the code page has none.
int Cp866Byte(char32_t code);

// Reads UTF-8 one byte at a time, in its strict form: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
struct Utf8Decoder {
    char32_t code = 0;
    unsigned char need = 0;   // continuation bytes still to come
    unsigned char low = 0x80; // the range the next continuation byte must lie in
    unsigned char high = 0xBF;
};
inline constexpr long kUtf8Pending = -1; // the byte began or continued a character
inline constexpr long kUtf8Broken = -2;  // the byte can stand nowhere; it is taken as one bad character
inline constexpr long kUtf8Cut = -3;     // the byte cut a character short; it has not been taken
// Feeds one byte: the code point of the character it completes, or one of the values above. After
// kUtf8Cut the decoder begins afresh, and the same byte is to be fed again.
long Utf8Feed(Utf8Decoder &decoder, unsigned char byte);
