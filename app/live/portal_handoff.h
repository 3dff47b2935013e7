#pragma once

// Hand-off of a portal page to the operator's browser inside a fresh portal
// session. Every function may block on the network; call them from workers.

#include <string>

#include "app/live/portal_reader.h"
#include "app/live/portal_record.h"

namespace ovn::live {

// Browser URL of the District Collectorate's tender list in a fresh session.
std::string portal_browser_org_url(const std::string& org_page = live_tender_org_page());

// Browser URL of `target`'s detail page in a fresh session.
std::string portal_browser_tender_url(const LiveTenderRecord& target,
                                       const std::string& org_page = live_tender_org_page());

}  // namespace ovn::live
