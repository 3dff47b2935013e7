#pragma once

#include <string>
#include <string_view>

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

}  // namespace ovn::profiles
