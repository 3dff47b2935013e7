/*
 * Derives names, roles, signature lines and titles from one bidder record, on demand and without
 * changing it. field_text reads a single value as text whatever its JSON kind, bidder_type sorts
 * the free text under "constitution" into a type, and the display functions choose their wording
 * from that type and the names. They compare the type with string literals, so a spelling returned
 * by bidder_type has to be changed in all of them together. missing_profile_fields tests a record
 * against the keys its type needs.
 */
#include "app/profiles/bidder_record.h"

#include <charconv>

#include "app/profiles/money.h"
#include "app/common/text.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

bool contains(std::string_view s, std::string_view what) {
    return s.find(what) != std::string_view::npos;
}

// The text of a JSON number. Whole-number kinds print as they are; a double takes the shortest
// form that reads back to the same value and gets ".0" when that form has digits and sign alone,
// so 250.0 gives "250.0" and 2.5 stays "2.5".
std::string number_text(const nlohmann::ordered_json& v) {
    // Unsigned is tested first because is_number_integer is true for unsigned values too, and one
    // above the signed range would not fit in int64_t.
    if (v.is_number_unsigned())
        return std::to_string(v.get<std::uint64_t>());
    if (v.is_number_integer())
        return std::to_string(v.get<std::int64_t>());
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v.get<double>());
    std::string s(buf, static_cast<std::size_t>(r.ptr - buf));
    if (s.find_first_not_of("-0123456789") == std::string::npos)
        s += ".0";
    return s;
}

}  // namespace

bool is_bidder_type(std::string_view s) {
    for (auto t : BIDDER_TYPES)
        if (t == s)
            return true;
    return false;
}

BidderRecord empty_bidder_record() {
    BidderRecord r = BidderRecord::object();
    for (const auto& f : FIELDS)
        r[std::string(f.key)] = "";
    // Setting a key that exists keeps its place, so these two stay in FIELDS order.
    r["constitution"] = "Proprietorship";
    r["net_worth"] = money_json(Money{});
    for (auto k : REGISTRATION_KEYS)
        r[std::string(k)] = "";
    return r;
}

std::string field_text(const BidderRecord& firm, std::string_view key) {
    if (!firm.is_object())
        return {};
    auto it = firm.find(std::string(key));
    if (it == firm.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number())
        return number_text(*it);
    if (it->is_boolean())
        return it->get<bool>() ? "True" : "False";
    // Arrays and objects come out as compact JSON; the replace handler keeps dump from throwing on
    // invalid UTF-8.
    return it->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Looks for key words in the upper-cased constitution, and the first match wins, so the order of
// the tests matters: "Limited Partnership" is a Partnership Firm because PARTNER is tested before
// LIMITED. FIRM and AOP count only as the whole text. An unknown text is returned with its own
// spelling, an empty one becomes Proprietorship.
std::string bidder_type(const BidderRecord& firm) {
    const std::string raw = norm(field_text(firm, "constitution"));
    const std::string c = upper(raw);
    if (contains(c, "INDIVIDUAL"))
        return "Individual";
    if (contains(c, "PROPRIET") || contains(c, "SOLE"))
        return "Proprietorship";
    if (contains(c, "PARTNER") || c == "FIRM")
        return "Partnership Firm";
    if (contains(c, "SOCIETY"))
        return "Society";
    if (contains(c, "ASSOCIATION") || c == "AOP")
        return "AOP";
    if (contains(c, "COMPANY") || contains(c, "CORPORATE") || contains(c, "LIMITED"))
        return "Company / Corporate Body";
    return raw.empty() ? "Proprietorship" : raw;
}

// Individual, Society, AOP and unknown types fall through to "Owner".
std::string entity_role(const BidderRecord& firm) {
    const std::string t = bidder_type(firm);
    if (t == "Proprietorship")
        return "Proprietor";
    if (t == "Partnership Firm")
        return "Partner";
    if (t == "Company / Corporate Body")
        return "Director";
    return "Owner";
}

std::string bidder_name(const BidderRecord& firm) {
    return norm(field_text(firm, "firm_name"));
}

// Falls back to the bidder's name, so the result is empty only when both names are.
std::string authorized_person(const BidderRecord& firm) {
    std::string p = norm(field_text(firm, "proprietor_name"));
    return p.empty() ? bidder_name(firm) : p;
}

std::string signatory_designation(const BidderRecord& firm) {
    const std::string t = bidder_type(firm);
    if (t == "Individual")
        return "INDIVIDUAL BIDDER";
    if (t == "Proprietorship")
        return "PROPRIETOR";
    if (t == "Partnership Firm")
        return "PARTNER / AUTHORIZED SIGNATORY";
    if (t == "Company / Corporate Body")
        return "DIRECTOR / AUTHORIZED SIGNATORY";
    if (t == "Society")
        return "AUTHORIZED SIGNATORY - SOCIETY";
    if (t == "AOP")
        return "AUTHORIZED SIGNATORY - AOP";
    return "AUTHORIZED SIGNATORY";
}

// An Individual shows the bare name. Other types add the person with a tag taken from entity_role:
// a partnership ABC with signatory XYZ gives "ABC (PARTNER- XYZ)".
std::string annexure_firm_display(const BidderRecord& firm) {
    const std::string name = bidder_name(firm);
    if (bidder_type(firm) == "Individual")
        return name;
    const std::string person = authorized_person(firm);
    if (person.empty())
        return name;
    const std::string role = entity_role(firm);
    const char* tag = role == "Partner" ? "PARTNER-" : role == "Director" ? "DIRECTOR-" : "PROP.";
    return name + " (" + tag + " " + person + ")";
}

// A proprietorship puts the firm first, "ABC (PROP. XYZ)"; the other types but Individual put the
// person first, "XYZ (PARTNER / AUTHORIZED SIGNATORY)".
std::string signatory_display(const BidderRecord& firm) {
    const std::string type = bidder_type(firm);
    const std::string name = bidder_name(firm);
    const std::string person = authorized_person(firm);
    if (type == "Individual")
        return name.empty() ? "" : name + " (INDIVIDUAL BIDDER)";
    if (type == "Proprietorship") {
        if (!name.empty() && !person.empty())
            return name + " (PROP. " + person + ")";
        return name.empty() ? person : name;
    }
    // authorized_person may have returned the firm's own name; comparing without case then prints
    // that name once, with no designation.
    if (!name.empty() && !person.empty() && upper(name) != upper(person))
        return person + " (" + signatory_designation(firm) + ")";
    return name.empty() ? person : name;
}

std::string firm_name_address_block(const BidderRecord& firm) {
    std::string first;
    if (bidder_type(firm) == "Individual") {
        first = bidder_name(firm);
    } else {
        first = annexure_firm_display(firm);
        if (first.empty())
            first = bidder_name(firm);
        if (first.empty())
            first = authorized_person(firm);
    }
    const std::string second = norm(field_text(firm, "address"));
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + "\n" + second;
}

std::string profile_title(const BidderRecord& firm) {
    const std::string name = bidder_name(firm);
    const std::string type = bidder_type(firm);
    std::string title = name.empty() ? "Unnamed Bidder" : name;
    title += " | " + type;
    if (type != "Individual") {
        const std::string prop = norm(field_text(firm, "proprietor_name"));
        if (!prop.empty() && upper(prop) != upper(name))
            title += " | Signatory: " + prop;
    }
    const std::string pan = norm(field_text(firm, "pan"));
    if (!pan.empty())
        title += " | PAN: " + pan;
    return title;
}

std::vector<std::string> required_profile_fields(const BidderRecord& firm) {
    std::vector<std::string> keys = {"firm_name", "pan",       "email", "mobile",
                                     "address",   "net_worth", "place"};
    keys.push_back(bidder_type(firm) == "Individual" ? "aadhaar" : "proprietor_name");
    return keys;
}

std::vector<std::string> missing_profile_fields(const BidderRecord& firm) {
    std::vector<std::string> missing;
    for (auto& key : required_profile_fields(firm)) {
        bool empty = false;
        // The net worth is tested as an amount: its text for zero, "0.0", would not count as
        // empty.
        if (key == "net_worth") {
            auto it = firm.is_object() ? firm.find(key) : firm.end();
            empty = it == firm.end() || money_decimal(*it).is_zero();
        } else {
            empty = norm(field_text(firm, key)).empty();
        }
        if (empty)
            missing.push_back(key);
    }
    return missing;
}

}  // namespace ovn::profiles
