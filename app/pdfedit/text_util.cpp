/*
 * Sorts code points into letters, digits and other signs, cuts text down to ASCII tokens, and
 * prints numbers for content streams. The classifiers expect decoded code points, while the
 * tokeniser reads raw bytes, so the two are not interchangeable on accented text. Nothing here
 * keeps state between calls.
 */
#include "app/pdfedit/text_util.h"

#include <cmath>
#include <charconv>

namespace ovn::pdfedit {

char32_t lower_cp(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 'a';
    }
    // Adding 0x20 turns 0xC9 into 0xE9; 0xD7 is the multiplication sign, which sits among the
    // capitals but has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    return c;
}

bool is_ascii_alnum(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool is_devanagari(char32_t c) {
    return c >= 0x0900 && c <= 0x097F;
}

bool is_alnum_cp(char32_t c) {
    if (c < 0x80) {
        return is_ascii_alnum(c);
    }
    if (c < 0xC0) {
        return c == 0xAA || c == 0xB5 || c == 0xBA || c == 0xB2 || c == 0xB3 || c == 0xB9;
    }
    if (c == 0xD7 || c == 0xF7) {
        return false;
    }
    if (c >= 0x2000 && c <= 0x2BFF) {
        return false;  // punctuation, symbols, arrows, box drawing
    }
    if (c >= 0x3000 && c <= 0x303F) {
        return false;
    }
    if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF)) {
        return false;
    }
    if (is_devanagari(c)) {
        // Danda, double danda and the abbreviation sign are punctuation.
        return c != 0x0964 && c != 0x0965 && c != 0x0970;
    }
    return true;
}

bool is_word_cp(char32_t c) {
    return c == '_' || is_alnum_cp(c);
}

std::vector<std::string> az09_tokens(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    // Bytes outside a-z and 0-9 end a token, those of multi-byte characters included: "12-B" gives
    // "12" and "b".
    for (char ch : s) {
        const char c = lower_ascii(ch);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            cur.push_back(c);
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) {
        out.push_back(std::move(cur));
    }
    return out;
}

std::string az09_compact(std::string_view s) {
    std::string out;
    for (const auto& t : az09_tokens(s)) {
        out += t;
    }
    return out;
}

std::string fixed(double v, int decimals) {
    // NaN and infinity would print as words, which a content stream cannot hold as numbers.
    if (!std::isfinite(v)) {
        v = 0;
    }
    // to_chars ignores the process locale, which a GUI may have changed.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

}  // namespace ovn::pdfedit
