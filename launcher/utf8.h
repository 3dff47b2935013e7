#pragma once

#include <cstddef>
#include <string_view>

namespace ovn::launcher {

struct Utf8Char {
    unsigned code_point = 0;
    size_t length = 0;  // 0: the byte at the position does not start a valid sequence
};

// Decodes the character starting at text[pos] strictly (no overlong forms, no
// surrogates, nothing above U+10FFFF).
Utf8Char decode_utf8_char(std::string_view text, size_t pos);

}  // namespace ovn::launcher
