#pragma once

// The tender and bidder sides read from files and folders, as the review
// of the inputs does it, for callers without a window.

#include <filesystem>
#include <vector>

#include "app/assembly/generation_state.h"

namespace ovn::assembly {

// Files and folders (their PDFs, sub-folders included) as one list of
// absolute paths of existing files, each once, in the order given.
std::vector<std::filesystem::path> input_files(const std::vector<std::filesystem::path>& paths);

// Analyses the tender side into `state`: items, RFP list with the automatic
// ticks, file count and tender root. Never throws for an unreadable file.
void review_tender(ReviewState& state, const std::vector<std::filesystem::path>& paths,
                   const ProgressFn& progress);

// The same for the bidder side (items carry their upload index).
void review_bidder(ReviewState& state, const std::vector<std::filesystem::path>& paths,
                   const ProgressFn& progress);

}  // namespace ovn::assembly
