#pragma once

// The hand-off's fresh sessions and the steps that find a tender again in one.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/live/fresh_sessions.h"
#include "app/live/portal_handoff.h"
#include "app/live/portal_http.h"

namespace ovn::live {

using FreshTender = std::pair<LiveTenderRecord, PortalOpener>;

// Fresh sessions by tender ID (the most recent PORTAL_SESSION_LIMIT, each for
// PORTAL_SESSION_MAX_AGE); guarded, with every resolution of a fresh session,
// by PORTAL_SESSION_LOCK.
extern BoundedSessionMap<FreshTender> PORTAL_DOWNLOAD_SESSIONS;
extern std::recursive_mutex PORTAL_SESSION_LOCK;

// The one record of `records` that is `target`. Throws PortalError otherwise.
LiveTenderRecord portal_match_record(const std::vector<LiveTenderRecord>& records,
                                      const LiveTenderRecord& target);

// `target` found again in a fresh session (or the stored one for its tender ID),
// with that session's client. Throws PortalError.
FreshTender portal_fresh_record(const LiveTenderRecord& target,
                                 const std::string& org_page = live_tender_org_page());

// `url` with the client's JSESSIONID attached as ";jsessionid=" in the path.
// Throws PortalError when the client holds no such cookie.
std::string portal_browser_url(PortalClient& opener, const std::string& url);

}  // namespace ovn::live
