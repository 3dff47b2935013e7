/*
 * Pulls registration numbers out of free text and writes them as up to three labelled lines, each
 * with a date when one closely follows the number. The text is first collapsed by norm and
 * searched for each kind of number in a fixed order, which is also the order of the output. Only
 * when no number matches is the original text split into pieces, so unrecognised input still gives
 * a result.
 */
#include <vector>

#include "app/common/text.h"
#include "app/profiles/formatting.h"
#include "app/profiles/pattern_p.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

// How far after a registration number its issue date may stand.
constexpr std::size_t DATE_WINDOW_CHARS = 42;

// `end` is the byte offset just past the number. The window is stepped in characters, so a
// multi-byte character is not cut, and a date whose year runs past the window is not picked up;
// "1.2.2024" inside it yields " Dt.01/02/2024".
std::string date_suffix_after(const std::string& search, std::size_t end) {
    static const Pattern date(R"((\d{1,2}[.\-/]\d{1,2}[.\-/]\d{4}))");
    const std::size_t stop = utf8_advance(search, end, DATE_WINDOW_CHARS);
    auto m = date.search(std::string_view(search).substr(end, stop - end));
    return m ? " Dt." + normalize_date(m->group(1)) : std::string();
}

std::string trim_hyphens(std::string s) {
    std::size_t b = s.find_first_not_of('-');
    if (b == std::string::npos)
        return {};
    std::size_t e = s.find_last_not_of('-');
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split_pieces(std::string_view text) {
    static const Pattern separator(R"(\s*[,;]\s*|[\r\n]+)");
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    while (true) {
        auto m = separator.search(text, pos);
        std::size_t end = m ? m->start() : text.size();
        std::string piece = norm(text.substr(pos, end - pos));
        // Doubled separators add nothing: "A,,B" gives two pieces.
        if (!piece.empty())
            pieces.push_back(std::move(piece));
        if (!m)
            break;
        // An empty separator match cannot happen: every branch takes a character.
        pos = m->end();
    }
    return pieces;
}

}  // namespace

std::string format_entity_regs(std::string_view text) {
    static const Pattern udyam(R"((UDYAM-[A-Z]{2}-\d{2}-\d{7}))");
    static const Pattern gst(R"(([0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]Z[0-9A-Z]))");
    static const Pattern shop(
        R"((?:SHOP\s*(?:ESTABLISHMENT|EST)\b\.?|GUMASTA)[^A-Z0-9]{0,8}[-:]?\s*([A-Z0-9-]{10,}))");
    static const Pattern bare_token(R"(\b([A-Z]{3,6}\d{6}[A-Z]{1,3}\d{5,})\b)");

    const std::string search = norm(text);
    if (search.empty())
        return {};

    std::vector<std::string> lines;
    if (auto m = udyam.search(search)) {
        lines.push_back("MSME-" + upper(m->group(1)) + date_suffix_after(search, m->end()));
    }
    if (auto m = gst.search(search)) {
        lines.push_back("GSTN-" + upper(m->group(1)) + date_suffix_after(search, m->end()));
    }
    // A number behind a shop or gumasta word wins; a bare token is tried only without one, and is
    // skipped if a line above already contains it.
    if (auto m = shop.search(search)) {
        std::string number = trim_hyphens(upper(m->group(1)));
        lines.push_back("GUMASTA-" + number + date_suffix_after(search, m->end()));
    } else if (auto t = bare_token.search(search)) {
        const std::string token = upper(t->group(1));
        bool known = false;
        for (const auto& line : lines)
            known = known || line.find(token) != std::string::npos;
        if (!known)
            lines.push_back("GUMASTA-" + token + date_suffix_after(search, t->end()));
    }

    if (lines.empty()) {
        // Splits `text`, not `search`, because norm has already collapsed the line breaks that
        // separate pieces.
        std::vector<std::string> pieces = split_pieces(text);
        if (pieces.size() > 3)
            pieces.resize(3);
        lines = std::move(pieces);
    }
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty())
            out += '\n';
        out += line;
    }
    return out;
}

}  // namespace ovn::profiles
