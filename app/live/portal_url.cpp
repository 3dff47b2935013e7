/*
 * Compares and resolves web addresses with libcurl's URL parser, and percent-encodes text.
 * is_portal_address breaks both addresses into scheme, host and port through web_address and
 * compares the parts; absolute_url joins a link to its page. A failure to parse shows up as false
 * or as the unchanged link.
 */
#include "app/live/portal_url.h"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <tuple>

#include "app/common/text.h"

namespace ovn::live {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};

struct WebAddress {
    std::string scheme, host, port;
};

// Scheme, host and port (the scheme's default when none is written), lower
// case; nothing for an address that is not absolute http(s).
std::optional<WebAddress> web_address(const std::string& url) {
    // Without flags, libcurl refuses an address that has no scheme, so a relative link gives
    // nothing.
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    WebAddress a;
    for (auto [part, out, flags] : {std::tuple{CURLUPART_SCHEME, &a.scheme, 0u},
                                    std::tuple{CURLUPART_HOST, &a.host, 0u},
                                    std::tuple{CURLUPART_PORT, &a.port,
                                               static_cast<unsigned>(CURLU_DEFAULT_PORT)}}) {
        char* raw = nullptr;
        if (curl_url_get(u.get(), part, &raw, flags) != CURLUE_OK)
            return std::nullopt;
        // libcurl allocated this string; the owner frees it even if the copy throws.
        std::unique_ptr<char, CurlStringDeleter> value(raw);
        *out = value.get();
        *out = lower_ascii(*out);
    }
    if (a.scheme != "http" && a.scheme != "https")
        return std::nullopt;
    return a;
}

}  // namespace

bool is_portal_address(const std::string& url, const std::string& portal) {
    const auto target = web_address(url);
    const auto own = web_address(portal);
    if (!target || !own)
        return false;
    if (own->scheme == "https" && target->scheme != "https")
        return false;
    return target->host == own->host && target->port == own->port;
}

std::string absolute_url(const std::string& base, const std::string& href) {
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    if (!u)
        return href;
    constexpr unsigned int flags = CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE;
    if (curl_url_set(u.get(), CURLUPART_URL, base.c_str(), flags) != CURLUE_OK)
        return href;
    if (curl_url_set(u.get(), CURLUPART_URL, href.c_str(), flags) != CURLUE_OK)
        return href;
    char* raw = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &raw, 0) != CURLUE_OK)
        return href;
    std::unique_ptr<char, CurlStringDeleter> out(raw);
    return std::string(out.get());
}

std::string percent_encode(std::string_view value) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : value) {
        // A plain char may be negative for bytes above 127, which would make the table index
        // negative. A space becomes %20.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '.' || c == '-' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace ovn::live
