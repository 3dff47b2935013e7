#include "tests/live/loopback_portal.h"

#include <httplib.h>

#include <chrono>
#include <map>

#include "app/live/portal_reader.h"

namespace ovn::live::testing {
namespace {

// UTF-8 text of Latin-1 characters re-encoded as ISO-8859-1.
std::string to_latin1(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Lead bytes C2 and C3 cover the characters U+0080 to U+00FF. The low two bits of the lead
        // and the low six of the next byte form the result: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        // Other bytes are copied unchanged, and so is a lead byte at the very end.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto c1 = static_cast<unsigned char>(utf8[i + 1]);
            out.push_back(static_cast<char>(((c & 0x03) << 6) | (c1 & 0x3F)));
            ++i;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The list page's links are built with this token and the detail page compares against it, so both
// must use this one function.
std::string session_token(const std::string& session) {
    return "SL" + session;
}

}  // namespace

// Lives on the heap behind impl_, so the server thread's reference to it stays good until the
// destructor has joined that thread.
struct LoopbackPortal::Impl {
    PortalOptions options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable stopping_cv;
    bool stopping = false;
    int next_session = 0;
    std::vector<std::pair<std::string, std::string>> org_headers;
};

LoopbackPortal::LoopbackPortal(PortalOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    Impl& im = *impl_;
    auto& svr = im.server;
    // One request per connection, so stopping never waits on idle keep-alives.
    svr.set_keep_alive_max_count(1);

    // Returns the session named in the Cookie header, or starts a new one. The handlers capture
    // this lambda by copy because it is local to the constructor, while they run long after that
    // has returned.
    auto session_of = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string cookie = req.get_header_value("Cookie");
        const auto at = cookie.find("JSESSIONID=");
        if (at != std::string::npos) {
            // 11 is the length of "JSESSIONID=". The value runs to the next semicolon, or to the
            // end of the header if there is none.
            return cookie.substr(at + 11, cookie.find(';', at) == std::string::npos
                                              ? std::string::npos
                                              : cookie.find(';', at) - at - 11);
        }
        std::string sid;
        {
            std::lock_guard lock(impl_->mutex);
            sid = "6F1A2B3C4D5E" + std::to_string(++impl_->next_session) + ".node1";
        }
        ++sessions_;
        if (impl_->options.set_cookie) {
            res.set_header("Set-Cookie", "JSESSIONID=" + sid + "; Path=/nicgep; HttpOnly");
        }
        return sid;
    };

    svr.Get(R"(/nicgep/app(;jsessionid=[^?]*)?)", [this, session_of](const httplib::Request& req,
                                                                     httplib::Response& res) {
        const std::string sid = session_of(req, res);
        const std::string page = req.get_param_value("page");
        const std::string service = req.get_param_value("service");
        if (page == "FrontEndTendersByOrganisation" && service == "page") {
            ++org_hits_;
            {
                std::lock_guard lock(impl_->mutex);
                // Replaces the earlier headers, so org_request_headers() reports the latest
                // organisation request.
                impl_->org_headers.assign(req.headers.begin(), req.headers.end());
            }
            res.set_content(org_page_html(impl_->options.org, sid), "text/html;charset=UTF-8");
            return;
        }
        // Detail links carry sp as well, so the check for a missing tid keeps them out of this
        // branch. The sp value is passed on in the redirect because the list address checks it.
        if (page == "FrontEndTendersByOrganisation" && service == "direct" && req.has_param("sp") &&
            !req.has_param("tid")) {
            // The collectorate's list: the portal moves on to the list address.
            const std::string target =
                impl_->options.list == ListPage::RedirectLoop
                    ? "/nicgep/loop"
                    : "/nicgep/list/collectorate?sp=" + req.get_param_value("sp");
            res.set_redirect(target);
            return;
        }
        if (req.has_param("tid")) {
            ++detail_hits_;
            const int tid = std::stoi(req.get_param_value("tid"));
            // A stale token gets an ordinary page, not an error status, so a client has to
            // recognise it from the content.
            if (req.get_param_value("sp") != session_token(sid)) {
                res.set_content("<html><body>Your session has timed out.</body></html>",
                                "text/html");
                return;
            }
            if (tid == 109) {
                res.status = 500;
                res.set_content("<html><body>Internal error</body></html>", "text/html");
                return;
            }
            if (tid == 110 && impl_->options.slow_detail) {
                // Stalls for up to 9 seconds. The wait releases the mutex meanwhile, and the
                // destructor ends it early by setting the stopping flag.
                std::unique_lock lock(impl_->mutex);
                impl_->stopping_cv.wait_for(lock, std::chrono::seconds(9),
                                            [this] { return impl_->stopping; });
            }
            res.set_content(detail_page_html(tid), "text/html; charset=utf-8");
            return;
        }
        res.status = 404;
        res.set_content("<html><body>Page not found</body></html>", "text/html");
    });

    svr.Get("/nicgep/loop", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/nicgep/loop");
    });

    svr.Get("/nicgep/list/collectorate", [this, session_of](const httplib::Request& req,
                                                            httplib::Response& res) {
        const std::string sid = session_of(req, res);
        ++list_hits_;
        ListPage kind;
        {
            // Copied once under the lock, so a set_list() call from the test thread cannot change
            // the kind halfway through an answer.
            std::lock_guard lock(impl_->mutex);
            kind = impl_->options.list;
        }
        // Links of the list are bound to the session that asked for it.
        if (req.get_param_value("sp") != "SP3" + sid) {
            res.set_content(std::string("<html><body><table><tr><td>Stale session. Please go to ") +
                                "the home page.</td></tr></table></body></html>",
                            "text/html");
            return;
        }
        if (kind == ListPage::ServerError) {
            res.status = 500;
            res.set_content("<html><body>Internal Server Error</body></html>", "text/html");
            return;
        }
        if (kind == ListPage::Binary) {
            std::string bytes;
            // 7919 is odd, so each run of 256 steps yields every byte value once, and the body is
            // the same each time. The largest product, 65535 * 7919, is about 519 million and fits
            // an int.
            for (int i = 0; i < 65536; ++i)
                bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
            res.set_content(bytes, "application/octet-stream");
            return;
        }
        const std::string html =
            list_page_html(kind, session_token(sid), impl_->options.duplicate_ids);
        // Body and declared charset change together. The capital C in "Charset" makes a client
        // match the parameter name without regard to letter case.
        if (impl_->options.latin1) {
            res.set_content(to_latin1(html), "text/html; Charset=ISO-8859-1");
        } else {
            res.set_content(html, "text/html;charset=UTF-8");
        }
    });

    // Binding happens before the thread starts, so the port is already known when the constructor
    // returns and base() can be used at once.
    im.port = svr.bind_to_any_port("127.0.0.1");
    im.thread = std::thread([&svr] { svr.listen_after_bind(); });
}

LoopbackPortal::~LoopbackPortal() {
    {
        // The flag is set under the mutex so that a slow detail request cannot miss the wake-up
        // between testing it and going to sleep. Waking it before the server stops and the thread
        // is joined keeps the shutdown from sitting out the 9 seconds.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopping_cv.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable())
        impl_->thread.join();
}

std::string LoopbackPortal::base() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::string LoopbackPortal::org_page() const {
    return live_tender_org_page(base());
}

std::vector<std::pair<std::string, std::string>> LoopbackPortal::org_request_headers() const {
    // The lock covers the copy being returned, so a caller can read its headers while new requests
    // replace the stored ones.
    std::lock_guard lock(impl_->mutex);
    return impl_->org_headers;
}

// Takes effect from the next list request on, which lets one running portal first succeed and then
// fail.
void LoopbackPortal::set_list(ListPage list) {
    std::lock_guard lock(impl_->mutex);
    impl_->options.list = list;
}

}  // namespace ovn::live::testing
