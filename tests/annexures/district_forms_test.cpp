// Annexures I, II, VIII and X of RFPs laid out the ways districts lay them
// out (tables, underscores, ellipses, tab leaders, labels cut into runs,
// blanks on the next line, Hindi notes, word-per-run exports, US Letter, a
// scaled page), each filled as the bid assembly fills it and checked as a
// committee would: every value on its label's line right of it or in the
// cell right of it, no printed word drawn over, no leader left showing
// beside a value, a signature on every page over no printed word or rule,
// all of it inside the page.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>

#include "annexure_rfp.h"
#include "app/annexures/annexures_p.h"
#include "app/common/text.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/profiles/money.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;

struct District {
    const char* fixture;
    // Labels whose blank starts on the line under them.
    std::set<std::string> blank_below = {};
};

const District DISTRICTS[] = {
    {"districts/tables.pdf"},
    {"districts/tables_words.pdf"},
    {"districts/tables_flipped.pdf"},
    {"districts/tables_narrow.pdf"},
    {"districts/underscores.pdf"},
    {"districts/underscores_letter.pdf"},
    {"districts/ellipses.pdf"},
    {"districts/ellipses_words.pdf"},
    {"districts/dots_to_margin.pdf"},
    {"districts/split_labels.pdf"},
    {"districts/dated_next_line.pdf", {"dated"}},
    {"districts/dated_next_line_words.pdf", {"dated"}},
    {"districts/hindi_notes.pdf"},
    {"districts/hindi_notes_words_letter.pdf"},
};

struct Beside {
    const char* label;
    std::string value;
};

// A drawn text showing `value`: all of it, or its first part where a long
// value takes two lines, or the start of a block of which it is the first
// line.
bool shows(const std::string& drawn, const std::string& value) {
    return drawn == value || (drawn.size() >= 6 && value.rfind(drawn, 0) == 0) ||
           drawn.rfind(value + " ", 0) == 0;
}

std::vector<AnnexureRfp::Box> rules(AnnexureRfp& rfp, int n);

// The band between the printed rules just above and just below the point
// (x, y), when both span it: the row of a bordered table.
std::optional<std::pair<double, double>> row_band(const std::vector<AnnexureRfp::Box>& rules,
                                                  double x, double y) {
    std::optional<double> top, bottom;
    for (const auto& r : rules) {
        if (r.y1 - r.y0 > 1 || r.x0 > x || r.x1 < x)
            continue;
        if (r.y0 > y && (!top || r.y0 < *top))
            top = r.y0;
        if (r.y1 < y && (!bottom || r.y1 > *bottom))
            bottom = r.y1;
    }
    if (!top || !bottom)
        return std::nullopt;
    return std::make_pair(*bottom, *top);
}

// Each value drawn on the line of a label the page prints, right of the
// label (in a bordered table, anywhere in the label's row right of it); for
// a label in `below`, at the start of the line under it.
void expect_beside(AnnexureRfp& rfp, int page, const std::vector<Beside>& rows,
                   const std::set<std::string>& below) {
    const auto lines = pdfedit::semantic_lines(rfp.session(), rfp.page(page));
    const auto drawn = rfp.drawn(page);
    const auto printed_rules = rules(rfp, page);
    for (const Beside& row : rows) {
        SCOPED_TRACE(std::string(row.label) + " = " + row.value);
        const bool next_line = below.count(row.label) > 0;
        bool found = false;
        for (const auto& line : lines) {
            const auto at = pdfedit::phrase_span_in_line(line, row.label);
            if (!at)
                continue;
            for (const auto& t : drawn) {
                if (!shows(norm(t.text), row.value))
                    continue;
                if (next_line)
                    found = found || (t.y < line.y - 0.5 * at->size &&
                                      t.y > line.y - 2.2 * at->size && t.x < at->x0 + 40);
                else if (const auto band = row_band(printed_rules, at->x0, line.y))
                    found = found || (t.y > band->first && t.y < band->second && t.x > at->x1);
                else
                    found = found || (std::fabs(t.y - line.y) < 2.0 && t.x > at->x1);
            }
        }
        EXPECT_TRUE(found);
    }
}

bool overlaps(const AnnexureRfp::Box& a, const AnnexureRfp::Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The rules and cell borders page n prints (source), y upward: lines, and
// the four sides of rectangles.
std::vector<AnnexureRfp::Box> rules(AnnexureRfp& rfp, int n) {
    std::vector<AnnexureRfp::Box> out;
    pdfedit::MeasuredPage* mp = rfp.session().measured_page(rfp.page(n));
    if (!mp)
        return out;
    const double H = mp->height();
    for (const pdfedit::DrawingItem& d : mp->drawings()) {
        if (d.kind == pdfedit::DrawingItem::Line) {
            out.push_back({std::min(d.a.x, d.b.x) - 0.3, H - std::max(d.a.y, d.b.y) - 0.3,
                           std::max(d.a.x, d.b.x) + 0.3, H - std::min(d.a.y, d.b.y) + 0.3});
            continue;
        }
        const double x0 = d.rect.x0, x1 = d.rect.x1, y0 = H - d.rect.y1, y1 = H - d.rect.y0;
        out.push_back({x0 - 0.3, y0 - 0.3, x1 + 0.3, y0 + 0.3});
        out.push_back({x0 - 0.3, y1 - 0.3, x1 + 0.3, y1 + 0.3});
        out.push_back({x0 - 0.3, y0 - 0.3, x0 + 0.3, y1 + 0.3});
        out.push_back({x1 - 0.3, y0 - 0.3, x1 + 0.3, y1 + 0.3});
    }
    return out;
}

// What holds on every filled page whatever its layout.
void expect_page_sound(AnnexureRfp& rfp, int n) {
    SCOPED_TRACE("page " + std::to_string(n));
    const pdfedit::PdfPage page = rfp.page(n);
    const double W = pdfedit::page_width(page), H = pdfedit::page_height(page);
    EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), page), std::vector<std::string>{});
    EXPECT_EQ(rfp.leaders_left(n), std::vector<std::string>{});
    for (const auto& [t, b] : rfp.drawn_boxes(n)) {
        SCOPED_TRACE(t.text);
        EXPECT_GE(t.size, 5.0 - 1e-6);  // a size that still reads
        EXPECT_GE(b.x0, 0);
        EXPECT_LE(b.x1, W);
        EXPECT_GE(b.y0, 0);
        EXPECT_LE(b.y1, H);
    }
    const auto sigs = rfp.signatures(n);
    EXPECT_FALSE(sigs.empty());
    const auto words = rfp.printed_words(n);
    for (const auto& s : sigs) {
        const AnnexureRfp::Box box{s.x + 0.5, s.y + 0.5, s.x + s.width - 0.5, s.y + s.height - 0.5};
        EXPECT_GE(box.x0, 0);
        EXPECT_LE(box.x1, W);
        EXPECT_GE(box.y0, 0);
        EXPECT_LE(box.y1, H);
        for (const auto& w : words)
            EXPECT_FALSE(!pdfedit::is_leader(w.text) && overlaps(box, w.box))
                << "signature over \"" << w.text << "\"";
        for (const auto& r : rules(rfp, n))
            EXPECT_FALSE(overlaps(box, r)) << "signature over a rule at " << r.x0 << " " << r.y0;
    }
}

std::string fixture_name(const ::testing::TestParamInfo<District>& info) {
    std::string n = info.param.fixture;
    n = n.substr(n.find('/') + 1);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

class DistrictForms : public ::testing::TestWithParam<District> {};

TEST_P(DistrictForms, FilledBesideTheirLabelsOverNothingPrinted) {
    const District& d = GetParam();
    const std::string name = fixture_name({d, 0});
    AnnexureRfp rfp(d.fixture);
    const profiles::BidderRecord firm = testing::proprietor();
    const analysis::RfpRecord record = testing::sehore_rfp();
    const int p1 = rfp.annexure(1), p2 = rfp.annexure(2), p8 = rfp.annexure(8),
              p10 = rfp.annexure(10);
    const std::vector<analysis::RfpRecord> lsks = {record};
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_i(rfp.session(), rfp.pages(), p1, p2, firm, record,
                                  &testing::signature(), "21/03/2026");
              }),
              "(no failure)");
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_ii(rfp.session(), rfp.pages(), p2, firm, record,
                                   &testing::signature());
              }),
              "(no failure)");
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_viii(rfp.session(), rfp.pages(), p8, firm, record,
                                     &testing::signature(), "Nil/None");
              }),
              "(no failure)");
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_x(rfp.session(), rfp.pages(), p10, firm, record, lsks,
                                  &testing::signature());
              }),
              "(no failure)");

    std::vector<int> filled;
    for (int n = p1; n < p2; ++n)
        filled.push_back(n);
    filled.insert(filled.end(), {p2, p8, p10});
    for (int n : filled) {
        rfp.render(n, "district_" + name + "_p" + std::to_string(n + 1));
        expect_page_sound(rfp, n);
    }

    const std::string money = profiles::fmt_money(profiles::MoneyInput(firm["net_worth"]));
    expect_beside(rfp, p1, {{"Lok Seva Kendra at", "ASHTA"}, {"dated", "12.03.2026"}},
                  d.blank_below);
    expect_beside(rfp, p2 - 1, {{"is Rs.", money}, {"Date", "21/03/2026"}, {"Place", "ASHTA"}},
                  d.blank_below);
    const std::string address = profiles::field_text(firm, "address");
    expect_beside(rfp, p2,
                  {{"LSK Name", "LOK SEVA KENDRA ASHTA"},
                   {"LSK District", "SEHORE"},
                   {"Name of Entity", "SHREE GANESH COMPUTERS"},
                   {"Address", address},
                   {"E-mail Address", "ganesh.computers@example.org"},
                   {"Telephone no", "NA"},
                   {"Mobile no", "9826012345"},
                   {"Fax no", "NA"},
                   {"Name of Authorized Signatory", "RAMESH KUMAR SHARMA"},
                   {"Father", "SURESH CHANDRA SHARMA"},
                   {"Date of Birth", "14/08/1986"},
                   {"PAN Card", "ABCPS1234K"},
                   {"Aadhar Card", "4321 8765 2109"},
                   {"GST number", "23ABCPS1234K1Z5"},
                   {"association of persons", "NOT APPLICABLE"},
                   {"State", "MADHYA PRADESH"},
                   {"Division", "BHOPAL"},
                   {"Tehsil", "ASHTA"},
                   {"Block", "ASHTA"},
                   {"Locality", "STATION ROAD"},
                   {"Gram Panchayat", "NA"},
                   {"Full Address", address},
                   {"Pin Code", "466116"}},
                  d.blank_below);
    const std::string display = profiles::annexure_firm_display(firm);
    for (int n : {p8, p10})
        expect_beside(rfp, n,
                      {{"Ref. No.", "1384/DeGS/2026"},
                       {"dated", "12.03.2026"},
                       {"Proprietor of", display},
                       {"Name & Complete Address", "SHREE GANESH COMPUTERS"},
                       {"E-Mail Address", "ganesh.computers@example.org"},
                       {"Telephone No", "NA"},
                       {"Mobile No", "9826012345"}},
                      d.blank_below);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DistrictForms, ::testing::ValuesIn(DISTRICTS), fixture_name);

// A registration cell too narrow for every registration takes the first at
// a size that reads, rather than all of them squeezed below it.
TEST(DistrictForms, NarrowRegistrationCellTakesTheFirstRegistration) {
    AnnexureRfp rfp("districts/tables_narrow.pdf");
    const int p2 = rfp.annexure(2);
    fill_annexure_ii(rfp.session(), rfp.pages(), p2, testing::proprietor(), testing::sehore_rfp(),
                     &testing::signature());
    const auto first = rfp.drawn_text(p2, "MSME-UDYAM-MP-36-0012345 Dt.02/05/2021 (ATTACHED)");
    ASSERT_TRUE(first);
    EXPECT_GE(first->size, 6.0 - 1e-6);
    rfp.render(p2, "district_narrow_registration");
}

// A contact block drawn as a table: the bidder signs inside the empty cell
// right of "Signature of Bidder", between its rules.
TEST(DistrictForms, ContactTableIsSignedInsideItsCell) {
    for (const char* name : {"districts/tables.pdf", "districts/tables_flipped.pdf"}) {
        SCOPED_TRACE(name);
        AnnexureRfp rfp(name);
        const int p10 = rfp.annexure(10);
        const auto caption =
            pdfedit::find_label_blank(rfp.session(), rfp.page(p10), {"Signature of Bidder"});
        ASSERT_TRUE(caption && caption->cell);
        const pdfedit::PageBox cell = *caption->cell;
        fill_annexure_x(rfp.session(), rfp.pages(), p10, testing::proprietor(),
                        testing::sehore_rfp(), {testing::sehore_rfp()}, &testing::signature());
        const auto sigs = rfp.signatures(p10);
        ASSERT_FALSE(sigs.empty());
        EXPECT_GE(sigs[0].x, cell.x0);
        EXPECT_LE(sigs[0].x + sigs[0].width, cell.x1);
        EXPECT_GE(sigs[0].y, cell.y0);
        EXPECT_LE(sigs[0].y + sigs[0].height, cell.y1);
    }
}

}  // namespace
}  // namespace ovn::annexures
