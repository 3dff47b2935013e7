#include "app/shell/startup.h"

#include <system_error>

#include "app/common/app_folders.h"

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
    return f;
}

std::filesystem::path program_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path())
        return exe.parent_path();
    const auto cwd = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path(".") : cwd;
}

}  // namespace ovn::shell
