#pragma once

// A small stand-in for the tender portal on 127.0.0.1 (ephemeral port), with
// hand-written pages shaped like the real ones: an organisation page, the
// District Collectorate's tender list and tender detail pages, a servlet
// session in the JSESSIONID cookie and list links bound to it.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace ovn::live::testing {

enum class OrgPage {
    Normal,          // table of organisations with tender-count links
    LinkByNameOnly,  // the collectorate's row has no list link; a menu link names it
    Captcha,         // a CAPTCHA challenge instead of the table
    ForeignListLink,  // the collectorate's list link points to another site
};

enum class ListPage {
    Tenders,       // the realistic list of LSK and other tenders
    RecastMarkup,  // the same kind of rows written in other, equally valid markup
    Captcha,       // no rows, a CAPTCHA challenge near the top
    NoLskRows,     // only tenders of other kinds
    ServerError,   // HTTP 500
    Huge,          // 20 MB of rows of other tenders
    Binary,        // a body of bytes that is no text at all
    RedirectLoop,  // the list address redirects to itself
    Truncated,     // the tender list cut off in the middle of a tag
    ForeignLinks,  // the realistic list, three LSK tenders linking off the portal
    ManyTenders,   // 5,000 LSK rows, some with markup, control characters or huge values
};

// Rows of the ManyTenders list.
inline constexpr int MANY_TENDERS = 5000;

struct PortalOptions {
    OrgPage org = OrgPage::Normal;
    ListPage list = ListPage::Tenders;
    bool latin1 = false;         // serve the list in ISO-8859-1
    bool slow_detail = false;    // one detail page stalls longer than the detail time-out
    bool set_cookie = true;      // whether the portal opens a JSESSIONID session
    bool duplicate_ids = false;  // the list shows one tender ID twice (with other references)
};

class LoopbackPortal {
public:
    explicit LoopbackPortal(PortalOptions options = {});
    ~LoopbackPortal();
    LoopbackPortal(const LoopbackPortal&) = delete;
    LoopbackPortal& operator=(const LoopbackPortal&) = delete;

    std::string base() const;      // http://127.0.0.1:PORT
    std::string org_page() const;  // the organisation page's address

    void set_list(ListPage list);
    int org_hits() const { return org_hits_; }
    int list_hits() const { return list_hits_; }
    int detail_hits() const { return detail_hits_; }
    int sessions_opened() const { return sessions_; }
    // Header lines of the latest request for the organisation page.
    std::vector<std::pair<std::string, std::string>> org_request_headers() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<int> org_hits_{0}, list_hits_{0}, detail_hits_{0}, sessions_{0};
};

// Pages of the stand-in (also used directly by parser tests and the benchmark).
std::string org_page_html(OrgPage kind, const std::string& session);
std::string list_page_html(ListPage kind, const std::string& token, bool duplicate_ids);
std::string detail_page_html(int tender);

}  // namespace ovn::live::testing
