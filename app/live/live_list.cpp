/*
 * Prepares tender records for display: it derives the closing status, the row tag and the cell
 * texts, sorts and filters the list, and words its status lines and copy texts. live_row shows the
 * path of one record: the parsed closing date gives the status, and the status gives both the tag
 * and the last cell. LiveTenderIndex does the parsing, sorting and upper-casing once, in its
 * constructor, so that visible() just compares prepared strings. Times are local wall-clock times
 * throughout, so subtracting them needs no time zone.
 */
#include "app/live/live_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <set>
#include <tuple>

#include "app/common/utf8.h"
#include "app/live/live_text_p.h"
#include "app/live/portal_record_p.h"

namespace ovn::live {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// An exact comparison without normalising, unlike the one in live_lsk_display.
bool is_verify(std::string_view value) {
    return value == VERIFY;
}

}  // namespace

LocalTime local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The tm structure counts years from 1900 and months from 0, hence the two additions.
    const auto day =
        std::chrono::local_days{std::chrono::year{tm.tm_year + 1900} /
                                std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)} /
                                std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
    return day + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec};
}

// The date has to be a valid calendar date. A portal time has no seconds, so the result lies on
// the full minute.
LocalTime to_local_time(const PortalDateTime& dt) {
    const auto day = std::chrono::local_days{std::chrono::year{dt.year} /
                                             std::chrono::month{static_cast<unsigned>(dt.month)} /
                                             std::chrono::day{static_cast<unsigned>(dt.day)}};
    return day + hours{dt.hour} + minutes{dt.minute};
}

std::string format_live_moment(LocalTime t) {
    // floor, unlike a plain cast, also finds the start of the day for moments before 1970.
    const auto day = std::chrono::floor<days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss hms{t - day};
    const long h24 = hms.hours().count();
    // Midnight and noon both read 12: 00:05 gives "12:05 AM" and 13:05 gives "01:05 PM".
    const long h12 = h24 % 12 == 0 ? 12 : h24 % 12;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d %02ld:%02ld %s",
                  static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                  static_cast<int>(ymd.year()), h12, static_cast<long>(hms.minutes().count()),
                  h24 < 12 ? "AM" : "PM");
    return buf;
}

std::string format_live_day(LocalTime t) {
    const std::chrono::year_month_day ymd{std::chrono::floor<days>(t)};
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buf;
}

// live_row_tag recognises the words EXPIRED and URGENT at the start of these texts, so a change of
// wording has to be made there too. A missing closing date gives VERIFY.
std::string live_closing_status(const std::optional<PortalDateTime>& closing, LocalTime now) {
    if (!closing)
        return std::string(VERIFY);
    // In seconds, negative once the closing time has passed. At equality it is 0, which ends in
    // "URGENT - closing now".
    const long long diff = (to_local_time(*closing) - now).count();
    if (diff < 0) {
        const long long ago = -diff;
        const long long d = ago / 86400;
        const long long h = ago % 86400 / 3600;
        if (d > 0)
            return "EXPIRED - " + std::to_string(d) + "d ago";
        if (h > 0)
            return "EXPIRED - " + std::to_string(h) + "h ago";
        // Reached when less than a full hour has passed.
        return "EXPIRED";
    }
    // Each unit is rounded down and just the two largest are shown: 183900 seconds give "ACTIVE -
    // 2d 3h left", the 5 minutes being dropped. One second under a full day is already urgent,
    // with "23h 59m left".
    const long long d = diff / 86400;
    const long long h = diff % 86400 / 3600;
    const long long m = diff % 3600 / 60;
    if (d > 0)
        return "ACTIVE - " + std::to_string(d) + "d " + std::to_string(h) + "h left";
    if (h > 0)
        return "URGENT - " + std::to_string(h) + "h " + std::to_string(m) + "m left";
    if (m > 0)
        return "URGENT - " + std::to_string(m) + "m left";
    return "URGENT - closing now";
}

std::string live_closing_status(std::string_view closing_date, LocalTime now) {
    return live_closing_status(portal_parse_dt(closing_date), now);
}

std::string live_lsk_display(const LiveTenderRecord& record) {
    const std::string ref = norm(record.ref_no);
    // The reference stands in for a name that could not be read, provided that it was read itself.
    // The tests use normalised text, while the output carries ref_no as stored.
    if (norm(record.lsk) == VERIFY && !ref.empty() && ref != VERIFY)
        return "VERIFY (Ref " + record.ref_no + ")";
    return record.lsk;
}

LiveRowTag live_row_tag(const LiveTenderRecord& record, std::string_view closing_status) {
    // Unread fields come before the closing status, so an expired tender with an unread reference
    // is tagged Verify, not Expired.
    if (is_verify(record.district) || is_verify(record.lsk) || is_verify(record.ref_no) ||
        is_verify(record.tender_id))
        return LiveRowTag::Verify;
    if (closing_status.starts_with("EXPIRED"))
        return LiveRowTag::Expired;
    if (closing_status.starts_with("URGENT"))
        return LiveRowTag::Urgent;
    return LiveRowTag::None;
}

// The view points into `record`, `status` or `scratch`, so all three have to stay alive and
// unchanged while it is used. `scratch` is written just for an LSK name containing VERIFY, which
// spares the other cells a copy. The column numbers follow the order of the table, with the status
// last.
std::string_view live_cell_text(const LiveTenderRecord& record, std::size_t column,
                                std::string_view status, std::string& scratch) {
    switch (column) {
        case 0:
            return record.district;
        case 1:
            // Only a name that reads VERIFY is shown otherwise.
            if (record.lsk.find(VERIFY) == std::string::npos)
                return record.lsk;
            scratch = live_lsk_display(record);
            return scratch;
        case 2:
            return record.ref_no;
        case 3:
            return record.tender_id;
        case 4:
            return record.publish_date;
        case 5:
            return record.closing_date;
        default:
            return status;
    }
}

LiveRow live_row(const LiveTenderRecord& record, LocalTime now) {
    return live_row(record, portal_parse_dt(record.closing_date), now);
}

// For callers that already hold the parsed date, which saves parsing it again whenever the status
// is refreshed.
LiveRow live_row(const LiveTenderRecord& record, const std::optional<PortalDateTime>& closing,
                 LocalTime now) {
    LiveRow row;
    std::string status = live_closing_status(closing, now);
    row.tag = live_row_tag(record, status);
    std::string scratch;
    for (std::size_t c = 0; c < LIVE_COLUMN_COUNT; ++c)
        row.cells[c] = live_cell_text(record, c, status, scratch);
    return row;
}

LiveTenderIndex::LiveTenderIndex(std::vector<LiveTenderRecord> records) {
    const std::size_t n = records.size();
    std::vector<std::optional<PortalDateTime>> closing(n);
    for (std::size_t i = 0; i < n; ++i)
        closing[i] = portal_parse_dt(records[i].closing_date);
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Sorts positions rather than records. The first key part is false for a record with a date,
    // which puts undated ones last; they share a default date and so go by district and LSK name.
    // The stable sort keeps the incoming order for full ties.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto key = [&](std::size_t i) {
            return std::make_tuple(!closing[i].has_value(), closing[i].value_or(PortalDateTime{}),
                                   std::cref(records[i].district), std::cref(records[i].lsk));
        };
        return key(a) < key(b);
    });
    records_.reserve(n);
    closing_.reserve(n);
    haystack_.reserve(n);
    district_.reserve(n);
    // Fills four vectors in step, so that one position means the same tender in each. The search
    // text has to be built before the record is moved away.
    for (std::size_t i : order) {
        LiveTenderRecord& r = records[i];
        haystack_.push_back(
            upper(r.district + " " + r.lsk + " " + r.ref_no + " " + r.tender_id + " " + r.title));
        district_.push_back(upper(norm(r.district)));
        closing_.push_back(closing[i]);
        records_.push_back(std::move(r));
    }
}

// Returns positions in the sorted list, in rising order. The district has to match as a whole, the
// search text anywhere in the joined fields, both regardless of case. An empty search matches
// every record, but an empty district does not mean "ALL".
std::vector<std::size_t> LiveTenderIndex::visible(const LiveFilter& filter) const {
    const std::string search = upper(norm(filter.search));
    const std::string district = upper(norm(filter.district));
    const bool all = district == "ALL";
    std::vector<std::size_t> out;
    out.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) {
        if (!all && district_[i] != district)
            continue;
        if (!search.empty() && haystack_[i].find(search) == std::string::npos)
            continue;
        out.push_back(i);
    }
    return out;
}

// Copies the records in list order, the order the exports expect.
std::vector<LiveTenderRecord> LiveTenderIndex::visible_records(const LiveFilter& filter) const {
    std::vector<LiveTenderRecord> out;
    for (std::size_t i : visible(filter))
        out.push_back(records_[i]);
    return out;
}

// The set sorts the names and drops repeats. Spellings that differ just in case stay separate
// choices, though each of them selects the same records, since visible() compares in upper case.
std::vector<std::string> live_district_choices(const std::vector<LiveTenderRecord>& records) {
    std::set<std::string> districts;
    for (const auto& r : records) {
        std::string d = norm(r.district);
        if (!d.empty() && d != VERIFY)
            districts.insert(std::move(d));
    }
    std::vector<std::string> out{"ALL"};
    out.insert(out.end(), districts.begin(), districts.end());
    return out;
}

std::string live_status_line(std::string_view status, std::string_view last,
                             std::string_view message) {
    std::string line = "Source: " + std::string(status) + "   |   Last Updated: " +
                       (last.empty() ? std::string("-") : std::string(last));
    if (!message.empty())
        line += "   |   " + std::string(message);
    return line;
}

std::string live_next_line(std::string_view next) {
    return "Next Auto Refresh: " + (next.empty() ? std::string("-") : std::string(next));
}

// The LSK name is copied as stored, without the reference that live_lsk_display may add, and the
// closing status is left out.
std::string live_copy_row_text(const LiveTenderRecord& record) {
    return join({norm(record.district), norm(record.lsk), norm(record.ref_no),
                 norm(record.tender_id), norm(record.publish_date), norm(record.closing_date)},
                "\t");
}

std::string live_copy_menu_label(std::string_view label, std::string_view value) {
    std::string out = "Copy " + std::string(label);
    const std::string v = norm(value);
    // Counts characters, not bytes. A longer value is left out altogether rather than shortened.
    if (!v.empty() && utf8_length(v) <= 40)
        out += " (" + v + ")";
    return out;
}

std::vector<int> live_column_widths(const std::vector<int>& widest_text, int list_width) {
    std::vector<int> widths;
    widths.reserve(widest_text.size());
    for (std::size_t k = 0; k < widest_text.size(); ++k) {
        const int cap = k < LIVE_COL_MAX_WIDTH.size() ? LIVE_COL_MAX_WIDTH[k] : 260;
        // The cap is applied last, so it wins even where it is below 65.
        widths.push_back(std::min(std::max(widest_text[k] + 24, 65), cap));
    }
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    const int avail = list_width - 4;
    // Spare room is shared in proportion, past the caps if need be; columns that are already too
    // wide together are not shrunk.
    if (!widths.empty() && total > 0 && avail > total) {
        const double scale = static_cast<double>(avail) / total;
        int used = 0;
        for (std::size_t k = 0; k + 1 < widths.size(); ++k) {
            widths[k] = static_cast<int>(std::lround(widths[k] * scale));
            used += widths[k];
        }
        // The last column takes the rest, so rounding leaves no gap: three columns of 100 in 500
        // pixels become 167, 167 and 166.
        widths.back() = avail - used;
    }
    for (int& w : widths)
        w = std::max(w, 50);
    return widths;
}

}  // namespace ovn::live
