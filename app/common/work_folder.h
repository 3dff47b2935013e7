#pragma once

// The process's private working folder, for the files it makes from outside
// pictures (converted receipts, normalised signatures). A fixed folder in the
// shared temporary folder could be made first, or filled with links, by
// another user of the machine; this one is made fresh with mkdtemp, is
// readable by its owner only, and goes when the process ends.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

namespace ovn {

// The folder, made on first use: "orvane-work-{pid}-XXXXXX", mode 0700, in
// the user's runtime folder (XDG_RUNTIME_DIR) when it is the user's own and
// closed to others, else the user's cache folder, else the temporary
// folder. Removed with everything in it when the process ends; folders of
// runs that ended without removing theirs are removed when it is made.
// Throws std::system_error naming the folder when none can be made.
std::filesystem::path private_work_folder();

// `name` inside the private working folder, made (mode 0700) when missing.
// Throws std::system_error.
std::filesystem::path private_work_subfolder(std::string_view name);

// Where the private working folder is made (see above). Never throws.
std::filesystem::path private_work_parent();

// Removes the working folders left in `parent` by runs of this program that
// have ended (their process no longer exists); only folders of the calling
// user, never through a link. Returns how many were removed. Never throws.
int remove_stale_work_folders(const std::filesystem::path& parent);

// Removes from `folder` the working files and folders a killed run left:
// entries whose name `ours` accepts, last changed at least `min_age` ago
// (a run at work now keeps changing its own), of the calling user, never
// through a link. Returns how many were removed. Never throws.
int remove_stale_leftovers(const std::filesystem::path& folder,
                           const std::function<bool(std::string_view)>& ours,
                           std::chrono::seconds min_age);

// A working file or folder that this program's runs make beside their
// outputs and backups: ".ovn_flatten_*" folders, bid working files
// ("*_TECHNICAL_BID.pdf.*tmp*", ".*.tmp.pdf", "*.flattening.tmp") and
// backup or JSON working files ("*.ovnbackup.tmp", "*.json.tmp").
bool is_program_leftover(std::string_view name);

// How old a leftover must be before it counts as stale.
inline constexpr std::chrono::seconds STALE_LEFTOVER_AGE{2 * 60 * 60};

}  // namespace ovn
