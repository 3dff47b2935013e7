#include "app/live/portal_url.h"

#include <curl/curl.h>

#include <memory>

namespace ovn::live {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlStringDeleter {
    void operator()(char* s) const { curl_free(s); }
};

}  // namespace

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
