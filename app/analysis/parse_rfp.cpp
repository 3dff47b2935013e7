#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/analysis/rfp_record.h"
#include "app/common/regex.h"
#include "app/common/text.h"

namespace ovn::analysis {
namespace {

// The value ends where optional space and a cover label, a line break or
// the end follow.
#define COVER_STOP                                                                                \
    "(?=\\s*(?:NIT\\s*No|REF\\s*NUMBER|DATE\\s*[:\\s]|ISSUER|SECRETARY|DISTRICT\\s+E|PHONE\\s*:|" \
    "E\\s*-?\\s*MAIL|\\n|$))"
#define LSK_STOP \
    "(?=\\s*(?:NIT\\s*No|REF\\s*NUMBER|DATE\\s*[:\\s]|ISSUER|DISTRIC\\s*T|DISTRICT|\\n|$))"
#define MONTH_NAME                                                                     \
    "(?:Jan(?:uary)?|Feb(?:ruary)?|Mar(?:ch)?|Apr(?:il)?|May|June?|July?|Aug(?:ust)?|" \
    "Sep(?:t(?:ember)?)?|Oct(?:ober)?|Nov(?:ember)?|Dec(?:ember)?)\\.?"
#define DATE_VALUE                                      \
    "(\\d{1,2}\\s*[./-]\\s*\\d{1,2}\\s*[./-]\\s*\\d{4}" \
    "|\\d{1,2}(?:st|nd|rd|th)?[\\s./,-]*" MONTH_NAME    \
    "[\\s./,-]*\\d{4}\\b"                               \
    "|" MONTH_NAME "[\\s./,-]*\\d{1,2}(?:st|nd|rd|th)?[\\s./,-]+\\d{4}\\b)"

constexpr size_t SEG_CHARS = 6500;
constexpr size_t FLAT_SEG_CHARS = 9000;
constexpr size_t DATE_WINDOW_CHARS = 350;
constexpr size_t COVER_CHARS = 2500;

// Up to `n` characters of UTF-8 text from byte `from`.
std::string_view take_chars(std::string_view s, size_t from, size_t n) {
    // substr throws when the start lies past the end, so that case yields an empty view. The
    // result points into `s`, which must outlive it.
    if (from > s.size())
        return {};
    return s.substr(from, utf8_advance(s, from, n) - from);
}

// The first pattern that yields a non-empty value wins.
std::string first_of(std::initializer_list<std::pair<const Regex*, std::string_view>> tries) {
    for (const auto& [re, text] : tries) {
        std::string v = first(*re, text);
        if (!v.empty())
            return v;
    }
    return {};
}

bool is_placeholder_char(char32_t c) {
    switch (c) {
        case U'.':
        case U'_':
        case U'\u2026':
        case U'\u00B7':
        case U'-':
        case U'\u2013':
        case U'\u2014':
        case U'/':
        case U'\\':
        case U' ':
            return true;
        default:
            return false;
    }
}

// True for an empty string as well, so callers that care test for emptiness themselves.
bool only_placeholder_chars(std::string_view s) {
    for (char32_t c : utf8_to_u32(s))
        if (!is_placeholder_char(c))
            return false;
    return true;
}

bool has_char_in(std::string_view s, char32_t lo, char32_t hi) {
    for (char32_t c : utf8_to_u32(s))
        if (c >= lo && c <= hi)
            return true;
    return false;
}

// Words of a street or building address.
bool has_address_word(std::string_view v) {
    static const Regex ADDRESS_WORD(
        "\\b(?:ROAD|MARG|STAND|CAMPUS|PARISAR|PREMISES|BHAWAN|BHAVAN|BUILDING|COMPLEX|WARD|NEAR|"
        "CHOWK|COLONY|MOHALLA|GALI|SQUARE|OPP|OPPOSITE|BEHIND|MARKET|BAZAR|BAZAAR|FLOOR|"
        "JANPAD|PANCHAYAT|TEHSIL|COLLECTORATE|KARYALAY|KARYALAYA|OFFICE)\\b");
    return ADDRESS_WORD.found_in(v);
}

// "Mandi Road, Amrolia": when every part before the last comma is a
// street or building, the last part is the place. Anything else is kept as
// it is, for the caller to judge.
std::string place_after_address(const std::string& v) {
    const size_t comma = v.rfind(',');
    if (comma == std::string::npos)
        return v;
    size_t from = 0;
    while (from < comma) {
        const size_t next = v.find(',', from);
        if (!has_address_word(std::string_view(v).substr(from, next - from)))
            return v;
        from = next + 1;
    }
    return v.substr(comma + 1);
}

// Words that never belong to a district or an LSK name: a value holding one
// was cut from the issuer's address, a street or building address or the
// cover's own wording.
bool looks_like_other(std::string_view v) {
    static const Regex FOREIGN_WORD(
        "\\b(?:DISTRICT|DIST|OFFICE|COLLECTOR\\w*|SOCIETY|ROOM|PHONE|MOBILE|FAX|E-?MAIL|MAIL|"
        "SECRETARY|ISSUER|GOVERNANCE|E-GOVERNANCE|REQUEST|PROPOSAL|RFP|TENDER|NIT|REF|DATE|"
        "KENDRA|OPERATORS?|OPERATION|MAINTENANCE|SELECTION|DOCUMENT|MENTION|MADHYA|PRADESH|"
        "GOVERNMENT|DEPARTMENT|MANAGEMENT|SERVICES?|PUBLIC|BIDS?|BIDDERS?|VOLUME|PART|SECTION|"
        "CHAPTER|ANNEXURE|FORMAT|FORM|MODE|MODEL|PPP|SCHEME|PROJECT|UNDER|THE|OF|FOR|AND|TO|BY|"
        "WITH|BE|IS|ARE|WILL|SHALL|ANY|ALL|EACH|THIS|THAT|SAID)\\b");
    static const Regex AT_LEAD("^AT\\b");
    static const Regex IN_TRAIL("\\bIN$");
    static const Regex NAME_CHARS("^[\\p{L}\\p{M} .'()&/-]+$");
    static const Regex DIGIT("\\d");
    if (v.empty())
        return false;
    if (DIGIT.found_in(v) || v.find(',') != std::string_view::npos || !NAME_CHARS.found_in(v) ||
        FOREIGN_WORD.found_in(v) || has_address_word(v) || AT_LEAD.found_in(v) ||
        IN_TRAIL.found_in(v))
        return true;
    const std::string words = norm(v);
    return std::count(words.begin(), words.end(), ' ') >= 5;
}

// The first candidate that reads as a name after `clean`. An unfilled slot
// of a model cover ends the search: that cover has no value to find. A
// candidate that still looks like something else is passed over.
template <typename Clean>
std::string first_name(std::initializer_list<std::pair<const Regex*, std::string_view>> tries,
                       Clean clean) {
    for (const auto& [re, text] : tries) {
        const std::string raw = first(*re, text);
        if (raw.empty())
            continue;
        const std::string slot = reject_placeholder(raw);
        if (slot.empty())
            return {};
        const std::string v = reject_placeholder(clean(slot));
        if (!v.empty() && !looks_like_other(v))
            return v;
    }
    return {};
}

// A cover district, upper case: a leading DISTRICT word dropped, and cut
// where the issuer's address goes on ("Kesarpur District Room 7, ...").
std::string clean_district(std::string_view s) {
    static const Regex COLLECTORATE_LEAD("^COLLECTORATE\\s*,\\s*");
    static const Regex LEAD("^(?:DISTRICT|DIST)\\b\\.?\\s*[:\\-]?\\s*");
    static const Regex CUT(
        "[,(\\d]|\\b(?:DISTRIC\\s*T|DISTRICT|DIST|ROOM|COLLECTOR\\w*|OFFICE|MADHYA)\\b|"
        "\\bM\\.\\s*P\\b");
    static const Regex MP_TRAIL("\\s+M\\.?\\s*P\\.?$");
    std::string v = COLLECTORATE_LEAD.replace(upper(norm(s)), "", false);
    v = LEAD.replace(v, "", false);
    if (auto m = CUT.search(v))
        v.resize(m->start());
    v = MP_TRAIL.replace(norm(v), "", false);
    return strip_chars(norm(v), " .:-");
}

bool is_leap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A printed date: figures keep their separators, white space removed; a
// date with a month name becomes DD/MM/YYYY, or empty when it names no
// real day.
std::string cover_date(const std::string& raw) {
    static const Regex SPACE("\\s+");
    static const Regex LETTER("[A-Za-z]");
    static const Regex DAY_FIRST(
        "^(\\d{1,2})(?:st|nd|rd|th)?[\\s./,-]*([A-Za-z]+)\\.?[\\s./,-]*(\\d{4})$");
    static const Regex MONTH_FIRST(
        "^([A-Za-z]+)\\.?[\\s./,-]*(\\d{1,2})(?:st|nd|rd|th)?[\\s./,-]+(\\d{4})$");
    if (!LETTER.found_in(raw))
        return SPACE.replace(raw, "");
    std::string_view day, month, year;
    if (auto m = DAY_FIRST.search(raw)) {
        day = m->group(1), month = m->group(2), year = m->group(3);
    } else if (auto m2 = MONTH_FIRST.search(raw)) {
        month = m2->group(1), day = m2->group(2), year = m2->group(3);
    } else {
        return {};
    }
    static const char* const MONTHS[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    const std::string key = lower_ascii(month.substr(0, 3));
    int mon = 0;
    for (int i = 0; i < 12; ++i)
        if (key == MONTHS[i])
            mon = i + 1;
    const int d = std::stoi(std::string(day));
    const int y = std::stoi(std::string(year));
    static const int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mon == 0 || d < 1 || d > DAYS[mon - 1] + (mon == 2 && is_leap(y) ? 1 : 0))
        return {};
    auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    return two(d) + "/" + two(mon) + "/" + std::string(year);
}

}  // namespace

bool has_suspect_glyph(std::string_view s) {
    for (char32_t c : utf8_to_u32(s))
        if ((c >= 0x0100 && c <= 0x024F) || (c >= 0xF000 && c <= 0xF8FF))
            return true;
    return false;
}

// Each mapped letter becomes three code points: a consonant, the virama U+094D and RA. The mapped
// letters lie in the range has_suspect_glyph reports, so after this repair a hit there means a
// substitution that is not in the table.
std::string repair_source_glyphs(std::string_view s) {
    std::string out;
    for (char32_t c : utf8_to_u32(s)) {
        switch (c) {
            case 0x0124:
                out += "\u092A\u094D\u0930";
                break;  // PRA
            case 0x0110:
                out += "\u0915\u094D\u0930";
                break;  // KRA
            case 0x0152:
                out += "\u0924\u094D\u0930";
                break;  // TRA
            default:
                append_utf8(out, c);
        }
    }
    return out;
}

std::string clean_reference(std::string_view s) {
    // The digits are only looked at, not consumed, so in "1 2 3" both gaps close. With the slash
    // rule, "- 12 34 / 2025" becomes "1234/2025".
    static const Regex DIGIT_GAP("(?<=\\d)\\s+(?=\\d)");
    static const Regex SLASH_GAP("\\s*/\\s*");
    std::string v = strip_chars(s, "- ");
    v = repair_source_glyphs(norm(v));
    v = DIGIT_GAP.replace(v, "");
    v = SLASH_GAP.replace(v, "/");
    return strip_chars(v, " :-.");
}

std::string clean_lsk_name(std::string_view s) {
    static const Regex INSTRUCTION("\\(\\s*(?:mention|enter|write|fill)\\b[^()]*\\)");
    static const Regex AT_LEAD("^\\s*AT\\b\\s*[:\\-\u2013]?\\s*");
    static const Regex PAREN_LEAD("^\\s*(?:\\([^()]*\\)\\s*)+(?=\\S)");
    static const Regex JOIN_INITIAL("^([A-Z])\\s+(?=[A-Z]{2,}\\b)", Regex::CaseSensitive);
    static const Regex DISTRICT_TAIL("\\b(?:DISTRIC\\s*T|DISTRICT|DIST)\\b\\.?");
    static const Regex MP_PAREN("\\(\\s*M\\.?\\s*P\\.?\\s*\\)");
    static const Regex MP_TRAIL("\\bM\\.?\\s*P\\.?\\s*$");
    static const Regex TEHSIL_LEAD("^\\s*TEHSIL\\b\\.?\\s*");
    static const Regex OFFICE_LEAD("^\\s*(?:OFFICE|KARYALAY|KARYALAYA)\\b\\s*[,\\-]?\\s*");
    static const Regex IN_TRAIL("\\s+IN\\s*$");
    static const Regex URBAN("\\bUR\\s+BAN\\b");
    static const Regex ONE_PAREN("^\\s*([^()]+?)\\s*\\([^()]*\\)\\s*$");

    std::string v = norm(s);
    // Older covers keep the form's own hint beside the name, and introduce
    // the location with "at" and notes such as "(LSK) (Janpad Area)".
    v = INSTRUCTION.replace(v, " ");
    v = AT_LEAD.replace(v, "", false);
    v = PAREN_LEAD.replace(v, "", false);
    v = JOIN_INITIAL.replace(
        v, [](const Regex::Match& m) { return std::string(m.group(1)); }, false);
    if (auto m = DISTRICT_TAIL.search(v))
        v.resize(m->start());
    v = MP_PAREN.replace(v, "");
    v = MP_TRAIL.replace(v, "", false);
    v = TEHSIL_LEAD.replace(v, "", false);
    v = OFFICE_LEAD.replace(v, "", false);
    v = IN_TRAIL.replace(norm(v), "", false);
    v = URBAN.replace(v, "URBAN");
    if (auto m = ONE_PAREN.search(v); m && !norm(m->group(1)).empty())
        v = std::string(m->group(1));
    v = place_after_address(norm(v));
    return strip_chars(norm(v), " ,.-");
}

std::string reject_placeholder(std::string_view s) {
    static const Regex BRACKETS("^<\\s*([^>]*?)\\s*>$", Regex::DollarEndOnly);
    std::string v = strip_chars(norm(s), " :-");
    if (v.empty())
        return v;
    // A real value in angle brackets is kept without them: "<Bhopal>" gives "Bhopal", while
    // "<...>" gives nothing. The inner text still goes through the label test below, which is what
    // empties "<LOCATION>".
    if (auto m = BRACKETS.search(v)) {
        const std::string inside(m->group(1));
        if (inside.empty() || only_placeholder_chars(inside))
            return {};
        v = inside;
    }
    if (only_placeholder_chars(v))
        return {};
    // The whole value must equal a label, so "DATE" is dropped but a longer value that contains
    // the word is kept.
    const std::string up = upper(v);
    for (const char* label : {"LOCATION", "NAME OF DISTRICT", "DATE", "TIME", "A/B"})
        if (up == label)
            return {};
    return v;
}

std::string detect_lsk_category(std::string_view text) {
    static const Regex P1(
        "category\\s+of\\s+lsk\\b[^.\\n]{0,200}?\\bis\\s+category\\s*[:\\-]?\\s*([AB])\\b");
    static const Regex P2("\\bLSK\\s+Category\\s*[:\\-]\\s*([AB])\\b");
    static const Regex P3("\\bcategor(?:y|ised|ized)\\s+as\\s+category\\s*[:\\-]?\\s*([AB])\\b");
    // "A/B" is the unfilled slot of a model RFP, not category A.
    static const Regex BOTH("^\\s*/\\s*[AB]\\b");
    // Pattern order outranks position in the text: a P1 match near the end wins over a P2 match
    // near the start. A skipped "A/B" slot does not end the search, so a later filled wording
    // still counts.
    for (const Regex* re : {&P1, &P2, &P3}) {
        for (const Regex::Match& m : re->find_all(text)) {
            if (BOTH.found_in(text.substr(m.end(1))))
                continue;
            return upper(m.group(1));
        }
    }
    return {};
}

bool is_blank_model_rfp(const RfpRecord& r) {
    // A missing reference is enough by itself; a missing district or date counts only when both
    // are absent. Placeholders must have been emptied before this is asked.
    return r.ref_no.empty() || (r.district.empty() && r.rfp_date.empty());
}

RfpRecord parse_rfp(std::string_view text, std::string_view path) {
    static const Regex RFP_PHRASE("REQUEST FOR PROPOSAL");
    // Older covers open "RFP Document for Establishing, Operating and ...".
    static const Regex OLD_RFP_PHRASE("\\bRFP\\s+Document\\s+for\\b");
    static const Regex REF_LABEL("REF\\s*NUMBER");
    static const Regex REF1("REF\\s*NUMBER\\s*:\\s*-?\\s*(.*?)" COVER_STOP);
    static const Regex REF2("Tender Ref No\\.\\s*:\\s*(.*?)" COVER_STOP);
    static const Regex REF3(
        "NIT\\s*No\\s*/\\s*Ref\\s*(?:No\\.?|number)\\s*[-:]\\s*(.*?)\\s+Date\\s*:");
    static const Regex NIT1("NIT\\s*No\\.?\\s*:\\s*-?\\s*(.*?)" COVER_STOP);
    static const Regex DATE1(
        "REF\\s*NUMBER\\s*:\\s*-?\\s*[^\\n\\r]+[\\s\\r\\n]{1,40}?DATED?\\s*:?\\s*" DATE_VALUE);
    static const Regex DATE2("\\bDATED?\\s*:?\\s*" DATE_VALUE);
    static const Regex DIST1(
        "DISTRICT\\s+E\\s*-?\\s*GOVERNANC\\s*E\\s+SOCIETY\\s*,\\s*(.*?)"
        "(?=\\s*(?:MADHYA|PHONE\\s*:|E\\s*-?\\s*MAIL|\\n|$))");
    static const Regex DIST2(
        "District\\s+E\\s*-?\\s*Governance\\s+Society\\s*,?\\s*([A-Za-z ]{3,40}?)"
        "(?=\\s+(?:E\\s*-?\\s*Mail|Date|Phone|$))");
    static const Regex DIST3(
        "Issuer\\s*-?\\s*Secretary\\s+District\\s+E\\s*-?\\s*Governance\\s+Society\\s+([A-Za-z]{3,"
        "30})");
    // Covers without the society's comma: "in District Kesarpur", or the name
    // on a line of its own before the word District. Names start with a
    // capital, which keeps running text ("in district level") out.
    // One or two capitalised words, ended by punctuation, the line's end,
    // running text in small letters or a cover label; "KESARPUR MAY APPLY"
    // ends in none of these and gives nothing.
    static const Regex DIST_IN(
        "\\bIN\\s+DISTRICT\\s*[:\\-]?\\s*"
        "((?-i:\\p{Lu}[\\p{L}\\p{M}\\-]*(?:[ \\t]+\\p{Lu}[\\p{L}\\p{M}\\-]*)?))"
        "(?=[ \\t]*(?:[(,.;:\\n]|$)|[ \\t]+(?-i:\\p{Ll})|[ \\t]+(?:M\\.\\s*P|MADHYA|NIT|REF|DATE|"
        "ISSUER|PHONE|E-?MAIL|DISTRICT|OFFICE|COLLECTOR)\\b)");
    static const Regex DIST_LINE(
        "(?:^|\\n)[ \\t]*((?-i:\\p{Lu})[\\p{L}\\p{M}.\\-]*(?:[ "
        "\\t]+(?-i:\\p{Lu})[\\p{L}\\p{M}.\\-]*)"
        "{0,2})[ \\t]+DISTRICT[ \\t]*(?:\\(\\s*M\\.?\\s*P\\.?\\s*\\))?[ \\t]*(?=\\n|$)");
    static const Regex LSK1(
        "LOK\\s+SEVA\\s+KENDRA\\s*,\\s*(.*?)(?=\\s*(?:AT\\s*[\u2013-]|NIT\\s*No|REF\\s*NUMBER|"
        "DATE\\s*[:\\s]|ISSUER|DISTRIC\\s*T|DISTRICT|\\n|$))");
    static const Regex LSK2("AT\\s*[\u2013-]\\s*(.*?)" LSK_STOP);
    static const Regex LSK3("Lok Seva Kendra\\s+at\\s*[\u2013-]\\s*([^\\n\\(\u201D]+)");
    // "LOK SEVA KENDRA - TILWARA", "LOK SEVA KENDRA: TILWARA"
    static const Regex LSK_DASH("LOK\\s+SEVA\\s+KENDRA\\s*[:\u2013-]\\s*([^\\n]{2,80}?)" LSK_STOP);
    // "LOK SEVA KENDRA at (LSK) (Janpad Area) Mandi Road, Amrolia in District Kesarpur"
    static const Regex LSK_AT_IN(
        "LOK\\s+SEVA\\s+KENDRA\\s*(?:\\(\\s*LSK\\s*\\)\\s*)?,?\\s*at\\s+(.{2,120}?)\\s+in\\s+"
        "District\\b");
    // "At Amrolia (mention name and location of LSK) In District Kesarpur"
    static const Regex LSK_AT_LINE("(?:^|\\n)[ \\t]*AT\\s+([^\\n]{2,100}?)\\s+IN\\s+DISTRICT\\b");
    // A bare "LOK SEVA KENDRA" heading with the name on the next line.
    // A bare "LOK SEVA KENDRA" heading with the name alone on the next line:
    // up to three words, each beginning with a capital, and perhaps a note
    // in parentheses.
    static const Regex LSK_NEXT_LINE(
        "(?:^|\\n)[ \\t]*LOK[ \\t]+SEVA[ \\t]+KENDRA[ \\t]*(?:\\(\\s*LSK\\s*\\))?[ \\t]*\\n[ \\t]*"
        "((?-i:\\p{Lu}[\\p{L}.'\\-]*(?:[ \\t]+\\p{Lu}[\\p{L}.'\\-]*){0,2})(?:[ "
        "\\t]*\\([^()\\n]{1,30}\\))?)"
        "[ \\t]*(?=\\n|$)");
    static const Regex LSK4(
        "LOK\\s+SEVA\\s+KENDRA\\s+(.{2,80}?)(?=\\s+NIT\\s*No|\\s+Date\\s*:|\\s+Issuer\\b)");
    static const Regex BROKEN_RUN("(?:^|\\s)[^A-Z0-9/.-]{2,}", Regex::CaseSensitive);
    static const Regex SERIAL("(?<!\\d)(\\d{2,5})(?!\\d)");

    const std::string flat = norm(text);
    size_t seg_start = 0;
    {
        const auto phrase = RFP_PHRASE.search(text);
        const auto older = OLD_RFP_PHRASE.search(text);
        if (phrase && older)
            seg_start = std::min(phrase->start(), older->start());
        else if (phrase || older)
            seg_start = (phrase ? phrase : older)->start();
    }
    const std::string_view seg = take_chars(text, seg_start, SEG_CHARS);
    const std::string_view flat_seg = take_chars(flat, 0, FLAT_SEG_CHARS);
    // The looser wordings are looked for on the cover only, not in the terms
    // that follow it.
    const std::string_view cover = take_chars(seg, 0, COVER_CHARS);
    const std::string flat_cover = norm(cover);

    RfpRecord r;
    r.path = std::string(path);
    r.ref_no = clean_reference(first_of({{&REF1, seg}, {&REF2, text}, {&REF3, flat_seg}}));
    r.nit_no = clean_reference(first_of({{&NIT1, seg}, {&REF3, flat_seg}}));

    std::string_view date_window = seg;
    if (auto m = REF_LABEL.search(seg))
        date_window = take_chars(seg, m->end(), DATE_WINDOW_CHARS);
    r.rfp_date = cover_date(first_of({{&DATE1, seg}, {&DATE2, date_window}, {&DATE2, flat_seg}}));

    r.district = first_name({{&DIST1, seg},
                             {&DIST2, flat_seg},
                             {&DIST3, flat_seg},
                             {&DIST_IN, cover},
                             {&DIST_LINE, cover}},
                            clean_district);
    r.lsk = first_name({{&LSK1, seg},
                        {&LSK2, seg},
                        {&LSK3, seg},
                        {&LSK_DASH, cover},
                        {&LSK_AT_IN, flat_cover},
                        {&LSK_AT_LINE, cover},
                        {&LSK_NEXT_LINE, cover},
                        {&LSK4, flat_seg}},
                       [](const std::string& v) { return clean_lsk_name(v); });

    r.ref_no = reject_placeholder(r.ref_no);
    r.nit_no = reject_placeholder(r.nit_no);
    r.district = reject_placeholder(r.district);
    r.lsk = reject_placeholder(r.lsk);
    r.rfp_date = reject_placeholder(r.rfp_date);

    // Gwalior's covers print the reference in a font that extracts as junk;
    // its serial number and the date still identify the tender.
    if (r.district == "GWALIOR" &&
        (r.ref_no.find('\0') != std::string::npos || has_suspect_glyph(r.ref_no) ||
         has_char_in(r.ref_no, 0x0900, 0x097F) || BROKEN_RUN.found_in(r.ref_no))) {
        std::string serial;
        for (const Regex::Match& m : SERIAL.find_all(r.ref_no)) {
            const std::string_view run = m.group(1);
            if (run != "2025" && run != "2026" && run != "2027")
                serial = std::string(run);
        }
        if (!serial.empty() && !r.rfp_date.empty())
            r.ref_no = serial + "/" + r.rfp_date;
    }

    r.lsk_category = detect_lsk_category(text);
    r.is_template = is_blank_model_rfp(r);
    r.ref_needs_review = has_suspect_glyph(r.ref_no);
    return r;
}

}  // namespace ovn::analysis
