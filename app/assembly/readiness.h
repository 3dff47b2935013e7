#pragma once

// The readiness check: what is ready and what is wrong or missing before
// a bid is generated, as lines with their text styles. Pure.

#include <string>
#include <vector>

#include "app/assembly/generation_state.h"

namespace ovn::assembly {

struct ReadinessLine {
    std::string text;
    std::string style;  // "head", "ok", "bad" or "rfpdetail"
    bool operator==(const ReadinessLine&) const = default;
};

// `signature_file_exists` is whether the chosen signature's file is there
// now (the caller looks, so that this stays pure).
std::vector<ReadinessLine> readiness_lines(const ReviewState& state, bool signature_file_exists);

// "{i}. {district} | {lsk} | Ref: {ref} | Date: {date}[ | Category: {category}]".
std::string rfp_detail_line(int i, const analysis::RfpRecord& rfp);

}  // namespace ovn::assembly
