#pragma once

// Text helpers of the portal reader beside the shared ones (norm, upper,
// lower_ascii, join, the UTF-8 helpers). Text is UTF-8 throughout.

#include <string>
#include <string_view>
#include <vector>

#include "app/common/text.h"

namespace ovn::live {

// ASCII letters compared without regard to case.
bool contains_ci(std::string_view haystack, std::string_view needle);

// `text` without any of `chars` at either end.
std::string_view trim_chars(std::string_view text, std::string_view chars);

}  // namespace ovn::live
