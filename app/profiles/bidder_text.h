#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/profiles/bidder_record.h"

// Bidder details as plain text: the notes operators pass around (often with
// portal logins in them) read into a partial record, and a record written in
// the grammar that reading accepts.
namespace ovn::profiles {

struct BidderTextResult {
    // Only the fields found, plus "constitution" always; "net_worth" is a number.
    BidderRecord fields = BidderRecord::object();
    // Lines dropped unread: portal IDs, passwords, vendor codes, profile lines;
    // and UDIN lines. Their values are never kept.
    int ignored_credentials = 0;
    int ignored_udin = 0;
};

// Reads a bidder text. `current_constitution` is the type the panel shows:
// the fallback type, and it decides one header form. Never throws; invalid
// UTF-8 and a leading byte-order mark are tolerated.
BidderTextResult parse_bidder_text_blob(std::string_view text,
                                        std::string_view current_constitution = "Proprietorship");

// Writes a record as bidder text ending with one line break.
std::string bidder_profile_to_text(const BidderRecord& firm);

// "Ignored and NOT saved for safety: 2 credential line(s), UDIN." for a
// reading that dropped lines; empty when none was dropped.
std::string ignored_lines_note(const BidderTextResult& read);

// A whole record from a text read on its own (no panel to merge into): every
// field present, the read values over empty ones, with the panel's rules for
// the type (an Individual has no signatory or GSTIN; a proprietorship without
// a proprietor name signs under the firm name).
BidderRecord bidder_record_from_text(const BidderTextResult& read);

inline constexpr std::string_view MSG_NO_FIELDS_DETECTED =
    "No bidder profile fields could be detected from this text.";

struct BidderTextMerge {
    BidderRecord record;              // the record with the text's fields in it
    std::vector<std::string> filled;  // keys the text supplied, counted as filled
    std::vector<std::string> changed;  // field and registration keys now different
};

// Parse & Fill on a record instead of the panel: the text's usable fields
// (neither empty nor zero) and its registration values replace the record's,
// a bidder type read replaces the record's type, the type rules run, and every
// other key keeps its value. Read `read` with the record's own type as the
// current constitution. Nothing when the text carries no usable field but the
// type (MSG_NO_FIELDS_DETECTED).
std::optional<BidderTextMerge> merge_bidder_text(const BidderRecord& current,
                                                 const BidderTextResult& read);

// The field keys (FIELDS order), then the registration keys, whose values
// differ between the two records; an absent value counts as empty.
std::vector<std::string> changed_fields(const BidderRecord& before, const BidderRecord& after);

}  // namespace ovn::profiles
