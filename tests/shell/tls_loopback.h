/*
 * Creating a certificate object writes two PEM files, and a server given that object loads them
 * while it is being constructed. Each server listens on its own thread on a port picked at run
 * time, so its address comes from url() once the constructor returns. redirect_to() takes any
 * address, such as the url() of a second server with another scheme, and must be called before
 * requests start. Errors in making the certificate are thrown as std::runtime_error.
 */
#pragma once

// Loopback servers that answer one path with a redirect: plain and TLS (with
// a self-signed certificate for 127.0.0.1 made on the spot), for tests of how
// the update check follows redirects.

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace ovn::test {

// A self-signed certificate for the address 127.0.0.1 and its key, as PEM
// files in `dir`.
struct LoopbackCertificate {
    std::filesystem::path cert;
    std::filesystem::path key;

    explicit LoopbackCertificate(const std::filesystem::path& dir)
        : cert(dir / "loopback_cert.pem"), key(dir / "loopback_key.pem") {
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
            EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
        std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
        if (!pkey || !x509)
            throw std::runtime_error("no key or certificate");
        X509* x = x509.get();
        // X.509 versions count from zero, so 2 means version 3, the one that allows the extensions
        // added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from an hour ago to an hour ahead, which tolerates small clock differences.
        X509_gmtime_adj(X509_getm_notBefore(x), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, pkey.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equals subject, as a self-signed certificate requires.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        // Each entry splits at its first '=': the second gives the name "basicConstraints" and the
        // value "critical,CA:TRUE".
        for (const char* ext : {"subjectAltName=IP:127.0.0.1", "basicConstraints=critical,CA:TRUE"}) {
            const std::string text = ext;
            const auto eq = text.find('=');
            X509_EXTENSION* e = X509V3_EXT_conf(nullptr, &ctx, text.substr(0, eq).c_str(),
                                                text.substr(eq + 1).c_str());
            if (e == nullptr)
                throw std::runtime_error("certificate extension " + text);
            // X509_add_ext stores a copy, so the original is still ours to free; -1 appends.
            X509_add_ext(x, e, -1);
            X509_EXTENSION_free(e);
        }
        // Signing comes last because the signature covers all the fields and extensions set above.
        if (X509_sign(x, pkey.get(), EVP_sha256()) == 0)
            throw std::runtime_error("cannot sign the certificate");
        write(cert, [&](FILE* f) { return PEM_write_X509(f, x); });
        write(key, [&](FILE* f) {
            // With no cipher or passphrase the key is written unencrypted, so it loads without a
            // prompt.
            return PEM_write_PrivateKey(f, pkey.get(), nullptr, nullptr, 0, nullptr, nullptr);
        });
    }

private:
    template <typename Fn>
    static void write(const std::filesystem::path& path, Fn fn) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (f == nullptr)
            throw std::runtime_error("cannot write " + path.string());
        // The result is checked only after fclose, so a failed write still closes the file.
        const int ok = fn(f);
        std::fclose(f);
        if (ok == 0)
            throw std::runtime_error("cannot write " + path.string());
    }
};

// Serves `body` at "/version.json" and a 302 to `location` at "/moved".
// With a certificate it speaks TLS.
class RedirectServer {
public:
    explicit RedirectServer(std::string body, const LoopbackCertificate* tls = nullptr)
        : body_(std::move(body)),
          server_(tls != nullptr ? std::make_unique<httplib::SSLServer>(tls->cert.c_str(),
                                                                        tls->key.c_str())
                                 : std::make_unique<httplib::Server>()),
          scheme_(tls != nullptr ? "https" : "http") {
        server_->Get("/version.json", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_content(body_, "application/json");
        });
        server_->Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_redirect(location_, 302);
        });
        // Binding before the thread starts fixes the port for url().
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // Hold the caller until the server is accepting, so that an immediate request or stop()
        // finds it running.
        while (!server_->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RedirectServer() {
        // stop() makes listen_after_bind() return; without it join() would block.
        server_->stop();
        thread_.join();
    }
    // The handlers and the thread capture this, so the object must stay at one address.
    RedirectServer(const RedirectServer&) = delete;
    RedirectServer& operator=(const RedirectServer&) = delete;

    // Set before the first request.
    void redirect_to(std::string location) { location_ = std::move(location); }
    std::string url(const std::string& path) const {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Counts both paths together: following "/moved" to this server's own "/version.json" adds 2.
    int hits() const { return hits_; }

private:
    std::string body_;
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::string location_;
    int port_ = 0;
    // Atomic because handlers increment it on server threads while the test reads it.
    std::atomic<int> hits_{0};
    std::thread thread_;
};

}  // namespace ovn::test
