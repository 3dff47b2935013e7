/*
 * Cleans and compares UTF-8 text: blank folding, upper and lower case, squashed keys, trimming,
 * joining, and pulling one capture out of a pattern match. The functions that look at characters
 * step through the text with decode_utf8, while lower_ascii and strip_chars work on single bytes.
 * The only state kept between calls is the mutex-guarded pattern cache.
 */
#include "app/common/text.h"

#include <map>
#include <memory>
#include <mutex>

namespace ovn {
namespace {

// Decodes the character at `i` and moves past it.
char32_t next_char(std::string_view s, size_t& i) {
    const Utf8Char ch = decode_utf8(s, i);
    i += ch.length;
    return ch.code_point;
}

// Appends the upper case of `c` (`c` itself when it has none here).
void append_upper(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c));
        return;
    }
    // These need a case of their own because the result is plain ASCII, sometimes longer than one
    // letter, or lies outside the block: U+00FF goes to U+0178, not to U+00DF.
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
    // Latin-1 small letters sit 0x20 above their capitals, so U+00E9 gives U+00C9. U+00F7 is the
    // division sign and has no case.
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
    // Here the small letters are the even ones: U+013A gives U+0139. U+0138 lies in neither run
    // and is kept.
    if ((c >= 0x013A && c <= 0x0148 && !(c & 1)) || (c >= 0x017A && c <= 0x017E && !(c & 1))) {
        append_utf8(out, c - 1);
        return;
    }
    append_utf8(out, c);
}

}  // namespace

std::string norm(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    bool pending_space = false;
    for (size_t i = 0; i < s.size();) {
        const size_t at = i;
        const char32_t c = next_char(s, i);
        if (is_space(c)) {
            // A blank is only noted here and written before the next visible character, so leading
            // and trailing runs vanish: "  a \t b " gives "a b".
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
    // The lock covers the lookup and a first compile only. The shared pointer is copied out, so
    // searches run side by side outside it.
    static std::mutex mutex;
    // std::less<> lets find take the string_view without building a std::string. Entries are never
    // evicted, so this suits a fixed set of patterns, not text built at run time.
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

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower_ascii(c);
    return out;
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
        // The sharp s becomes "SS" and is kept, while U+00E9 becomes U+00C9, whose bytes are all
        // above 0x7F, and leaves nothing.
        append_upper(up, c);
        for (char u : up)
            if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
                out.push_back(u);
    }
    return out;
}

std::string strip_chars(std::string_view s, std::string_view chars) {
    size_t b = 0, e = s.size();
    // The test is per byte, so a non-ASCII entry in `chars` could cut a character apart. When all
    // of `s` matches, b meets e and the result is empty.
    while (b < e && chars.find(s[b]) != std::string_view::npos)
        ++b;
    while (e > b && chars.find(s[e - 1]) != std::string_view::npos)
        --e;
    return std::string(s.substr(b, e - b));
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

std::string base_name(const std::filesystem::path& path) {
    return path.filename().string();
}

}  // namespace ovn
