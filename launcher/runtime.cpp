/*
 * Tries the runtime folder names in order and returns the first interpreter path that stat can
 * read; a dangling symbolic link counts as absent.
 */
#include "launcher/runtime.h"

#include <sys/stat.h>

namespace ovn::launcher {

std::optional<std::filesystem::path> find_runtime(const std::filesystem::path& package_dir) {
    for (const char* folder : RUNTIME_FOLDERS) {
        std::filesystem::path candidate = package_dir / folder / RUNTIME_INTERPRETER;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0)
            return candidate;
    }
    return std::nullopt;
}

}  // namespace ovn::launcher
