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

// Reads the signature's file to see that it can be drawn and the Unicode
// font to see which characters it holds; otherwise pure.
std::vector<ReadinessLine> readiness_lines(const ReviewState& state);

}  // namespace ovn::assembly
