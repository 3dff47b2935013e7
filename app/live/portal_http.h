#pragma once

// HTTP access to the tender portal: one client is one portal session.

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::live {

// A failure of the portal reader or hand-off; the text is the operator's message.
class PortalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PortalCookie {
    std::string name;
    std::string value;
};

struct PortalPage {
    std::string text;       // the body decoded to UTF-8
    std::string final_url;  // after redirects
};

// One libcurl handle with its own in-memory cookie store. Calls on one client
// are serialised by its own lock, so a client may be shared between threads.
class PortalClient {
public:
    PortalClient();  // throws PortalError when libcurl cannot make a handle
    ~PortalClient();
    PortalClient(const PortalClient&) = delete;
    PortalClient& operator=(const PortalClient&) = delete;

    // One GET with the portal headers; `timeout_seconds` bounds the connect
    // and every stall of the read. Throws PortalError.
    PortalPage get(const std::string& url, long timeout_seconds);

    // The cookies the portal has set so far, in the store's order.
    std::vector<PortalCookie> cookies();

private:
    struct Handle;
    std::mutex mutex_;
    std::unique_ptr<Handle> handle_;
};

using PortalOpener = std::shared_ptr<PortalClient>;

// Largest page body read; a bigger one fails rather than filling memory.
inline constexpr std::size_t PORTAL_MAX_PAGE_BYTES = 64u * 1024u * 1024u;
inline constexpr long PORTAL_TIMEOUT_SECONDS = 25;
inline constexpr long PORTAL_DETAIL_TIMEOUT_SECONDS = 5;

PortalOpener portal_opener();
PortalPage portal_fetch(PortalClient& opener, const std::string& url,
                         long timeout = PORTAL_TIMEOUT_SECONDS);

// The body as UTF-8, decoded with the charset that `content_type` names
// (else UTF-8); bytes that do not decode become U+FFFD. Never throws.
std::string decode_portal_body(std::string_view body, std::string_view content_type);

}  // namespace ovn::live
