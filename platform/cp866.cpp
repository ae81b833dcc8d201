#include "platform/cp866.h"

#include <cstdint>

// The Unicode code points of the bytes 128 to 255 of code page 866.
static const char16_t kUpperHalf[128] = {
    // 80..AF: А..Я, а..п
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C,
    0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429,
    0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436,
    0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    // B0..DF: shades and box drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D,
    0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554,
    0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553,
    0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // E0..EF: р..я
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C,
    0x044D, 0x044E, 0x044F,
    // F0..FF: Ё ё Є є Ї ї Ў ў ° ∙ · √ № ¤ ■ nbsp
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116,
    0x00A4, 0x25A0, 0x00A0};

static void AppendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Cp866ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (unsigned char c : text) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            AppendUtf8(out, kUpperHalf[c - 0x80]);
    }
    return out;
}

int Cp866Byte(char32_t code) {
    if (code < 0x80) return static_cast<int>(code);
    // The Russian letters, the common case, lie in two runs of the code page.
    if (code >= 0x0410 && code <= 0x043F) return 0x80 + static_cast<int>(code - 0x0410);
    if (code >= 0x0440 && code <= 0x044F) return 0xE0 + static_cast<int>(code - 0x0440);
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == code) return 0x80 + i;
    return -1;
}

static char ToCp866(char32_t cp) {
    int byte = Cp866Byte(cp);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

long Utf8Feed(Utf8Decoder &d, unsigned char byte) {
    if (d.need != 0) {
        if (byte < d.low || byte > d.high) {
            d = Utf8Decoder();
            return kUtf8Cut;
        }
        d.code = (d.code << 6) | (byte & 0x3F);
        d.low = 0x80;
        d.high = 0xBF;
        return --d.need == 0 ? static_cast<long>(d.code) : kUtf8Pending;
    }
    if (byte < 0x80) return byte;
    // The first byte tells the length, and for some lengths narrows the second byte so that a character
    // has one form only and surrogates and code points beyond U+10FFFF cannot be written.
    if (byte >= 0xC2 && byte <= 0xDF) {
        d.need = 1;
        d.code = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.need = 2;
        d.code = byte & 0x0F;
        if (byte == 0xE0) d.low = 0xA0;
        if (byte == 0xED) d.high = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.need = 3;
        d.code = byte & 0x07;
        if (byte == 0xF0) d.low = 0x90;
        if (byte == 0xF4) d.high = 0x8F;
    } else {
        return kUtf8Broken;
    }
    return kUtf8Pending;
}

std::string Utf8ToCp866(std::string_view text) {
    // The ASCII bytes before the first byte beyond it stay as they are (all of them, in most texts).
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    if (i == text.size()) return std::string(text);
    // Each character takes one byte or more and gives one: the bytes from there on are put in place over
    // a copy of the input, cut to what they came to at the end.
    std::string out(text);
    char *to = out.data() + i;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else if (c >= 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0x80) {
            *to++ = '?';
            ++i;
            continue;
        }
        if (i + len > text.size()) {
            *to++ = '?';
            break;
        }
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        *to++ = ToCp866(cp);
        i += len;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}
