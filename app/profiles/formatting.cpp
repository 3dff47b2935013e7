#include "app/profiles/formatting.h"

#include "app/common/text.h"

#include <ctime>

#include "app/profiles/pattern_p.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {

std::string normalize_date(std::string_view s) {
    static const Pattern date(R"((\d{1,2})[./-](\d{1,2})[./-](\d{4}))");
    std::string t = norm(s);
    auto m = date.full_match(t);
    if (!m)
        return t;
    // \d also takes other scripts' digits, so a digit is counted as a code point.
    auto pad = [](std::string_view part) {
        return (utf8_length(part) < 2 ? "0" : "") + std::string(part);
    };
    return pad(m->group(1)) + "/" + pad(m->group(2)) + "/" + std::string(m->group(3));
}

std::string current_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &local);
    return buf;
}

std::string clean_filename(std::string_view s, std::size_t max_len) {
    std::string out;
    bool pending = false;
    for (char c : s) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (safe) {
            if (pending && !out.empty())
                out += '_';
            pending = false;
            out += c;
        } else {
            pending = true;  // any other run, "_" included, becomes one "_"
        }
    }
    // Ends are trimmed of "_": a pending run at the end is dropped.
    if (out.size() > max_len) {
        out.resize(max_len);
        while (!out.empty() && out.back() == '_')
            out.pop_back();
    }
    return out.empty() ? "FINAL_BID" : out;
}

}  // namespace ovn::profiles
