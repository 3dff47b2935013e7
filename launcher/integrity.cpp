#include "launcher/integrity.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/common/atomic_file.h"
#include "launcher/base64.h"
#include "launcher/crypto.h"
#include "launcher/runtime.h"

namespace ovn::launcher {
namespace {

using ManifestFiles = std::vector<std::pair<std::string, std::string>>;

struct CheckFailure {
    std::string message;
};

std::string_view trim_white_space(std::string_view s) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The "files" map of the manifest; its member name is matched without regard
// to letter case, and a missing or null member is an empty list. Throws the
// JSON reader's own error.
ManifestFiles parse_manifest_files(const std::string& manifest) {
    const auto doc = nlohmann::json::parse(manifest);
    // Anything but an object fails with the reader's own type error.
    if (!doc.is_object())
        (void)doc.get<nlohmann::json::object_t>();
    ManifestFiles files;
    for (const auto& [key, value] : doc.items()) {
        if (!equals_ignoring_case(key, "files") || value.is_null())
            continue;
        for (const auto& [name, digest] : value.get<std::map<std::string, std::string>>()) {
            auto same = std::find_if(files.begin(), files.end(),
                                     [&](const auto& entry) { return entry.first == name; });
            if (same != files.end()) {
                same->second = digest;
            } else {
                files.emplace_back(name, digest);
            }
        }
    }
    return files;
}

bool has_entry(const ManifestFiles& files, std::string_view name) {
    return std::any_of(files.begin(), files.end(),
                       [&](const auto& entry) { return entry.first == name; });
}

bool is_rejected_path(const std::string& backslashed) {
    const bool drive = backslashed.size() >= 3 &&
                       std::isalpha(static_cast<unsigned char>(backslashed[0])) &&
                       backslashed[1] == ':' && backslashed[2] == '\\';
    return drive || backslashed.rfind("\\\\", 0) == 0 || backslashed == ".." ||
           backslashed.rfind("..\\", 0) == 0;
}

// The elements of a manifest entry (already with "\" separators) below the
// package folder, dropping "." and cancelling "name\..". Empty when the entry
// would leave the package folder.
std::optional<std::vector<std::string>> entry_parts(const std::string& backslashed) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= backslashed.size()) {
        size_t end = backslashed.find('\\', start);
        if (end == std::string::npos)
            end = backslashed.size();
        std::string part = backslashed.substr(start, end - start);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

std::string with_backslashes(std::string name) {
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

void check_listed_file(const std::filesystem::path& package_dir, const std::string& name,
                       const std::string& digest) {
    const std::string entry = with_backslashes(name);
    if (is_rejected_path(entry))
        throw CheckFailure{"Invalid manifest path"};
    const auto parts = entry_parts(entry);
    // An entry such as "a\..\..\x" would read outside the package folder.
    if (!parts)
        throw CheckFailure{"Invalid manifest path"};
    std::filesystem::path path = package_dir;
    for (const auto& part : *parts)
        path /= part;
    std::string actual;
    try {
        actual = sha256_file_hex(path);
    } catch (const std::system_error& e) {
        throw CheckFailure{e.what()};
    }
    if (!equals_ignoring_case(actual, digest))
        throw CheckFailure{"File integrity failed: " + name};
}

// The dynamic loader searches the runtime folder and sub-folders of it
// (glibc-hwcaps/..., tls, x86_64), and Qt scans its plugin folders there: a
// library dropped beside the signed ones would be loaded in their place. So
// every file below a runtime folder must be one the manifest lists.
void check_runtime_is_covered(const std::filesystem::path& package_dir,
                              const ManifestFiles& files) {
    namespace fs = std::filesystem;
    std::set<std::string> listed;
    for (const auto& [name, digest] : files) {
        // Every entry was joined in check_listed_file, so it has its parts.
        const auto parts = entry_parts(with_backslashes(name));
        std::string joined;
        for (const auto& part : parts.value())
            joined += (joined.empty() ? "" : "/") + part;
        listed.insert(std::move(joined));
    }
    std::set<std::string> unlisted;
    for (const char* folder : RUNTIME_FOLDERS) {
        const fs::path root = package_dir / folder;
        std::error_code ec;
        if (!fs::is_directory(root, ec))
            continue;
        try {
            for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it) {
                // Links are never followed: one not listed is itself unlisted.
                if (it->symlink_status().type() == fs::file_type::directory)
                    continue;
                const std::string relative =
                    it->path().lexically_relative(package_dir).generic_string();
                if (!listed.contains(relative))
                    unlisted.insert(relative);
            }
        } catch (const fs::filesystem_error& e) {
            throw CheckFailure{e.what()};
        }
    }
    if (!unlisted.empty())
        throw CheckFailure{"File not listed in integrity manifest: " + *unlisted.begin()};
}

void run_checks(const std::filesystem::path& package_dir, std::string_view launcher_name,
                std::string_view public_key) {
    std::string manifest;
    std::string signature_text;
    try {
        manifest = read_whole_file(package_dir / MANIFEST_FILE);
        signature_text = read_whole_file(package_dir / SIGNATURE_FILE);
    } catch (const std::system_error& e) {
        throw CheckFailure{e.what()};
    }
    std::string signature;
    try {
        signature = decode_base64(trim_white_space(signature_text));
    } catch (const Base64Error& e) {
        throw CheckFailure{e.what()};
    }
    if (public_key.size() != ED25519_PUBLIC_KEY_SIZE ||
        !ed25519_verify(public_key, signature, manifest)) {
        throw CheckFailure{"Package signature is invalid"};
    }
    ManifestFiles files;
    try {
        files = parse_manifest_files(manifest);
    } catch (const nlohmann::json::exception& e) {
        throw CheckFailure{e.what()};
    }
    for (const std::string_view required : {launcher_name, std::string_view(BUILD_STAMP_FILE)}) {
        if (!has_entry(files, required)) {
            throw CheckFailure{"Missing integrity entry: " + std::string(required)};
        }
    }
    for (const auto& [name, digest] : files)
        check_listed_file(package_dir, name, digest);
    check_runtime_is_covered(package_dir, files);
}

}  // namespace

IntegrityResult verify_integrity(const std::filesystem::path& package_dir,
                                 std::string_view launcher_name, std::string_view public_key) {
    try {
        run_checks(package_dir, launcher_name, public_key);
        return {true, {}};
    } catch (const CheckFailure& failure) {
        return {false, failure.message};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

}  // namespace ovn::launcher
