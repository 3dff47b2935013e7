#include "app/live/live_text.h"

#include <algorithm>

namespace ovn::live {

std::size_t space_at(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F))
        return 1;
    if (c < 0xC2 || i + 1 >= s.size())
        return 0;
    const auto c1 = static_cast<unsigned char>(s[i + 1]);
    if (c == 0xC2)
        return (c1 == 0x85 || c1 == 0xA0) ? 2 : 0;
    if (i + 2 >= s.size())
        return 0;
    const auto c2 = static_cast<unsigned char>(s[i + 2]);
    if (c == 0xE1 && c1 == 0x9A && c2 == 0x80)
        return 3;  // U+1680
    if (c == 0xE2 && c1 == 0x80 &&
        (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF))  // U+2000..200A, 2028, 2029, 202F
        return 3;
    if (c == 0xE2 && c1 == 0x81 && c2 == 0x9F)
        return 3;  // U+205F
    if (c == 0xE3 && c1 == 0x80 && c2 == 0x80)
        return 3;  // U+3000
    return 0;
}

std::string norm(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_blank = false;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = space_at(text, i)) {
            pending_blank = true;
            i += n;
            continue;
        }
        if (pending_blank && !out.empty())
            out.push_back(' ');
        pending_blank = false;
        out.push_back(text[i++]);
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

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

}  // namespace ovn::live
