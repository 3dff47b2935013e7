#include "app/profiles/unicode_text.h"

#include <cstdint>

#include "app/common/text.h"

namespace ovn::profiles {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one code point at `i`; on an invalid sequence gives REPLACEMENT and
// consumes one byte, so every byte is accounted for.
char32_t decode_one(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1Fu, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0Fu, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07u, min = 0x10000;
    } else {
        ++i;
        return REPLACEMENT;
    }
    if (i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return REPLACEMENT;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return REPLACEMENT;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return REPLACEMENT;
    }
    i += static_cast<std::size_t>(len);
    return cp;
}

// Bidder data trims a wider white space than \s: the ASCII separators
// U+001C-U+001F count as space, and U+180E (no longer a space in current
// Unicode) does not.
bool is_space(char32_t c) {
    if (c >= 0x1C && c <= 0x1F)
        return true;
    return c != 0x180E && ovn::is_space(c);
}

template <typename F>
void for_each_code_point(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();)
        f(decode_one(s, i));
}

std::string decode_utf16(std::string_view bytes, bool little_endian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return little_endian ? static_cast<char32_t>(a | (b << 8))
                             : static_cast<char32_t>((a << 8) | b);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT : u);
    }
    if (i < bytes.size())
        append_utf8(out, REPLACEMENT);
    return out;
}

}  // namespace

std::string utf8_sanitize(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for_each_code_point(s, [&](char32_t c) { append_utf8(out, c); });
    return out;
}

std::string decode_text_bytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return utf8_sanitize(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return decode_utf16(bytes.substr(2), true);
    if (bytes.starts_with("\xFE\xFF"))
        return decode_utf16(bytes.substr(2), false);
    return utf8_sanitize(bytes);
}

std::string trim(std::string_view s) {
    std::size_t begin = s.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t start = i;
        char32_t c = decode_one(s, i);
        if (!is_space(c)) {
            if (begin == s.size())
                begin = start;
            end = i;
        }
    }
    if (begin >= end)
        return {};
    return utf8_sanitize(s.substr(begin, end - begin));
}

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for_each_code_point(s, [&](char32_t) { ++n; });
    return n;
}

std::size_t utf8_advance(std::string_view s, std::size_t offset, std::size_t count) {
    std::size_t i = offset;
    while (i < s.size() && count > 0) {
        decode_one(s, i);
        --count;
    }
    return i < s.size() ? i : s.size();
}

}  // namespace ovn::profiles
