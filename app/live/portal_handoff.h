#pragma once

// Hand-off of a portal page to the operator's browser inside a fresh portal
// session. Every function may block on the network; call them from workers.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/live/portal_http.h"
#include "app/live/portal_reader.h"
#include "app/live/portal_record.h"

namespace ovn::live {

using FreshTender = std::pair<LiveTenderRecord, PortalOpener>;

// Fresh sessions by tender ID, kept until the process ends; guarded, with
// every resolution of a fresh session, by _PORTAL_SESSION_LOCK.
extern std::map<std::string, FreshTender> _PORTAL_DOWNLOAD_SESSIONS;
extern std::recursive_mutex _PORTAL_SESSION_LOCK;

// The one record of `records` that is `target`. Throws PortalError otherwise.
LiveTenderRecord _portal_match_record(const std::vector<LiveTenderRecord>& records,
                                      const LiveTenderRecord& target);

// `target` found again in a fresh session (or the stored one for its tender ID),
// with that session's client. Throws PortalError.
FreshTender _portal_fresh_record(const LiveTenderRecord& target,
                                 const std::string& org_page = live_tender_org_page());

// `url` with the client's JSESSIONID attached as ";jsessionid=" in the path.
// Throws PortalError when the client holds no such cookie.
std::string _portal_browser_url(PortalClient& opener, const std::string& url);

// Browser URL of the District Collectorate's tender list in a fresh session.
std::string _portal_browser_org_url(const std::string& org_page = live_tender_org_page());

// Browser URL of `target`'s detail page in a fresh session.
std::string _portal_browser_tender_url(const LiveTenderRecord& target,
                                       const std::string& org_page = live_tender_org_page());

}  // namespace ovn::live
