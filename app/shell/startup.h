#pragma once

#include <filesystem>

namespace ovn::shell {

// The data folder and the assets folder of this run, computed once at start-up.
struct AppFolders {
    std::filesystem::path data_root;  // DATA_ROOT
    std::filesystem::path sign_dir;   // SIGN_DIR, "signatures" below it
    std::filesystem::path asset_dir;  // ASSET_DIR
};

// Computes the data folder and creates its "signatures" sub-folder with every
// missing parent; computes the assets folder for a program in `program_dir`.
// Throws std::filesystem::filesystem_error when the folder cannot be created.
AppFolders prepare_app_folders(const std::filesystem::path& program_dir);

// Removes LD_LIBRARY_PATH and QT_PLUGIN_PATH from this process's environment
// when they point into `runtime_dir` (the package's private runtime that the
// launcher started us from), so programs we start later (browser, file
// manager, print viewer) use the system's own libraries. The libraries of this
// process are already resolved by then. Returns whether anything was removed.
// Call once at start-up, before any worker thread exists. Never throws.
bool forget_private_runtime(const std::filesystem::path& runtime_dir);

// The folder of the running program (from /proc/self/exe), or the current
// folder when that cannot be read. Never throws.
std::filesystem::path program_folder();

}  // namespace ovn::shell
