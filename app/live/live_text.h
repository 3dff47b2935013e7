#pragma once

// Text helpers of the portal reader beside the shared ones (norm, upper).
// Text is UTF-8 throughout.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/text.h"

namespace ovn::live {

// ASCII letters in lower case; other characters kept.
std::string lower(std::string_view text);

bool contains_ci(std::string_view haystack, std::string_view needle);

// `text` without any of `chars` at either end.
std::string_view trim_chars(std::string_view text, std::string_view chars);

// Number of characters (code points) of UTF-8 text.
std::size_t char_count(std::string_view text);
// The first `n` characters (code points) of UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t n);

// The parts in order with `sep` between them.
std::string join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace ovn::live
