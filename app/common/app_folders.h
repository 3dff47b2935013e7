#pragma once

#include <filesystem>

namespace ovn {

// The machine's data folder: the first of PROGRAMDATA, LOCALAPPDATA that is set
// and non-empty, else the home folder; below it "OVN/Orvane Suite/Data".
// Only computes the path; creates nothing. Never throws.
std::filesystem::path data_root();

// The assets folder: OVN_ASSET_DIR when set and non-empty, else "assets" beside
// the program (`program_dir`). Never throws.
std::filesystem::path asset_dir(const std::filesystem::path& program_dir);

}  // namespace ovn
