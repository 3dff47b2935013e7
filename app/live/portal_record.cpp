/*
 * Turns rows of the tender list and the tables of detail pages into live tender records with
 * regular expressions and a small date parser, and sorts the result. A list row goes through
 * portal_record_from_row, which joins the cell texts, picks out ID, title, reference, dates and
 * link, then finds the district and, with its help, the LSK name. portal_enrich_record can later
 * replace that name from the detail page. What cannot be read becomes VERIFY or empty text, and
 * later steps test for exactly those values. Shared state is constant once built: the district
 * table, its sorted copy and the regexes.
 */
#include "app/live/portal_record.h"
#include "app/live/portal_record_p.h"

#include <algorithm>
#include <tuple>

#include "app/common/regex.h"
#include "app/live/live_text_p.h"
#include "app/live/portal_url.h"

namespace ovn::live {

// Names must be upper case with single spaces, because portal_extract_district looks them up in
// text brought to that form. The size is part of the type, so adding a name means changing the
// count here and in the header. NARMADAPURAM and HOSHANGABAD are separate entries and neither is
// mapped to the other, so a record keeps the spelling its page used.
const std::array<std::string_view, 56> MP_DISTRICTS = {
    "AGAR MALWA", "ALIRAJPUR", "ANUPPUR",      "ASHOKNAGAR",  "BALAGHAT",   "BARWANI",
    "BETUL",      "BHIND",     "BHOPAL",       "BURHANPUR",   "CHHATARPUR", "CHHINDWARA",
    "DAMOH",      "DATIA",     "DEWAS",        "DHAR",        "DINDORI",    "GUNA",
    "GWALIOR",    "HARDA",     "NARMADAPURAM", "HOSHANGABAD", "INDORE",     "JABALPUR",
    "JHABUA",     "KATNI",     "KHANDWA",      "KHARGONE",    "MAIHAR",     "MANDLA",
    "MANDSAUR",   "MAUGANJ",   "MORENA",       "NARSINGHPUR", "NEEMUCH",    "NIWARI",
    "PANNA",      "PANDHURNA", "RAISEN",       "RAJGARH",     "RATLAM",     "REWA",
    "SAGAR",      "SATNA",     "SEHORE",       "SEONI",       "SHAHDOL",    "SHAJAPUR",
    "SHEOPUR",    "SHIVPURI",  "SIDHI",        "SINGRAULI",   "TIKAMGARH",  "UJJAIN",
    "UMARIA",     "VIDISHA"};

namespace {

// Decides whether a row is an LSK tender at all and which of its pieces may serve as the title.
// SEVA and SEWA are both accepted as spellings.
const Regex& lsk_words_rx() {
    static const Regex r(R"(\bLSK\b|LOK\s+SEVA\s+KENDRA|LOK\s+SEWA\s+KENDRA)");
    return r;
}
// Fits IDs such as 2024_ABC_123456_1: a year from 2000 to 2099, a middle part that may itself hold
// underscores, and a final number. The first match in the row becomes the record's tender ID.
const Regex& tender_id_rx() {
    static const Regex r(R"(\b20\d{2}_[A-Za-z0-9_-]+_\d+\b)", Regex::CaseSensitive);
    return r;
}
// Used to remove ID-shaped tokens from a reference, including those that differ from the record's
// own ID.
const Regex& tender_id_token_rx() {
    static const Regex r(R"(\b20\d{2}_[A-Za-z0-9_-]+_\d+\b)");
    return r;
}

// Punctuation left at the ends of a name once the words around it have been cut away.
constexpr std::string_view TRIM_NAME = " ,.-_/";

// `text` without any occurrence of `what`, ignoring ASCII case.
std::string erase_all_ci(const std::string& text, std::string_view what) {
    // Positions found in the lower-cased copy are applied to `text`, which works because ASCII
    // lowering keeps every byte in its place. `what` must not be empty: an empty needle is found
    // at `last` again and again and the loop would not end. portal_clean_ref checks this before
    // calling.
    const std::string hay = lower_ascii(text);
    const std::string needle = lower_ascii(what);
    std::string out;
    std::size_t last = 0;
    for (std::size_t at; (at = hay.find(needle, last)) != std::string::npos;
         last = at + needle.size())
        out.append(text, last, at - last);
    out.append(text, last, std::string::npos);
    return out;
}

// The text between the matches of `re` (the last piece is after the last match).
std::vector<std::string> split_at(const Regex& re, std::string_view text) {
    // The result holds at least one piece, so callers may use back() unchecked. Without a match
    // that piece is the whole text; with a match at the very end the last piece is empty.
    std::vector<std::string> out;
    std::size_t last = 0;
    for (const auto& m : re.find_all(text)) {
        out.emplace_back(text.substr(last, m.start() - last));
        last = m.end();
    }
    out.emplace_back(text.substr(last));
    return out;
}

bool has_digit(std::string_view s) {
    static const Regex r(R"(\d)");
    return r.found_in(s);
}

// Filters name candidates: 2 to 60 characters, at least one letter, and no year-like 20xx,
// underscore or square bracket, which point to an ID or reference. A lone connecting word such as
// "AT" is refused, and so is the district's own name when a district is given; an empty district
// skips that last test.
bool accept_lsk(const std::string& value, std::string_view district) {
    static const Regex letter(R"(\pL)");
    static const Regex forbidden(R"(20\d{2}|[_\[\]])");
    const std::size_t len = utf8_length(value);
    if (len <= 1 || len > 60)
        return false;
    if (!letter.found_in(value) || forbidden.found_in(value))
        return false;
    const std::string u = upper(value);
    for (std::string_view w : {"IN", "AT", "AND", "OF", "THE"}) {
        if (u == w)
            return false;
    }
    if (!district.empty() && u == upper(district))
        return false;
    return true;
}

// Month number of an English three-letter month name, any case, or 0.
int month_of(std::string_view name) {
    static constexpr std::string_view MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const std::string u = upper(name);
    for (int i = 0; i < 12; ++i) {
        if (u == MONTHS[i])
            return i + 1;
    }
    // parse_form relies on 0 being outside 1 to 12 to reject an unknown name.
    return 0;
}

// A reading position that moves forward over `s`. eat and number advance only when they succeed,
// so a failed call leaves `i` where it was. `s` is a view, so the text must outlive the cursor.
struct DtCursor {
    std::string_view s;
    std::size_t i = 0;

    bool at_end() const { return i == s.size(); }
    bool eat(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    // `min`..`max` ASCII digits.
    std::optional<int> number(std::size_t min, std::size_t max) {
        // Takes as many digits as it can up to `max`: number(1, 2) on "123" gives 12 and leaves
        // "3", which the next eat then refuses. Callers ask for four digits at most, so `v` cannot
        // overflow.
        std::size_t k = 0;
        int v = 0;
        while (k < max && i + k < s.size() && s[i + k] >= '0' && s[i + k] <= '9') {
            v = v * 10 + (s[i + k] - '0');
            ++k;
        }
        if (k < min)
            return std::nullopt;
        i += k;
        return v;
    }
};

// `month` must be 1 to 12, since it indexes the table. February has 29 days in 2024 and 2000, but
// 28 in 1900.
int days_in_month(int year, int month) {
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : DAYS[month - 1];
}

enum class MonthForm { Name, Number };
enum class TimeForm { None, TwelveHour, TwentyFourHour };

// Reads `s` in exactly one form, or gives nothing. The separator must be the same on both sides of
// the month, the day comes first and the year has four digits.
std::optional<PortalDateTime> parse_form(std::string_view s, char sep, MonthForm mf, TimeForm tf) {
    DtCursor c{s};
    PortalDateTime dt;
    auto day = c.number(1, 2);
    if (!day || !c.eat(sep))
        return std::nullopt;
    if (mf == MonthForm::Name) {
        // Makes sure three characters are left before they are taken as the month name.
        if (c.i + 3 > s.size())
            return std::nullopt;
        dt.month = month_of(s.substr(c.i, 3));
        c.i += 3;
    } else {
        dt.month = c.number(1, 2).value_or(0);
    }
    // The month is checked before the day because days_in_month uses it as an index.
    if (dt.month < 1 || dt.month > 12 || !c.eat(sep))
        return std::nullopt;
    auto year = c.number(4, 4);
    if (!year)
        return std::nullopt;
    dt.year = *year;
    dt.day = *day;
    if (dt.day < 1 || dt.day > days_in_month(dt.year, dt.month))
        return std::nullopt;
    if (tf != TimeForm::None) {
        if (!c.eat(' '))
            return std::nullopt;
        auto hour = c.number(1, 2);
        if (!hour || !c.eat(':'))
            return std::nullopt;
        auto minute = c.number(2, 2);
        if (!minute || *minute > 59)
            return std::nullopt;
        dt.minute = *minute;
        if (tf == TimeForm::TwelveHour) {
            // The hour must be 1 to 12, and exactly two characters must remain after the space, so
            // the AM/PM mark ends the text.
            if (*hour < 1 || *hour > 12 || !c.eat(' ') || c.i + 2 != s.size())
                return std::nullopt;
            const std::string ampm = upper(s.substr(c.i, 2));
            if (ampm != "AM" && ampm != "PM")
                return std::nullopt;
            c.i += 2;
            // 12 counts as 0 before the PM half-day is added: 12 AM gives 0, 12 PM gives 12 and 3
            // PM gives 15.
            dt.hour = (*hour % 12) + (ampm == "PM" ? 12 : 0);
        } else {
            if (*hour > 23)
                return std::nullopt;
            dt.hour = *hour;
        }
    }
    // Leftover text rejects the form. Without this, a date-only form would accept a date with a
    // time and drop the time.
    if (!c.at_end())
        return std::nullopt;
    return dt;
}

// false sorts before true, so readable dates come first. Unreadable ones all share the zero date
// and are therefore ordered by district and LSK name alone.
std::tuple<bool, PortalDateTime> closing_key(const LiveTenderRecord& r) {
    auto dt = portal_parse_dt(r.closing_date);
    return {!dt.has_value(), dt.value_or(PortalDateTime{})};
}

}  // namespace

bool is_real_tender_id(std::string_view tender_id) {
    const std::string t = norm(tender_id);
    return !t.empty() && t != VERIFY;
}

// Gives distinct date texts in order of first appearance, which matters because
// portal_record_from_row assigns them by position. The pattern checks the shape only: "99-99-2024"
// is returned here and turned down later by portal_parse_dt.
std::vector<std::string> portal_dates(std::string_view text) {
    static const Regex r(
        R"(\b\d{1,2}[-/](?:[A-Za-z]{3}|\d{1,2})[-/]\d{4}(?:\s+\d{1,2}:\d{2}(?:\s*[APap][Mm])?)?)");
    std::vector<std::string> out;
    for (const auto& m : r.find_all(text)) {
        std::string d = norm(m.group(0));
        if (std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(std::move(d));
    }
    return out;
}

std::optional<PortalDateTime> portal_parse_dt(std::string_view text) {
    const std::string s = norm(text);
    using MF = MonthForm;
    using TF = TimeForm;
    // Numeric dates are day first, so 05/03/2024 is 5 March. Since parse_form must consume the
    // whole text, no text fits two of these forms and their order does not change the result.
    static constexpr std::tuple<char, MF, TF> FORMS[] = {
        {'-', MF::Name, TF::TwelveHour},   {'-', MF::Name, TF::TwentyFourHour},
        {'/', MF::Number, TF::TwelveHour}, {'/', MF::Number, TF::TwentyFourHour},
        {'-', MF::Number, TF::TwelveHour}, {'-', MF::Number, TF::TwentyFourHour},
        {'-', MF::Name, TF::None},         {'/', MF::Number, TF::None},
        {'-', MF::Number, TF::None}};
    for (const auto& [sep, mf, tf] : FORMS) {
        if (auto dt = parse_form(s, sep, mf, tf))
            return dt;
    }
    return std::nullopt;
}

std::string portal_extract_district(std::string_view text) {
    // Sorted once, on the first call. If a text names several districts, the longest name wins
    // wherever it stands; names of equal length keep their table order.
    static const std::vector<std::string_view> longest_first = [] {
        std::vector<std::string_view> v(MP_DISTRICTS.begin(), MP_DISTRICTS.end());
        std::stable_sort(v.begin(), v.end(), [](std::string_view a, std::string_view b) {
            return a.size() > b.size();
        });
        return v;
    }();
    // Rebuilds the text as upper-case words with one space between them and one at each end, so
    // "Rewa, M.P." becomes " REWA M P ". Searching for a name with a space on both sides then
    // matches whole words: REWA is found here but not in "REWARI".
    std::string t = " ";
    bool blank = true;
    for (const char ch : upper(text)) {
        if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
            t.push_back(ch);
            blank = false;
        } else if (!blank) {
            t.push_back(' ');
            blank = true;
        }
    }
    if (!blank)
        t.push_back(' ');
    std::string needle;
    for (std::string_view name : longest_first) {
        needle.assign(1, ' ').append(name).push_back(' ');
        if (t.find(needle) != std::string::npos)
            return std::string(name);
    }
    return std::string(VERIFY);
}

// Tries the text after the LSK words first, then the text before them, and returns the first
// candidate accept_lsk lets through, in upper case. "LSK ASHTA FOR 3 YEARS" captures "ASHTA FOR 3
// YEARS", is cut at FOR and gives ASHTA.
std::string portal_extract_lsk(std::string_view title, std::string_view district) {
    static const Regex after_rx(
        R"(\b(?:LOK\s+SE[WV]A\s+KENDRA|LSK)\b\s*[,\-:@]*\s*(?:(?:AT|IN)\s+)?([^\]\[|;\n]+))");
    static const Regex cut_rx(R"(\b(?:DISTRICT|THROUGH|UNDER|FOR|REF(?:ERENCE)?|TENDER|NIT)\b)");
    static const Regex before_rx(
        R"(([A-Za-z][A-Za-z\s]{1,40}?)\s*[,\-:]?\s*\b(?:LOK\s+SE[WV]A\s+KENDRA|LSK)\b)");
    static const Regex split_rx(
        R"(\b(?:ESTABLISHING|ESTABLISHMENT|OPERATING|OPERATION|MAINTAINING|MAINTENANCE|PROVIDING|SETTING\s*UP|FOR|OF|AT|IN|THE|DISTRICT)\b)");

    const std::string t = norm(title);
    for (const auto& m : after_rx.find_all(t)) {
        std::string_view v = m.group(1);
        if (auto cut = cut_rx.search(v))
            v = v.substr(0, cut->start());
        const std::string value = norm(trim_chars(v, TRIM_NAME));
        if (accept_lsk(value, district))
            return upper(value);
    }
    // "OPERATION OF ASHTA LSK" has nothing after LSK, so this pass captures "OPERATION OF ASHTA".
    // Splitting at OPERATION and OF leaves ASHTA as the last piece, the one nearest to the LSK
    // words.
    for (const auto& m : before_rx.find_all(t)) {
        const std::string captured = norm(trim_chars(m.group(1), TRIM_NAME));
        const auto pieces = split_at(split_rx, captured);
        const std::string value(trim_chars(pieces.back(), TRIM_NAME));
        if (accept_lsk(value, district))
            return upper(value);
    }
    return std::string(VERIFY);
}

// Strips tender IDs from a reference, which may leave nothing. Brackets are cleared after the IDs
// because removing an ID is what empties them: "[2024_ABC_123_1][NIT/5]" becomes "[][NIT/5]", then
// "[NIT/5]", and the final trim gives "NIT/5".
std::string portal_clean_ref(std::string_view value, std::string_view tender_id) {
    static const Regex empty_brackets(R"(\[\s*\])");
    std::string s = norm(value);
    if (!tender_id.empty() && tender_id != VERIFY)
        s = erase_all_ci(s, tender_id);
    s = tender_id_token_rx().replace(s, "");
    s = empty_brackets.replace(s, "");
    return std::string(trim_chars(s, " []|;-"));
}

// Looks in three places and stops at the first that yields something: a bracketed group beside the
// known ID, a labelled reference anywhere in the row, then the longest piece that looks like one.
// Empty text means none was found.
std::string portal_ref_from_parts(const std::vector<std::string>& parts, std::string_view joined,
                                   std::string_view tender_id) {
    static const Regex group_rx(R"(\[([^\]]+)\])");
    static const Regex ref_rx(
        R"((?:REF(?:ERENCE)?\s*(?:NO\.?|NUMBER)?\s*[:\-]?\s*)([^|\n]{5,140}))");
    static const Regex date_rx(R"(\d{1,2}[-/]\w{2,3}[-/]20\d{2})");
    static const Regex ref_word_rx(R"(20\d{2}|LSK|TENDER|RFP|NIT)");

    const bool known = is_real_tender_id(tender_id);
    if (known) {
        for (const std::string& piece : parts) {
            if (piece.find(tender_id) == std::string::npos)
                continue;
            // In "[NIT/12/2024][2024_DC_345_1]" the first group is returned. A group that is only
            // the ID cleans to empty text, and one without a digit is taken for words, not a
            // reference.
            for (const auto& m : group_rx.find_all(piece)) {
                std::string v = portal_clean_ref(m.group(1), tender_id);
                if (!v.empty() && v != tender_id && has_digit(v))
                    return v;
            }
        }
    }
    // The capture stops at "|", the separator portal_record_from_row puts between cells, so it
    // does not run into the next column.
    if (auto m = ref_rx.search(joined)) {
        std::string v = portal_clean_ref(m->group(1), tender_id);
        if (!v.empty())
            return v;
    }
    std::string best;
    std::size_t best_len = 0;
    for (const std::string& piece : parts) {
        std::string v = portal_clean_ref(piece, tender_id);
        const std::size_t len = utf8_length(v);
        // A plain date such as 05/03/2024 also has a slash and a year, so anything containing a
        // date is excluded. Of the rest the longest wins, and the first one on a tie.
        if (v.empty() || v == tender_id || date_rx.found_in(v) ||
            v.find('/') == std::string::npos || !ref_word_rx.found_in(v) || len > 140)
            continue;
        if (len > best_len) {
            best = std::move(v);
            best_len = len;
        }
    }
    return best;
}

std::optional<LiveTenderRecord> portal_record_from_row(const PortalRow& row,
                                                        const std::string& base_url) {
    std::vector<std::string> texts;
    std::vector<std::string> pieces;
    for (const PortalCell& c : row) {
        texts.push_back(c.text);
        pieces.insert(pieces.end(), c.parts.begin(), c.parts.end());
    }
    const std::string joined = join(texts, " | ");
    if (!lsk_words_rx().found_in(joined))
        return std::nullopt;

    std::string tender_id;
    if (auto m = tender_id_rx().search(joined))
        tender_id = std::string(m->group(0));

    // The title is the longest piece that names an LSK. It stays empty when the words show up only
    // in the joined row, for instance split over two pieces.
    std::string title;
    std::size_t title_len = 0;
    for (const std::string& p : pieces) {
        const std::size_t len = utf8_length(p);
        if (len > title_len && lsk_words_rx().found_in(p)) {
            title = p;
            title_len = len;
        }
    }

    const std::string ref = portal_ref_from_parts(pieces, joined, tender_id);
    const auto dates = portal_dates(joined);

    // The first link to a details page wins. A DirectLink address is used only when there is none,
    // and then only if its text mentions "Tender" or the ID.
    std::string detail;
    for (const PortalCell& c : row) {
        for (const PortalLink& l : c.links) {
            if (detail.empty() && (l.href.find("FrontEndTenderDetails") != std::string::npos ||
                                   l.href.find("FrontEndViewTender") != std::string::npos))
                detail = l.href;
        }
    }
    if (detail.empty()) {
        for (const PortalCell& c : row) {
            for (const PortalLink& l : c.links) {
                if (detail.empty() && l.href.find("DirectLink") != std::string::npos &&
                    (l.text.find("Tender") != std::string::npos ||
                     (!tender_id.empty() && l.text.find(tender_id) != std::string::npos)))
                    detail = l.href;
            }
        }
    }

    LiveTenderRecord r;
    r.district = portal_extract_district(title + " " + ref + " " + joined);
    // Needs the district from the line before, so that a title naming just the district does not
    // pass for an LSK name.
    r.lsk = portal_extract_lsk(title, r.district);
    r.ref_no = ref.empty() ? std::string(VERIFY) : ref;
    r.tender_id = tender_id.empty() ? std::string(VERIFY) : tender_id;
    // Dates go by position: publish, closing, opening. A missing one stays empty, unlike the ID
    // and reference, which become VERIFY.
    r.publish_date = dates.size() > 0 ? dates[0] : "";
    r.closing_date = dates.size() > 1 ? dates[1] : "";
    r.opening_date = dates.size() > 2 ? dates[2] : "";
    r.title = title.empty() ? std::string(utf8_prefix(joined, 220)) : title;
    r.detail_url = detail.empty() ? "" : absolute_url(base_url, detail);
    r.source_url = base_url;
    r.organisation = std::string(LIVE_TENDER_ORG_NAME);
    return r;
}

// Reads each pair of neighbouring cells as label and value. A title or work description replaces
// the name the record already has, while a location only fills in a missing one, so a title found
// further down still overrides it.
void portal_enrich_record(LiveTenderRecord& record, std::string_view html) {
    static const Regex explicit_rx(R"(\bLSK\b|LOK\s+SE[WV]A\s+KENDRA)");
    const ParsedPage page = portal_parse(html);
    for (const PortalRow& row : page.rows) {
        std::vector<std::string> cells;
        for (const PortalCell& c : row)
            cells.push_back(norm(c.text));
        // Written as i + 1 < size because size() - 1 would wrap round on a row without cells.
        for (std::size_t i = 0; i + 1 < cells.size(); ++i) {
            // Labels read "Title" or "Title :" on the portal's pages.
            const std::string label(trim_chars(lower_ascii(trim_chars(cells[i], ":")), " :"));
            const std::string& value = cells[i + 1];
            if (label == "title" || label == "work description") {
                std::string name = portal_extract_lsk(value);
                if (name != VERIFY)
                    record.lsk = std::move(name);
            } else if (label == "location" && record.lsk == VERIFY) {
                // A bare location such as "Ashta" gets "LSK " put in front so that
                // portal_extract_lsk can match it. Such a name is dropped if it equals the
                // district; one whose text itself mentions the LSK is kept.
                const bool is_explicit = explicit_rx.found_in(value);
                std::string name = portal_extract_lsk(is_explicit ? value : "LSK " + value);
                if (name != VERIFY && (is_explicit || name != record.district)) {
                    record.lsk = std::move(name);
                }
            }
        }
    }
    // Set even when no name was found. load_live_tender_cache keeps the stored name of such a
    // record instead of working it out from the title again.
    record.parser_version = 2;
}

void sort_live_records(std::vector<LiveTenderRecord>& records) {
    // Each closing date is parsed once here rather than at every comparison.
    std::vector<std::pair<std::tuple<bool, PortalDateTime>, LiveTenderRecord>> keyed;
    keyed.reserve(records.size());
    // std::move is only a cast, so closing_key still reads an intact record; the contents move
    // when the pair is built.
    for (auto& r : records)
        keyed.emplace_back(closing_key(r), std::move(r));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.district, a.second.lsk) <
               std::tie(b.first, b.second.district, b.second.lsk);
    });
    records.clear();
    for (auto& [k, r] : keyed)
        records.push_back(std::move(r));
}

}  // namespace ovn::live
