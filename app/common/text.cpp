#include "app/common/text.h"

#include <map>
#include <memory>
#include <mutex>

namespace ovn {
namespace {

// Decodes one character at `i`, advancing it; invalid bytes give U+FFFD.
char32_t next_char(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c >> 5) == 6) {
        len = 2;
        cp = c & 0x1Fu;
    } else if ((c >> 4) == 14) {
        len = 3;
        cp = c & 0x0Fu;
    } else if ((c >> 3) == 30) {
        len = 4;
        cp = c & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(len);
    return cp;
}

// Appends the upper case of `c`; returns false when `c` has none here.
void append_upper(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        return;
    }
    switch (c) {
        case 0x00DF:
            out += "SS";
            return;  // sharp s
        case 0x0131:
            out += "I";
            return;  // dotless i
        case 0x017F:
            out += "S";
            return;  // long s
        case 0xFB00:
            out += "FF";
            return;
        case 0xFB01:
            out += "FI";
            return;
        case 0xFB02:
            out += "FL";
            return;
        case 0xFB03:
            out += "FFI";
            return;
        case 0xFB04:
            out += "FFL";
            return;
        case 0xFB05:
        case 0xFB06:
            out += "ST";
            return;
        case 0x00FF:
            append_utf8(out, 0x0178);
            return;
        default:
            break;
    }
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) {
        append_utf8(out, c - 0x20);
        return;
    }
    // Latin Extended-A pairs capital/small as even/odd, with a shifted run
    // from U+0139 to U+0148 and from U+0179 to U+017E.
    if ((c >= 0x0101 && c <= 0x0137 && (c & 1)) || (c >= 0x014B && c <= 0x0177 && (c & 1))) {
        append_utf8(out, c - 1);
        return;
    }
    if ((c >= 0x013A && c <= 0x0148 && !(c & 1)) || (c >= 0x017A && c <= 0x017E && !(c & 1))) {
        append_utf8(out, c - 1);
        return;
    }
    append_utf8(out, c);
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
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
    for (size_t i = 0; i < s.size();)
        out.push_back(next_char(s, i));
    return out;
}

std::string u32_to_utf8(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        append_utf8(out, c);
    return out;
}

bool is_space(char32_t c) {
    // Exactly what \s matches in the system's patterns (PCRE2 with UCP).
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
        case 0x180E:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

std::string norm(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool pending_space = false;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const char32_t c = next_char(s, i);
        if (is_space(c)) {
            pending_space = !out.empty();
            continue;
        }
        if (pending_space)
            out.push_back(' ');
        pending_space = false;
        out.append(s.substr(at, i - at));  // keep the bytes as they were
    }
    return out;
}

std::string first(const Regex& pattern, std::string_view text) {
    auto m = pattern.search(text);
    if (!m || !m->has(1))
        return {};
    return norm(m->group(1));
}

std::string first(std::string_view pattern, std::string_view text) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Regex>, std::less<>> cache;
    std::shared_ptr<const Regex> re;
    {
        std::lock_guard lock(mutex);
        auto it = cache.find(pattern);
        if (it == cache.end())
            it = cache.emplace(std::string(pattern), std::make_shared<const Regex>(pattern)).first;
        re = it->second;
    }
    return first(*re, text);
}

std::string upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        append_upper(out, next_char(s, i));
    return out;
}

std::string squash(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const char32_t c = next_char(s, i);
        if (c < 0x80) {
            if (c >= '0' && c <= '9')
                out.push_back(static_cast<char>(c));
            else if (c >= 'A' && c <= 'Z')
                out.push_back(static_cast<char>(c));
            else if (c >= 'a' && c <= 'z')
                out.push_back(static_cast<char>(c - 32));
            continue;
        }
        // Only letters whose upper case is plain Latin survive.
        std::string up;
        append_upper(up, c);
        for (char u : up)
            if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
                out.push_back(u);
    }
    return out;
}

std::string strip_chars(std::string_view s, std::string_view chars) {
    size_t b = 0, e = s.size();
    while (b < e && chars.find(s[b]) != std::string_view::npos)
        ++b;
    while (e > b && chars.find(s[e - 1]) != std::string_view::npos)
        --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace ovn
