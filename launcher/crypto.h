#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ovn::launcher {

constexpr size_t ED25519_PUBLIC_KEY_SIZE = 32;
constexpr size_t ED25519_SIGNATURE_SIZE = 64;

// Ed25519 in its pure form (no pre-hashing, no context). False for a key or
// signature of the wrong size and for any signature that does not verify.
bool ed25519_verify(std::string_view public_key, std::string_view signature,
                    std::string_view message);

// SHA-256 of a file's bytes as 64 lower-case hex digits, read in chunks.
// Throws std::system_error naming the operation and the full path.
std::string sha256_file_hex(const std::filesystem::path& path);

}  // namespace ovn::launcher
