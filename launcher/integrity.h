#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ovn::launcher {

constexpr const char* MANIFEST_FILE = "integrity_manifest.json";
constexpr const char* SIGNATURE_FILE = "integrity_manifest.sig";
constexpr const char* BUILD_STAMP_FILE = "build.txt";

struct IntegrityResult {
    bool ok = false;
    std::string message;  // the failure text; empty on success
};

// Checks the package folder against its signed manifest: the signature over
// the manifest's exact bytes with `public_key`, the required entries
// `launcher_name` and "build.txt", then the SHA-256 of every listed file.
// Returns the first failure's text. Reads only; never throws (other than
// std::bad_alloc).
IntegrityResult verify_integrity(const std::filesystem::path& package_dir,
                                 std::string_view launcher_name, std::string_view public_key);

}  // namespace ovn::launcher
