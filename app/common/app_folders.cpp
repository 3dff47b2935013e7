/*
 * Works out the data and asset folders from environment variables, with a fallback for each. Both
 * functions treat an empty variable as unset and only build a path, without checking that it
 * exists.
 */
#include "app/common/app_folders.h"

#include <cstdlib>
#include <string>

#include <pwd.h>
#include <unistd.h>

namespace ovn {
namespace {

const char* non_empty_env(const char* name) {
    const char* v = std::getenv(name);
    return (v != nullptr && *v != '\0') ? v : nullptr;
}

std::filesystem::path home_folder() {
    if (const char* h = non_empty_env("HOME"))
        return h;
    // Reached when HOME is unset or empty; the user database is asked next, and the current folder
    // is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
        return pw->pw_dir;
    }
    return std::filesystem::path(".");
}

}  // namespace

std::filesystem::path data_root() {
    std::filesystem::path base;
    if (const char* pd = non_empty_env("PROGRAMDATA")) {
        base = pd;
    } else if (const char* la = non_empty_env("LOCALAPPDATA")) {
        base = la;
    } else {
        base = home_folder();
    }
    return base / "OVN" / "Orvane Suite" / "Data";
}

std::filesystem::path asset_dir(const std::filesystem::path& program_dir) {
    if (const char* a = non_empty_env("OVN_ASSET_DIR"))
        return a;
    return program_dir / "assets";
}

}  // namespace ovn
