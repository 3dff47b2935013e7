/*
 * Two helpers: a substring test that ignores ASCII case, and a trim that returns a view into the
 * caller's text, which must outlive it.
 */
#include "app/live/live_text_p.h"

namespace ovn::live {

bool contains_ci(std::string_view haystack, std::string_view needle) {
    return lower_ascii(haystack).find(lower_ascii(needle)) != std::string::npos;
}

std::string_view trim_chars(std::string_view text, std::string_view chars) {
    const auto b = text.find_first_not_of(chars);
    if (b == std::string_view::npos)
        return {};
    const auto e = text.find_last_not_of(chars);
    return text.substr(b, e - b + 1);
}

}  // namespace ovn::live
