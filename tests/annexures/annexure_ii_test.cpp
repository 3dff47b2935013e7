// Annexure II, details of LSK and bidder: every value written beside the
// label the page prints, on its line, over its leader and nothing else; a
// page the bidder filled in only signed; the redraw kept for a page whose
// lower rows cannot be read, and refused where it would erase what it does
// not put back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "annexure_rfp.h"
#include "app/annexures/annexure_ii_p.h"
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;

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
        for (const auto& t : rfp.drawn(page))
            if (t.text == text && std::fabs(t.y - y) < 0.6)
                return t;
        return std::nullopt;
    }
    // The first line, top down and below `top`, printing `phrase`.
    std::optional<std::pair<pdfedit::SemanticLine, pdfedit::Span>> row(const std::string& phrase,
                                                                      double top = 1e9) {
        for (auto& line : pdfedit::semantic_lines(rfp.session(), rfp.page(page)))
            if (line.y < top)
                if (auto at = pdfedit::phrase_span_in_line(line, phrase))
                    return std::make_pair(line, *at);
        return std::nullopt;
    }
    // The row's label as the page prints it (source page).
    pdfedit::TextSpan label(const std::string& phrase) {
        return pdfedit::require_anchor_span(rfp.session(), rfp.page(page), {phrase}, phrase);
    }
    double iy() { return label("Entity Registration Certificate").y; }
    // Every word the page prints still shows: only leaders were covered.
    std::vector<std::string> covered() {
        return pdfedit::words_drawn_over(rfp.session(), rfp.page(page));
    }
};

struct Beside {
    const char* label;
    const char* value;
};

// The rows of the proprietor's Annexure II, top down: each value on its
// label's line, right of it.
const Beside PROPRIETOR_ROWS[] = {
    {"LSK Name", "LOK SEVA KENDRA ASHTA"},
    {"LSK District", "SEHORE"},
    {"Name of Entity/ Bidder", "SHREE GANESH COMPUTERS"},
    {"Address", "12, Station Road, Near Bus Stand, Ashta, District Sehore (M.P.)"},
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
    {"District", "SEHORE"},
    {"Tehsil", "ASHTA"},
    {"Block", "ASHTA"},
    {"Locality", "STATION ROAD"},
    {"Gram Panchayat", "NA"},
    {"Full Address", "12, Station Road, Near Bus Stand, Ashta, District Sehore (M.P.)"},
    {"Pin Code", "466116"},
};

void expect_rows_beside_labels(Details& d, const Beside* rows, size_t n) {
    double top = 1e9;
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(rows[i].label);
        const auto row = d.row(rows[i].label, top);
        ASSERT_TRUE(row);
        top = row->first.y - 0.5;
        const auto v = d.drawn_at(rows[i].value, row->first.y);
        ASSERT_TRUE(v) << rows[i].value;
        EXPECT_GT(v->x, row->second.x1);
        EXPECT_LT(v->x, pdfedit::page_width(d.rfp.page(d.page)) - 60);
    }
}

class AnnexureIIForms : public ::testing::TestWithParam<const char*> {};

TEST_P(AnnexureIIForms, ValuesSitBesideTheirLabels) {
    const std::string name = GetParam();
    Details d(name);
    d.fill();
    d.rfp.render(d.page, "annexure_ii_" + name.substr(name.find('/') + 1));
    expect_rows_beside_labels(d, PROPRIETOR_ROWS, std::size(PROPRIETOR_ROWS));
    // Row i): attached, the registrations on the leader line under it.
    const double iy = d.iy();
    EXPECT_TRUE(d.drawn_at("ATTACHED", iy));
    const auto regs = d.drawn("MSME-UDYAM-MP-36-0012345 Dt.02/05/2021, GSTN-23ABCPS1234K1Z5 Dt.10/07/2019");
    ASSERT_TRUE(regs);
    EXPECT_LT(regs->y, iy);
    EXPECT_GT(regs->y, d.row("Name of Authorized Signatory")->first.y);
    // Nothing printed was drawn over; nothing of the page was redrawn.
    EXPECT_EQ(d.covered(), std::vector<std::string>{});
    EXPECT_FALSE(d.drawn("Name of Authorized Signatory of Bidder"));
    EXPECT_FALSE(d.drawn("Note: -"));
    EXPECT_EQ(d.rfp.signatures(d.page).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AnnexureIIForms,
                         ::testing::Values("model", "annexures/model_words.pdf",
                                           "annexures/model_letters.pdf",
                                           "annexures/model_embedded.pdf",
                                           "annexures/model_flipped.pdf",
                                           "annexures/model_letter_flipped.pdf",
                                           "annexures/ii_bullets_left.pdf",
                                           "annexures/ii_district_seal.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return testing::case_name(p.param);
                         });

TEST(AnnexureII, RowsFollowTheBidderType) {
    struct Case {
        const char* constitution;
        const char* gstin;
        const char* i_value;
        bool registrations;
        const char* o_value;
        const char* p_value;
    };
    const Case cases[] = {
        {"Proprietorship", "23ABCPS1234K1Z5", "ATTACHED", true, "23ABCPS1234K1Z5", "NOT APPLICABLE"},
        {"Individual", "", "NA", false, "NOT APPLICABLE", "NOT APPLICABLE"},
        {"Individual", "23ABCPS1234K1Z5", "NA", false, "23ABCPS1234K1Z5", "NOT APPLICABLE"},
        {"Partnership Firm", "", "ATTACHED", true, "", "ATTACHED"},
        {"Company / Corporate Body", "23ABCPS1234K1Z5", "ATTACHED", true, "23ABCPS1234K1Z5",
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
        EXPECT_TRUE(d.drawn_at(c.i_value, iy));
        const double gst_y = d.row("GST number")->first.y;
        if (*c.o_value) {
            EXPECT_TRUE(d.drawn_at(c.o_value, gst_y));
        } else {
            EXPECT_FALSE(d.drawn_at("NOT APPLICABLE", gst_y));
        }
        EXPECT_TRUE(d.drawn_at(c.p_value, d.row("association of persons")->first.y));
        int reg_lines = 0;
        for (const auto& t : d.rfp.drawn(d.page))
            reg_lines += t.text.rfind("MSME-", 0) == 0 || t.text.rfind("GSTN-", 0) == 0;
        EXPECT_EQ(reg_lines, c.registrations ? 1 : 0);
        EXPECT_EQ(d.covered(), std::vector<std::string>{});
    }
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
    firm["entity_reg_manual_no"] = "MP/SEH/2020/4411";
    firm["entity_reg_manual_date"] = "05/06/2020";
    d.fill(firm);
    bool first = false;
    for (const auto& t : d.rfp.drawn(d.page))
        if (t.text.rfind("ENTITY REG-MP/SEH/2020/4411 Dt.05/06/2020, MSME-UDYAM-MP-36-0012345", 0) == 0)
            first = t.y < d.iy();
    EXPECT_TRUE(first);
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

TEST(AnnexureII, PageWithoutTheRegistrationRowIsRefused) {
    Details d("annexures/ii_no_registration_row.pdf");
    EXPECT_EQ(failure_of([&] { d.fill(); }),
              "ANNEXURE-II \"Entity Registration Certificate\" row not found; the lower part was "
              "not redrawn. Manual review required.");
    EXPECT_TRUE(d.rfp.overlay(d.page).empty());
    EXPECT_TRUE(d.rfp.signatures(d.page).empty());
}

// Lower rows the page does not print as labels (here the district wrote
// its own list): they are cleared and drawn afresh, unless the clearing
// would erase what the redraw does not put back.
TEST(AnnexureII, LowerRowsThatCannotBeReadAreRedrawnOrRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"annexures/ii_lower_rows_unread.pdf", ""},
        {"annexures/ii_lower_rows_unread_seal.pdf",
         "ANNEXURE-II lower part holds printed text that would be erased and not drawn again: "
         "\"Seal e-Governance\". Manual review required."},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        Details d(name);
        if (*message) {
            EXPECT_EQ(failure_of([&] { d.fill(); }), message);
            EXPECT_TRUE(d.rfp.signatures(d.page).empty());
            continue;
        }
        d.fill();
        EXPECT_TRUE(d.drawn("Name of Authorized Signatory of Bidder"));
        EXPECT_TRUE(d.drawn("RAMESH KUMAR SHARMA"));
        EXPECT_TRUE(d.drawn("466116"));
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
    // Nothing on record: every blank stays for the pen, but the fixed NAs.
    Details empty("model");
    empty.fill(profiles::empty_bidder_record(), analysis::RfpRecord{});
    EXPECT_FALSE(empty.drawn("LOK SEVA KENDRA"));
    for (const auto& t : empty.rfp.drawn(empty.page))
        EXPECT_TRUE(t.text == "NA" || t.text == "ATTACHED" || t.text == "NOT APPLICABLE")
            << t.text;
    EXPECT_EQ(empty.covered(), std::vector<std::string>{});

    // A long address shrinks into its blank, or takes a second line where
    // the page is free under it; it never runs over the next row.
    Details big("model");
    profiles::BidderRecord firm = testing::proprietor();
    firm["address"] = std::string(
        "House No. 1234, Ward No. 17, Behind Government Higher Secondary School, Near the Old "
        "Bus Stand, Station Road, Village and Post Ashta, Tehsil Ashta, District Sehore, Madhya "
        "Pradesh, India");
    big.fill(firm);
    int parts = 0;
    for (const auto& t : big.rfp.drawn(big.page))
        parts += t.text.find("House No.") != std::string::npos ||
                 t.text.find("Pradesh, India") != std::string::npos;
    EXPECT_GE(parts, 2);
    EXPECT_EQ(big.covered(), std::vector<std::string>{});
    big.rfp.render(big.page, "annexure_ii_long_address");
}

}  // namespace
}  // namespace ovn::annexures
