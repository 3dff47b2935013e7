#pragma once

// The named character references of HTML, for the portal reader.

#include <string_view>

namespace ovn::live {

struct NamedReference {
    std::string_view name;  // without "&" and ";"
    char32_t first;
    char32_t second;  // 0 for the names that stand for one character
};

// The reference spelled `name` (case matters), or nullptr.
const NamedReference* find_named_reference(std::string_view name);

}  // namespace ovn::live
