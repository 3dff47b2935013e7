#pragma once

#include <string>
#include <string_view>

#include "app/common/utf8.h"

// Text helpers for bidder data (names may be Devanagari) beside the shared
// UTF-8 ones. All take and give UTF-8 and never throw on bad input.
namespace ovn::profiles {

// Bytes of a text file as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16
// byte-order mark selects UTF-16 (as Windows editors save "Unicode" text),
// anything else is read as UTF-8 with undecodable bytes replaced.
std::string decode_text_bytes(std::string_view bytes);

// Trims white space (is_strip_space) at both ends only.
std::string trim(std::string_view s);

}  // namespace ovn::profiles
