#pragma once

#include <filesystem>
#include <vector>

namespace ovn::analysis {

// Every file under `folder` (and its sub-folders) whose name ends in ".pdf"
// in any letter case, sorted, without duplicates. Sub-folders named
// FINAL_OUTPUT (any case) are not entered. Unreadable folders are skipped.
std::vector<std::filesystem::path> collect_pdfs(const std::filesystem::path& folder);

}  // namespace ovn::analysis
