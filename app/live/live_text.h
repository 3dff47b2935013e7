#pragma once

// Text helpers of the portal reader. Text is UTF-8 throughout.

#include <cstddef>
#include <string>
#include <string_view>

namespace ovn::live {

// Every run of white space (Unicode spaces and the no-break space included)
// becomes one blank; the ends are trimmed.
std::string norm(std::string_view text);

// ASCII letters changed in case; other characters kept.
std::string upper(std::string_view text);
std::string lower(std::string_view text);

bool contains_ci(std::string_view haystack, std::string_view needle);

// `text` without any of `chars` at either end.
std::string_view trim_chars(std::string_view text, std::string_view chars);

// Number of characters (code points) of UTF-8 text.
std::size_t char_count(std::string_view text);
// The first `n` characters (code points) of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n);

// Length of the Unicode white-space character at `pos`, or 0.
std::size_t space_at(std::string_view text, std::size_t pos);

}  // namespace ovn::live
