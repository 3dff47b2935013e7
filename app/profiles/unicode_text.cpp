/*
 * Turns raw file bytes into valid UTF-8 and trims white space by code point instead of by byte.
 * decode_text_bytes looks at the leading byte-order mark and drops it, then sends UTF-16 through
 * decode_utf16 and everything else through utf8_sanitize.
 */
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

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
                // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D <<
                // 10) + 0x200 = 0x1F600. The extra step of 2 skips the low half.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT_CHARACTER : u);
    }
    // A single byte left at the end is half a unit and becomes one replacement character.
    if (i < bytes.size())
        append_utf8(out, REPLACEMENT_CHARACTER);
    return out;
}

}  // namespace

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
    // These start values mean that no visible character was found yet, so empty or all-space text
    // leaves begin >= end.
    std::size_t begin = s.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char ch = decode_utf8(s, i);
        if (!is_strip_space(ch.code_point)) {
            if (begin == s.size())
                begin = i;
            end = i + ch.length;
        }
        i += ch.length;
    }
    if (begin >= end)
        return {};
    return utf8_sanitize(s.substr(begin, end - begin));
}

}  // namespace ovn::profiles
