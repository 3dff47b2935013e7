#include "app/live/live_text.h"

#include <algorithm>

namespace ovn::live {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool contains_ci(std::string_view haystack, std::string_view needle) {
    return lower(haystack).find(lower(needle)) != std::string::npos;
}

std::string_view trim_chars(std::string_view text, std::string_view chars) {
    const auto b = text.find_first_not_of(chars);
    if (b == std::string_view::npos)
        return {};
    const auto e = text.find_last_not_of(chars);
    return text.substr(b, e - b + 1);
}

std::size_t char_count(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string_view first_chars(std::string_view text, std::size_t n) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k)
            out.append(sep);
        out.append(parts[k]);
    }
    return out;
}

}  // namespace ovn::live
