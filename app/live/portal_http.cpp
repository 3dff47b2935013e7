/*
 * Wraps a libcurl handle as a portal session and turns its responses into UTF-8 text or an error
 * with a readable message. The constructor prepares the handle, request headers and cookie engine,
 * which later transfers reuse, so cookies set by one response go out with the next matching
 * request. During a transfer the callbacks collect the body and the status line in a local record.
 * Afterwards transport failures are checked first, then the HTTP status, and only then is the body
 * decoded. One mutex covers both transfers and cookie reads, because a libcurl handle must not be
 * used by two threads at once.
 */
#include "app/live/portal_http.h"

#include <curl/curl.h>
#include <iconv.h>

#include <cerrno>

#include "app/common/regex.h"
#include "app/live/live_text_p.h"

namespace ovn::live {
namespace {

// The first two literals have no comma between them and form one header.
constexpr const char* PORTAL_HEADERS[] = {
    "User-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/152 "
    "Safari/537.36",
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
    "Accept-Language: en-IN,en;q=0.9",
    "Cache-Control: no-cache",
    "Pragma: no-cache",
};
constexpr long PORTAL_MAX_REDIRECTS = 10;

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
// Closes the converter on every way out; it must be given only a descriptor that iconv_open did
// open.
struct IconvCloser {
    iconv_t cd;
    ~IconvCloser() { iconv_close(cd); }
};

// libcurl's global set-up runs once per process, even when clients are first made on several
// threads together.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Gives nothing only when iconv does not know the charset. Bytes it cannot convert become U+FFFD
// instead of failing the whole body.
std::optional<std::string> decode_with_iconv(std::string_view body, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    IconvCloser closer{cd};
    std::string out;
    out.reserve(body.size() + body.size() / 2);
    // iconv takes a non-const pointer but does not write to the input.
    char* in = const_cast<char*>(body.data());
    std::size_t in_left = body.size();
    char buf[8192];
    while (in_left > 0) {
        char* o = buf;
        std::size_t o_left = sizeof buf;
        const std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        // Output is kept before the result is looked at, since iconv may convert a good part
        // before it stops. With E2BIG the 8192-byte buffer was full, and the next round goes on
        // from where `in` now points.
        out.append(buf, sizeof buf - o_left);
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        append_utf8(out, REPLACEMENT_CHARACTER);
        if (errno == EINVAL)
            break;  // truncated sequence at the end
        ++in;       // EILSEQ: skip the offending byte
        --in_left;
    }
    return out;
}

bool is_utf8_name(std::string_view cs) {
    const std::string u = upper(cs);
    return u == "UTF-8" || u == "UTF8" || u == "UTF_8";
}

// Gives what follows the second space, or an empty string when there is no second space, as in
// "HTTP/1.1 404".
std::string status_reason(const std::string& status_line) {
    // "HTTP/1.1 500 Internal Server Error"
    const auto a = status_line.find(' ');
    if (a == std::string::npos)
        return {};
    const auto b = status_line.find(' ', a + 1);
    if (b == std::string::npos)
        return {};
    return norm(status_line.substr(b + 1));
}

// Used for messages only: a port or user part stays in the result, and a URL without "://" is read
// from its start.
std::string host_of(const std::string& url) {
    const auto s = url.find("://");
    const std::size_t start = s == std::string::npos ? 0 : s + 3;
    const auto e = url.find_first_of("/?#;", start);
    return url.substr(start, e == std::string::npos ? std::string::npos : e - start);
}

}  // namespace

std::string decode_portal_body(std::string_view body, std::string_view content_type) {
    static const Regex charset_rx(R"(charset=([A-Za-z0-9_\-]+))");
    if (auto m = charset_rx.search(content_type)) {
        const std::string cs(m->group(1));
        if (!is_utf8_name(cs)) {
            if (auto text = decode_with_iconv(body, cs))
                return *text;
            // Tries the name again with dashes, so "ISO_8859_1" is looked up as "ISO-8859-1". If
            // that is unknown too, the body is treated as UTF-8.
            std::string dashed = cs;
            for (char& c : dashed) {
                if (c == '_')
                    c = '-';
            }
            if (auto text = decode_with_iconv(body, dashed))
                return *text;
        }
    }
    return utf8_sanitize(body);
}

// libcurl keeps only a pointer to the header list, so the list has to live as long as transfers
// use it.
struct PortalClient::Handle {
    std::unique_ptr<CURL, CurlDeleter> curl;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
};

PortalClient::PortalClient() : handle_(std::make_unique<Handle>()) {
    global_init();
    handle_->curl.reset(curl_easy_init());
    if (!handle_->curl)
        throw PortalError("The HTTP client could not be started.");
    curl_slist* list = nullptr;
    for (const char* h : PORTAL_HEADERS) {
        // On failure curl_slist_append returns null and leaves the old list intact, so `list` must
        // still be held in order to free it.
        curl_slist* next = curl_slist_append(list, h);
        if (next == nullptr) {
            curl_slist_free_all(list);
            throw PortalError("The HTTP client could not be started.");
        }
        list = next;
    }
    handle_->headers.reset(list);
    CURL* c = handle_->curl.get();
    curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // in-memory cookie engine
    // Keeps libcurl from using signals for time-outs, which is needed in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
}

PortalClient::~PortalClient() = default;

namespace {

struct Transfer {
    std::string body;
    std::string status_line;
    bool too_big = false;
};

// Returning fewer bytes than were offered makes libcurl stop with CURLE_WRITE_ERROR; `too_big`
// tells this case from other write errors. The size is checked before appending, so the body never
// exceeds the limit.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > PORTAL_MAX_PAGE_BYTES) {
        t->too_big = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

// Each response of a redirect chain sends its own status line, so the last one is what remains.
// The data is not null-terminated, hence the view with a length.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.substr(0, 5) == "HTTP/")
        t->status_line = std::string(line);
    return n;
}

}  // namespace

PortalPage PortalClient::get(const std::string& url, long timeout_seconds) {
    std::lock_guard lock(mutex_);
    CURL* c = handle_->curl.get();
    Transfer t;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, handle_->headers.get());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, PORTAL_MAX_REDIRECTS);
    // There is no limit on the total time: a large page that keeps arriving is not cut off,
    // however long it takes.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout_seconds);
    // A read that stalls (under one byte a second) for the time-out ends it.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout_seconds);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    const CURLcode rc = curl_easy_perform(c);
    // These options point to locals of this call while the handle lives on, so they are cleared
    // before anything below can throw.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);

    const std::string host = host_of(url);
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        throw PortalError("Timed out after " + std::to_string(timeout_seconds) +
                          " seconds waiting for " + host + ".");
    }
    if (rc == CURLE_TOO_MANY_REDIRECTS) {
        throw PortalError("Too many redirects from " + host + ".");
    }
    if (rc == CURLE_WRITE_ERROR && t.too_big) {
        throw PortalError("The page from " + host + " is larger than " +
                          std::to_string(PORTAL_MAX_PAGE_BYTES / (1024 * 1024)) + " MB.");
    }
    if (rc != CURLE_OK) {
        // libcurl does not fill the buffer for every error, so its general text for the code is
        // the fallback.
        const std::string detail = errbuf[0] != '\0' ? std::string(errbuf) : curl_easy_strerror(rc);
        throw PortalError("Could not read " + host + ": " + norm(detail));
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // libcurl reports success for an HTTP error status unless told otherwise, so the status needs
    // its own test.
    if (status >= 400) {
        std::string reason = status_reason(t.status_line);
        throw PortalError("HTTP Error " + std::to_string(status) + ": " + reason);
    }
    // Both strings belong to the handle and may change with its next transfer, so they are copied
    // while the lock is held. The content type is null when the response named none.
    const char* effective = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
    const char* content_type = nullptr;
    curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &content_type);
    PortalPage page;
    page.text = decode_portal_body(t.body, content_type ? content_type : "");
    page.final_url = effective ? effective : url;
    return page;
}

std::vector<PortalCookie> PortalClient::cookies() {
    std::lock_guard lock(mutex_);
    curl_slist* raw = nullptr;
    if (curl_easy_getinfo(handle_->curl.get(), CURLINFO_COOKIELIST, &raw) != CURLE_OK)
        return {};
    // The caller owns the list from CURLINFO_COOKIELIST and must free it.
    std::unique_ptr<curl_slist, SlistDeleter> list(raw);
    std::vector<PortalCookie> out;
    for (curl_slist* l = list.get(); l != nullptr; l = l->next) {
        // Netscape format: domain, subdomains, path, secure, expiry, name, value.
        std::vector<std::string_view> f;
        std::string_view line(l->data);
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos;
             start = tab + 1)
            f.push_back(line.substr(start, tab - start));
        // The last field has no tab after it. A cookie with an empty value still has six tabs, and
        // so gives seven fields.
        f.push_back(line.substr(start));
        if (f.size() >= 7)
            out.push_back({std::string(f[5]), std::string(f[6])});
    }
    return out;
}

PortalOpener portal_opener() {
    return std::make_shared<PortalClient>();
}

PortalPage portal_fetch(PortalClient& opener, const std::string& url, long timeout) {
    return opener.get(url, timeout);
}

}  // namespace ovn::live
