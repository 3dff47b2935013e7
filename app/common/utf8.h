#pragma once

// UTF-8 and the character classes of the system's rules, for every unit.
//
// There is one decoder: strict UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). Where bytes are not UTF-8, the longest start of a
// valid sequence (at least one byte) counts as one bad character, which reads
// as U+FFFD; so "\xE2\x82A" is U+FFFD then "A", and "\xC0\xAF" is two U+FFFD.
// Nothing here throws, apart from std::bad_alloc.

#include <cstddef>
#include <string>
#include <string_view>

namespace ovn {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

struct Utf8Char {
    char32_t code_point = REPLACEMENT_CHARACTER;  // U+FFFD when not valid
    std::size_t length = 0;                       // bytes read, at least 1
    bool valid = false;
};

// The character starting at s[pos]; `pos` must be inside `s`.
Utf8Char decode_utf8(std::string_view s, std::size_t pos);

// Appends `c` as UTF-8; a surrogate or a value above U+10FFFF as U+FFFD.
void append_utf8(std::string& out, char32_t c);

std::u32string utf8_to_u32(std::string_view s);
std::string u32_to_utf8(std::u32string_view s);

// `s` with every bad character replaced by U+FFFD.
std::string utf8_sanitize(std::string_view s);
// `s` with every bad character left out.
std::string utf8_drop_invalid(std::string_view s);

// Number of characters (a bad character counts as one).
std::size_t utf8_length(std::string_view s);
// Byte offset `count` characters after `offset`, at most s.size().
std::size_t utf8_advance(std::string_view s, std::size_t offset, std::size_t count);
// The first `count` characters.
std::string_view utf8_prefix(std::string_view s, std::size_t count);

// White space (the Unicode White_Space property).
bool is_white_space(char32_t c);
// What \s matches in the system's patterns (PCRE2 with Unicode properties):
// white space and U+180E.
bool is_space(char32_t c);
// What trimming free text strips: white space and the separators
// U+001C-U+001F.
bool is_strip_space(char32_t c);
// Space, tab, line feed, vertical tab, form feed, carriage return.
bool is_ascii_space(char c);

}  // namespace ovn
