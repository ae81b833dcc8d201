// The UTF-8 reader and the code page 866 table that source files are read with, against the C library's
// iconv as the oracle.
#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <iconv.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

// Converts the bytes with iconv; false when it refuses them (bad bytes, a character cut short or one that
// the target cannot hold).
bool Iconv(iconv_t cd, const std::string &in, std::string &out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char *inPtr = const_cast<char *>(in.data());
    size_t inLeft = in.size();
    char *outPtr = buffer;
    size_t outLeft = sizeof buffer;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return false;
    out.assign(buffer, static_cast<size_t>(outPtr - buffer));
    return true;
}

// The characters of the bytes, or nothing when they are no UTF-8 to the end.
std::optional<std::u32string> Decode(const std::string &bytes) {
    Utf8Decoder decoder;
    std::u32string text;
    for (unsigned char b : bytes) {
        long got = Utf8Feed(decoder, b);
        if (got == kUtf8Broken || got == kUtf8Cut) return std::nullopt;
        if (got != kUtf8Pending) text += static_cast<char32_t>(got);
    }
    if (decoder.need != 0) return std::nullopt;
    return text;
}

std::string Utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Every character of the Basic Multilingual Plane and a sample of the others: read from its UTF-8 form,
// and given the code page 866 byte that iconv gives it, or none where iconv has none.
TEST(Cp866, EveryCharacterAsIconvHasIt) {
    iconv_t cd = iconv_open("CP866", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x10000 ? 1 : 251) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string utf8 = Utf8Of(cp), expected;
        unsigned code = static_cast<unsigned>(cp);
        ASSERT_TRUE(Decode(utf8) == std::u32string(1, cp)) << std::hex << code;
        bool held = Iconv(cd, utf8, expected);
        int byte = Cp866Byte(cp);
        ASSERT_EQ(byte >= 0, held) << std::hex << code;
        if (held) {
            ASSERT_EQ(std::string(1, static_cast<char>(byte)), expected) << std::hex << code;
        }
    }
    iconv_close(cd);
}

// Byte sequences of every length-telling first byte: what iconv reads as UTF-8 to the end is read, the
// rest (overlong forms, surrogates, beyond U+10FFFF, stray and missing continuation bytes) refused.
TEST(Utf8Decoder, RefusesWhatIconvRefuses) {
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    auto check = [&](const std::string &bytes) {
        std::string out;
        bool valid = Iconv(cd, bytes, out);
        std::optional<std::u32string> text = Decode(bytes);
        ASSERT_EQ(text.has_value(), valid) << testing::PrintToString(bytes);
        if (valid) {
            ASSERT_EQ(std::string(reinterpret_cast<const char *>(text->data()), text->size() * 4), out);
        }
    };
    for (int a = 0; a < 256; ++a) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) {
            check({static_cast<char>(a), static_cast<char>(b)});
            // Later bytes at the edges of the continuation range.
            if (a >= 0xE0)
                for (int c : {0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF}) {
                    check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                    if (a >= 0xF0)
                        for (int d : {0x7F, 0x80, 0xBF, 0xC0})
                            check({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                   static_cast<char>(d)});
                }
        }
    }
    iconv_close(cd);
}

// The compiler's fixed texts turned into the bytes of the listing: ASCII stays, the letters take their
// bytes wherever they stand in a text, and what has no form in the code page (a character the page has
// not, a byte that begins nothing, a character cut short at the end) is one '?'.
struct TextCase {
    const char *name;
    std::string utf8;
    std::string cp866;
};

const TextCase kTexts[] = {
    {"Empty", "", ""},
    {"AsciiAlone", "\t\tmov     ax,bx", "\t\tmov     ax,bx"},
    {"LettersFirst", "\xD0\x90\xD1\x8F ;", "\x80\xEF ;"},
    {"LettersAfterAscii", "\t\tpop     cx ;\xD0\xBA\xD0\xBE\xD0\xBD\xD0\xB5\xD1\x86",
     "\t\tpop     cx ;\xAA\xAE\xAD\xA5\xE6"},
    {"AsciiBetweenLetters", "\xD0\x81x\xD1\x91", "\xF0x\xF1"},
    {"CharacterTheCodePageHasNot",
     "a\xE2\x82\xAC"
     "b",
     "a?b"},
    {"ByteThatBeginsNothing",
     "a\x80"
     "b",
     "a?b"},
    {"CharacterCutShortAtTheEnd", "ab\xD0", "ab?"},
};

void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.name;
}

class Utf8Text : public ::testing::TestWithParam<TextCase> {};

TEST_P(Utf8Text, TakesTheBytesOfTheCodePage) {
    EXPECT_EQ(Utf8ToCp866(GetParam().utf8), GetParam().cp866);
}

INSTANTIATE_TEST_SUITE_P(Cp866, Utf8Text, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
