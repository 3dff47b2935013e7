/*
 * Compares the text of a bidder's documents with the bidder's profile and returns lines for the
 * operator. The detail functions pull identifiers, amounts and comparable names out of raw text.
 * Each check function uses them on one type of document and records in a Reading what contradicts
 * the profile and what could not be found. document_check_lines picks the check by the item's type
 * and turns each Reading into at most one WARNING and one INFO line. A value the profile lacks is
 * not compared.
 */
#include "app/assembly/document_checks.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "app/common/regex.h"
#include "app/common/text.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using profiles::Money;

namespace detail {

namespace {

// Keeps the order of first appearance, which matters because the messages quote the front of these
// lists as the value the document shows.
void add_once(std::vector<std::string>& list, std::string value) {
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::move(value));
}

// Matches over upper-cased text, so the patterns can ask for capitals.
std::vector<std::string> all_of(const Regex& pattern, const std::string& text, int group = 1) {
    std::vector<std::string> out;
    const std::string subject = upper(text);
    for (const Regex::Match& m : pattern.find_all(subject))
        add_once(out, std::string(m.group(group)));
    return out;
}

}  // namespace

// The lookarounds refuse a PAN inside a longer run of letters and digits, so the one within
// 27ABCDE1234F1Z5 is not found here; check_gst takes it out of the GSTIN itself.
std::vector<std::string> pans_in(const std::string& text) {
    static const Regex PAN("(?<![A-Z0-9])([A-Z]{5}[0-9]{4}[A-Z])(?![A-Z0-9])", Regex::CaseSensitive);
    return all_of(PAN, text);
}

// Each match is exactly 15 characters long, which check_gst relies on when it cuts the PAN out by
// position.
std::vector<std::string> gstins_in(const std::string& text) {
    static const Regex GSTIN("(?<![A-Z0-9])([0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]Z[0-9A-Z])(?![A-Z0-9])",
                             Regex::CaseSensitive);
    return all_of(GSTIN, text);
}

// Spaces, hyphens or nothing may stand between the parts, and each number is rebuilt in one form
// so that two spellings compare equal: "Udyam mh 12 0012345" becomes UDYAM-MH-12-0012345.
std::vector<std::string> udyam_numbers_in(const std::string& text) {
    static const Regex UDYAM("UDYAM[\\s\\-]*([A-Z]{2})[\\s\\-]*([0-9]{2})[\\s\\-]*([0-9]{7})(?![0-9])",
                             Regex::CaseSensitive);
    std::vector<std::string> out;
    const std::string subject = upper(text);
    for (const Regex::Match& m : UDYAM.find_all(subject))
        add_once(out, "UDYAM-" + std::string(m.group(1)) + "-" + std::string(m.group(2)) + "-" +
                          std::string(m.group(3)));
    return out;
}

// Returns only the last group, as the others may be masked: "XXXX XXXX 9012" gives 9012. A
// 16-digit number such as 1234 5678 9012 3456 gives nothing, because its first twelve digits are
// followed by another group and its last twelve are preceded by one. Twelve digits without
// separators are not matched either.
std::vector<std::string> aadhaar_last_fours_in(const std::string& text) {
    // Three groups of four, the first two may be masked; not part of a longer run.
    static const Regex AADHAAR(
        "(?<![0-9X][ \\-])(?<![0-9X])[0-9X]{4}[ \\-][0-9X]{4}[ \\-]([0-9]{4})(?![0-9])(?![ \\-][0-9]{4})",
        Regex::CaseSensitive);
    return all_of(AADHAAR, text);
}

// An amount counts only behind a currency mark, so years and registration numbers are not taken
// for money. Zero amounts and repeats are left out.
std::vector<Money> rupee_amounts_in(const std::string& text) {
    static const Regex AMOUNT(
        "(?:\\bRS\\b\\.?|\\bINR\\b|\xE2\x82\xB9)\\s*([0-9][0-9,]*(?:\\.[0-9]+)?)(?:\\s*/-)?"
        "(?:\\s*(LAKHS?|LACS?|CRORES?)\\b)?",
        Regex::CaseSensitive);
    std::vector<Money> out;
    const std::string subject = upper(norm(text));
    for (const Regex::Match& m : AMOUNT.find_all(subject)) {
        Money value = profiles::money_decimal(std::string(m.group(1)));
        const std::string unit(m.group(2));
        try {
            // Scaling is done in whole paise, which keeps fractions exact: "Rs. 2.5 Lakh" is 250
            // paise times 100,000, or 25,000,000 paise, which is Rs. 250,000. The prefix LA covers
            // both the LAKH and the LAC spellings; without a unit the figure stays in rupees.
            if (unit.starts_with("LA"))
                value = Money::from_paise(value.paise() * 100'000);
            else if (unit.starts_with("CR"))
                value = Money::from_paise(value.paise() * 10'000'000);
        } catch (const std::out_of_range&) {
            // An amount refused as out of range is passed over, so that the others in the text are
            // still read.
            continue;
        }
        if (!value.is_zero() && std::find(out.begin(), out.end(), value) == out.end())
            out.push_back(value);
    }
    return out;
}

std::vector<Money> net_worth_amounts_in(const std::string& text) {
    // A certificate listing several years is read as matching when any one does.
    const std::string flat = upper(norm(text));
    static const Regex PHRASE("NET[\\s\\-]*WORTH", Regex::CaseSensitive);
    const auto at = PHRASE.search(flat);
    // Reading starts at the first mention of net worth, so a turnover printed before it cannot
    // match by chance. From "Turnover Rs. 50 Lakh, Net Worth Rs. 20 Lakh" only Rs. 2,000,000 is
    // returned.
    std::vector<Money> amounts = rupee_amounts_in(at ? flat.substr(at->start()) : flat);
    // The figure may stand before the phrase, as in "Rs. 20 Lakh being the net worth", so the
    // whole text is tried when nothing follows it. Without the phrase the whole text has already
    // been read.
    if (amounts.empty() && at)
        amounts = rupee_amounts_in(flat);
    return amounts;
}

// Gives one key to the common spellings of a firm: "M/s A & B Pvt. Ltd." and "A and B Private
// Limited" reach squash with the same words. Keys are for comparing only; messages quote the name
// as it was found.
std::string name_key(const std::string& name) {
    static const Regex MS("\\bM\\s*/\\s*S\\b\\.?", Regex::CaseSensitive);
    static const Regex PVT("\\bPVT\\b\\.?", Regex::CaseSensitive);
    static const Regex LTD("\\bLTD\\b\\.?", Regex::CaseSensitive);
    std::string s = upper(name);
    std::string with_and;
    // The added spaces keep "A&B" from becoming one word, so it matches "A and B".
    for (char c : s)
        with_and += c == '&' ? std::string(" AND ") : std::string(1, c);
    s = MS.replace(with_and, " ");
    s = PVT.replace(s, "PRIVATE");
    s = LTD.replace(s, "LIMITED");
    return squash(s);
}

}  // namespace detail

namespace {

using detail::name_key;

// The operator's lines show the file's name without its folder.
std::string file_of(const DocumentItem& item) {
    return fs::path(item.path).filename().string();
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string joined(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : sep) + p;
    return out;
}

std::string in_quotes(const std::string& s) {
    return "\"" + s + "\"";
}

// What one document gave: the differences and the values it did not show.
struct Reading {
    // Values that contradict the profile; these become the WARNING line.
    std::vector<std::string> differences;
    // Values the profile has but the text did not yield; these become the INFO line, since not
    // finding a value does not prove a mismatch.
    std::vector<std::string> unread;
};

// The profile's firm is named in the document's text.
bool names_firm(const std::string& text, const std::string& firm) {
    const std::string key = name_key(firm);
    // The empty key must be ruled out first, because find with an empty string succeeds in any
    // text.
    return !key.empty() && name_key(text).find(key) != std::string::npos;
}

// The name a pattern finds, normalised; empty when none does.
std::string named_by(const std::vector<const Regex*>& patterns, const std::string& text) {
    const std::string flat = norm(text);
    // Patterns are tried in the order given, so the caller puts the most reliable one first.
    for (const Regex* p : patterns)
        if (std::string name = first(*p, flat); !name.empty())
            return strip_chars(name, " .,:;-");
    return {};
}

// The firm check of a document that should name the bidder: read as named
// when its text holds the firm, else the name the patterns find differs,
// else the name is unread.
void check_firm(Reading& r, const std::string& text, const std::string& firm,
                const std::string& found_name, const std::string& what) {
    // The firm anywhere in the text is enough, so a pattern that caught the wrong words cannot
    // raise a difference on a document that does name the bidder.
    if (firm.empty() || names_firm(text, firm))
        return;
    if (!found_name.empty() && name_key(found_name) != name_key(firm))
        r.differences.push_back(what + " " + in_quotes(found_name) + ", the profile's bidder is " +
                                in_quotes(firm));
    else
        r.unread.push_back("the bidder's name");
}

// One matching PAN anywhere on the card passes it; the first one found is quoted when none
// matches.
void check_pan_card(Reading& r, const std::string& text, const std::string& pan) {
    if (pan.empty())
        return;
    const auto pans = detail::pans_in(text);
    if (pans.empty())
        r.unread.push_back("the PAN");
    else if (!contains(pans, pan))
        r.differences.push_back("the PAN card shows PAN " + pans.front() + ", the profile has " + pan);
}

// The GSTIN and the PAN are checked separately, so one certificate can give two differences, and
// the PAN is still compared when the profile has no GSTIN.
void check_gst(Reading& r, const std::string& text, const std::string& pan, const std::string& gstin) {
    const auto gstins = detail::gstins_in(text);
    if (!gstin.empty()) {
        if (gstins.empty())
            r.unread.push_back("the GSTIN");
        else if (!contains(gstins, gstin))
            r.differences.push_back("the GST certificate shows GSTIN " + gstins.front() +
                                    ", the profile has " + gstin);
    }
    if (pan.empty())
        return;
    // A GSTIN carries the PAN it is issued to in its 3rd to 12th characters.
    std::vector<std::string> pans = detail::pans_in(text);
    // From 27ABCDE1234F1Z5 this takes ABCDE1234F. PANs printed on their own come earlier in the
    // list and are therefore quoted first.
    for (const std::string& g : gstins)
        if (!contains(pans, g.substr(2, 10)))
            pans.push_back(g.substr(2, 10));
    if (pans.empty()) {
        // With a GSTIN in the profile, finding nothing here means that the GSTIN was already noted
        // as unread above, so the PAN is not listed as well.
        if (gstin.empty())
            r.unread.push_back("the PAN");
    } else if (!contains(pans, pan)) {
        r.differences.push_back("the GST certificate is issued to PAN " + pans.front() +
                                ", the profile has " + pan);
    }
}

void check_udyam(Reading& r, const std::string& text, const profiles::BidderRecord& firm) {
    // The number may be in either profile field. The line break between them stops digits of the
    // second from running on to a number that ends the first, which the pattern would then refuse.
    const std::string registrations = profiles::field_text(firm, "entity_regs") + "\n" +
                                      profiles::field_text(firm, "entity_reg_manual_no");
    const auto wanted = detail::udyam_numbers_in(registrations);
    const auto shown = detail::udyam_numbers_in(text);
    if (!wanted.empty()) {
        // The profile may hold several registrations, and one number in common is enough.
        if (shown.empty())
            r.unread.push_back("the Udyam number");
        else if (std::none_of(shown.begin(), shown.end(),
                              [&](const std::string& s) { return contains(wanted, s); }))
            r.differences.push_back("the Udyam certificate shows " + shown.front() +
                                    ", the profile's registration is " + wanted.front());
    }
    // The name ends at the next field label or at the end of the text: "NAME OF ENTERPRISE : ALPHA
    // TRADERS TYPE OF ENTERPRISE" gives ALPHA TRADERS. A label missing from this list would be
    // read as part of the name.
    static const Regex ENTERPRISE(
        "NAME\\s+OF\\s+(?:THE\\s+)?ENTERPRISE\\s*[:\\-]?\\s*(.{2,80}?)(?=\\s+(?:TYPE|MAJOR|SOCIAL|"
        "NAME|DATE|ADDRESS|ORGANI[SZ]ATION|UDYAM)\\b|$)");
    check_firm(r, text, profiles::field_text(firm, "firm_name"), named_by({&ENTERPRISE}, text),
               "the Udyam certificate names the enterprise");
}

void check_net_worth(Reading& r, const std::string& text, const profiles::BidderRecord& firm) {
    // The key is looked up only when it is present; otherwise an empty record stands in for it. A
    // zero figure skips the amount but not the check of the firm's name below.
    const Money profile = profiles::money_decimal(firm.contains("net_worth") ? firm["net_worth"]
                                                                             : profiles::BidderRecord());
    if (!profile.is_zero()) {
        const std::vector<Money> amounts = detail::net_worth_amounts_in(text);
        // The match must be exact: a profile of Rs. 2,500,000 agrees with "Rs. 25 Lakhs" but not
        // with "Rs. 24.99 Lakhs".
        if (amounts.empty())
            r.unread.push_back("the net worth");
        else if (std::find(amounts.begin(), amounts.end(), profile) == amounts.end())
            r.differences.push_back("the CA certificate states a net worth of Rs. " +
                                    profiles::fmt_money(amounts.front()) + ", the profile has Rs. " +
                                    profiles::fmt_money(profile));
    }
    // The lookahead after OF refuses a currency mark or a digit, so "NET WORTH OF RS. 25 LAKHS" is
    // not read as naming a firm. "NET WORTH OF M/S ALPHA TRADERS AS ON" gives ALPHA TRADERS.
    static const Regex OF_FIRM(
        "NET[\\s\\-]*WORTH\\s+OF\\s+(?!(?:RS|INR)\\b|[0-9]|\xE2\x82\xB9)(?:M\\s*/\\s*S\\.?\\s*)?(.{2,80}?)(?=\\s*(?:,|\\(|\\bAS\\s+(?:ON|AT)\\b|"
        "\\bFOR\\s+THE\\b|\\bIS\\b|\\bWAS\\b|\\bHAVING\\b|\\bON\\b)|$)");
    static const Regex CERTIFY_FIRM(
        "CERTIFY\\s+THAT\\s+M\\s*/\\s*S\\.?\\s*(.{2,80}?)(?=\\s*(?:,|\\(|\\bHAVING\\b|\\bIS\\b|\\bHAS\\b)|$)");
    // The certifying sentence goes first because its pattern demands M/s before the name, while
    // the other accepts almost any words after "net worth of".
    check_firm(r, text, profiles::field_text(firm, "firm_name"), named_by({&CERTIFY_FIRM, &OF_FIRM}, text),
               "the CA certificate is for");
}

void check_letterhead(Reading& r, const std::string& text, const std::string& firm) {
    if (firm.empty() || names_firm(text, firm))
        return;
    // A letterhead is headed by its firm: its first line of words.
    static const Regex WORDS("[A-Za-z]{2}");
    std::string heading;
    std::size_t start = 0;
    while (start < text.size() && heading.empty()) {
        // A last line without a line break ends at the text's size; start then passes the end and
        // the loop stops.
        const std::size_t nl = std::min(text.find('\n', start), text.size());
        // Two letters in a row are required, so blank lines, rules and telephone numbers above the
        // name are not taken for the heading.
        if (std::string line = norm(text.substr(start, nl - start)); WORDS.found_in(line))
            heading = line;
        start = nl + 1;
    }
    if (heading.empty())
        r.unread.push_back("the bidder's name");
    else
        r.differences.push_back("the letterhead is headed " + in_quotes(heading) +
                                ", not the profile's bidder " + in_quotes(firm));
}

void check_aadhaar(Reading& r, const std::string& text, const std::string& aadhaar) {
    // Keeping only the digits lets the profile's number be spaced, hyphenated or masked:
    // "XXXX-XXXX-9012" still leaves 9012. With fewer than four digits there is nothing to compare.
    std::string digits;
    for (char c : aadhaar)
        if (c >= '0' && c <= '9')
            digits += c;
    if (digits.size() < 4)
        return;
    const std::string last = digits.substr(digits.size() - 4);
    const auto shown = detail::aadhaar_last_fours_in(text);
    if (shown.empty())
        r.unread.push_back("the Aadhaar number");
    else if (!contains(shown, last))
        r.differences.push_back("the Aadhaar number ends in " + shown.front() +
                                ", the profile's ends in " + last);
}

}  // namespace

std::vector<std::string> document_check_lines(const std::vector<DocumentItem>& items,
                                              const profiles::BidderRecord& firm) {
    // The patterns return capitals, so the profile's PAN and GSTIN are brought to capitals too;
    // otherwise a profile typed in small letters would differ from every document.
    const std::string pan = upper(norm(profiles::field_text(firm, "pan")));
    const std::string gstin = upper(norm(profiles::field_text(firm, "gstin")));
    const std::string firm_name = norm(profiles::field_text(firm, "firm_name"));
    const std::string aadhaar = profiles::field_text(firm, "aadhaar");

    std::vector<std::string> warnings, infos;
    for (const DocumentItem& item : items) {
        const std::string& t = item.type;
        Reading r;
        // A type needs a place both here and in the chain below. The chain's last branch is the
        // Aadhaar check, so a type added only here would be checked as an Aadhaar card.
        const bool checked = t == analysis::TYPE_PAN || t == analysis::TYPE_GST ||
                             t == analysis::TYPE_MSME || t == analysis::TYPE_NETWORTH ||
                             t == analysis::TYPE_LETTERHEAD || t == analysis::TYPE_AADHAAR;
        if (!checked)
            continue;
        if (t == analysis::TYPE_PAN)
            check_pan_card(r, item.text, pan);
        else if (t == analysis::TYPE_GST)
            check_gst(r, item.text, pan, gstin);
        else if (t == analysis::TYPE_MSME)
            check_udyam(r, item.text, firm);
        else if (t == analysis::TYPE_NETWORTH)
            check_net_worth(r, item.text, firm);
        else if (t == analysis::TYPE_LETTERHEAD)
            check_letterhead(r, item.text, firm_name);
        else
            check_aadhaar(r, item.text, aadhaar);
        const std::string file = file_of(item);
        // A document can give both lines, for instance a GST certificate with another firm's PAN
        // and no readable GSTIN.
        if (!r.differences.empty())
            warnings.push_back("WARNING: " + file + ": " + joined(r.differences, "; ") +
                               ". Attach the right document or correct the profile.");
        if (!r.unread.empty())
            infos.push_back("INFO: " + file + ": " + joined(r.unread, ", ") +
                            (item.text.empty() ? " could not be read (the file has no text)"
                                               : " could not be read") +
                            "; compare it with the profile by hand.");
    }
    // Warnings come before all the INFO lines, whichever document they are from; within each group
    // the order of the items is kept.
    warnings.insert(warnings.end(), infos.begin(), infos.end());
    return warnings;
}

}  // namespace ovn::assembly
