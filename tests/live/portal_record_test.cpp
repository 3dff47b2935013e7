/*
 * Checks the steps that turn one list row into a tender record, using text and cells built in
 * memory, without a network. The first tests take the text helpers one at a time: centre name,
 * district, dates and reference. Later ones feed whole rows to portal_record_from_row, complete
 * records with portal_enrich_record and order them with sort_live_records. VERIFY runs through all
 * of it as the placeholder for an identifying value that could not be read, and enrichment looks
 * for a centre name where it finds that placeholder.
 */
#include "app/live/portal_record.h"
#include "app/live/portal_record_p.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ovn::live {
namespace {

// The name may stand before or after the centre keyword and is returned in capitals. The district
// argument is a name to reject: the same Bhopal title gives VERIFY with the district known and
// BHOPAL without it.
TEST(PortalRecord, LskNameFromTitle) {
    struct Case {
        const char* title;
        const char* district;
        const char* lsk;
    };
    // For "Sironj Lok Seva Kendra Vidisha" the word after the keyword is the district, so the one
    // before it wins. Filler words, years, a single letter and a word of 61 letters are not
    // accepted as names. An underscore glued to LSK keeps it from counting as the keyword.
    const std::vector<Case> cases = {
        {"Lok Sewa Kendra Khilchipur, District Rajgarh", "RAJGARH", "KHILCHIPUR"},
        {"Khilchipur Lok Sewa Kendra", "", "KHILCHIPUR"},
        // The only candidate is the district itself.
        {"LSK at Bhopal District Bhopal", "BHOPAL", "VERIFY"},
        {"LSK at Bhopal District Bhopal", "", "BHOPAL"},
        {"LSK 2025-26 tender", "", "VERIFY"},
        {"Operation of Sironj Lok Seva Kendra Vidisha", "VIDISHA", "SIRONJ"},
        {"Selection of operator for LSK Berasia through e-tender", "BHOPAL", "BERASIA"},
        {"LSK: Kurwai under Vidisha", "VIDISHA", "KURWAI"},
        {"Lok  Seva\nKendra - Kolar Road, Ref DEGS/1", "", "KOLAR ROAD"},
        {"Lok Seva Kendra in the", "", "VERIFY"},
        {"Establishment and operation of Lok Seva Kendra [DEGS/1]", "", "VERIFY"},
        {"Setting up of Pachore LSK", "", "PACHORE"},
        {"LSK_2025 Sarangpur", "", "VERIFY"},
        {"LSK Aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffg", "", "VERIFY"},
        {"LSK A", "", "VERIFY"},
        {"", "", "VERIFY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portal_extract_lsk(c.title, c.district), c.lsk) << c.title;
    }
}

TEST(PortalRecord, DistrictFromText) {
    // Names match as whole words, so Dharampuri does not give DHAR, and a hyphen counts as a
    // blank. When two districts occur, length decides and not position: Sagar with 5 letters beats
    // Rewa with 4, and Narmadapuram with 12 beats Hoshangabad with 11.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Bhopal and Narsinghpur", "NARSINGHPUR"},  // the longer name wins
        {"Dharampuri", "VERIFY"},
        {"LSK Dhar.", "DHAR"},
        {"agar-malwa centre", "AGAR MALWA"},
        {"Narmadapuram (Hoshangabad)", "NARMADAPURAM"},
        {"old name Hoshangabad", "HOSHANGABAD"},
        {"Rewa Sagar", "SAGAR"},
        {"Rewa", "REWA"},
        {"", "VERIFY"},
    };
    for (const auto& [text, district] : cases) {
        EXPECT_EQ(portal_extract_district(text), district) << text;
    }
}

TEST(PortalRecord, DatesInText) {
    // Runs of blanks and line breaks shrink to one blank before duplicates are dropped, so the
    // third date equals the first and disappears. The order of first appearance is kept.
    // Year-first dates and two-digit years are passed over. "05:00PM" is collected here although
    // portal_parse_dt rejects it.
    EXPECT_EQ(portal_dates("12-Dec-2025   10:30\n AM | 05-Jan-2026 05:00PM | 12-Dec-2025 10:30 AM "
                            "| 6/1/2026 | 7-1-2026 | 2025-12-01 | 1/2/25"),
              (std::vector<std::string>{"12-Dec-2025 10:30 AM", "05-Jan-2026 05:00PM", "6/1/2026",
                                        "7-1-2026"}));
    EXPECT_TRUE(portal_dates("no dates here").empty());
}

TEST(PortalRecord, DateTimeForms) {
    struct Case {
        const char* text;
        // Empty when the text is not a complete, valid date; such a closing date sorts last in
        // sort_live_records.
        std::optional<PortalDateTime> dt;
    };
    // Numeric dates are read day first, so 1/2/2026 is 1 February, and a date without a time means
    // midnight. 12:00 am becomes hour 0, while 13:00 PM is refused instead of being read as 13:00.
    // The calendar is checked too: 29 February passes in 2024 and fails in 2025. Blanks around the
    // text are ignored, but other trailing text makes it invalid.
    const std::vector<Case> cases = {
        {"05-Jan-2026 05:00 PM", PortalDateTime{2026, 1, 5, 17, 0}},
        {"5-jan-2026 5:07 pm", PortalDateTime{2026, 1, 5, 17, 7}},
        {"12-DEC-2025 12:00 am", PortalDateTime{2025, 12, 12, 0, 0}},
        {"05-Jan-2026 17:30", PortalDateTime{2026, 1, 5, 17, 30}},
        {"08/01/2026 06:00 PM", PortalDateTime{2026, 1, 8, 18, 0}},
        {"08/01/2026 18:00", PortalDateTime{2026, 1, 8, 18, 0}},
        {"10-01-2026 11:00 AM", PortalDateTime{2026, 1, 10, 11, 0}},
        {"10-01-2026 9:05", PortalDateTime{2026, 1, 10, 9, 5}},
        {"29-Feb-2024", PortalDateTime{2024, 2, 29, 0, 0}},
        {"1/2/2026", PortalDateTime{2026, 2, 1, 0, 0}},
        {" 3-4-2026\t", PortalDateTime{2026, 4, 3, 0, 0}},
        {"05-Jan-2026 05:00PM", std::nullopt},  // no blank before PM
        {"29-Feb-2025", std::nullopt},
        {"12-Dec-25", std::nullopt},
        {"13/13/2025", std::nullopt},
        {"12-Dec-2025 13:00 PM", std::nullopt},
        {"12-Dec-2025 24:00", std::nullopt},
        {"12/Dec/2025", std::nullopt},
        {"12-Dec-2025 10:30 AM extra", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(portal_parse_dt(c.text), c.dt) << c.text;
}

// Strips the tender ID, brackets and stray punctuation at the edges, leaving the bare reference.
// The result is empty when nothing else was there.
TEST(PortalRecord, ReferenceCleaning) {
    struct Case {
        const char* value;
        const char* tender_id;
        const char* clean;
    };
    // The given ID is matched without regard to case. A bracketed piece shaped like a tender ID
    // goes even when the ID passed in is empty or VERIFY.
    const std::vector<Case> cases = {
        {"[NIT/123/2025][2025_XXXX_123456_1]", "2025_XXXX_123456_1", "NIT/123/2025"},
        {"DEGS/1 [2025_ABC_1_1]", "", "DEGS/1"},
        {"x  2025_abc_9_1", "2025_ABC_9_1", "x"},
        {" - [ ] REF 5 ; |", "", "REF 5"},
        {"[2025_X_1_1]", "VERIFY", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(portal_clean_ref(c.value, c.tender_id), c.clean) << c.value;
    }
}

TEST(PortalRecord, ReferenceOfRow) {
    struct Case {
        const char* name;
        std::vector<std::string> parts;
        const char* tender_id;
        const char* ref;
    };
    // The cases follow three sources: a bracketed group beside the tender ID, a "Ref No" label,
    // then the longest piece that looks like a reference. In the longest-piece case the
    // 17-character part is passed over, as it holds a date. DEGS/LSK/7 and COL/LSK/77 both have 10
    // characters, and the first one wins.
    const std::vector<Case> cases = {
        {"bracketed beside the tender ID",
         {"Lok Seva Kendra X", "[NIT/123/2025][2025_XXXX_123456_1]"},
         "2025_XXXX_123456_1",
         "NIT/123/2025"},
        {"groups without digits passed over",
         {"[ABC][NIT/9/2025][2025_XX_1_1]"},
         "2025_XX_1_1",
         "NIT/9/2025"},
        {"labelled reference", {"LSK Y", "Ref No: DEGS/44/2025", "x"}, "", "DEGS/44/2025"},
        {"longest reference-like piece",
         {"LSK Z", "12/Jan/2025 LSK/1", "DEGS/LSK/7", "COL/LSK/77", "no slash LSK"},
         "",
         "DEGS/LSK/7"},
        {"nothing", {"Lok Seva Kendra", "hello"}, "", ""},
    };
    for (const auto& c : cases) {
        // Joined with the same " | " that cell() puts between parts, so the function sees text in
        // the form a cell would carry.
        std::string joined;
        for (const auto& p : c.parts)
            joined += (joined.empty() ? "" : " | ") + p;
        EXPECT_EQ(portal_ref_from_parts(c.parts, joined, c.tender_id), c.ref) << c.name;
    }
}

// Builds a cell whose text agrees with its parts, which the row tests rely on since they set the
// parts alone.
PortalCell cell(std::vector<std::string> parts, std::vector<PortalLink> links = {}) {
    PortalCell c;
    for (std::size_t i = 0; i < parts.size(); ++i)
        c.text += (i ? " | " : "") + parts[i];
    // The move has to come after the loop, which still reads parts to build the text.
    c.parts = std::move(parts);
    c.links = std::move(links);
    return c;
}

// A full row: serial number, three dates that become publish, closing and opening date in that
// order, and a title cell. The Corrigendum link comes first and is a DirectLink, yet it is not
// taken as the detail link.
TEST(PortalRecord, RecordFromListRow) {
    const PortalRow row = {
        cell({"1."}),
        cell({"12-Dec-2025 10:30 AM"}),
        cell({"05-Jan-2026 05:00 PM"}),
        cell({"06-Jan-2026 11:00 AM"}),
        cell({"[Lok Sewa Kendra Khilchipur, District Rajgarh]",
              "[NIT/123/2025][2025_XXXX_123456_1]"},
             {{"/other?component=%24DirectLink", "Corrigendum"},
              {"app?page=FrontEndViewTender&tid=1", "[Lok Sewa Kendra Khilchipur]"}}),
    };
    const auto r = portal_record_from_row(row, "https://portal.example/nicgep/list?x=1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->district, "RAJGARH");
    EXPECT_EQ(r->lsk, "KHILCHIPUR");
    EXPECT_EQ(r->ref_no, "NIT/123/2025");
    EXPECT_EQ(r->tender_id, "2025_XXXX_123456_1");
    EXPECT_EQ(r->publish_date, "12-Dec-2025 10:30 AM");
    EXPECT_EQ(r->closing_date, "05-Jan-2026 05:00 PM");
    EXPECT_EQ(r->opening_date, "06-Jan-2026 11:00 AM");
    EXPECT_EQ(r->title, "[Lok Sewa Kendra Khilchipur, District Rajgarh]");
    // The relative link is resolved against the list URL: its last segment and query are replaced,
    // and /nicgep/ stays.
    EXPECT_EQ(r->detail_url, "https://portal.example/nicgep/app?page=FrontEndViewTender&tid=1");
    EXPECT_EQ(r->source_url, "https://portal.example/nicgep/list?x=1");
    EXPECT_EQ(r->organisation, "District Collectorate");
    EXPECT_EQ(r->parser_version, 0);

    // A row that does not mention an LSK gives no record, even with a valid tender ID. The next
    // line shows that the letters must form a word of their own.
    EXPECT_FALSE(portal_record_from_row({cell({"Supply of computers, Tender 2025_A_1_1"})}, "b"));
    EXPECT_FALSE(portal_record_from_row({cell({"BLSKS and lskx"})}, "b"));
}

// Two kinds of absence are kept apart: identifying fields get VERIFY, while dates and the detail
// link stay empty. The title is the text that mentions the LSK, not the 300-character cell, so
// length alone does not choose it.
TEST(PortalRecord, RecordWithoutIdentifiersUsesPlaceholders) {
    const std::string long_text(300, 'x');
    const auto r = portal_record_from_row({cell({"lsk"}), cell({long_text})}, "b");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tender_id, "VERIFY");
    EXPECT_EQ(r->ref_no, "VERIFY");
    EXPECT_EQ(r->district, "VERIFY");
    EXPECT_EQ(r->lsk, "VERIFY");
    EXPECT_EQ(r->title, "lsk");
    EXPECT_EQ(r->detail_url, "");
    EXPECT_EQ(r->publish_date, "");
}

TEST(PortalRecord, DetailLinkRules) {
    struct Case {
        const char* name;
        std::vector<PortalLink> links;
        const char* detail;
    };
    // A details page wins wherever it stands in the list. A DirectLink counts when its text
    // contains Tender in that exact case or is the row's tender ID; otherwise the detail link
    // stays empty.
    const std::vector<Case> cases = {
        {"details page preferred over DirectLink",
         {{"/a?component=%24DirectLink_0", "View Tender"}, {"/a?page=FrontEndTenderDetails", "x"}},
         "http://h/a?page=FrontEndTenderDetails"},
        {"DirectLink named Tender", {{"/d?DirectLink", "View Tender"}}, "http://h/d?DirectLink"},
        {"DirectLink text case matters", {{"/d?DirectLink", "view tender"}}, ""},
        {"DirectLink named by tender ID",
         {{"/d?DirectLink&i=2", "2025_AB_1_1"}},
         "http://h/d?DirectLink&i=2"},
        {"no link", {}, ""},
    };
    for (const auto& c : cases) {
        // The text holds 2025_AB_1_1, which the link named by tender ID has to match.
        const PortalRow row = {cell({"LSK Kurwai [R/1/2025][2025_AB_1_1]"}, c.links)};
        const auto r = portal_record_from_row(row, "http://h/list");
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->detail_url, c.detail) << c.name;
    }
}

// A record as it looks when the list row gave a district but no centre name, the state in which
// enrichment has something to fill.
LiveTenderRecord verify_record(const char* district) {
    LiveTenderRecord r;
    r.district = district;
    r.lsk = "VERIFY";
    return r;
}

// Nests the label and value rows in an outer table and wraps each value in bold, so they must be
// found through the extra markup. Labels and values go in unescaped and therefore have to be plain
// text.
std::string detail_page(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string html = "<html><body><table><tr><td><table>";
    for (const auto& [label, value] : rows) {
        html += "<tr><td class='td_caption'>" + label + "</td><td class='td_field'><b>" + value +
                "</b></td></tr>";
    }
    return html + "</table></td></tr></table></body></html>";
}

TEST(PortalRecord, EnrichFromDetailPage) {
    struct Case {
        const char* name;
        const char* district;
        std::vector<std::pair<std::string, std::string>> rows;
        const char* lsk;
    };
    // The location rows show the finer rule: "Lok Seva Kendra Sehore" names a centre and is
    // accepted although the district is Sehore too, while a bare "Sehore" merely repeats the
    // district and leaves VERIFY.
    const std::vector<Case> cases = {
        {"title names the centre",
         "BHOPAL",
         {{"Title", "Operator for Lok Seva Kendra Huzur"}},
         "HUZUR"},
        {"work description with colon label",
         "BHOPAL",
         {{"Work Description :", "Operation of LSK Berasia"}},
         "BERASIA"},
        {"explicit location", "SEHORE", {{"Location", "Lok Seva Kendra Sehore"}}, "SEHORE"},
        {"plain location", "DEWAS", {{"Location", "Sonkatch"}}, "SONKATCH"},
        {"location equal to the district", "SEHORE", {{"Location", "Sehore"}}, "VERIFY"},
        {"nothing usable", "DATIA", {{"Tender ID", "2025_X_1_1"}, {"Title", "Supply"}}, "VERIFY"},
    };
    for (const auto& c : cases) {
        LiveTenderRecord r = verify_record(c.district);
        portal_enrich_record(r, detail_page(c.rows));
        EXPECT_EQ(r.lsk, c.lsk) << c.name;
        // The version becomes 2 even when no name was found, so it says that the page was applied,
        // not that it helped.
        EXPECT_EQ(r.parser_version, 2) << c.name;
    }
    LiveTenderRecord named = verify_record("DEWAS");
    named.lsk = "BAGLI";
    portal_enrich_record(named, detail_page({{"Location", "Sonkatch"}}));
    EXPECT_EQ(named.lsk, "BAGLI");  // location only fills a missing name
}

TEST(PortalRecord, SortByClosingThenDistrictThenName) {
    auto rec = [](const char* closing, const char* district, const char* lsk) {
        LiveTenderRecord r;
        r.closing_date = closing;
        r.district = district;
        r.lsk = lsk;
        return r;
    };
    // The first closing time lacks the blank before PM and cannot be parsed, so that record counts
    // as undated, like the one with an empty string.
    std::vector<LiveTenderRecord> records = {
        rec("05-Jan-2026 05:00PM", "AGAR MALWA", "A"),
        rec("", "BHIND", "B"),
        rec("06/01/2026 10:00", "REWA", "Z"),
        rec("06-Jan-2026 10:00 AM", "REWA", "K"),
        rec("06-Jan-2026", "SATNA", "X"),
        rec("05-Jan-2026 05:00 PM", "UJJAIN", "Q"),
    };
    sort_live_records(records);
    std::vector<std::string> order;
    for (const auto& r : records)
        order.push_back(r.lsk);
    // Q closes on 5 January and X at midnight on the 6th. K and Z both close at 10:00 that day in
    // REWA, so the name decides. A and B have no readable time and come last, ordered by district:
    // AGAR MALWA before BHIND.
    EXPECT_EQ(order, (std::vector<std::string>{"Q", "X", "K", "Z", "A", "B"}));
}

}  // namespace
}  // namespace ovn::live
