/*
 * Makes Ed25519 key pairs and signs package folders through OpenSSL. Signing turns the folder's
 * regular files into a JSON list of SHA-256 hashes, signs exactly that text, and stores the text
 * and the Base64 signature in the same folder. Private keys are passed as PEM text and parsed anew
 * for each use, so no state is kept between calls.
 */
#include "tools/package_signing.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include "app/common/atomic_file.h"
#include "launcher/base64.h"
#include "launcher/crypto.h"
#include "launcher/integrity.h"
#include "launcher/run_folder.h"

namespace ovn::packaging {
namespace {

// These deleters let unique_ptr free the OpenSSL objects on every way out, including the
// exceptions thrown below.
struct PkeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct BioDeleter {
    void operator()(BIO* p) const { BIO_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

PkeyPtr read_private_key(std::string_view pem) {
    // The BIO reads the caller's text in place without copying it, and the explicit length means
    // the view needs no terminating null.
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        throw std::runtime_error("out of memory");
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // PEM parsing accepts other key types too, while the fixed key and signature sizes used below
    // hold just for Ed25519.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key");
    return key;
}

std::string raw_public_key(EVP_PKEY* key) {
    std::string out(launcher::ED25519_PUBLIC_KEY_SIZE, '\0');
    // OpenSSL reads size as the room available and sets it to the length written, hence the second
    // comparison.
    size_t size = out.size();
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(out.data()), &size) !=
            1 ||
        size != out.size())
        throw std::runtime_error("cannot read the public key");
    return out;
}

}  // namespace

KeyPair generate_key_pair() {
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw std::runtime_error("Ed25519 key generation failed");
    PkeyPtr key(raw);
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM text is unencrypted and the file mode is its protection on
    // disk.
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("cannot encode the private key");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // data points into the BIO's own memory, so it is copied here before the BIO is freed.
    return {std::string(data, static_cast<size_t>(size)), raw_public_key(key.get())};
}

void write_key_pair(const KeyPair& keys, const std::filesystem::path& private_path,
                    const std::filesystem::path& public_path) {
    launcher::write_private_file(private_path, keys.private_pem);
    write_file_atomically(public_path, keys.public_raw);
}

std::string sign_bytes(std::string_view private_pem, std::string_view message) {
    PkeyPtr key = read_private_key(private_pem);
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    std::string signature(launcher::ED25519_SIGNATURE_SIZE, '\0');
    size_t size = signature.size();
    // The digest stays null because Ed25519 does its own hashing, and the message must go in as a
    // whole in one call.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != signature.size())
        throw std::runtime_error("Ed25519 signing failed");
    return signature;
}

std::string public_key_of(std::string_view private_pem) {
    return raw_public_key(read_private_key(private_pem).get());
}

std::string build_manifest(const std::filesystem::path& package_dir) {
    std::vector<std::filesystem::path> listed;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(package_dir)) {
        if (!entry.is_regular_file())
            continue;
        const auto relative = entry.path().lexically_relative(package_dir);
        // The whole relative path is compared, so a file of the same name in a subfolder is still
        // listed. Leaving these two out lets a signed folder be signed again with the same result.
        if (relative == launcher::MANIFEST_FILE || relative == launcher::SIGNATURE_FILE)
            continue;
        listed.push_back(relative);
    }
    // Directory order is unspecified and ordered_json keeps insertion order, so this sort fixes
    // the text. Paths compare part by part: "a/b" comes before "a.txt".
    std::sort(listed.begin(), listed.end());
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    for (const auto& relative : listed) {
        files[relative.generic_string()] = launcher::sha256_file_hex(package_dir / relative);
    }
    nlohmann::ordered_json manifest = {{"files", files}};
    return manifest.dump(2) + "\n";
}

void sign_package(const std::filesystem::path& package_dir, std::string_view private_pem) {
    // Both texts are ready before anything is written, so an unusable key leaves the folder's
    // existing manifest and signature as they were.
    const std::string manifest = build_manifest(package_dir);
    const std::string signature = sign_bytes(private_pem, manifest);
    write_file_atomically(package_dir / launcher::MANIFEST_FILE, manifest);
    write_file_atomically(package_dir / launcher::SIGNATURE_FILE,
                          launcher::encode_base64(signature) + "\n");
}

}  // namespace ovn::packaging
