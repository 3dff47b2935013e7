#pragma once

#include <filesystem>
#include <optional>

namespace ovn::launcher {

// The private runtime's interpreter program: the dynamic loader shipped in the
// runtime folder beside the shared libraries and Qt plugins the application
// loads. It runs the application file, which is written without execute
// permission.
constexpr const char* RUNTIME_INTERPRETER = "ld-linux-x86-64.so.2";
constexpr const char* RUNTIME_FOLDERS[] = {"runtime", "runtime_build_x86"};

// The interpreter in "runtime", then in "runtime_build_x86": the first path
// whose status can be read (a folder of that name would also do).
std::optional<std::filesystem::path> find_runtime(const std::filesystem::path& package_dir);

}  // namespace ovn::launcher
