#pragma once

// The bidder's documents read against the profile, as a tender committee
// reads the certificates against the forms: the PAN on the PAN card and on
// the GST certificate, the GSTIN, the Udyam number and enterprise name, the
// net worth and firm on the CA certificate, the firm on the letterhead, the
// Aadhaar's last four digits. Values are read with patterns over the text
// the analysis already extracted; a value that cannot be read is said to be
// unread, never guessed. The profile is never changed. Pure; never throws
// (apart from std::bad_alloc).

#include <string>
#include <vector>

#include "app/analysis/document_item.h"
#include "app/profiles/bidder_record.h"
#include "app/profiles/money.h"

namespace ovn::assembly {

// At most one "WARNING: {file}: ..." line per document whose values differ
// from the profile, and one "INFO: {file}: ... could not be read ..." line
// per document with values that could not be read, in the items' order.
// Documents of other types, and checks whose profile value is empty, give
// nothing.
std::vector<std::string> document_check_lines(const std::vector<analysis::DocumentItem>& bidder_items,
                                              const profiles::BidderRecord& firm);

namespace detail {

// Every PAN ("ABCDE1234F") printed in the text, in order, without repeats.
std::vector<std::string> pans_in(const std::string& text);
// Every GSTIN ("23ABCDE1234F1Z5") printed in the text.
std::vector<std::string> gstins_in(const std::string& text);
// Every Udyam number, written "UDYAM-MP-45-0012345" whatever its spacing.
std::vector<std::string> udyam_numbers_in(const std::string& text);
// The last four digits of every Aadhaar number printed in the text (masked
// or not; a 16-digit virtual ID is not one).
std::vector<std::string> aadhaar_last_fours_in(const std::string& text);
// Every rupee amount the text states after "Rs", "INR" or the rupee sign,
// with "lakh" and "crore" applied.
std::vector<profiles::Money> rupee_amounts_in(const std::string& text);
// The net worth figures a CA certificate states: the amounts after the
// words "net worth", else every amount of the text.
std::vector<profiles::Money> net_worth_amounts_in(const std::string& text);
// A firm's name reduced for comparison: upper case, "&" as AND, "M/s"
// dropped, PVT and LTD written out, then squashed.
std::string name_key(const std::string& name);

}  // namespace detail

}  // namespace ovn::assembly
