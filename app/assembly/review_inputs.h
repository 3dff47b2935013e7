#pragma once

// The review of the inputs in one call per side, for callers without a
// window: the review session's analysis run to its end on the calling thread.

#include <filesystem>
#include <vector>

#include "app/assembly/generation_state.h"

namespace ovn::assembly {

// Analyses the tender side (files, and the PDFs below folders) into `state`:
// items, RFP list with the automatic ticks, file count and tender root.
// Never throws for an unreadable file.
void review_tender(ReviewState& state, const std::vector<std::filesystem::path>& paths,
                   const ProgressFn& progress);

// The same for the bidder side (items carry their upload index).
void review_bidder(ReviewState& state, const std::vector<std::filesystem::path>& paths,
                   const ProgressFn& progress);

}  // namespace ovn::assembly
