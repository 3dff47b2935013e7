#pragma once

// Whether bids can be written where the operator asked, checked before a
// run and again when a write fails, so that a full disk or a read-only
// folder is reported as what it is.

#include <filesystem>
#include <string>

namespace ovn::assembly {

// A disk with less free space than this cannot hold a bid.
inline constexpr long long MIN_FREE_OUTPUT_BYTES = 64LL << 20;

// Empty when a file can be created and written in `folder` (made when
// missing) and its disk has MIN_FREE_OUTPUT_BYTES free, else the
// operator's message naming the folder. Never throws but std::bad_alloc.
std::string output_folder_problem(const std::filesystem::path& folder);

// After writing `file` failed with `failure`: an OutputWriteError naming
// the file and the folder's or disk's fault when there is one; otherwise
// nothing happens (the failure is the file's own). Throws OutputWriteError.
void throw_if_output_fault(const std::filesystem::path& file, const std::string& failure);

// Flushes `file` to the disk, as the JSON files are before their rename.
// Throws OutputWriteError naming the file.
void sync_to_disk(const std::filesystem::path& file);

}  // namespace ovn::assembly
