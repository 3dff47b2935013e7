/*
 * Reads a bidder's details from pasted text, writes a record back out as such text, and merges
 * what was read into an existing record. Reading splits the text into non-blank lines, drops
 * credential and UDIN lines, then runs a fixed series of steps that share one Reading and add to
 * the fields found. The type comes before the header and the address tail before the place,
 * because the later step uses the earlier result. The writer follows the labels and line order the
 * reader looks for. Merging takes over only values that are neither blank nor zero, then applies
 * the type rules.
 */
#include "app/profiles/bidder_text.h"

#include <optional>
#include <vector>

#include "app/common/text.h"
#include "app/profiles/formatting.h"
#include "app/profiles/money.h"
#include "app/profiles/pattern_p.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

// How many leading lines may hold the header with the names.
constexpr std::size_t HEADER_SEARCH_LINES = 8;
// Longest value the address tail takes as one of its seven short parts.
constexpr std::size_t ADDRESS_PART_MAX_CHARS = 60;

const Pattern& credential_line() {
    static const Pattern p(
        R"(^(?:MPT\s+(?:ID|PW)|CIL\s+(?:ID|PW)|NCL\s+VENDOR\s+CODE|ETENDERS?\s+EPROC\s+(?:ID|PW)|PROFILE\s*:|.*\bPASSWORD\b|.*\bPW\s*:))");
    return p;
}

// Amount lines; a customary trailing "/-" is part of the amount.
const Pattern& net_worth_line() {
    // Two shapes are accepted. The first has Indian grouping, pairs of digits and then a final
    // three: 12,50,000 is 12, then ,50, then ,000. The second is a plain run of six to ten digits,
    // such as 1250000.
    static const Pattern p(
        R"((?:RS\.?\s*|₹\s*)?([0-9]{1,3}(?:,[0-9]{2})*,[0-9]{3}(?:\.\d{1,2})?|[0-9]{6,10}(?:\.\d{1,2})?)(?:\s*/-)?)");
    return p;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The loop goes one step past the end so that a last line without a line break is stored too.
    // Blank lines are dropped, so positions in the result count non-blank lines.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            std::string line = norm(text.substr(start, i - start));
            if (!line.empty())
                lines.push_back(std::move(line));
            if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

// The first line that as a whole matches `p`.
std::optional<Match> first_full(const std::vector<std::string>& lines, const Pattern& p) {
    // The match refers into the line it was made from, so the vector passed in must outlive the
    // result.
    for (const auto& line : lines)
        if (auto m = p.full_match(line))
            return m;
    return std::nullopt;
}

// Returns an empty string for an unknown value, unlike bidder_type, so that read_type can fall
// back to the panel's choice. Results are spelled as in BIDDER_TYPES, since later comparisons are
// exact.
std::string type_from_value(std::string_view value) {
    const std::string v = upper(value);
    auto has = [&](const char* w) { return v.find(w) != std::string::npos; };
    if (has("INDIVIDUAL"))
        return "Individual";
    if (has("PROPRIET") || has("SOLE"))
        return "Proprietorship";
    if (has("PARTNER"))
        return "Partnership Firm";
    if (has("COMPANY") || has("CORPORATE"))
        return "Company / Corporate Body";
    if (has("SOCIETY"))
        return "Society";
    if (has("AOP") || has("ASSOCIATION"))
        return "AOP";
    return {};
}

bool is_six_digits(const std::string& s) {
    return s.size() == 6 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string digits_only(std::string_view s, std::size_t max) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9' && out.size() < max)
            out += c;
    return out;
}

// What one reading has found so far.
struct Reading {
    // Filled by drop_unsafe_lines and not changed afterwards, since header is an index into it and
    // the address candidates point at its strings.
    std::vector<std::string> kept;        // lines left after dropping credentials
    std::optional<std::size_t> header;    // index of the line with the names
    std::string type;
    // Holds text under its keys except net_worth, which is stored as a number and must not be read
    // with get().
    Json found = Json::object();

    void set(const char* key, std::string value) { found[key] = std::move(value); }
    bool has(const char* key) const { return found.contains(key); }
    std::string get(const char* key) const {
        return has(key) ? found[key].get<std::string>() : std::string();
    }
};

// Portal logins, passwords and UDIN lines are counted and never read.
void drop_unsafe_lines(std::string_view text, Reading& r, BidderTextResult& result) {
    static const Pattern udin_line(R"(^UDIN\s*:)");
    for (auto& line : split_lines(decode_text_bytes(text))) {
        if (credential_line().match_start(line)) {
            ++result.ignored_credentials;
        } else if (udin_line.match_start(line)) {
            ++result.ignored_udin;
        } else {
            r.kept.push_back(std::move(line));
        }
    }
}

// The bidder type from a "TYPE:" line, else the panel's, else a proprietorship.
void read_type(std::string_view current_constitution, Reading& r) {
    static const Pattern type_line(R"(^(?:BIDDER\s+TYPE|CONSTITUTION|TYPE)\s*:\s*([^\n]+)$)");
    if (auto m = first_full(r.kept, type_line))
        r.type = type_from_value(m->group(1));
    // Reached with an empty type when there is no type line or its value is unknown. The panel's
    // value is accepted only in the exact spelling of BIDDER_TYPES.
    if (r.type.empty()) {
        r.type = is_bidder_type(current_constitution) ? std::string(current_constitution)
                                                      : "Proprietorship";
    }
}

// The first unlabelled line near the top: "FIRM (PERSON S/O FATHER) DOB"
// or "PERSON S/O FATHER DOB".
void read_header_names(std::string_view current_constitution, Reading& r) {
    static const Pattern header_label(
        R"(^(?:PAN|AADHAAR|AADHAR|GST|GSTIN|EMAIL|E-?MAIL|MOB|MOBILE|PHONE|TELEPHONE|ADD|ADDRESS|MSME|UDYAM|SHOP|GUMASTA|STATE|DIVISION|DISTRICT|TEHSIL|BLOCK|LOCALITY|PIN|PLACE|BIDDER\s+TYPE|CONSTITUTION|TYPE|ENTITY\s+REG)\s*:)");
    static const Pattern header_firm_person(
        R"(^(.+?)\s*\(\s*(.+?)\s+(?:S/O\.?|D/O\.?|W/O\.?)\s*([^\)]+)\)\s*(\d{1,2}[./-]\d{1,2}[./-]\d{4})\s*$)");
    static const Pattern header_person(
        R"(^(.+?)\s+(?:S/O\.?|D/O\.?|W/O\.?)\s*(.+?)\s+(\d{1,2}[./-]\d{1,2}[./-]\d{4})\s*$)");
    // The first line without a known label is taken as the header even if it fits neither name
    // pattern below. Its index is kept so that read_address_tail leaves that line out.
    for (std::size_t i = 0; i < r.kept.size() && i < HEADER_SEARCH_LINES; ++i) {
        if (!header_label.match_start(r.kept[i])) {
            r.header = i;
            break;
        }
    }
    if (!r.header) {
        return;
    }
    const std::string& h = r.kept[*r.header];
    // The bracketed form must be tried first, because the plain pattern would also fit it and read
    // "ABC TRADERS (X" as the name. "ABC TRADERS (X S/O Y) 01/02/1990" gives the firm ABC TRADERS,
    // the signatory X and the father Y.
    if (auto m = header_firm_person.full_match(h)) {
        const std::string outer = norm(m->group(1));
        const std::string person = norm(m->group(2));
        // For an Individual the person's name becomes the bidder name, and the text before the
        // bracket is used only if that name is empty.
        if (r.type == "Individual") {
            r.set("firm_name", person.empty() ? outer : person);
        } else {
            r.set("firm_name", outer);
            r.set("proprietor_name", person);
        }
        r.set("father_name", norm(m->group(3)));
        r.set("dob", normalize_date(m->group(4)));
    } else if (auto p = header_person.full_match(h)) {
        r.set("firm_name", norm(p->group(1)));
        r.set("father_name", norm(p->group(2)));
        r.set("dob", normalize_date(p->group(3)));
        // A header with only a person sets the type to Individual when the panel already says so,
        // even over a type line; otherwise the type stays as read.
        if (current_constitution == "Individual")
            r.type = "Individual";
    }
}

// "PAN:", "GSTIN:", "EMAIL:" and the other labelled lines.
void read_labelled_fields(Reading& r) {
    // The patterns must fit the whole line, value included, so a value of the wrong shape is
    // skipped and a later well-formed line is used. A PAN, for instance, must be five letters,
    // four digits and a letter.
    static const Pattern pan_line(R"(^PAN\s*:\s*([A-Z]{5}\d{4}[A-Z])\s*$)");
    static const Pattern aadhaar_line(R"(^(?:AADHAAR|AADHAR)\s*:\s*([0-9 ]{12,16})\s*$)");
    static const Pattern gst_line(
        R"(^(?:GST|GSTIN)\s*:\s*([0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]Z[0-9A-Z])\s*$)");
    static const Pattern email_line(R"(^(?:EMAIL|E-?MAIL)\s*:\s*([^\s]+@[^\s]+)\s*$)");
    static const Pattern mobile_line(R"(^(?:MOB|MOBILE|PHONE)\s*:\s*([6-9]\d{9})\s*$)");
    static const Pattern telephone_line(R"(^TELEPHONE\s*:\s*([^\n]+)$)");
    static const Pattern address_line(R"(^(?:ADD|ADDRESS)\s*:\s*(.+)$)");
    // These two go to the manual registration keys; read_registrations leaves the same lines out
    // of its list.
    static const Pattern reg_no_line(R"(^ENTITY\s+REG\s+NO\s*:\s*(.+)$)");
    static const Pattern reg_date_line(R"(^ENTITY\s+REG\s+DATE\s*:\s*(.+)$)");
    if (auto m = first_full(r.kept, pan_line))
        r.set("pan", upper(norm(m->group(1))));
    if (auto m = first_full(r.kept, aadhaar_line))
        r.set("aadhaar", digits_only(m->group(1), 12));
    if (auto m = first_full(r.kept, gst_line))
        r.set("gstin", upper(norm(m->group(1))));
    if (auto m = first_full(r.kept, email_line))
        r.set("email", norm(m->group(1)));
    if (auto m = first_full(r.kept, mobile_line))
        r.set("mobile", norm(m->group(1)));
    if (auto m = first_full(r.kept, telephone_line))
        r.set("telephone", norm(m->group(1)));
    if (auto m = first_full(r.kept, address_line))
        r.set("address", norm(m->group(1)));
    if (auto m = first_full(r.kept, reg_no_line))
        r.set("entity_reg_manual_no", norm(m->group(1)));
    if (auto m = first_full(r.kept, reg_date_line))
        r.set("entity_reg_manual_date", normalize_date(norm(m->group(1))));
}

// The first bare amount between one lakh and a hundred crore.
void read_net_worth(Reading& r) {
    for (const auto& line : r.kept) {
        // A colon marks a labelled line, whose number is not a bare amount. An amount outside the
        // range does not end the search: 15,000 is passed over and a later 12,50,000 is taken.
        if (line.find(':') != std::string::npos || !net_worth_line().full_match(line))
            continue;
        const Money amount = money_decimal(line);
        if (amount >= Money::from_rupees(100'000) && amount <= Money::from_rupees(1'000'000'000)) {
            r.found["net_worth"] = money_json(amount);
            break;
        }
    }
}

// Every line naming a registration (MSME, Udyam, GSTN, shop establishment).
void read_registrations(Reading& r) {
    static const Pattern reg_word(R"(\b(?:MSME|UDYAM|GSTN|SHOP\s*EST|GUMASTA|ENTITY\s+REG)\b)");
    static const Pattern reg_manual_line(R"(^ENTITY\s+REG\s+(?:NO|DATE)\s*:)");
    std::string reg_text;
    bool any_reg = false;
    for (const auto& line : r.kept) {
        if (reg_word.contains(line) && !reg_manual_line.match_start(line)) {
            reg_text += (any_reg ? "\n" : "") + line;
            any_reg = true;
        }
    }
    // The key is set only when a line was found, so that a merge leaves existing registrations
    // alone.
    if (any_reg)
        r.set("entity_regs", format_entity_regs(reg_text));
}

// State, division, district, tehsil, block, locality, gram panchayat,
// address and PIN as the last nine unlabelled lines; else the PIN found in
// the address.
void read_address_tail(Reading& r) {
    // The tail has no labels of its own, so lines recognisable as something else are sorted out
    // first: labelled lines, the header, certificates, amounts and amounts in words. Six bare
    // digits are exempt from the amount test because the PIN looks the same.
    static const Pattern tail_label(
        R"(^(?:PAN|AADHAAR|AADHAR|GST|GSTIN|EMAIL|E-?MAIL|MOB|MOBILE|PHONE|TELEPHONE|ADD|ADDRESS|BIDDER\s+TYPE|CONSTITUTION|TYPE)\s*:)");
    static const Pattern cert_word(R"(\b(?:MSME|UDYAM|GSTN|SHOP\s*EST|GUMASTA)\b)");
    static const Pattern words_line(R"(\(?[A-Za-z][A-Za-z -]+Only\)?\.?)");
    static const Pattern amount_line(R"((?:RS\.?\s*|₹\s*)?[0-9,]+(?:\.\d{1,2})?(?:\s*/-)?)");
    static const Pattern pin_word(R"(\b(\d{6})\b)");
    std::vector<const std::string*> candidates;
    for (std::size_t i = 0; i < r.kept.size(); ++i) {
        const std::string& line = r.kept[i];
        if (tail_label.match_start(line) || (r.header && *r.header == i) ||
            cert_word.contains(line) || words_line.full_match(line) ||
            (amount_line.full_match(line) && !is_six_digits(line)))
            continue;
        candidates.push_back(&line);
    }
    // A PIN in last place is the sign that a tail is present. With 12 candidates base is 3:
    // candidates 3 to 9 are state to gram panchayat, 10 is the address and 11 the PIN. Earlier
    // leftovers are not used.
    if (candidates.size() >= 9 && is_six_digits(*candidates.back())) {
        const std::size_t base = candidates.size() - 9;
        // One overlong part is enough to reject the tail as a whole, and then no field is set from
        // it.
        bool short_parts = true;
        for (std::size_t k = 0; k < 7; ++k)
            short_parts =
                short_parts && utf8_length(*candidates[base + k]) <= ADDRESS_PART_MAX_CHARS;
        if (short_parts) {
            static const char* const keys[7] = {"state", "division", "district",      "tehsil",
                                                "block", "locality", "gram_panchayat"};
            for (std::size_t k = 0; k < 7; ++k)
                r.set(keys[k], *candidates[base + k]);
            const std::string& tail_address = *candidates[base + 7];
            if (!r.has("address") || utf8_length(tail_address) > utf8_length(r.get("address")))
                r.set("address", tail_address);
            r.set("pin", *candidates[base + 8]);
        }
    }
    // The word boundaries in the pattern keep a six-digit stretch inside a longer number from
    // being taken as the PIN.
    if (!r.has("pin") && r.has("address")) {
        // The match refers into the text searched: keep it alive.
        const std::string address = r.get("address");
        if (auto m = pin_word.search(address))
            r.set("pin", std::string(m->group(1)));
    }
}

// A "PLACE:" line, else the locality and district read from the address tail.
void read_place(Reading& r) {
    // Must run after read_address_tail, which supplies the parts. The tehsil serves only when
    // neither locality nor district is known.
    static const Pattern place_line(R"(^PLACE\s*:\s*(.+)$)");
    if (auto m = first_full(r.kept, place_line)) {
        r.set("place", norm(m->group(1)));
    } else if (r.has("locality") && r.has("district")) {
        r.set("place", r.get("locality") + ", " + r.get("district"));
    } else if (r.has("locality")) {
        r.set("place", r.get("locality"));
    } else if (r.has("district")) {
        r.set("place", r.get("district"));
    } else if (r.has("tehsil")) {
        r.set("place", r.get("tehsil"));
    }
}

// The fields found, in field order, with the type first.
BidderRecord in_field_order(Reading& r) {
    // A missing signatory is filled with the bidder's own name for these two types. For an
    // Individual, apply_type_rules blanks it again when the fields go into a record.
    if ((r.type == "Proprietorship" || r.type == "Individual") && !r.has("proprietor_name") &&
        r.has("firm_name"))
        r.set("proprietor_name", r.get("firm_name"));
    BidderRecord fields = BidderRecord::object();
    fields["constitution"] = r.type;
    for (const auto& f : FIELDS) {
        const std::string key(f.key);
        if (key != "constitution" && r.found.contains(key))
            fields[key] = r.found[key];
    }
    for (auto k : REGISTRATION_KEYS) {
        const std::string key(k);
        if (r.found.contains(key))
            fields[key] = r.found[key];
    }
    return fields;
}

}  // namespace

BidderTextResult parse_bidder_text_blob(std::string_view text,
                                        std::string_view current_constitution) {
    BidderTextResult result;
    Reading r;
    drop_unsafe_lines(text, r, result);
    read_type(current_constitution, r);
    read_header_names(current_constitution, r);
    read_labelled_fields(r);
    read_net_worth(r);
    read_registrations(r);
    read_address_tail(r);
    read_place(r);
    result.fields = in_field_order(r);
    return result;
}

// Writes the record as lines for parse_bidder_text_blob to read. The order matters: the names
// stand near the top for the header search, and the address tail comes last because it is
// recognised by position.
std::string bidder_profile_to_text(const BidderRecord& firm) {
    auto value = [&](const char* key) {
        if (std::string_view(key) == "net_worth") {
            auto it = firm.is_object() ? firm.find(key) : firm.end();
            if (it == firm.end() || (it->is_number() && money_decimal(*it).is_zero()))
                return std::string();
        }
        return norm(field_text(firm, key));
    };
    std::vector<std::string> lines;
    const std::string constitution = value("constitution");
    lines.push_back("BIDDER TYPE: " + (constitution.empty() ? "Proprietorship" : constitution));

    const std::string name = value("firm_name");
    const std::string father = value("father_name");
    const std::string dob = value("dob");
    std::string person = value("proprietor_name");
    if (person.empty())
        person = name;
    std::string header;
    if (bidder_type(firm) == "Individual") {
        // The father's name and the date of birth are written only together, because the header
        // patterns need both.
        header = person;
        if (!father.empty() && !dob.empty())
            header += " S/O. " + father + " " + dob;
    } else if (!person.empty() && !father.empty() && !dob.empty()) {
        header = (name.empty() ? person : name) + " (" + person + " S/O. " + father + ") " + dob;
    } else {
        header = name.empty() ? person : name;
    }
    if (!header.empty())
        lines.push_back(header);

    static const std::pair<const char*, const char*> labelled[] = {
        {"PAN", "pan"},    {"AADHAAR", "aadhaar"},     {"GST", "gstin"},  {"EMAIL", "email"},
        {"MOB", "mobile"}, {"TELEPHONE", "telephone"}, {"ADD", "address"}};
    for (const auto& [label, key] : labelled) {
        std::string v = value(key);
        if (!v.empty())
            lines.push_back(std::string(label) + ": " + v);
    }
    static const std::pair<const char*, const char*> tail_labelled[] = {
        {"ENTITY REG NO", "entity_reg_manual_no"},
        {"ENTITY REG DATE", "entity_reg_manual_date"},
        {"PLACE", "place"}};
    for (const auto& [label, key] : tail_labelled) {
        std::string v = value(key);
        if (!v.empty())
            lines.push_back(std::string(label) + ": " + v);
    }

    const std::string net_worth = value("net_worth");
    if (!net_worth.empty()) {
        // value() gave text, so the record is an object that has this key and the iterator is
        // valid.
        auto it = firm.find("net_worth");
        lines.push_back("");
        lines.push_back(fmt_money(*it));
        lines.push_back("(" + money_words_indian(*it) + ")");
    }

    std::vector<std::string> regs;
    {
        // Split before norm is applied, so that the breaks between registrations survive.
        const std::string all = field_text(firm, "entity_regs");
        std::size_t start = 0;
        for (std::size_t i = 0; i <= all.size(); ++i) {
            if (i == all.size() || all[i] == '\n' || all[i] == '\r') {
                std::string line = norm(std::string_view(all).substr(start, i - start));
                if (!line.empty())
                    regs.push_back(std::move(line));
                start = i + 1;
            }
        }
    }
    if (!regs.empty()) {
        lines.push_back("");
        for (auto& r : regs)
            lines.push_back(r);
    }

    // Without a PIN at its end the nine-line tail would not be recognised, so none is written.
    if (!value("pin").empty()) {
        lines.push_back("");
        for (const char* key : {"state", "division", "district", "tehsil", "block", "locality",
                                "gram_panchayat", "address", "pin"}) {
            std::string v = value(key);
            // The dash holds the place of an empty value: blank lines are dropped on reading,
            // which would upset the count of nine.
            lines.push_back(v.empty() ? "-" : v);
        }
    }

    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return trim(out) + "\n";
}

// Two logins and a UDIN line give "2 credential line(s), UDIN" in the note; with nothing ignored
// the note is empty. The ignored lines themselves are not quoted.
std::string ignored_lines_note(const BidderTextResult& read) {
    std::string parts;
    if (read.ignored_credentials > 0)
        parts = std::to_string(read.ignored_credentials) + " credential line(s)";
    if (read.ignored_udin > 0)
        parts += (parts.empty() ? "" : ", ") + std::string("UDIN");
    return parts.empty() ? std::string() : "Ignored and NOT saved for safety: " + parts + ".";
}

namespace {

// The panel's type rules on a record: an Individual has no signatory and no
// GSTIN; a proprietorship without a proprietor name signs under the firm name.
void apply_type_rules(BidderRecord& record) {
    const std::string type = field_text(record, "constitution");
    if (type == "Individual") {
        record["proprietor_name"] = "";
        record["gstin"] = "";
    } else if (upper(trim(type)).starts_with("PROPRIET") &&
               trim(field_text(record, "proprietor_name")).empty()) {
        record["proprietor_name"] = trim(field_text(record, "firm_name"));
    }
}

bool same_value(const BidderRecord& a, const BidderRecord& b, const std::string& key) {
    // Numbers are compared as numbers, since the integer 5 and the double 5.0 give the texts "5"
    // and "5.0". A missing key equals an empty text, so adding a blank entry is no change.
    const auto ia = a.find(key);
    const auto ib = b.find(key);
    if (ia != a.end() && ib != b.end() && ia->is_number() && ib->is_number())
        return ia->get<double>() == ib->get<double>();
    return field_text(a, key) == field_text(b, key);
}

// Blank text, zero, null and other kinds of value count as nothing found, so a merge does not
// overwrite an existing entry with them.
bool is_usable(const Json& value) {
    if (value.is_number())
        return value.get<double>() != 0.0;
    return value.is_string() && !trim(value.get<std::string>()).empty();
}

}  // namespace

// Starts from an empty record so that each known key exists. What the text did not give keeps its
// empty default, apart from what the type rules fill in.
BidderRecord bidder_record_from_text(const BidderTextResult& read) {
    BidderRecord record = empty_bidder_record();
    for (const auto& [key, value] : read.fields.items())
        record[key] = value;
    apply_type_rules(record);
    return record;
}

std::optional<BidderTextMerge> merge_bidder_text(const BidderRecord& current,
                                                 const BidderTextResult& read) {
    BidderTextMerge merge;
    // Works on a copy, so further keys of the current record are carried over as they are.
    merge.record = current.is_object() ? current : empty_bidder_record();
    BidderRecord& record = merge.record;
    const Json& fields = read.fields;
    for (const FieldSpec& f : FIELDS) {
        const std::string key(f.key);
        if (key == "constitution" || !fields.contains(key) || !is_usable(fields[key]))
            continue;
        record[key] = fields[key];
        merge.filled.push_back(key);
    }
    for (const std::string_view k : REGISTRATION_KEYS) {
        const std::string key(k);
        if (fields.contains(key) && is_usable(fields[key])) {
            record[key] = fields[key];
            merge.filled.push_back(key);
        }
    }
    // The type does not count here, because the reader supplies one even for text that holds no
    // details.
    if (merge.filled.empty())
        return std::nullopt;
    const std::string type = field_text(fields, "constitution");
    if (is_bidder_type(type))
        record["constitution"] = type;
    apply_type_rules(record);

    // Taken from the finished record, so effects of the type rules are included, while a filled
    // key whose value stayed the same is not.
    merge.changed = changed_fields(current, record);
    return merge;
}

std::vector<std::string> changed_fields(const BidderRecord& before, const BidderRecord& after) {
    const BidderRecord none = BidderRecord::object();
    // Anything but an object is treated as an empty record. Keys outside FIELDS and
    // REGISTRATION_KEYS are not compared.
    const BidderRecord& a = before.is_object() ? before : none;
    const BidderRecord& b = after.is_object() ? after : none;
    std::vector<std::string> changed;
    for (const FieldSpec& f : FIELDS) {
        if (!same_value(a, b, std::string(f.key)))
            changed.emplace_back(f.key);
    }
    for (const std::string_view k : REGISTRATION_KEYS) {
        if (!same_value(a, b, std::string(k)))
            changed.emplace_back(k);
    }
    return changed;
}

}  // namespace ovn::profiles
