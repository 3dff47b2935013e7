#pragma once

// Steps of the portal reader shared with the hand-off.

#include <string>

#include "app/live/portal_http.h"
#include "app/live/portal_reader.h"

namespace ovn::live {

// Absolute URL of the District Collectorate's tender list, read from the
// organisation page with `opener` (which so opens its session). Throws PortalError.
std::string portal_discover_org_url(PortalClient& opener,
                                     const std::string& org_page = live_tender_org_page());

}  // namespace ovn::live
