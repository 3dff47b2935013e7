/*
 * Checks the UTF-8 decoder, the encoder, the helpers that count or cut by character, and the white
 * space classes. The decoder's rule carries the rest: a broken sequence counts as one character
 * that covers its longest valid start, and the sanitize, length, prefix and advance helpers must
 * count the same way. Most tests are tables, so a new case is one more row.
 */
#include "app/common/utf8.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovn {
namespace {

// The characters `s` decodes to, each with the number of bytes it took.
std::vector<std::pair<char32_t, std::size_t>> decode_all(std::string_view s) {
    std::vector<std::pair<char32_t, std::size_t>> out;
    for (std::size_t i = 0; i < s.size();) {
        // A length of 0 would keep the loop on the same byte, so each step checks for at least 1.
        const Utf8Char ch = decode_utf8(s, i);
        EXPECT_GE(ch.length, 1u);
        out.emplace_back(ch.code_point, ch.length);
        i += ch.length;
    }
    return out;
}

TEST(Utf8, DecodesStrictlyAndReplacesTheLongestValidStart) {
    using D = std::vector<std::pair<char32_t, std::size_t>>;
    const char32_t R = REPLACEMENT_CHARACTER;
    const struct {
        // E2 82 is a valid start of a three-byte character, so the two bytes give one replacement
        // and the "A" after them survives. ED A0 is not, since A0 may not follow ED, so each byte
        // of the surrogate form is replaced by itself.
        const char* what;
        std::string bytes;
        D chars;
    } cases[] = {
        {"ASCII", "aZ", {{U'a', 1}, {U'Z', 1}}},
        {"two to four bytes",
         "\xC3\xA9\xE0\xA4\xB2\xF0\x9F\x98\x80",
         {{0xE9, 2}, {0x0932, 3}, {0x1F600, 4}}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4}}},
        {"U+FFFD itself is valid", "\xEF\xBF\xBD", {{R, 3}}},
        {"lone continuation bytes", "\x80\xBF", {{R, 1}, {R, 1}}},
        {"overlong two-byte lead", "\xC0\xAF", {{R, 1}, {R, 1}}},
        {"overlong three-byte form", "\xE0\x80\xAF", {{R, 1}, {R, 1}, {R, 1}}},
        {"surrogate", "\xED\xA0\x80", {{R, 1}, {R, 1}, {R, 1}}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {{R, 1}, {R, 1}, {R, 1}, {R, 1}}},
        {"lead byte beyond F4", "\xF5\x80", {{R, 1}, {R, 1}}},
        {"truncated, then ASCII", "\xE2\x82\x41", {{R, 2}, {U'A', 1}}},
        {"truncated at the end", "b\xF0\x9F\x98", {{U'b', 1}, {R, 3}}},
        {"lead byte at the very end", "b\xC3", {{U'b', 1}, {R, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_all(c.bytes), c.chars) << c.what;
    }
    // A genuine U+FFFD and a replacement have the same code point; only the valid flag tells them
    // apart.
    EXPECT_TRUE(decode_utf8("\xEF\xBF\xBD", 0).valid);
    EXPECT_FALSE(decode_utf8("\xE2\x82", 0).valid);
}

TEST(Utf8, SanitizeLengthAndPrefixAgreeWithTheDecoder) {
    // These 8 bytes count as 6 characters: a, b, the broken pair E2 82, c, C3 A9 and the lone FF.
    // "c" is written as \x63 because it is a hex digit and would otherwise be drawn into the
    // escape before it.
    const std::string s = "ab\xE2\x82\x63\xC3\xA9\xFF";  // \x63 is "c"
    EXPECT_EQ(utf8_sanitize(s), "ab\xEF\xBF\xBD\x63\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(utf8_length(s), 6u);
    // Cutting keeps broken bytes as they are: three characters are a, b and the pair E2 82, four
    // bytes in all.
    EXPECT_EQ(utf8_prefix(s, 3), "ab\xE2\x82");
    EXPECT_EQ(utf8_prefix(s, 5), "ab\xE2\x82\x63\xC3\xA9");
    EXPECT_EQ(utf8_prefix(s, 99), s);
    // From byte 2, one step passes E2 82 to byte 4 and the next passes "c" to byte 5.
    EXPECT_EQ(utf8_advance(s, 2, 2), 5u);
    EXPECT_EQ(utf8_advance(s, s.size(), 1), s.size());
    EXPECT_EQ(utf8_sanitize("\xC3\xA9 ok"), "\xC3\xA9 ok");
    // Left out instead of replaced.
    EXPECT_EQ(utf8_drop_invalid(s), "ab\x63\xC3\xA9");
    EXPECT_EQ(utf8_drop_invalid("\xC3\xA9 ok"), "\xC3\xA9 ok");
}

TEST(Utf8, EncoderWritesOnlyValidUtf8) {
    // The rows sit on the edges where the encoded length changes, 0x7FF to 0x800 and 0x10000, then
    // on values that are not characters, which come out as U+FFFD.
    const struct {
        char32_t c;
        std::string bytes;
    } cases[] = {
        {0x41, "A"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
        {0xFFFFFFFF, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_utf8(out, c.c);
        EXPECT_EQ(out, c.bytes) << static_cast<unsigned>(c.c);
    }
    const std::u32string text = U"k\u0915\U0001F600";
    EXPECT_EQ(utf8_to_u32(u32_to_utf8(text)), text);
}

TEST(Utf8, WhiteSpaceClasses) {
    // The three classes differ only where their users' rules differ.
    const struct {
        char32_t c;
        bool white, pattern, strip;
    } cases[] = {
        {U' ', true, true, true},      {U'\t', true, true, true},     {0x0B, true, true, true},
        {0x85, true, true, true},      {0xA0, true, true, true},      {0x2007, true, true, true},
        {0x3000, true, true, true},    {0x180E, false, true, false},  {0x1C, false, false, true},
        {0x1F, false, false, true},    {0x200B, false, false, false}, {U'x', false, false, false},
        {0xFEFF, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_white_space(c.c), c.white) << static_cast<unsigned>(c.c);
        EXPECT_EQ(is_space(c.c), c.pattern) << static_cast<unsigned>(c.c);
        EXPECT_EQ(is_strip_space(c.c), c.strip) << static_cast<unsigned>(c.c);
    }
    EXPECT_TRUE(is_ascii_space('\v'));
    EXPECT_FALSE(is_ascii_space('\x1C'));
}

}  // namespace
}  // namespace ovn
