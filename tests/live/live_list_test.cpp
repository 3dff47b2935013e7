/*
 * Checks the text, ordering and search logic behind the live tender list, using made-up records
 * and mostly fixed times, with no network or window involved. Several tests are tables of inputs
 * and expected results walked by one loop. The helpers at() and record() supply times and rows,
 * ten_tenders() supplies one shared set for the ordering, search and district tests, and
 * tender_ids() turns an index's answer into IDs that can be compared. Expected strings are exact,
 * so a change of wording, blanks or separators fails here.
 */
#include "app/live/live_list.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovn::live {
namespace {

using namespace std::chrono_literals;

// Seconds are added after the conversion because PortalDateTime is filled only down to the minute
// here. The closing-time cases use them to step just before or just past a minute.
LocalTime at(int y, int mo, int d, int h, int mi, int s = 0) {
    return to_local_time(PortalDateTime{y, mo, d, h, mi}) + std::chrono::seconds(s);
}

// Parameters are the fields the tests vary. Publish date and organisation are the same in every
// record, and the title can be left out where a test does not look at it.
LiveTenderRecord record(std::string district, std::string lsk, std::string ref, std::string tid,
                        std::string closing, std::string title = "") {
    LiveTenderRecord r;
    r.district = std::move(district);
    r.lsk = std::move(lsk);
    r.ref_no = std::move(ref);
    r.tender_id = std::move(tid);
    r.publish_date = "01-Jan-2026 10:00 AM";
    r.closing_date = std::move(closing);
    r.title = std::move(title);
    r.organisation = "District Collectorate";
    return r;
}

TEST(LiveList, ClosingStatusAndTimeLeft) {
    const LocalTime now = at(2026, 1, 10, 12, 0);
    // The clock is part of each row because two rows need a time that is seconds, not minutes,
    // away from noon.
    struct Case {
        const char* closing;
        LocalTime now;
        const char* status;
    };
    // From noon on 10 January, 18:00 the next day is 30 hours away, hence 1d 6h. Exactly 24 hours
    // left is still ACTIVE, one minute less is URGENT. With 40 or 0 seconds left the text is
    // "closing now", and one second past closing it is EXPIRED. The age is left out at 50 minutes
    // and given at 5 hours. A date without a time is accepted, but "05:00PM" without its blank, an
    // empty text and 31 February give VERIFY.
    const Case cases[] = {
        {"11-Jan-2026 06:00 PM", now, "ACTIVE - 1d 6h left"},
        {"11-Jan-2026 12:00 PM", now, "ACTIVE - 1d 0h left"},
        {"11-01-2026 11:59", now, "URGENT - 23h 59m left"},
        {"10-Jan-2026 05:20 PM", now, "URGENT - 5h 20m left"},
        {"10/01/2026 12:59", now, "URGENT - 59m left"},
        {"10-Jan-2026 12:00 PM", at(2026, 1, 10, 11, 59, 20), "URGENT - closing now"},
        {"10-Jan-2026 12:00 PM", now, "URGENT - closing now"},
        {"10-Jan-2026 12:00 PM", at(2026, 1, 10, 12, 0, 1), "EXPIRED"},
        {"10-Jan-2026 11:10 AM", now, "EXPIRED"},
        {"10-Jan-2026 07:00 AM", now, "EXPIRED - 5h ago"},
        {"07-Jan-2026 12:00 PM", now, "EXPIRED - 3d ago"},
        {"07-Jan-2026", now, "EXPIRED - 3d ago"},
        {"20-Jan-2026 05:00PM", now, "VERIFY"},
        {"", now, "VERIFY"},
        {"31-02-2026 10:00", now, "VERIFY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_closing_status(c.closing, c.now), c.status) << c.closing;
    }
}

// A VERIFY placeholder in the district, LSK, reference or tender ID outranks the closing status.
// The tender that closed on 1 January is Expired when its district is BHOPAL, but Verify when the
// district is the placeholder.
TEST(LiveList, RowColourFollowsVerifyThenStatus) {
    const LocalTime now = at(2026, 1, 10, 12, 0);
    struct Case {
        LiveTenderRecord r;
        LiveRowTag tag;
    };
    const Case cases[] = {
        {record("BHOPAL", "KOLAR", "R/1", "2025_X_1_1", "20-Jan-2026 05:00 PM"), LiveRowTag::None},
        {record("BHOPAL", "KOLAR", "R/1", "2025_X_1_1", "10-Jan-2026 05:00 PM"),
         LiveRowTag::Urgent},
        {record("BHOPAL", "KOLAR", "R/1", "2025_X_1_1", "01-Jan-2026 05:00 PM"),
         LiveRowTag::Expired},
        // An unreadable closing date alone does not colour the row.
        {record("BHOPAL", "KOLAR", "R/1", "2025_X_1_1", "20-Jan-2026 05:00PM"), LiveRowTag::None},
        {record("VERIFY", "KOLAR", "R/1", "2025_X_1_1", "01-Jan-2026 05:00 PM"),
         LiveRowTag::Verify},
        {record("BHOPAL", "VERIFY", "R/1", "2025_X_1_1", "10-Jan-2026 05:00 PM"),
         LiveRowTag::Verify},
        {record("BHOPAL", "KOLAR", "VERIFY", "2025_X_1_1", ""), LiveRowTag::Verify},
        {record("BHOPAL", "KOLAR", "R/1", "VERIFY", ""), LiveRowTag::Verify},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_row(c.r, now).tag, c.tag)
            << c.r.district << " " << c.r.lsk << " " << c.r.closing_date;
    }
}

TEST(LiveList, RowCellsShowTheLskDisplay) {
    const LocalTime now = at(2026, 1, 10, 12, 0);
    // The LSK is the placeholder, so the row is tagged Verify although its status cell reads
    // ACTIVE: tag and status text are separate results. The record is not const because the loop
    // below reuses it with other values.
    auto r = record("SEHORE", "VERIFY", "DEGS/SEH/2025/12", "2025_DCSEH_482905_1",
                    "12-Jan-2026 06:00 PM");
    const LiveRow row = live_row(r, now);
    EXPECT_EQ(row.cells[0], "SEHORE");
    EXPECT_EQ(row.cells[1], "VERIFY (Ref DEGS/SEH/2025/12)");
    EXPECT_EQ(row.cells[2], "DEGS/SEH/2025/12");
    EXPECT_EQ(row.cells[3], "2025_DCSEH_482905_1");
    EXPECT_EQ(row.cells[4], "01-Jan-2026 10:00 AM");
    EXPECT_EQ(row.cells[5], "12-Jan-2026 06:00 PM");
    EXPECT_EQ(row.cells[6], "ACTIVE - 2d 6h left");
    EXPECT_EQ(row.tag, LiveRowTag::Verify);

    struct Case {
        const char* lsk;
        const char* ref;
        const char* shown;
    };
    // The reference is added when the LSK is the placeholder and the reference holds something
    // usable; an empty or blank reference, or another VERIFY, adds nothing. The last row shows
    // that blanks around the placeholder do not hide it.
    const Case cases[] = {{"KOLAR ROAD", "R/1", "KOLAR ROAD"},
                          {"VERIFY", "VERIFY", "VERIFY"},
                          {"VERIFY", "", "VERIFY"},
                          {"VERIFY", "  ", "VERIFY"},
                          {" VERIFY ", "R/2", "VERIFY (Ref R/2)"}};
    for (const auto& c : cases) {
        r.lsk = c.lsk;
        r.ref_no = c.ref;
        EXPECT_EQ(live_lsk_display(r), c.shown) << c.lsk << "/" << c.ref;
        // The window's cell and the exports' read the same.
        std::string scratch;
        // Column 1 is the LSK, as in row.cells above. The scratch string is declared before the
        // call and outlives the comparison, so a result that refers to it can still be read.
        EXPECT_EQ(live_cell_text(r, 1, "", scratch), c.shown) << c.lsk << "/" << c.ref;
    }
}

// The rows are not in display order and cover awkward input: three date notations, two DATIA
// tenders closing at the same moment, an unreadable time, a missing date, placeholders, an empty
// district, and a district in small letters with stray blanks. Other tests expect exact IDs from
// this set, so adding or editing a row means updating their expectations too.
std::vector<LiveTenderRecord> ten_tenders() {
    return {
        record("RAJGARH", "KHILCHIPUR", "DEGS/RJG/LSK/2025/118", "2025_DCRAJ_482311_1",
               "05-Jan-2026 05:00 PM", "Selection of Operator for Lok Sewa Kendra Khilchipur"),
        record("BHOPAL", "KOLAR ROAD", "DEGS/BPL/LSK/17/2025", "2025_DCBPL_482512_1",
               "02-Jan-2026 03:00 PM", "LSK Kolar Road, Bhopal (new premises)"),
        record("VIDISHA", "SIRONJ", "DEGS/VDS/2025/44", "2025_DCVID_482400_1", "08/01/2026 18:00",
               "Operation of Sironj Lok Seva Kendra"),
        record("NARMADAPURAM", "PIPARIYA", "DEGS/NMP/2025/09", "2025_DCNMP_482600_1",
               "20-Jan-2026 05:00PM", "Pipariya LSK"),
        record("DATIA", "VERIFY", "DEGS/DAT/2025/5", "2025_DCDAT_483001_1", "14-Jan-2026 05:00 PM",
               "LSK at Datia"),
        record("DATIA", "SEONDHA", "DEGS/DAT/2025/6", "2025_DCDAT_483002_1", "14-Jan-2026 05:00 PM",
               "LSK Seondha"),
        record("DEWAS", "SONKATCH", "DEGS/DWS/2025/71", "2025_DCDEW_482811_1", "10-01-2026 17:30",
               "Sonkatch Lok Seva Kendra"),
        record(" bhopal ", "BERASIA", "DEGS/BPL/LSK/18/2025", "2025_DCBPL_482513_1",
               "02-Jan-2026 03:00 PM", "LSK Berasia"),
        record("VERIFY", "AMARWARA", "VERIFY", "VERIFY", "", "Amarwara Lok Seva Kendra"),
        record("", "SUSNER", "DEGS/AGR/2025/3", "2025_DCAGR_482001_1", "03-Jan-2026 11:00 AM",
               "Susner LSK"),
    };
}

std::vector<std::string> tender_ids(const LiveTenderIndex& index, const LiveFilter& filter) {
    std::vector<std::string> out;
    // visible() yields positions, not records, and they are valid for the records() of the same
    // index. Their order is kept, which is what lets the ordering test compare the result
    // directly.
    for (std::size_t i : index.visible(filter))
        out.push_back(index.records()[i].tender_id);
    return out;
}

// Dates are compared as moments, not as text: 08/01/2026 18:00 falls between 05-Jan-2026 and
// 10-01-2026 17:30. The two DATIA tenders tie on closing time and district, so the LSK decides and
// SEONDHA precedes VERIFY. The default filter hides nothing, so ten IDs come back.
TEST(LiveList, ShownOrderIsClosingThenDistrictThenLsk) {
    const LiveTenderIndex index(ten_tenders());
    // " bhopal " sorts before "BHOPAL" as held; unreadable and missing dates last.
    EXPECT_EQ(tender_ids(index, {}),
              (std::vector<std::string>{
                  "2025_DCBPL_482513_1", "2025_DCBPL_482512_1", "2025_DCAGR_482001_1",
                  "2025_DCRAJ_482311_1", "2025_DCVID_482400_1", "2025_DCDEW_482811_1",
                  "2025_DCDAT_483002_1", "2025_DCDAT_483001_1", "2025_DCNMP_482600_1", "VERIFY"}));
}

TEST(LiveList, SearchAndDistrictFilter) {
    const LiveTenderIndex index(ten_tenders());
    struct Case {
        const char* name;
        LiveFilter filter;
        std::vector<std::string> ids;
    };
    // Each filter is a search text and a district, and a row must satisfy both: SIRONJ lies in
    // VIDISHA, so looking for it within BHOPAL finds nothing. In the last row the DATIA filter
    // keeps out the record whose own district, reference and tender ID are VERIFY.
    const std::vector<Case> cases = {
        {"part of a tender ID", {"482311", "ALL"}, {"2025_DCRAJ_482311_1"}},
        {"a word of a title the list does not show", {"premises", "ALL"}, {"2025_DCBPL_482512_1"}},
        {"any letter case, blanks normalised",
         {"  kolar \t road ", "ALL"},
         {"2025_DCBPL_482512_1"}},
        {"reference", {"dat/2025", "ALL"}, {"2025_DCDAT_483002_1", "2025_DCDAT_483001_1"}},
        {"district filter, normalised",
         {"", " bhopal"},
         {"2025_DCBPL_482513_1", "2025_DCBPL_482512_1"}},
        {"search within a district", {"berasia", "BHOPAL"}, {"2025_DCBPL_482513_1"}},
        {"search outside the district", {"sironj", "BHOPAL"}, {}},
        {"nothing matches", {"no such centre", "ALL"}, {}},
        {"VERIFY as a search finds placeholder values",
         {"verify", "DATIA"},
         {"2025_DCDAT_483001_1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tender_ids(index, c.filter), c.ids) << c.name;
    }
    const auto shown = index.visible_records({"dat/2025", "ALL"});
    // The size is asserted, not just expected, because the next lines index into the result.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].lsk, "SEONDHA");
    EXPECT_EQ(shown[1].lsk, "VERIFY");
}

// ALL comes first, then each district once, so the two DATIA tenders give one entry. The empty
// district and the VERIFY placeholder give none. Small letters sort after capitals, which puts
// bhopal behind VIDISHA.
TEST(LiveList, DistrictChoices) {
    // Normalised, not upper-cased: a hand-written " bhopal " stays a choice of its own
    // (the filter itself ignores letter case).
    EXPECT_EQ(live_district_choices(ten_tenders()),
              (std::vector<std::string>{"ALL", "BHOPAL", "DATIA", "DEWAS", "NARMADAPURAM",
                                        "RAJGARH", "VIDISHA", "bhopal"}));
    EXPECT_EQ(live_district_choices({}), std::vector<std::string>{"ALL"});
}

TEST(LiveList, MomentsAndStatusLines) {
    // Noon reads 12 PM and the hour after midnight 12 AM. The case at 23:59:59 gives 11:59 PM, so
    // seconds are dropped, not rounded up into the next day.
    EXPECT_EQ(format_live_moment(at(2026, 1, 10, 12, 0)), "10-01-2026 12:00 PM");
    EXPECT_EQ(format_live_moment(at(2026, 1, 10, 0, 5)), "10-01-2026 12:05 AM");
    EXPECT_EQ(format_live_moment(at(2025, 12, 31, 23, 59, 59)), "31-12-2025 11:59 PM");
    EXPECT_EQ(format_live_moment(at(2026, 3, 4, 9, 7)), "04-03-2026 09:07 AM");
    EXPECT_EQ(format_live_day(at(2026, 3, 4, 9, 7)), "04-03-2026");

    // An empty time keeps its label and shows a dash, while an empty message disappears together
    // with its separator.
    EXPECT_EQ(live_status_line("OFFLINE CACHE", "", ""),
              "Source: OFFLINE CACHE   |   Last Updated: -");
    EXPECT_EQ(
        live_status_line("SESSION REFRESHED", "10-01-2026 12:00 PM", "8 active LSK tender(s)"),
        "Source: SESSION REFRESHED   |   Last Updated: 10-01-2026 12:00 PM   |   8 active "
        "LSK tender(s)");
    EXPECT_EQ(live_next_line(""), "Next Auto Refresh: -");
    EXPECT_EQ(live_next_line("10-01-2026 12:15 PM"), "Next Auto Refresh: 10-01-2026 12:15 PM");

    // The local clock agrees with the C library's idea of now to the second.
    const LocalTime a = local_now();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C structure counts years from 1900 and months from 0, hence the two additions.
    const LocalTime b =
        at(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The C clock gives whole seconds and is read a moment later, so the two values can differ
    // slightly even when both are right. Two seconds leaves room for that.
    EXPECT_LE(std::chrono::abs(b - a), 2s);
}

TEST(LiveList, CopyTexts) {
    auto r = record(" RAJGARH", "KHILCHIPUR", "DEGS/RJG/LSK/2025/118", "2025_DCRAJ_482311_1",
                    "05-Jan-2026   05:00 PM");
    // The leading blank of the district goes and the three blanks inside the closing date become
    // one. Six fields are joined by tabs; the closing status is not among them.
    EXPECT_EQ(live_copy_row_text(r),
              "RAJGARH\tKHILCHIPUR\tDEGS/RJG/LSK/2025/118\t2025_DCRAJ_482311_1\t01-Jan-2026 10:00 "
              "AM\t05-Jan-2026 05:00 PM");
    r.publish_date.clear();
    r.closing_date.clear();
    // Empty dates still get their tabs, so a pasted row keeps its six columns.
    EXPECT_EQ(live_copy_row_text(r),
              "RAJGARH\tKHILCHIPUR\tDEGS/RJG/LSK/2025/118\t2025_DCRAJ_482311_1\t\t");

    EXPECT_EQ(live_copy_menu_label("District", " RAJGARH "), "Copy District (RAJGARH)");
    EXPECT_EQ(live_copy_menu_label("Publish Date", ""), "Copy Publish Date");
    // A value of 40 characters is still shown in the label. At 41 the value is left out altogether
    // instead of being cut short.
    const std::string forty(40, 'x');
    EXPECT_EQ(live_copy_menu_label("Ref. No.", forty), "Copy Ref. No. (" + forty + ")");
    EXPECT_EQ(live_copy_menu_label("Ref. No.", forty + "y"), "Copy Ref. No.");
    // Forty characters, not forty bytes.
    const std::string devanagari = "\u0932\u094B\u0915 \u0938\u0947\u0935\u093E";
    EXPECT_EQ(live_copy_menu_label("LSK Name", devanagari), "Copy LSK Name (" + devanagari + ")");
}

TEST(LiveList, ColumnFit) {
    struct Case {
        const char* name;
        std::vector<int> widest;
        int list_width;
        std::vector<int> widths;
    };
    // The expected numbers fit a padding of 24 per text and 4 held back from the list width. In
    // the rounding case the texts need 65, 100 and 65, together 230. The usable width is 403, so
    // 173 is spare. Shared in proportion, the first column gains 49 and the second 75, giving 114
    // and 175, and the last takes the remaining 114. When the columns already exceed the list, as
    // with 7 * 65 = 455 against 300, nothing is shrunk.
    const std::vector<Case> cases = {
        {"narrow texts get the floor of 65; no room to grow",
         {10, 10, 10, 10, 10, 10, 10},
         300,
         {65, 65, 65, 65, 65, 65, 65}},
        {"wide texts are capped",
         {900, 900, 900, 900, 900, 900, 900},
         900,
         {170, 240, 300, 190, 115, 150, 190}},
        {"spare width is shared in proportion, the last takes the remainder",
         {41, 41, 41, 41, 41, 41, 41},
         704,
         {100, 100, 100, 100, 100, 100, 100}},
        {"rounding remainder", {41, 76, 41}, 407, {114, 175, 114}},
        {"an unknown eighth column is capped at 260",
         {41, 41, 41, 41, 41, 41, 41, 500},
         0,
         {65, 65, 65, 65, 65, 65, 65, 260}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(live_column_widths(c.widest, c.list_width), c.widths) << c.name;
    }
}

}  // namespace
}  // namespace ovn::live
