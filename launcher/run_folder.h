#pragma once

#include <filesystem>
#include <string_view>

namespace ovn::launcher {

constexpr const char* RUN_FOLDER_PREFIX = "OVN_Orvane_2445_";

// A fresh folder "OVN_Orvane_2445_<random number>" in the system's temporary
// folder (in XDG_RUNTIME_DIR when the temporary folder is mounted noexec),
// created exclusively with mode 0700. The folder and everything in it is
// removed when the object is destroyed; removal failures are ignored.
class RunFolder {
public:
    // Throws std::system_error with the system's text, or std::runtime_error
    // when no folder allows the application to run.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Creates or truncates `path` with mode 0600 and writes `data`. Throws
// std::system_error naming the operation and the path.
void write_private_file(const std::filesystem::path& path, std::string_view data);

}  // namespace ovn::launcher
