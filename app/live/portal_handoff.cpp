/*
 * Builds browser links that carry a live portal session. The organisation link opens a new session
 * and finds the list page; the tender link first goes through portal_fresh_record, which reuses a
 * stored session or reads the list again and picks out the one matching record. Either way the
 * link is checked against the portal's address before portal_browser_url writes the session id
 * from the client's cookies into its path.
 */
#include "app/live/portal_handoff.h"
#include "app/live/portal_handoff_p.h"

#include "app/live/live_text_p.h"
#include "app/live/portal_reader_p.h"
#include "app/live/portal_url.h"

namespace ovn::live {

BoundedSessionMap<FreshTender> PORTAL_DOWNLOAD_SESSIONS(PORTAL_SESSION_LIMIT,
                                                        PORTAL_SESSION_MAX_AGE);
// Recursive because portal_browser_tender_url holds it while calling portal_fresh_record, which
// locks it again.
std::recursive_mutex PORTAL_SESSION_LOCK;

LiveTenderRecord portal_match_record(const std::vector<LiveTenderRecord>& records,
                                      const LiveTenderRecord& target) {
    const std::string key = norm(target.tender_id);
    std::vector<const LiveTenderRecord*> found;
    for (const auto& r : records) {
        // A real tender ID decides alone; otherwise reference, district and LSK name must all be
        // equal.
        const bool same = is_real_tender_id(key)
                              ? r.tender_id == key
                              : (r.ref_no == target.ref_no && r.district == target.district &&
                                 r.lsk == target.lsk);
        if (same)
            found.push_back(&r);
    }
    // No match and several matches are both refused, so a wrong tender is never opened by
    // guesswork.
    if (found.size() != 1) {
        throw PortalError(
            "The selected tender could not be identified uniquely in a fresh portal session. "
            "Refresh the list and select it again.");
    }
    return *found.front();
}

FreshTender portal_fresh_record(const LiveTenderRecord& target, const std::string& org_page) {
    // Held through the network reads as well, so a second caller for the same tender waits and
    // then finds the stored session.
    std::lock_guard lock(PORTAL_SESSION_LOCK);
    const std::string key = norm(target.tender_id);
    const bool real = is_real_tender_id(key);
    // Only a real ID can serve as the key; other tenders get a new session on each call.
    if (real) {
        if (auto stored = PORTAL_DOWNLOAD_SESSIONS.find(key))
            return *stored;
    }
    PortalOpener opener = portal_opener();
    const std::string list_url = portal_discover_org_url(*opener, org_page);
    const PortalPage list = portal_fetch(*opener, list_url);
    auto records = portal_records_from_page(portal_parse(list.text), list.final_url);
    // The same rows the reader folds into one record must not make the
    // tender ambiguous here.
    dedupe_live_records(records);
    // The record is kept together with the client that read it, because its links are later opened
    // with that client's session.
    FreshTender fresh{portal_match_record(records, target), opener};
    if (real)
        PORTAL_DOWNLOAD_SESSIONS.store(key, fresh);
    return fresh;
}

std::string portal_browser_url(PortalClient& opener, const std::string& url) {
    std::string session;
    bool found = false;
    for (const auto& c : opener.cookies()) {
        // The cookie name is compared without regard to case, and the first one found wins.
        if (upper(c.name) == "JSESSIONID") {
            session = c.value;
            found = true;
            break;
        }
    }
    if (!found)
        throw PortalError("MP Tenders did not provide a public session. Please retry.");

    // Split off the query and fragment; the path ends the part before them.
    const auto scheme = url.find("://");
    // Starting after "://" keeps the scheme's own slashes from being taken for the path.
    const std::size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
    const auto path_start = url.find_first_of("/?#", authority);
    const auto tail =
        url.find_first_of("?#", path_start == std::string::npos ? url.size() : path_start);
    std::string head = url.substr(0, tail == std::string::npos ? url.size() : tail);
    const std::string rest = tail == std::string::npos ? "" : url.substr(tail);
    const std::size_t path_from = path_start == std::string::npos ? head.size() : path_start;
    // An old session id is cut off before the new one goes in, ahead of the query: with session
    // B2, "/app;jsessionid=A1?x=2" becomes "/app;jsessionid=B2?x=2".
    if (const auto j = head.find(";jsessionid=", path_from); j != std::string::npos) {
        head.erase(j);
    }
    return head + ";jsessionid=" + percent_encode(session) + rest;
}

std::string portal_browser_org_url(const std::string& org_page) {
    PortalOpener opener = portal_opener();
    const std::string list_url = portal_discover_org_url(*opener, org_page);
    // Links come from the page: the session goes to the portal's own pages only.
    if (!is_portal_address(list_url, org_page))
        throw PortalError("The District Collectorate tender list link is unavailable.");
    return portal_browser_url(*opener, list_url);
}

std::string portal_browser_tender_url(const LiveTenderRecord& target,
                                       const std::string& org_page) {
    // Taken here already so that the lock also covers reading the cookies of a client that other
    // callers may share.
    std::lock_guard lock(PORTAL_SESSION_LOCK);
    auto [record, opener] = portal_fresh_record(target, org_page);
    // A link off the portal (or a script) never gets the session.
    if (record.detail_url.empty() || !is_portal_address(record.detail_url, org_page))
        throw PortalError("The tender detail link is unavailable.");
    return portal_browser_url(*opener, record.detail_url);
}

}  // namespace ovn::live
