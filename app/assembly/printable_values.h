#pragma once

// Values the bid cannot print as themselves: characters neither Helvetica's
// Windows-1252 nor the shipped Unicode font can draw, which the bid shows
// as "?". Reads the Unicode font once; otherwise pure.

#include <string>
#include <vector>

#include "app/assembly/generation_state.h"

namespace ovn::assembly {

// One "WARNING: ..." line per profile field, and per district or LSK name
// of the RFPs given, holding such characters; first a line when the
// Unicode font itself is missing and a value needs it.
std::vector<std::string> unprintable_value_lines(const profiles::BidderRecord& firm,
                                                 const std::vector<const ReviewedRfp*>& rfps);

}  // namespace ovn::assembly
