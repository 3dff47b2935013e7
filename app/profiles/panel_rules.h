#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/profiles/bidder_record.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_store.h"

// The profile panel's rules on plain values, so that the widgets only show
// and read them: the record built from the form and written back into it,
// the type and SLA rules, the saved-profile list with its search, and Parse &
// Fill of a bidder text.
namespace ovn::profiles {

inline constexpr std::string_view NEW_MANUAL_ENTRY = "New / Manual Entry";

inline constexpr std::string_view MSG_PASTE_FIRST = "Paste text or load a .txt file first.";
inline constexpr std::string_view MSG_TEXT_IMPORT_DONE =
    "Text import completed - review fields before Save / Generate.";
inline constexpr std::string_view MSG_EXPORT_NEEDS_NAME =
    "Fill or load a bidder profile first, then export it.";

// What the form holds, as text.
struct PanelValues {
    std::map<std::string, std::string, std::less<>> fields;  // by FIELDS key
    std::string entity_text;       // the registration box
    bool entity_locked = false;    // the box is read-only (an Individual's "NA")
    std::string manual_entity_no;  // no input on screen; set by load and import
    std::string manual_entity_date;

    std::string field(std::string_view key) const;
};

// A form as it is at start-up: every field empty, the type "Proprietorship".
PanelValues initial_panel_values();

// The record built from the form (get_firm).
BidderRecord firm_from_panel(const PanelValues& values);

// A record written into the form (apply_firm): the registration box
// unlocked with the record's lines, then the type rules.
PanelValues panel_values_from_firm(const BidderRecord& firm);

// Labels and enabled inputs for a type text; a text that is no bidder type
// counts as Proprietorship.
struct TypeView {
    std::string type;  // the bidder type the rules used
    std::string firm_label;
    std::string proprietor_label;
    std::string address_label;
    std::string gstin_label;
    bool signatory_and_gstin_enabled = true;
};
TypeView type_view(std::string_view type_text);

// The Bidder Details form's label of the field `key` for a bidder of
// `type_text` (the type's own names for the firm, signatory, address and
// GSTIN, else the field's label); `key` itself for a key the form lacks.
std::string field_label_for_type(std::string_view key, std::string_view type_text);

// The empty required fields of `firm` (missing_profile_fields) by the labels
// the operator sees on the form.
std::vector<std::string> missing_profile_field_labels(const BidderRecord& firm);

// The type rules on the form's values: an Individual's signatory and GSTIN
// are emptied and its registration box shows a locked "NA" (a box already
// locked keeps its content); any other type unlocks the box and empties an
// Individual's "NA" from it.
void apply_type_rules(PanelValues& values);

// The SLA names entry is open only for the answer "yes" (any case).
bool sla_names_enabled(std::string_view yesno);

// --- saved-profile list ----------------------------------------------------

struct ProfileChoices {
    // NEW_MANUAL_ENTRY, then one entry per stored record in A-Z order.
    std::vector<std::string> entries;
    std::map<std::string, std::string, std::less<>> keys;  // entry to storage key
};
ProfileChoices profile_choices(const ProfileDb& db);

// The entries containing every typed word (case-insensitive); the whole list
// for an empty text, NEW_MANUAL_ENTRY, or when nothing matches.
std::vector<std::string> filter_profile_entries(const std::vector<std::string>& all,
                                                std::string_view typed);

// The entry Enter applies: the typed entry itself, else the only profile the
// shown list holds; nothing otherwise.
std::optional<std::string> entry_for_return(std::string_view typed,
                                            const std::vector<std::string>& shown,
                                            const ProfileChoices& choices);

// The text the drop-down keeps when it loses the focus: an unfinished search
// goes back to the entry last applied.
std::string entry_after_focus_out(std::string_view typed, const ProfileChoices& choices,
                                  std::string_view last_applied);

// --- bidder text -------------------------------------------------------------

struct TextFill {
    PanelValues values;            // the form after the fill
    int filled = 0;                // fields counted as filled
    std::string message;           // the information box
};
struct TextFillRefused {
    std::string warning;  // MSG_PASTE_FIRST or MSG_NO_FIELDS_DETECTED
};

// Parse & Fill: reads `text` with the form's type and writes only the usable
// fields it carries (neither empty nor zero), the registration lines and the
// manual registration number and date into the form; every other value stays.
// A refusal leaves the form as it was.
std::variant<TextFill, TextFillRefused> parse_and_fill(const PanelValues& current,
                                                       std::string_view text);

// The file name Export proposes: the profile title made file-safe, at most 50
// characters, with ".txt".
std::string export_file_name(const BidderRecord& firm);

// Whether the import window starts with the clipboard's text: it looks like
// bidder details (a line break, or "PAN:" in any case).
bool clipboard_looks_like_bidder_text(std::string_view text);

}  // namespace ovn::profiles
