/*
 * Checks Ed25519 signatures held in memory and hashes files with SHA-256, both through OpenSSL's
 * EVP interface. Verification answers every failure, including a failed allocation, with false,
 * while hashing reports failures by throwing. A file's bytes go from the descriptor through one
 * reused buffer into a running digest, which becomes text only after end of file. Small owner
 * types release keys, contexts and descriptors on each return or throw.
 */
#include "launcher/crypto.h"

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace ovn::launcher {
namespace {

struct PkeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

const unsigned char* bytes(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// The error number comes in by value, so building the message text cannot overwrite it.
[[noreturn]] void throw_file_error(const char* op, const std::filesystem::path& path, int err) {
    throw std::system_error(err, std::generic_category(), std::string(op) + " " + path.string());
}

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 is not available");
    }
    void update(const void* data, size_t size) {
        if (EVP_DigestUpdate(ctx_.get(), data, size) != 1)
            throw std::runtime_error("SHA-256 update failed");
    }
    // Finalizing ends the digest: call this once, after the last update.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), digest, &size) != 1)
            throw std::runtime_error("SHA-256 final failed");
        static const char HEX[] = "0123456789abcdef";
        std::string out;
        for (unsigned i = 0; i < size; ++i) {
            // The high half goes first: byte 0x3C becomes "3", then "c".
            out += HEX[digest[i] >> 4];
            out += HEX[digest[i] & 0xF];
        }
        return out;
    }

private:
    MdCtxPtr ctx_;
};

}  // namespace

bool ed25519_verify(std::string_view public_key, std::string_view signature,
                    std::string_view message) {
    if (public_key.size() != ED25519_PUBLIC_KEY_SIZE || signature.size() != ED25519_SIGNATURE_SIZE)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, bytes(public_key), public_key.size()));
    if (!key)
        return false;
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx)
        return false;
    // A null digest selects pure Ed25519.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Failure may be 0 or a negative number, so a plain truth test would accept some errors as
    // valid signatures.
    return EVP_DigestVerify(ctx.get(), bytes(signature), signature.size(), bytes(message),
                            message.size()) == 1;
}

std::string sha256_file_hex(const std::filesystem::path& path) {
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        throw_file_error("open", path, errno);
    (void)::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n < 0) {
            // A signal interrupted the read before any data arrived; trying again loses nothing.
            if (errno == EINTR)
                continue;
            throw_file_error("read", path, errno);
        }
        // An empty file gets here on the first read and yields the digest of zero bytes.
        if (n == 0)
            break;
        // A read may fill only part of the buffer; bytes past n are left over from earlier rounds.
        sha.update(buffer.data(), static_cast<size_t>(n));
    }
    return sha.hex();
}

}  // namespace ovn::launcher
