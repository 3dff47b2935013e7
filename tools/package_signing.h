#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ovn::packaging {

// An Ed25519 key pair: the private key as PKCS#8 PEM text, the public key as
// its 32 raw bytes.
struct KeyPair {
    std::string private_pem;
    std::string public_raw;
};

KeyPair generate_key_pair();

// Writes the private key with mode 0600 and the raw public key. Throws
// std::system_error.
void write_key_pair(const KeyPair& keys, const std::filesystem::path& private_path,
                    const std::filesystem::path& public_path);

// The 64-byte pure Ed25519 signature of `message`. Throws std::runtime_error
// when the PEM text is not an Ed25519 private key.
std::string sign_bytes(std::string_view private_pem, std::string_view message);

// The raw public half of a PEM private key.
std::string public_key_of(std::string_view private_pem);

// The manifest text for every regular file below `package_dir` (the manifest
// and its signature excepted): {"files": {"relative/path": "sha256 hex"}},
// names with "/" separators, sorted.
std::string build_manifest(const std::filesystem::path& package_dir);

// Writes "integrity_manifest.json" and "integrity_manifest.sig" (Base64 of the
// signature and a line feed) into `package_dir`.
void sign_package(const std::filesystem::path& package_dir, std::string_view private_pem);

}  // namespace ovn::packaging
