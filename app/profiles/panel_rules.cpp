/*
 * Turns form text into a bidder record and back, and decides what the form may hold for each
 * bidder type. PanelValues is the common currency: loading a record and filling from pasted text
 * both end in apply_type_rules, so a form coming from either already fits its type. type_view is
 * the one place that maps a type text to a known type, and the rules and labels go through it. The
 * saved-profile functions work on a ProfileChoices built once by profile_choices; filtering, Enter
 * and focus loss then compare plain entry texts against it. Nothing here keeps state between
 * calls.
 */
#include "app/profiles/panel_rules.h"

#include <algorithm>

#include "app/common/text.h"
#include "app/profiles/formatting.h"
#include "app/profiles/money.h"
#include "app/profiles/unicode_text_p.h"

namespace ovn::profiles {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view INDIVIDUAL = "Individual";
constexpr std::string_view ENTITY_NA = "NA";

// The registration box's lines: each normalised, empty ones dropped.
std::string clean_entity_lines(std::string_view text) {
    const std::string all = trim(text);
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i) {
        // The extra pass at i == all.size() flushes the last line, which has no line break after
        // it. A "\r\n" pair ends two lines, the second empty and dropped: "A\r\nB" gives "A\nB".
        if (i == all.size() || all[i] == '\n' || all[i] == '\r') {
            std::string line = norm(std::string_view(all).substr(start, i - start));
            if (!line.empty())
                out += (out.empty() ? "" : "\n") + line;
            start = i + 1;
        }
    }
    return out;
}

// Decides whether a parsed value may overwrite the form: a number other than zero, or a string
// with more than blanks. Null, booleans, arrays and objects are refused, so they leave the form's
// own value in place.
bool is_usable(const Json& value) {
    if (value.is_number())
        return value.get<double>() != 0.0;
    return value.is_string() && !trim(value.get<std::string>()).empty();
}

// Case-insensitive comparison key. upper() folds the Latin letters bidder
// names are written in (sharp s included); other scripts compare as written.
std::string fold(std::string_view s) {
    return upper(norm(s));
}

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        // find gives npos after the last space; min turns that into the end of the text, so the
        // last word is taken and the loop stops. Repeated spaces give end == i and add no empty
        // word.
        const std::size_t end = std::min(s.find(' ', i), s.size());
        if (end > i)
            words.push_back(s.substr(i, end - i));
        i = end + 1;
    }
    return words;
}

// The net worth as the form shows it: the number's text with a decimal point.
std::string net_worth_text(const BidderRecord& firm) {
    const auto it = firm.find("net_worth");
    if (it == firm.end() || it->is_null())
        return "";
    if (!it->is_number())
        return field_text(firm, "net_worth");
    // Zero has its own fixed text, so 0 and 0.0 look the same on the form.
    if (it->get<double>() == 0.0)
        return "0.0";
    std::string t = field_text(firm, "net_worth");
    // Text that already has a point or an exponent is left alone, because adding ".0" after an
    // exponent would spoil the number. "2500000" becomes "2500000.0", while "1e+16" stays.
    if (t.find_first_of(".eE") == std::string::npos)
        t += ".0";
    return t;
}

}  // namespace

// A key the form lacks reads as empty text and isn't added to the map. The map's transparent
// comparison allows the lookup by string_view.
std::string PanelValues::field(std::string_view key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
}

PanelValues initial_panel_values() {
    PanelValues v;
    for (const FieldSpec& f : FIELDS)
        v.fields[std::string(f.key)] = "";
    v.fields["constitution"] = "Proprietorship";
    return v;
}

// Builds the record in two passes: the loop stores each field as trimmed text, then the entries
// needing their own treatment are written. The net worth is replaced by its JSON money value and
// keeps its place in the member order.
BidderRecord firm_from_panel(const PanelValues& values) {
    BidderRecord firm = BidderRecord::object();
    for (const FieldSpec& f : FIELDS)
        firm[std::string(f.key)] = trim(values.field(f.key));
    firm["net_worth"] = money_json(money_decimal(values.field("net_worth")));
    firm["entity_regs"] = clean_entity_lines(values.entity_text);
    firm["entity_reg_manual_no"] = norm(values.manual_entity_no);
    firm["entity_reg_manual_date"] = normalize_date(values.manual_entity_date);
    // get<std::string> throws on a value that isn't a string, so this must stay below the loop
    // that stores these fields as text.
    const std::string type = firm["constitution"].get<std::string>();
    // A proprietorship with no proprietor given takes the firm name as the proprietor's. Only the
    // start of the type is compared, in upper case, so "proprietorship" qualifies too.
    if (upper(type).starts_with("PROPRIET") &&
        firm["proprietor_name"].get<std::string>().empty())
        firm["proprietor_name"] = firm["firm_name"];
    return firm;
}

PanelValues panel_values_from_firm(const BidderRecord& firm) {
    PanelValues v;
    for (const FieldSpec& f : FIELDS)
        v.fields[std::string(f.key)] = field_text(firm, f.key);
    v.fields["net_worth"] = net_worth_text(firm);
    // A record without a type must get one before the type rules run below, and the form should
    // show the type those rules use.
    if (trim(v.fields["constitution"]).empty())
        v.fields["constitution"] = "Proprietorship";
    v.entity_text = field_text(firm, "entity_regs");
    // The unlocked state matters to apply_type_rules: it puts "NA" into an Individual's box only
    // when the box isn't locked yet.
    v.entity_locked = false;
    v.manual_entity_no = field_text(firm, "entity_reg_manual_no");
    v.manual_entity_date = field_text(firm, "entity_reg_manual_date");
    apply_type_rules(v);
    return v;
}

TypeView type_view(std::string_view type_text) {
    std::string type = trim(type_text);
    // An unknown or empty type falls back to Proprietorship here, so the branches below see only
    // accepted types and view.type tells callers which one was used.
    if (!is_bidder_type(type))
        type = "Proprietorship";
    TypeView view;
    view.type = type;
    view.gstin_label = "GSTIN (if applicable)";
    view.address_label = "Entity / Firm Full Address";
    if (type == INDIVIDUAL) {
        view.firm_label = "Bidder Name";
        view.proprietor_label = "Not used for Individual";
        view.address_label = "Complete Residential / Correspondence Address";
        view.signatory_and_gstin_enabled = false;
    } else if (type == "Proprietorship") {
        view.firm_label = "Firm / Entity Name";
        view.proprietor_label = "Proprietor Name";
    } else if (type == "Partnership Firm") {
        view.firm_label = "Firm / Entity Name";
        view.proprietor_label = "Partner / Authorized Signatory";
    } else {
        // Takes the types not handled above; whatever is neither a company nor a society gets the
        // AOP label, so a newly added bidder type would get it as well.
        view.firm_label = type == "Company / Corporate Body" ? "Company Name"
                          : type == "Society"                ? "Society Name"
                                                             : "AOP Name";
        view.proprietor_label = "Authorized Signatory";
    }
    return view;
}

std::string field_label_for_type(std::string_view key, std::string_view type_text) {
    // Four keys have labels that depend on the type and must be tested before FIELDS, whose labels
    // are the same for all types. For "proprietor_name", a Partnership Firm gives "Partner /
    // Authorized Signatory".
    const TypeView view = type_view(type_text);
    if (key == "firm_name")
        return view.firm_label;
    if (key == "proprietor_name")
        return view.proprietor_label;
    if (key == "address")
        return view.address_label;
    if (key == "gstin")
        return view.gstin_label;
    for (const FieldSpec& f : FIELDS) {
        if (f.key == key)
            return std::string(f.label);
    }
    return std::string(key);
}

std::vector<std::string> missing_profile_field_labels(const BidderRecord& firm) {
    const std::string type = field_text(firm, "constitution");
    std::vector<std::string> labels;
    for (const std::string& key : missing_profile_fields(firm))
        labels.push_back(field_label_for_type(key, type));
    return labels;
}

// Running this twice gives the same form as running it once, so callers may apply it before and
// after their own changes. The type is judged through type_view, so an unknown type follows the
// rules for firms.
void apply_type_rules(PanelValues& values) {
    if (type_view(values.field("constitution")).type == INDIVIDUAL) {
        values.fields["proprietor_name"] = "";
        values.fields["gstin"] = "";
        // The lock marks a box already settled for an Individual. parse_and_fill relies on this:
        // it sets the lock together with imported lines so that they aren't replaced by "NA".
        if (!values.entity_locked) {
            values.entity_text = std::string(ENTITY_NA);
            values.entity_locked = true;
        }
        return;
    }
    values.entity_locked = false;
    // Both placeholder texts are matched without regard to case or outer blanks. Real registration
    // lines survive a change of type.
    const std::string box = upper(trim(values.entity_text));
    if (box == ENTITY_NA || box == "NOT APPLICABLE - INDIVIDUAL BIDDER")
        values.entity_text.clear();
}

bool sla_names_enabled(std::string_view yesno) {
    return lower_ascii(trim(yesno)) == "yes";
}

ProfileChoices profile_choices(const ProfileDb& db) {
    // One list line before its text is made. The record pointer refers into `db`, so rows must not
    // outlive this function.
    struct Row {
        std::string sort;
        std::string key;
        const Json* record;
    };
    std::vector<Row> rows;
    for (const auto& [key, record] : db.json().items()) {
        // Only records can be loaded; anything else in a hand-edited store is left out.
        if (!record.is_object())
            continue;
        std::string name = norm(field_text(record, "firm_name"));
        // Sorting goes by firm name, or by the stored title when the name is blank, not by the
        // text finally shown.
        rows.push_back({fold(name.empty() ? field_text(record, "_title") : name), key, &record});
    }
    // A stable sort keeps records with equal names in stored order, which also settles which of
    // two equal titles gets the key added below.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.sort < b.sort; });

    ProfileChoices choices;
    choices.entries.emplace_back(NEW_MANUAL_ENTRY);
    for (const Row& row : rows) {
        std::string entry = field_text(*row.record, "_title");
        if (entry.empty())
            entry = profile_title(*row.record);
        // Entries must be unique because `keys` maps them back to storage keys. Of two records
        // titled "ABC Traders", the second becomes "ABC Traders | " plus its key. A record titled
        // like the manual entry gets the same suffix, so choosing it can't be taken for a new
        // entry.
        if (choices.keys.contains(entry) || entry == NEW_MANUAL_ENTRY)
            entry += " | " + row.key;
        // The map must be filled first, since the next line moves the text out of `entry`.
        choices.keys[entry] = row.key;
        choices.entries.push_back(std::move(entry));
    }
    return choices;
}

std::vector<std::string> filter_profile_entries(const std::vector<std::string>& all,
                                                std::string_view typed) {
    const std::string t = trim(typed);
    if (t.empty() || t == NEW_MANUAL_ENTRY)
        return all;
    // Each word may occur anywhere in the entry and in any order, also inside a word: "trad ab"
    // finds "ABC Traders". Both sides are put in upper case for the comparison.
    const std::vector<std::string> words = split_words(fold(t));
    std::vector<std::string> shown;
    for (const std::string& entry : all) {
        const std::string e = upper(entry);
        if (std::all_of(words.begin(), words.end(),
                        [&](const std::string& w) { return e.find(w) != std::string::npos; }))
            shown.push_back(entry);
    }
    return shown.empty() ? all : shown;
}

std::optional<std::string> entry_for_return(std::string_view typed,
                                            const std::vector<std::string>& shown,
                                            const ProfileChoices& choices) {
    const std::string t = trim(typed);
    if (t == NEW_MANUAL_ENTRY || choices.keys.contains(t))
        return t;
    // The manual entry doesn't count as a profile, so a list of it and one profile still gives
    // that profile. With two or more profiles the choice is unclear and nothing is applied.
    std::vector<std::string> profiles;
    for (const std::string& e : shown) {
        if (e != NEW_MANUAL_ENTRY)
            profiles.push_back(e);
    }
    if (profiles.size() == 1)
        return profiles.front();
    return std::nullopt;
}

std::string entry_after_focus_out(std::string_view typed, const ProfileChoices& choices,
                                  std::string_view last_applied) {
    // The text is compared as typed, without trimming, so an entry with a blank added goes back to
    // the last applied one.
    if (typed == NEW_MANUAL_ENTRY || choices.keys.contains(typed))
        return std::string(typed);
    return std::string(last_applied);
}

namespace {

// The information box after a fill of `filled` fields from `read`.
std::string text_fill_message(int filled, const BidderTextResult& read) {
    std::string m = std::to_string(filled) + " bidder/profile field(s) filled from the supplied text.";
    const std::string ignored = ignored_lines_note(read);
    if (!ignored.empty())
        m += "\n\n" + ignored;
    m += "\n\nPlease review the filled fields once before saving the profile.";
    return m;
}

}  // namespace

// Works on a copy of the form in steps that depend on their order: check that something can be
// filled, settle the type, write the fields, then apply the type rules to the result. A refusal
// returns before the copy is made.
std::variant<TextFill, TextFillRefused> parse_and_fill(const PanelValues& current,
                                                       std::string_view text) {
    const std::string blob = trim(text);
    if (blob.empty())
        return TextFillRefused{std::string(MSG_PASTE_FIRST)};
    const BidderTextResult read = parse_bidder_text_blob(blob, trim(current.field("constitution")));
    const Json& got = read.fields;
    const auto usable = [&](std::string_view key) {
        const auto it = got.find(std::string(key));
        return it != got.end() && is_usable(*it);
    };

    // The type alone isn't enough: a text carrying nothing but a constitution is refused as having
    // no fields.
    bool any = usable("entity_regs") || usable("entity_reg_manual_no") ||
               usable("entity_reg_manual_date");
    for (const FieldSpec& f : FIELDS)
        any = any || (f.key != "constitution" && usable(f.key));
    if (!any)
        return TextFillRefused{std::string(MSG_NO_FIELDS_DETECTED)};

    TextFill fill;
    PanelValues& v = fill.values;
    v = current;
    const std::string type = field_text(got, "constitution");
    // The type is changed only when the text names an accepted one, and it isn't counted in
    // `filled`. It must be settled before the registration box is written, because the lock there
    // depends on it.
    if (is_bidder_type(type)) {
        v.fields["constitution"] = type;
        apply_type_rules(v);
    }
    for (const FieldSpec& f : FIELDS) {
        if (f.key == "constitution" || !usable(f.key))
            continue;
        // The net worth goes through the decimal type, so the form gets a plain amount text that
        // firm_from_panel can convert again.
        v.fields[std::string(f.key)] = f.key == "net_worth"
                                           ? money_decimal(got.at("net_worth")).to_string()
                                           : field_text(got, f.key);
        ++fill.filled;
    }
    if (usable("entity_regs")) {
        // The lines replace the box; an Individual's box is locked again with them.
        v.entity_text = field_text(got, "entity_regs");
        v.entity_locked = type_view(v.field("constitution")).type == INDIVIDUAL;
        ++fill.filled;
    }
    if (usable("entity_reg_manual_no")) {
        v.manual_entity_no = field_text(got, "entity_reg_manual_no");
        ++fill.filled;
    }
    if (usable("entity_reg_manual_date")) {
        v.manual_entity_date = field_text(got, "entity_reg_manual_date");
        ++fill.filled;
    }
    // The fields were written without regard to type, so the rules run again: an Individual's
    // signatory and GSTIN from the text are emptied here. Imported registration lines stay because
    // their box is locked by now.
    apply_type_rules(v);
    fill.message = text_fill_message(fill.filled, read);
    return fill;
}

std::string export_file_name(const BidderRecord& firm) {
    std::string title = profile_title(firm);
    if (title.empty())
        title = "BIDDER_PROFILE";
    // The limit of 50 applies to the title alone; the extension is added afterwards and can't be
    // cut off.
    return clean_filename(title, 50) + ".txt";
}

bool clipboard_looks_like_bidder_text(std::string_view text) {
    // One line break is enough, whatever the text says; a single line needs "PAN:", and upper()
    // lets "pan:" match too.
    return text.find('\n') != std::string_view::npos ||
           upper(text).find("PAN:") != std::string::npos;
}

}  // namespace ovn::profiles
