/*
 * Settles the folders a run works in and cleans the environment its child processes inherit. The
 * program folder is found first, as it is the input to both other steps. The folders are prepared
 * before the application object exists, while the environment is cleaned only after Qt has
 * computed its library paths from it.
 */
#include "app/shell/startup.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "app/common/app_folders.h"
#include "app/common/work_folder.h"

namespace ovn::shell {

AppFolders prepare_app_folders(const std::filesystem::path& program_dir) {
    AppFolders f;
    f.data_root = ovn::data_root();
    f.sign_dir = f.data_root / "signatures";
    std::filesystem::create_directories(f.sign_dir);
    // create_directories reports success for an existing non-folder in some cases.
    if (!std::filesystem::is_directory(f.sign_dir)) {
        throw std::filesystem::filesystem_error("data folder is not a folder", f.sign_dir,
                                                std::make_error_code(std::errc::not_a_directory));
    }
    f.asset_dir = ovn::asset_dir(program_dir);
    // Working files a killed run left in the data folder and its backups.
    for (const std::filesystem::path& dir : {f.data_root, f.data_root / "AutoBackup"})
        remove_stale_leftovers(dir, is_program_leftover, STALE_LEFTOVER_AGE);
    return f;
}

namespace {

// Compares text only, without resolving links. Against "/opt/a", "/opt/a/lib" gives "lib" and is
// inside, while "/opt/b" gives "../b" and is outside. The folder itself gives "." and counts as
// inside.
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto p = path.lexically_normal();
    const auto f = folder.lexically_normal();
    const auto rel = p.lexically_relative(f);
    return !rel.empty() && *rel.begin() != "..";
}

}  // namespace

bool forget_private_runtime(const std::filesystem::path& runtime_dir) {
    if (runtime_dir.empty())
        return false;
    bool removed = false;
    for (const char* name : {"LD_LIBRARY_PATH", "QT_PLUGIN_PATH"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0' && is_inside(value, runtime_dir)) {
            ::unsetenv(name);
            removed = true;
        }
    }
    return removed;
}

std::filesystem::path program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
        return exe.parent_path();
    // A successful call clears the earlier error in ec, so the check below concerns this call
    // alone.
    const auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : cwd;
}

}  // namespace ovn::shell
