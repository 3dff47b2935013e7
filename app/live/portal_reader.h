#pragma once

// Reading the active LSK tenders of the District Collectorates from the portal.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/build_settings.h"
#include "app/live/portal_html.h"
#include "app/live/portal_http.h"
#include "app/live/portal_record.h"

namespace ovn::live {

inline constexpr std::string_view LIVE_TENDER_ORG_PATH =
    "/nicgep/app?page=FrontEndTendersByOrganisation&service=page";

// The environment variable that replaces the built-in portal address, so
// that the live window can be pointed at a test portal or a mirror.
inline constexpr const char* PORTAL_URL_ENV = "ORVANE_PORTAL_URL";

// The portal's address (scheme and host): the environment's PORTAL_URL_ENV
// when it holds a plain http or https address, else the build setting.
std::string portal_address();

// The organisation page of the portal at `portal` (scheme and host).
std::string live_tender_org_page(std::string_view portal = portal_address());

// Progress lines for the operator; may be empty.
using LiveProgress = std::function<void(const std::string&)>;

// Records of every LSK row of a list page, in page order, duplicates kept.
std::vector<LiveTenderRecord> portal_records_from_page(const ParsedPage& page,
                                                       const std::string& base_url);

// Drops each record whose tender ID, reference and LSK name all equal those
// of an earlier one (the portal lists some tenders twice).
void dedupe_live_records(std::vector<LiveTenderRecord>& records);

struct LiveTenderRead {
    std::vector<LiveTenderRecord> records;  // sorted
    PortalOpener opener;                    // the session they were read in
    std::string list_url;                   // final URL of the tender list
};

// Reads the live tenders in a fresh session, completing nameless records from
// their detail pages, each given `detail_timeout_seconds`. Throws PortalError,
// also when no LSK row was found.
LiveTenderRead portal_fetch_live_tenders(const std::string& org_page = live_tender_org_page(),
                                          const LiveProgress& progress = {},
                                          long detail_timeout_seconds = PORTAL_DETAIL_TIMEOUT_SECONDS);

}  // namespace ovn::live
