/*
 * Fetches a small JSON version file over HTTP and turns it into an offer when it names a newer
 * version than the running one. The reply passes from the download into a size-limited buffer,
 * then through the JSON reader and the version comparison, and any step that fails ends the check
 * with an empty result. The network part and the reading part share no state, so a reply can be
 * read without a connection.
 */
#include "app/shell/update_check.h"

#include <algorithm>
#include <limits>
#include <memory>

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include "app/common/text.h"
#include "app/common/utf8.h"
#include "app/shell/shell_settings.h"

namespace ovn::shell {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::uint64_t saturating_number(std::string_view digits) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v = 0;
    for (const char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so v never wraps. With v = 1844674407370955161, a next digit 5
        // still fits and gives exactly the maximum, while a 6 returns the maximum early.
        if (v > (max - d) / 10)
            return max;
        v = v * 10 + d;
    }
    return v;
}

std::string trim(std::string_view s) {
    while (!s.empty() && is_ascii_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_ascii_space(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// A member's value as text: strings as they are, numbers in their written form;
// anything else has no text.
std::string member_text(const nlohmann::json& obj, const char* key) {
    // The key lookup needs obj to be a JSON object; read_version_reply checks that before calling.
    const auto it = obj.find(key);
    if (it == obj.end())
        return {};
    if (it->is_string())
        return trim(it->get<std::string>());
    if (it->is_number())
        return it->dump();
    return {};
}

// The page comes from outside: only a web address may be handed to the browser.
bool is_web_address(std::string_view url) {
    const std::string lower = lower_ascii(url.substr(0, 8));
    const bool web = lower.starts_with("https://") || lower.starts_with("http://");
    return web && url.find_first_of(" \t\r\n\"'<>") == std::string_view::npos;
}

// Case-insensitive test of a URL's scheme ("http" does not match "https://").
bool scheme_is(std::string_view url, std::string_view scheme) {
    // The 3 is the length of "://". This check also keeps the loop below within the bounds of url;
    // scheme itself must be given in lower case.
    if (url.size() < scheme.size() + 3 || url.substr(scheme.size(), 3) != "://")
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (lower_ascii(url[i]) != scheme[i])
            return false;
    }
    return true;
}

// Counts redirects, not requests: the loop in http_get_text runs for hops 0 to 5, so up to six
// requests are sent.
constexpr int MAX_REDIRECTS = 5;

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

struct Sink {
    std::string body;
    std::size_t limit = 0;
};

// Called by curl for each piece of a reply. Returning less than the piece's size makes the
// transfer fail, so an oversized reply counts as a failure and is never passed on cut short.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body.size() + n > sink->limit)
        return 0;  // aborts the transfer
    sink->body.append(data, n);
    return n;
}

bool curl_ready() {
    // The static is initialised once, even when several threads arrive together. A failed
    // initialisation is remembered too and not tried again.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

}  // namespace

// Non-digits only separate the numbers: "v2.4.48" gives (2, 4, 48), and "1.2.3.4.5" stops at (1,
// 2, 3, 4).
VersionTuple version_tuple(std::string_view version) {
    VersionTuple t;
    std::size_t i = 0;
    while (i < version.size() && t.size() < 4) {
        if (!is_digit(version[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < version.size() && is_digit(version[i]))
            ++i;
        t.push_back(saturating_number(version.substr(start, i - start)));
    }
    // Keeps the tuple from being empty, so a text without digits compares like "0".
    if (t.empty())
        t.push_back(0);
    return t;
}

bool version_is_newer(std::string_view candidate, std::string_view running) {
    // Numbers are compared, not text, so "2.10" is newer than "2.9". By the prefix rule "2.4.0" is
    // newer than "2.4".
    return version_tuple(candidate) > version_tuple(running);
}

std::optional<UpdateOffer> read_version_reply(std::string_view body,
                                              std::string_view running_version,
                                              std::string_view download_url) {
    // The last argument turns parse exceptions off; malformed JSON comes back as a discarded value
    // instead.
    const auto doc = nlohmann::json::parse(utf8_drop_invalid(body), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    UpdateOffer offer;
    offer.latest_version = member_text(doc, "version");
    if (offer.latest_version.empty() || !version_is_newer(offer.latest_version, running_version)) {
        return std::nullopt;
    }
    offer.url = member_text(doc, "url");
    // A missing or refused page does not cost the offer; only the address falls back.
    if (offer.url.empty() || !is_web_address(offer.url))
        offer.url = std::string(download_url);
    return offer;
}

UpdateCheckSettings default_update_check_settings() {
    UpdateCheckSettings s;
    s.version_file_url = std::string(OVN_VERSION_CHECK_URL);
    s.running_version = std::string(VERSION);
    s.download_url = std::string(OVN_DOWNLOAD_URL);
    return s;
}

namespace {

// Body of an HTTP(S) GET with the given User-Agent, following up to five
// redirects, or nothing on any failure (network, time-out, HTTP error status,
// reply too large, a redirect from https to http or to another scheme).
// Blocks for at most `timeout`. `ca_file` names certificates to trust instead
// of the system's (empty: the system's). Never throws; callable from any thread.
std::optional<std::string> http_get_text(const std::string& url, const std::string& user_agent,
                                         std::chrono::milliseconds timeout, std::size_t max_bytes,
                                         const std::string& ca_file) {
    if (!curl_ready())
        return std::nullopt;
    CurlHandle h(curl_easy_init());
    if (!h)
        return std::nullopt;
    Sink sink;
    sink.limit = max_bytes;
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, one by one, so that none drops to http.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
    // Keeps curl from using signals for its time-outs, which would be unsuitable on a worker
    // thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Makes curl_easy_perform fail for a status of 400 or above, so an error page is never read as
    // a version file.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    if (!ca_file.empty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
    // One deadline covers all hops. With 6000 ms in total and 2500 ms spent on the first request,
    // the second gets at most 3500 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string current = url;
    for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Must return at zero as well, because curl takes a time-out of 0 as no limit.
        if (left.count() <= 0)
            return std::nullopt;
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
        curl_easy_setopt(c, CURLOPT_URL, current.c_str());
        // Drops the body of the preceding redirect, which would otherwise precede this reply and
        // use up its size limit.
        sink.body.clear();
        if (curl_easy_perform(c) != CURLE_OK)
            return std::nullopt;
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        char* next = nullptr;
        // A 3xx reply that names no target is treated as final, and its body is returned like that
        // of a 200.
        if (status < 300 || status >= 400 ||
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || next == nullptr) {
            return std::move(sink.body);
        }
        // Copied because the string belongs to the curl handle, which is used again for the next
        // request.
        const std::string target = next;
        // Allows https from either scheme but http only from http, so a chain that has reached
        // https cannot leave it.
        if (!scheme_is(target, "https") && !(scheme_is(target, "http") && scheme_is(current, "http")))
            return std::nullopt;
        current = target;
    }
    // Reached when the sixth reply is yet another permitted redirect.
    return std::nullopt;
}

}  // namespace

std::optional<UpdateOffer> check_for_update(const UpdateCheckSettings& settings) {
    const auto body = http_get_text(settings.version_file_url, "Orvane/" + settings.running_version,
                                    settings.timeout, settings.max_reply_bytes, settings.ca_file);
    // The caller cannot tell a failed download from an up-to-date program; both give an empty
    // result.
    if (!body)
        return std::nullopt;
    return read_version_reply(*body, settings.running_version, settings.download_url);
}

}  // namespace ovn::shell
