#pragma once

// Reading rules of the live tender record, for the portal reader and the
// tender cache of this unit. Never throw on odd input: they give empty text,
// "VERIFY" or nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/live/portal_html.h"
#include "app/live/portal_record.h"

namespace ovn::live {

std::vector<std::string> portal_dates(std::string_view text);
std::optional<PortalDateTime> portal_parse_dt(std::string_view text);
std::string portal_extract_district(std::string_view text);
std::string portal_extract_lsk(std::string_view title, std::string_view district = {});
std::string portal_clean_ref(std::string_view value, std::string_view tender_id = {});
std::string portal_ref_from_parts(const std::vector<std::string>& parts, std::string_view joined,
                                  std::string_view tender_id = {});

// A live tender record for a row of the organisation tender list, or nothing
// for a row that is not an LSK tender. `base_url` is the list's final URL.
std::optional<LiveTenderRecord> portal_record_from_row(const PortalRow& row,
                                                       const std::string& base_url);

// Completes the LSK name from the tender's detail page; marks parser_version 2.
void portal_enrich_record(LiveTenderRecord& record, std::string_view html);

}  // namespace ovn::live
