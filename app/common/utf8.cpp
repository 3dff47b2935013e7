/*
 * Decodes and encodes UTF-8 and sorts code points into the white space classes. All reading goes
 * through decode_utf8, which reports how many bytes it took, so conversion, cleaning, counting and
 * slicing agree on where each character ends, even in damaged text. Writing goes through
 * append_utf8, which emits valid UTF-8 only. Nothing keeps state between calls.
 */
#include "app/common/utf8.h"

namespace ovn {

Utf8Char decode_utf8(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1, true};
    // Length and the allowed range of the second byte, which rules out
    // overlong forms, surrogates and values above U+10FFFF.
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0Fu;
        // Below 0xA0 the value would be under U+0800 and fit two bytes. The other limits work
        // alike: 0xED stops at U+D7FF, 0xF0 starts at U+10000 and 0xF4 stops at U+10FFFF.
        if (lead == 0xE0)
            lo = 0xA0;
        if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07u;
        if (lead == 0xF0)
            lo = 0x90;
        if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return {REPLACEMENT_CHARACTER, 1, false};
    }
    std::size_t k = 1;
    for (; k < n && pos + k < s.size(); ++k) {
        const unsigned char b = byte(pos + k);
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF))
            break;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // The byte that broke the sequence is not counted, so the next call reads it as a possible
    // start. k is at least 1, which keeps every caller's loop moving.
    if (k < n)
        return {REPLACEMENT_CHARACTER, k, false};
    return {cp, n, true};
}

void append_utf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = REPLACEMENT_CHARACTER;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // The lead byte takes the high bits, the next the low six: U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char ch = decode_utf8(s, i);
        out.push_back(ch.code_point);
        i += ch.length;
    }
    return out;
}

std::string u32_to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        append_utf8(out, c);
    return out;
}

namespace {

// `s` with every bad character replaced by U+FFFD, or dropped.
std::string valid_characters(std::string_view s, bool replace_bad) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const Utf8Char ch = decode_utf8(s, i);
        // Valid characters are copied as bytes. Testing the flag rather than the code point keeps
        // a genuine U+FFFD in the text when bad bytes are dropped.
        if (ch.valid)
            out.append(s.substr(i, ch.length));
        else if (replace_bad)
            append_utf8(out, REPLACEMENT_CHARACTER);
        i += ch.length;
    }
    return out;
}

}  // namespace

std::string utf8_sanitize(std::string_view s) {
    return valid_characters(s, true);
}

std::string utf8_drop_invalid(std::string_view s) {
    return valid_characters(s, false);
}

std::size_t utf8_length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++n)
        i += decode_utf8(s, i).length;
    return n;
}

std::size_t utf8_advance(std::string_view s, std::size_t offset, std::size_t count) {
    std::size_t i = offset;
    // `offset` should lie at the start of a character; from the middle of one, each leftover byte
    // counts as a bad character.
    for (; i < s.size() && count > 0; --count)
        i += decode_utf8(s, i).length;
    return i < s.size() ? i : s.size();
}

std::string_view utf8_prefix(std::string_view s, std::size_t count) {
    return s.substr(0, utf8_advance(s, 0, count));
}

bool is_white_space(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            // The run of typographic spaces ends at U+200A; the zero width space U+200B is not
            // white space.
            return c >= 0x2000 && c <= 0x200A;
    }
}

bool is_space(char32_t c) {
    return c == 0x180E || is_white_space(c);
}

bool is_strip_space(char32_t c) {
    return (c >= 0x1C && c <= 0x1F) || is_white_space(c);
}

bool is_ascii_space(char c) {
    // The range '\t' to '\r' is the bytes 9 to 13 without a gap.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace ovn
