#pragma once

// The live tender record and the rules that read one from the portal's pages.
// Reading helpers never throw on odd input: they give empty text, "VERIFY"
// or nothing.

#include <array>
#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace ovn::live {

inline constexpr std::string_view LIVE_TENDER_ORG_NAME = "District Collectorate";
inline constexpr std::string_view VERIFY = "VERIFY";

extern const std::array<std::string_view, 56> MP_DISTRICTS;

// One active LSK tender. Every value is text; parser_version is 2 on a record
// completed from its detail page and 0 (absent) otherwise.
struct LiveTenderRecord {
    std::string district;
    std::string lsk;
    std::string ref_no;
    std::string tender_id;
    std::string publish_date;
    std::string closing_date;
    std::string opening_date;
    std::string title;
    std::string detail_url;
    std::string source_url;
    std::string organisation;
    int parser_version = 0;

    bool operator==(const LiveTenderRecord&) const = default;
};

struct PortalDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    auto operator<=>(const PortalDateTime&) const = default;
};

// A tender ID that names a tender: non-empty and not "VERIFY".
bool is_real_tender_id(std::string_view tender_id);

// Closing date-time (unreadable last), then district, then LSK name; stable.
void sort_live_records(std::vector<LiveTenderRecord>& records);

}  // namespace ovn::live
