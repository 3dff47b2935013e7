#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Unicode-aware text helpers for bidder data (names may be Devanagari).
// All functions take and give UTF-8 and never throw on bad input.
namespace ovn::profiles {

// `s` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_sanitize(std::string_view s);

// Bytes of a text file as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16
// byte-order mark selects UTF-16 (as Windows editors save "Unicode" text),
// anything else is read as UTF-8 with undecodable bytes replaced.
std::string decode_text_bytes(std::string_view bytes);

// Trims white space (Unicode spaces included) at both ends only.
std::string trim(std::string_view s);

// Number of code points.
std::size_t utf8_length(std::string_view s);

// Byte offset of the code point `count` places after `offset` (clamped to the end).
std::size_t utf8_advance(std::string_view s, std::size_t offset, std::size_t count);

}  // namespace ovn::profiles
