/*
 * Turns the extracted text of a tender document into an RfpRecord by trying label patterns in
 * order of preference and cleaning what they capture. parse_rfp drives the work: it searches a
 * segment that starts at the "REQUEST FOR PROPOSAL" phrase, the whole text, or a copy passed
 * through norm. Order matters in it: values are cleaned first, unfilled slots are emptied next,
 * and the template and review flags are derived last from what survived. The functions share no
 * mutable state beyond constant patterns built on first use.
 */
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
// Unlike COVER_STOP this ends at the word DISTRICT alone, even when split as "DISTRIC T", so a
// district printed after the kendra's name stays out of the value.
#define LSK_STOP \
    "(?=\\s*(?:NIT\\s*No|REF\\s*NUMBER|DATE\\s*[:\\s]|ISSUER|DISTRIC\\s*T|DISTRICT|\\n|$))"
// Spaces around the separators are accepted, so "05 . 03 . 2025" is captured whole; parse_rfp
// removes the spaces afterwards.
#define DATE_VALUE "(\\d{1,2}\\s*[./-]\\s*\\d{1,2}\\s*[./-]\\s*\\d{4})"

constexpr size_t SEG_CHARS = 6500;
constexpr size_t FLAT_SEG_CHARS = 9000;
constexpr size_t DATE_WINDOW_CHARS = 350;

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
    static const Regex JOIN_INITIAL("^([A-Z])\\s+(?=[A-Z]{2,}\\b)", Regex::CaseSensitive);
    static const Regex DISTRICT_TAIL("\\b(?:DISTRIC\\s*T|DISTRICT|DIST)\\b\\.?");
    static const Regex MP_PAREN("\\(\\s*M\\.?\\s*P\\.?\\s*\\)");
    static const Regex MP_TRAIL("\\bM\\.?\\s*P\\.?\\s*$");
    static const Regex TEHSIL_LEAD("^\\s*TEHSIL\\b\\.?\\s*");
    static const Regex OFFICE_LEAD("^\\s*(?:OFFICE|KARYALAY|KARYALAYA)\\b\\s*[,\\-]?\\s*");
    static const Regex URBAN("\\bUR\\s+BAN\\b");
    static const Regex ONE_PAREN("^\\s*([^()]+?)\\s*\\([^()]*\\)\\s*$");

    std::string v = norm(s);
    // Rejoins a first letter split from its word: "B HOPAL" becomes "BHOPAL". It is case-sensitive
    // and needs two or more capitals after the gap.
    v = JOIN_INITIAL.replace(
        v, [](const Regex::Match& m) { return std::string(m.group(1)); }, false);
    if (auto m = DISTRICT_TAIL.search(v))
        v.resize(m->start());
    // Must run before ONE_PAREN, which accepts a single bracket pair only: "HUZUR (BHOPAL) (M.P.)"
    // first loses "(M.P.)" and can then be reduced to "HUZUR".
    v = MP_PAREN.replace(v, "");
    v = MP_TRAIL.replace(v, "", false);
    v = TEHSIL_LEAD.replace(v, "", false);
    v = OFFICE_LEAD.replace(v, "", false);
    v = URBAN.replace(v, "URBAN");
    if (auto m = ONE_PAREN.search(v); m && !norm(m->group(1)).empty())
        v = std::string(m->group(1));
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
    static const Regex REF_LABEL("REF\\s*NUMBER");
    static const Regex REF1("REF\\s*NUMBER\\s*:\\s*-?\\s*(.*?)" COVER_STOP);
    static const Regex REF2("Tender Ref No\\.\\s*:\\s*(.*?)" COVER_STOP);
    // The label names both numbers, so its value is the last resort for the reference and the NIT
    // number alike.
    static const Regex REF3(
        "NIT\\s*No\\s*/\\s*Ref\\s*(?:No\\.?|number)\\s*[-:]\\s*(.*?)\\s+Date\\s*:");
    static const Regex NIT1("NIT\\s*No\\.?\\s*:\\s*-?\\s*(.*?)" COVER_STOP);
    // Ties the date to the reference: only 1 to 40 whitespace characters may separate the end of
    // the reference text from the DATE label.
    static const Regex DATE1(
        "REF\\s*NUMBER\\s*:\\s*-?\\s*[^\\n\\r]+[\\s\\r\\n]{1,40}?DATE\\s*:?\\s*" DATE_VALUE);
    static const Regex DATE2("\\bDATE\\s*:?\\s*" DATE_VALUE);
    static const Regex DIST1(
        "DISTRICT\\s+E\\s*-?\\s*GOVERNANC\\s*E\\s+SOCIETY\\s*,\\s*(.*?)"
        "(?=\\s*(?:MADHYA|PHONE\\s*:|E\\s*-?\\s*MAIL|\\n|$))");
    static const Regex DIST2(
        "District\\s+E\\s*-?\\s*Governance\\s+Society\\s*,?\\s*([A-Za-z ]{3,40}?)"
        "(?=\\s+(?:E\\s*-?\\s*Mail|Date|Phone|$))");
    static const Regex DIST3(
        "Issuer\\s*-?\\s*Secretary\\s+District\\s+E\\s*-?\\s*Governance\\s+Society\\s+([A-Za-z]{3,"
        "30})");
    static const Regex LEADING_DISTRICT("^DISTRICT\\b\\s*");
    static const Regex LSK1(
        "LOK\\s+SEVA\\s+KENDRA\\s*,\\s*(.*?)(?=\\s*(?:AT\\s*[\u2013-]|NIT\\s*No|REF\\s*NUMBER|"
        "DATE\\s*[:\\s]|ISSUER|DISTRIC\\s*T|DISTRICT|\\n|$))");
    static const Regex LSK2("AT\\s*[\u2013-]\\s*(.*?)" LSK_STOP);
    static const Regex LSK3("Lok Seva Kendra\\s+at\\s*[\u2013-]\\s*([^\\n\\(\u201D]+)");
    static const Regex LSK4(
        "LOK\\s+SEVA\\s+KENDRA\\s+(.{2,80}?)(?=\\s+NIT\\s*No|\\s+Date\\s*:|\\s+Issuer\\b)");
    static const Regex SPACE("\\s+");
    // Finds two or more neighbouring characters, after a space or at the start, that are not
    // capitals, digits, slash, dot or hyphen. Case sensitivity matters, since lowercase letters
    // count as broken here.
    static const Regex BROKEN_RUN("(?:^|\\s)[^A-Z0-9/.-]{2,}", Regex::CaseSensitive);
    // The digit guards on both sides keep a longer number from yielding a part of itself: "123456"
    // gives no match.
    static const Regex SERIAL("(?<!\\d)(\\d{2,5})(?!\\d)");

    const std::string flat = norm(text);
    std::string_view seg;
    if (auto m = RFP_PHRASE.search(text))
        seg = take_chars(text, m->start(), SEG_CHARS);
    else
        seg = take_chars(text, 0, SEG_CHARS);
    const std::string_view flat_seg = take_chars(flat, 0, FLAT_SEG_CHARS);

    RfpRecord r;
    r.path = std::string(path);
    r.ref_no = clean_reference(first_of({{&REF1, seg}, {&REF2, text}, {&REF3, flat_seg}}));
    r.nit_no = clean_reference(first_of({{&NIT1, seg}, {&REF3, flat_seg}}));

    // Narrowed to the characters just after the reference label, so the looser DATE2 does not pick
    // up a date printed earlier in the segment.
    std::string_view date_window = seg;
    if (auto m = REF_LABEL.search(seg))
        date_window = take_chars(seg, m->end(), DATE_WINDOW_CHARS);
    r.rfp_date =
        SPACE.replace(first_of({{&DATE1, seg}, {&DATE2, date_window}, {&DATE2, flat_seg}}), "");

    std::string district =
        upper(norm(first_of({{&DIST1, seg}, {&DIST2, flat_seg}, {&DIST3, flat_seg}})));
    // Drops the word when the cover prints "SOCIETY, DISTRICT BHOPAL", leaving "BHOPAL", the bare
    // form the comparison further down expects.
    r.district = LEADING_DISTRICT.replace(district, "", false);

    r.lsk = clean_lsk_name(first_of({{&LSK1, seg}, {&LSK2, seg}, {&LSK3, seg}, {&LSK4, flat_seg}}));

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
        // The last run that is not one of these years wins. A reference holding 145 and 2025,
        // dated 05.03.2025, becomes "145/05.03.2025". Without a serial or a date the extracted
        // reference stays, and the review flag below can still mark it.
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
