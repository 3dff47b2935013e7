#pragma once

// What the live tender list shows: closing status and time left, the LSK
// display, row colours, search and district filter, the shown order, copy
// texts and the column fit. Plain values only; any thread. Never throws
// (apart from std::bad_alloc).

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/live/portal_record.h"

namespace ovn::live {

// Local wall-clock time, as the portal's dates are written.
using LocalTime = std::chrono::local_seconds;

// The current local time of this machine.
LocalTime local_now();
LocalTime to_local_time(const PortalDateTime& dt);

// "DD-MM-YYYY hh:mm AM/PM".
std::string format_live_moment(LocalTime t);
// "DD-MM-YYYY", for proposed export file names.
std::string format_live_day(LocalTime t);

// The "Status / Time Left" text of a record at `now`: "VERIFY" without a
// readable closing date, else "EXPIRED ...", "URGENT ..." or "ACTIVE ...".
std::string live_closing_status(std::string_view closing_date, LocalTime now);
std::string live_closing_status(const std::optional<PortalDateTime>& closing, LocalTime now);

// The LSK name as the list and the exports show it: "VERIFY (Ref X)" for a
// record without a name but with a reference, so such rows stay apart.
std::string live_lsk_display(const LiveTenderRecord& record);

enum class LiveRowTag { None, Verify, Urgent, Expired };
LiveRowTag live_row_tag(const LiveTenderRecord& record, std::string_view closing_status);

// Column ids and headings of the list, in order.
inline constexpr std::size_t LIVE_COLUMN_COUNT = 7;
inline constexpr std::array<std::string_view, LIVE_COLUMN_COUNT> LIVE_COLUMN_IDS = {
    "district", "lsk", "ref", "tid", "pub", "close", "status"};
inline constexpr std::array<std::string_view, LIVE_COLUMN_COUNT> LIVE_COLUMN_HEADINGS = {
    "District",     "LSK Name",     "Ref. No.",          "Tender ID",
    "Publish Date", "Closing Date", "Status / Time Left"};
inline constexpr std::array<int, LIVE_COLUMN_COUNT> LIVE_COLUMN_START_WIDTHS = {105, 150, 270, 150,
                                                                                135, 165, 170};
// Width caps of the column fit, in column order.
inline constexpr std::array<int, LIVE_COLUMN_COUNT> LIVE_COL_MAX_WIDTH = {170, 240, 300, 190,
                                                                          115, 150, 190};

// The text of column `column` (in LIVE_COLUMN_IDS order) of a record's row,
// as the list and the exports show it; the last column shows `status`. A
// text made for the call is kept in `scratch`, so the view lives as long as
// the record, `status` and `scratch`.
std::string_view live_cell_text(const LiveTenderRecord& record, std::size_t column,
                                std::string_view status, std::string& scratch);

// One row of the list: the seven cell texts and its colour.
struct LiveRow {
    std::array<std::string, LIVE_COLUMN_COUNT> cells;
    LiveRowTag tag = LiveRowTag::None;
};

LiveRow live_row(const LiveTenderRecord& record, LocalTime now);
// The same with the closing date-time already read.
LiveRow live_row(const LiveTenderRecord& record, const std::optional<PortalDateTime>& closing,
                 LocalTime now);

// The search text and the district filter of the list ("ALL" lets every
// district through).
struct LiveFilter {
    std::string search;
    std::string district = "ALL";
};

// The records of one read with what the filter and the order need worked out
// once, so that filtering as the operator types costs one scan.
class LiveTenderIndex {
public:
    LiveTenderIndex() = default;
    explicit LiveTenderIndex(std::vector<LiveTenderRecord> records);

    // In the list's order: closing date-time (unreadable last), district, LSK name.
    const std::vector<LiveTenderRecord>& records() const { return records_; }
    const std::optional<PortalDateTime>& closing(std::size_t i) const { return closing_[i]; }

    // Positions into records() of the rows the filter lets through, in order.
    std::vector<std::size_t> visible(const LiveFilter& filter) const;

    // The shown records themselves (copies), for the exports.
    std::vector<LiveTenderRecord> visible_records(const LiveFilter& filter) const;

private:
    std::vector<LiveTenderRecord> records_;
    std::vector<std::optional<PortalDateTime>> closing_;
    std::vector<std::string> haystack_;  // upper-cased searchable text
    std::vector<std::string> district_;  // normalised, upper-cased
};

// "ALL" and, sorted, the distinct normalised districts (empty and "VERIFY" left out).
std::vector<std::string> live_district_choices(const std::vector<LiveTenderRecord>& records);

// The first status line: "Source: S   |   Last Updated: L" and, when there
// is a message, "   |   " and the message. An empty last text shows "-".
std::string live_status_line(std::string_view status, std::string_view last,
                             std::string_view message);
// "Next Auto Refresh: N" ("-" when empty).
std::string live_next_line(std::string_view next);

// Clipboard texts.
std::string live_copy_row_text(const LiveTenderRecord& record);
inline constexpr std::string_view LIVE_COPY_ROW_DONE =
    "Copied full row (District, LSK Name, Ref. No., Tender ID, Publish Date, Closing Date) - "
    "paste into Excel/WhatsApp.";

// The fields of the copy menu: key, label and the record's value.
struct LiveCopyField {
    std::string_view key;
    std::string_view label;
    std::string LiveTenderRecord::*field;
};
inline constexpr std::array<LiveCopyField, 6> LIVE_COPY_FIELDS = {{
    {"district", "District", &LiveTenderRecord::district},
    {"lsk", "LSK Name", &LiveTenderRecord::lsk},
    {"ref_no", "Ref. No.", &LiveTenderRecord::ref_no},
    {"tender_id", "Tender ID", &LiveTenderRecord::tender_id},
    {"publish_date", "Publish Date", &LiveTenderRecord::publish_date},
    {"closing_date", "Closing Date", &LiveTenderRecord::closing_date},
}};
// "Copy " + label, with " (value)" when the normalised value is non-empty
// and at most 40 characters long.
std::string live_copy_menu_label(std::string_view label, std::string_view value);

// Column widths for the list: per column the widest measured text (heading
// included) plus 24, at least 65, at most its cap; when `list_width` - 4 is
// larger than their sum every column grows in proportion, the last taking
// the rounding remainder; never below 50.
std::vector<int> live_column_widths(const std::vector<int>& widest_text, int list_width);

}  // namespace ovn::live
