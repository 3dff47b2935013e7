// Annexure II, details of LSK and bidder: the upper rows' blanks filled on
// their labels, the lower part drawn afresh in the page's own columns, a page
// the bidder filled in only signed, and the clearing refused where it would
// erase what the redraw does not put back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "annexure_rfp.h"
#include "app/annexures/annexure_ii_p.h"
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;

// Opens one RFP and finds its Annexure II page, then lets a test fill that page and read back what
// was drawn. page is looked up through rfp, so rfp must stay declared first: members are
// initialised in the order they are declared.
struct Details {
    AnnexureRfp rfp;
    int page;
    explicit Details(const std::string& name)
        : rfp(name == "model" ? AnnexureRfp::model() : AnnexureRfp(name)), page(rfp.annexure(2)) {}
    void fill(const profiles::BidderRecord& firm = testing::proprietor(),
              const analysis::RfpRecord& record = testing::sehore_rfp()) {
        fill_annexure_ii(rfp.session(), rfp.pages(), page, firm, record, &testing::signature());
    }
    std::optional<pdfedit::TextPosition> drawn(const std::string& text) {
        return rfp.drawn_text(page, text);
    }
    // The drawn `text` whose baseline is y.
    std::optional<pdfedit::TextPosition> drawn_at(const std::string& text, double y) {
        // Needed where one text stands in several rows, such as NA for both telephone and fax: the
        // baseline tells which row got it.
        for (const auto& t : rfp.drawn(page))
            if (t.text == text && std::fabs(t.y - y) < 0.6)
                return t;
        return std::nullopt;
    }
    // The row's label as the page prints it (source page).
    pdfedit::TextSpan label(const std::string& phrase) {
        return pdfedit::require_anchor_span(rfp.session(), rfp.page(page), {phrase}, phrase);
    }
    // The baseline of row i), from which the tests count the lower part. PDF y grows upwards, so a
    // row further down the page has a smaller y and its offset is subtracted.
    double iy() { return label("Entity Registration Certificate").y; }
};

class AnnexureIIForms : public ::testing::TestWithParam<const char*> {};

TEST_P(AnnexureIIForms, ValuesSitOnTheirLabels) {
    const std::string name = GetParam();
    Details d(name);
    const double iy = d.iy();
    d.fill();

    // Upper rows: after the label, on its baseline.
    const std::pair<const char*, const char*> rows[] = {
        {"LSK Name:", "LOK SEVA KENDRA ASHTA"},
        {"LSK District:", "SEHORE"},
        {"Name of Entity/ Bidder:", "SHREE GANESH COMPUTERS"},
        {"E-mail Address", "ganesh.computers@example.org"},
        {"Telephone no.", "NA"},
        {"Mobile no.", "9826012345"},
        {"Fax no.", "NA"},
    };
    for (const auto& [phrase, value] : rows) {
        SCOPED_TRACE(phrase);
        bool on_label = false;
        // Goes over the lines that print the phrase, as it may stand on the page more than once;
        // one line with the value on it is enough.
        for (const auto& line : pdfedit::semantic_lines(d.rfp.session(), d.rfp.page(d.page))) {
            const auto at = pdfedit::phrase_span_in_line(line, phrase);
            if (!at)
                continue;
            const auto v = d.drawn_at(value, line.y);
            // After the label; a composite font's label end is only
            // estimated by the text walker, so the value may start a little
            // further on.
            on_label = on_label || (v && v->x > at->x1 && v->x < at->x1 + 30);
        }
        EXPECT_TRUE(on_label) << value;
    }
    // The address at the "Address:" blank, in lines.
    const auto address = d.drawn("12, Station Road, Near Bus Stand, Ashta, District Sehore (M.P.)");
    ASSERT_TRUE(address);
    EXPECT_NEAR(address->y, d.label("Address:").y, 1.0);

    // Lower part: the page's own columns (the model's are the native ones).
    const auto i_label = d.drawn(
        "Entity Registration Certificate (attach certified copy of registration): <Number> "
        "<Date>");
    const auto j_label = d.drawn("Name of Authorized Signatory of Bidder");
    const auto j_bullet = d.drawn("j)");
    ASSERT_TRUE(i_label && j_label && j_bullet);
    EXPECT_NEAR(i_label->y, iy, 0.01);
    EXPECT_NEAR(j_bullet->x, 72.4, 0.6);
    EXPECT_NEAR(j_label->x, 93.4, 0.6);
    // Two registration lines: j) starts 20 + 2 x 11.5 below row i).
    EXPECT_NEAR(j_label->y, iy - 43, 0.01);
    // Comes from the record's first registration line, "UDYAM-MP-36-0012345 dated 02/05/2021": the
    // fill puts the MSME- prefix in front and writes the date after Dt.
    EXPECT_TRUE(d.drawn("MSME-UDYAM-MP-36-0012345 Dt.02/05/2021"));
    EXPECT_TRUE(d.drawn("RAMESH KUMAR SHARMA"));
    EXPECT_TRUE(d.drawn("466116"));
    const auto sigs = d.rfp.signatures(d.page);
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_DOUBLE_EQ(sigs[0].x, 105);
    EXPECT_DOUBLE_EQ(sigs[0].y, 72);
    // The part after the slash names the picture. "model" has no slash: find gives npos, and npos
    // + 1 wraps round to 0, so the whole name is kept.
    d.rfp.render(d.page, "annexure_ii_" + name.substr(name.find('/') + 1));
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnnexureIIForms,
                         ::testing::Values("model", "annexures/model_words.pdf",
                                           "annexures/model_letters.pdf",
                                           "annexures/model_embedded.pdf",
                                           "annexures/model_flipped.pdf",
                                           "annexures/model_letter_flipped.pdf"));

// Runs the fill for several types of bidder and checks the rows whose text depends on the
// constitution and the GSTIN. Row j) moves with the number of registration lines above it, so the
// rows under it are checked as offsets from j).
TEST(AnnexureII, RowsFollowTheBidderType) {
    struct Case {
        const char* constitution;
        const char* gstin;
        const char* i_value;
        // Lines expected under row i). The record keeps its two registrations in every case, so 0
        // shows that the fill leaves them out for an Individual.
        int reg_lines;
        const char* o_value;
        const char* p_value;
    };
    const Case cases[] = {
        {"Proprietorship", "23ABCPS1234K1Z5", "ATTACHED", 2, "23ABCPS1234K1Z5", "NOT APPLICABLE"},
        {"Individual", "", "NA", 0, "NOT APPLICABLE", "NOT APPLICABLE"},
        {"Individual", "23ABCPS1234K1Z5", "NA", 0, "23ABCPS1234K1Z5", "NOT APPLICABLE"},
        {"Partnership Firm", "", "ATTACHED", 2, "", "ATTACHED"},
        {"Company / Corporate Body", "23ABCPS1234K1Z5", "ATTACHED", 2, "23ABCPS1234K1Z5",
         "ATTACHED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.constitution) + " " + c.gstin);
        Details d("model");
        const double iy = d.iy();
        profiles::BidderRecord firm = testing::proprietor();
        firm["constitution"] = c.constitution;
        firm["gstin"] = c.gstin;
        d.fill(firm);
        const auto i = d.drawn_at(c.i_value, iy);
        ASSERT_TRUE(i);
        EXPECT_NEAR(i->x, 474.5, 0.01);
        // Without registration lines j) stands 15 below row i); with them it stands 20 plus 11.5
        // for each line, so two lines give 20 + 23 = 43.
        const double joff = c.reg_lines == 0 ? 15.0 : 20.0 + 11.5 * c.reg_lines;
        const auto j = d.drawn("j)");
        ASSERT_TRUE(j);
        EXPECT_NEAR(j->y, iy - joff, 0.01);
        const auto gst_label = d.drawn("GST number (in case of firm / company)");
        ASSERT_TRUE(gst_label);
        // An empty o_value means there is no text to look up: for a partnership without a GSTIN
        // the row's label alone is checked.
        if (*c.o_value) {
            EXPECT_TRUE(d.drawn_at(c.o_value, iy - joff - 75));
        }
        // This row and the one above can both read NOT APPLICABLE, so the baseline decides. For an
        // Individual joff is 15, which puts them at iy - 90 and iy - 133.
        EXPECT_TRUE(d.drawn_at(c.p_value, iy - joff - 118));
        // rfind(prefix, 0) == 0 is true when the text starts with the prefix; the sum counts the
        // runs that open like a registration line.
        int reg_lines = 0;
        for (const auto& t : d.rfp.drawn(d.page))
            reg_lines += t.text.rfind("MSME-", 0) == 0 || t.text.rfind("GSTN-", 0) == 0;
        EXPECT_EQ(reg_lines, c.reg_lines);
    }
}

// The bullets of this page stand at 60 instead of 72.4. The columns tied to the label text must
// move along with them, while the far right value column and the note keep their fixed places.
TEST(AnnexureII, ColumnsFollowBulletsThatStandFurtherLeft) {
    Details d("annexures/ii_bullets_left.pdf");
    const double iy = d.iy();
    const detail::Margins m = detail::annexure_ii_native_margins(d.rfp.session(), d.rfp.page(d.page), iy);
    EXPECT_NEAR(m.labelx, 60, 0.6);
    EXPECT_NEAR(m.textx, 81, 0.6);
    d.fill();
    const double dx = m.textx - detail::NATIVE_TEXT_X;
    const auto k_bullet = d.drawn("k)");
    const auto k_label = d.drawn("Father's Name");
    const auto k_value = d.drawn("SURESH CHANDRA SHARMA");
    const auto state = d.drawn("State");
    const auto i_value = d.drawn("ATTACHED");
    const auto note = d.drawn("Note: -");
    ASSERT_TRUE(k_bullet && k_label && k_value && state && i_value && note);
    EXPECT_NEAR(k_bullet->x, m.labelx, 0.01);
    EXPECT_NEAR(k_label->x, m.textx, 0.01);
    EXPECT_NEAR(k_value->x, 235 + dx, 0.01);
    EXPECT_NEAR(state->x, m.textx + 50.6, 0.01);
    EXPECT_NEAR(i_value->x, 474.5, 0.01);
    EXPECT_NEAR(note->x, 72, 0.01);
    d.rfp.render(d.page, "annexure_ii_bullets_left");
}

TEST(AnnexureII, NativeColumnsWithoutAMeasuredPage) {
    Details d("model");
    // A session that has had no measure_page call, so the margins cannot be read from the page and
    // the native pair is returned.
    pdfedit::EditSession unmeasured(d.rfp.session().document());
    const detail::Margins m =
        detail::annexure_ii_native_margins(unmeasured, d.rfp.page(d.page), d.iy());
    EXPECT_DOUBLE_EQ(m.labelx, 72.4);
    EXPECT_DOUBLE_EQ(m.textx, 93.4);
}

TEST(AnnexureII, TelephoneAndFaxNaAndAnEmptyMobileLeftBlank) {
    Details d("model");
    profiles::BidderRecord firm = testing::proprietor();
    firm["telephone"] = "  ";
    firm["mobile"] = "";
    d.fill(firm);
    EXPECT_TRUE(d.drawn_at("NA", d.label("Telephone no.").y));
    EXPECT_TRUE(d.drawn_at("NA", d.label("Fax no.").y));
    // The mobile blank keeps its printed leader: no patch on its line.
    const auto mobile = d.label("Mobile no.");
    // A patch would begin 2 below the baseline. Its y, written with two decimals and a space, is
    // therefore looked for in the raw content; the space keeps a longer number from matching.
    EXPECT_EQ(d.rfp.overlay(d.page).find(pdfedit::fixed(mobile.y - 2, 2) + " "),
              std::string::npos);
}

TEST(AnnexureII, ManualRegistrationNumberComesFirst) {
    Details d("model");
    profiles::BidderRecord firm = testing::proprietor();
    // The manual number is kept apart from entity_regs and adds a third line, set 17.8 below row
    // i) ahead of the two from the record.
    firm["entity_reg_manual_no"] = "MP/SEH/2020/4411";
    firm["entity_reg_manual_date"] = "05/06/2020";
    d.fill(firm);
    const double iy = d.iy();
    const auto manual = d.drawn("ENTITY REG-MP/SEH/2020/4411 Dt.05/06/2020");
    ASSERT_TRUE(manual);
    EXPECT_NEAR(manual->y, iy - 17.8, 0.01);
    EXPECT_TRUE(d.drawn("MSME-UDYAM-MP-36-0012345 Dt.02/05/2021"));
    const auto j = d.drawn("j)");
    ASSERT_TRUE(j);
    EXPECT_NEAR(j->y, iy - (20 + 3 * 11.5), 0.01);
}

TEST(AnnexureII, PageTheBidderFilledInIsOnlySigned) {
    Details d("annexures/ii_prefilled.pdf");
    d.fill();
    // One signature, in the lower part of the page where nothing is printed.
    const auto sigs = d.rfp.signatures(d.page);
    ASSERT_EQ(sigs.size(), 1u);
    const auto& s = sigs[0];
    // y is the signature's lower edge, so y + height is its top, which has to stay within the
    // lowest 45 percent of the page.
    EXPECT_LE(s.y + s.height, 0.45 * pdfedit::page_height(d.rfp.page(d.page)) + 0.01);
    EXPECT_TRUE(detail::words_in_box(detail::page_words(d.rfp.session(), d.rfp.page(d.page)), s.x,
                                     s.y, s.x + s.width, s.y + s.height)
                    .empty());
    // Nothing else was drawn: no text, no white patch.
    EXPECT_TRUE(d.rfp.drawn(d.page).empty());
    EXPECT_EQ(d.rfp.overlay(d.page).find(" re f"), std::string::npos);
    d.rfp.render(d.page, "annexure_ii_prefilled");
}

TEST(AnnexureII, ClearingThatWouldEraseWhatTheRedrawDoesNotRestoreStops) {
    const std::pair<const char*, std::string> cases[] = {
        {"annexures/ii_district_seal.pdf",
         "ANNEXURE-II lower part holds printed text that would be erased and not drawn again: "
         "\"Seal e-Governance\". Manual review required."},
        {"annexures/ii_no_registration_row.pdf",
         "ANNEXURE-II \"Entity Registration Certificate\" row not found; the lower part was not "
         "redrawn. Manual review required."},
    };
    for (const auto& [name, message] : cases) {
        Details d(name);
        // The refusal has to come before anything is drawn: a fill that stopped halfway would
        // leave a page with some rows done, which the two checks below would show.
        EXPECT_EQ(failure_of([&] { d.fill(); }), message) << name;
        EXPECT_TRUE(d.rfp.overlay(d.page).empty()) << name;
        EXPECT_TRUE(d.rfp.signatures(d.page).empty());
    }
}

TEST(AnnexureII, NothingWithoutThePage) {
    Details d("model");
    // First a page index of -1, then a list entry that has been emptied. In both cases the fill
    // must return without drawing or throwing.
    fill_annexure_ii(d.rfp.session(), d.rfp.pages(), -1, testing::proprietor(),
                     testing::sehore_rfp(), &testing::signature());
    d.rfp.pages()[static_cast<size_t>(d.page)].reset();
    d.fill();
    EXPECT_TRUE(d.rfp.overlay(d.page).empty());
}

TEST(AnnexureII, EmptyAndOversizedRecords) {
    Details empty("model");
    empty.fill(profiles::empty_bidder_record(), analysis::RfpRecord{});
    EXPECT_FALSE(empty.drawn("LOK SEVA KENDRA"));  // no LSK on record: the blank stays
    EXPECT_TRUE(empty.drawn("ATTACHED"));

    Details big("model");
    profiles::BidderRecord firm = testing::proprietor();
    firm["address"] = std::string(
        "House No. 1234, Ward No. 17, Behind Government Higher Secondary School, Near the Old "
        "Bus Stand, Station Road, Village and Post Ashta, Tehsil Ashta, District Sehore, Madhya "
        "Pradesh, India");
    big.fill(firm);
    // The address wraps at 100 characters in the upper row and 64 in the
    // lower part's Full Address.
    int lines = 0;
    // Only the first line of a wrapped address begins with House No., so two hits mean one address
    // in each of the two places, however many lines each takes.
    for (const auto& t : big.rfp.drawn(big.page))
        lines += t.text.rfind("House No.", 0) == 0;
    EXPECT_EQ(lines, 2);
    big.rfp.render(big.page, "annexure_ii_long_address");
}

}  // namespace
}  // namespace ovn::annexures
