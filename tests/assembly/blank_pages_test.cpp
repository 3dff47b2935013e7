/*
 * Checks three steps applied to RFP PDFs before a bid is made: deciding which pages are blank by
 * accident, bringing oversize scans to A4, and joining a district's RFP with the model RFP. The
 * first two groups mostly build small PDFs in memory, open them as a pdf::Document and hand a page
 * of that document to the function under test. The oversize tests then read the same open document
 * again, because the page is changed in place. The fallback tests write a joined PDF into a
 * temporary folder and judge it by the reported sources and by the text read back from its pages.
 */
#include <gtest/gtest.h>

#include "app/assembly/bid_error.h"
#include "app/assembly/blank_pages.h"
#include "app/assembly/blank_pages_p.h"
#include "app/assembly/model_rfp_fallback.h"
#include "app/pdf/document.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_ref.h"
#include "assembly_fixtures.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using testing::fixture;
using testing::temp_dir;

bool blank(const pdf::Document& doc, int page) {
    return is_accidental_blank_rfp_page(pdfedit::pdf_page_at(doc.pdf(), page));
}

TEST(AccidentalBlankPage, OnlyPagesWithoutWordsPicturesOrObjects) {
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    // Each letter a to z is given a code point counted from U+0915, so 'a' maps to U+0915 and 'k'
    // to U+091F. With this map the font's Latin letters stand for Devanagari ones, and "kendra
    // seva" below is a page of Hindi without a single Latin letter in its text.
    std::map<char32_t, std::u32string> hindi;
    for (char32_t c = U'a'; c <= U'z'; ++c)
        hindi[c] = std::u32string(1, static_cast<char32_t>(0x0915 + (c - U'a')));
    fixtures::Font& devanagari =
        doc.truetype_font(fixtures::font_dir() / "liberation2/LiberationSans-Regular.ttf", hindi);
    struct Case {
        const char* what;
        bool blank;
    };
    std::vector<Case> cases;
    // Adds the page and its expected answer together, so that index i in cases is also page number
    // i in the document. The loop at the end relies on this; a page added with doc.add_page alone
    // would shift every later answer by one.
    auto page = [&](const char* what, bool is_blank, fixtures::Content c,
                    fixtures::PageOptions o = {}) {
        doc.add_page(c, o);
        cases.push_back({what, is_blank});
    };
    page("nothing at all", true, fixtures::Content{});
    page("a page number", true, fixtures::Content{}.text(helv, 10, 290, 30, "- 12 -"));
    page("digits with dashes and spaces", true,
         fixtures::Content{}.text(helv, 10, 290, 30, "12 - 13   14").text(helv, 10, 60, 700, "...."));
    // Two letters still count as blank, while the four of "Page" in the next case do not. The
    // cases leave open where between the two the limit lies.
    page("two letters", true, fixtures::Content{}.text(helv, 10, 290, 30, "ii"));
    page("the word Page", false, fixtures::Content{}.text(helv, 10, 290, 30, "Page 3"));
    page("only Hindi text", false, fixtures::Content{}.text(devanagari, 12, 60, 700, "kendra seva"));
    // An inline picture sits in the content stream between BI and EI and has no entry in the
    // page's resources, so a look at the resources alone would miss it. The data is 2 by 2 samples
    // of 8 bits, hence four bytes.
    page("an inline picture", false,
         fixtures::Content{}.raw("q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\xfe\xfe\x01 EI Q"));
    fixtures::PageOptions broken;
    // The last string is never closed, nor are the array and the text object around it. Such a
    // page must count as not blank, since a page that cannot be read may still hold something.
    broken.raw_stream = "BT /F1 11 Tf 56 120 Td [(Cut off) -250 (in the mid";
    page("content that cannot be read", false, fixtures::Content{}, broken);
    const pdf::Document d = pdf::Document::open_memory(doc.bytes());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(blank(d, static_cast<int>(i)), cases[i].blank) << cases[i].what;

    // Resources that hold an XObject make a page count, drawn or not (an
    // image inside a form is found this way).
    fixtures::FixtureDoc with_object;
    // The name that gray_image returns is not used and the page's content is empty, so only the
    // entry in the resources can make the answer false.
    with_object.gray_image(2, 2, std::string(4, '\x80'));
    with_object.add_page(fixtures::Content{});
    const pdf::Document o = pdf::Document::open_memory(with_object.bytes());
    EXPECT_FALSE(blank(o, 0));
}

TEST(AccidentalBlankPage, TheBargawanRfp) {
    fixtures::BlankPagesLayout layout;
    // Called only to fill in layout, which tells the page count and the number of the one blank
    // page. The count is compared first, so that a fixture file that does not fit the layout stops
    // the test before the page by page check.
    fixtures::rfp_with_blank_pages(&layout);
    const pdf::Document doc = pdf::Document::open(fixture("bid/tender/SATNA_BARGAWAN/RFP_BARGAWAN.pdf"));
    ASSERT_EQ(doc.page_count(), layout.rfp.page_count);
    for (int p = 0; p < doc.page_count(); ++p)
        EXPECT_EQ(blank(doc, p), p == layout.blank_page) << "page " << p;
}

// A page size in points, whether it should be rescaled, and the size expected afterwards. Rows
// that are not rescaled repeat their input size.
struct Oversize {
    double w, h;
    bool rescaled;
    double out_w, out_h;
};

// The drawn picture's box on the page, MuPDF's top-left coordinates.
fz_rect picture_box(const pdf::Document& doc) {
    // Structured text leaves images out unless FZ_STEXT_PRESERVE_IMAGES is given. The first image
    // block is taken, which is enough for pages with a single picture; if there is none, the empty
    // box fails the callers' size checks.
    for (const pdf::TextBlock& b : doc.load_page(0).text(FZ_STEXT_PRESERVE_IMAGES).blocks())
        if (b.image)
            return b.bbox;
    return fz_empty_rect;
}

TEST(OversizeScannedPage, ScaledUniformlyToA4AndCentred) {
    const Oversize cases[] = {
        {1240, 1754, true, 595.28, 841.89},  // w > 1000
        {1000, 1300, false, 1000, 1300},     // neither limit, area exactly 1,300,000
        {1100, 800, true, 841.89, 595.28},   // landscape
        {900, 1400, true, 595.28, 841.89},   // h > 1300
        {1200, 1200, true, 841.89, 595.28},  // square counts as landscape
        {2000, 500, true, 841.89, 595.28},   // a long strip keeps its proportions
        {595.28, 841.89, false, 595.28, 841.89},
    };
    for (const Oversize& c : cases) {
        const pdf::Document doc = pdf::Document::open_memory(fixtures::giant_scan(c.w, c.h));
        const pdfedit::PdfPage page = pdfedit::pdf_page_at(doc.pdf(), 0);
        // This changes the page inside doc, so the boxes below must be read after the call and
        // from the same document.
        EXPECT_EQ(detail::normalize_oversize_scanned_support_page(page), c.rescaled) << c.w << "x" << c.h;
        const fz_rect box = doc.media_box(0);
        EXPECT_NEAR(box.x1 - box.x0, c.out_w, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(box.y1 - box.y0, c.out_h, 0.01) << c.w << "x" << c.h;
        // The scan is scaled by one factor and centred.
        const double s = std::min(c.out_w / c.w, c.out_h / c.h);
        // For 2000 x 500 the factor is min(841.89 / 2000, 595.28 / 500) = 0.421, so the picture
        // becomes 841.89 x 210.47 and starts (595.28 - 210.47) / 2 = 192.4 points from the top.
        // For rows left alone the factor is 1 and both offsets are 0, so the same checks show that
        // the picture was not moved.
        const fz_rect pic = picture_box(doc);
        EXPECT_NEAR(pic.x1 - pic.x0, c.w * s, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(pic.y1 - pic.y0, c.h * s, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(pic.x0, (c.out_w - c.w * s) / 2, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(pic.y0, (c.out_h - c.h * s) / 2, 0.5) << c.w << "x" << c.h;
    }
}

TEST(OversizeScannedPage, AnUnbalancedRestoreInTheScanCannotUndoTheScaling) {
    fixtures::FixtureDoc doc;
    const std::string im = doc.gray_image(4, 4, std::string(16, '\x40'));
    fixtures::PageOptions o;
    o.width = 1240;
    o.height = 1754;
    o.x0 = 100;  // a box that does not start at 0 0
    o.y0 = 50;
    // The two leading Q operators restore more states than the stream has saved. A scaling placed
    // before the stream under a single q would be popped by them, and the picture would be drawn
    // at full size. The picture itself fills the box exactly, from 100 50.
    o.raw_stream = "Q Q q 1240 0 0 1754 100 50 cm /" + im + " Do Q";
    doc.add_page(fixtures::Content{}, o);
    const pdf::Document d = pdf::Document::open_memory(doc.bytes());
    ASSERT_TRUE(detail::normalize_oversize_scanned_support_page(pdfedit::pdf_page_at(d.pdf(), 0)));
    const fz_rect pic = picture_box(d);
    EXPECT_NEAR(pic.x1 - pic.x0, 1240 * (841.89 / 1754), 0.5);
    // The box's own origin has to be taken out as well: 50 points left in would show here as a
    // shift of about 50 * 0.48 = 24 points.
    EXPECT_NEAR(pic.y0, 0, 0.5);
    EXPECT_NEAR(pic.y1, 841.89, 0.5);
}

// ---- Model-RFP fallback ----

struct Hybrid {
    FallbackResult result;
    std::vector<std::string> pages;
};

// Joins target with the model RFP and reads the written file back, one text per page. The name
// keeps the temporary folders of the tests apart.
Hybrid hybrid(const fs::path& target, const std::string& name) {
    const fs::path out = temp_dir("fallback_" + name) / "bid.source.tmp.pdf.baserfp_fallback.tmp.pdf";
    Hybrid h;
    h.result = build_base_rfp_fallback_source(target, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf"));
    EXPECT_EQ(h.result.path, out);
    h.pages = testing::page_texts(out);
    return h;
}

bool contains(const std::string& text, const char* needle) {
    return text.find(needle) != std::string::npos;
}

// Counts pages, not occurrences: a page that holds the needle twice adds one.
int count_with(const std::vector<std::string>& pages, const char* needle) {
    int n = 0;
    for (const std::string& p : pages)
        n += contains(p, needle) ? 1 : 0;
    return n;
}

TEST(ModelRfpFallback, KeepsTheDistrictsCoverAnnexureIxAndPublishedPages) {
    const Hybrid h = hybrid(fixture("bid/tender/SATNA_RAMPUR_BAGHELAN/RFP_RAMPUR_BAGHELAN.pdf"), "rampur");
    EXPECT_EQ(h.result.cover_source, "target");
    EXPECT_EQ(h.result.ix_source, "target");
    EXPECT_EQ(h.result.target_tail_pages, 5);  // NIT (3) and corrigendum (2) pages
    ASSERT_FALSE(h.pages.empty());
    EXPECT_TRUE(contains(h.pages[0], "RAMPUR BAGHELAN"));
    // Cover, model I..VIII (with VI and VII on two pages each), IX, model X, the tail.
    ASSERT_EQ(h.pages.size(), 1u + 10u + 1u + 1u + 5u);
    EXPECT_TRUE(contains(h.pages[1], "ANNEXURE I: LETTER COMPRISING"));
    EXPECT_TRUE(contains(h.pages[11], "ANNEXURE IX"));
    // "model form" is printed on the model's empty IX, as the test of the broken RFP below shows,
    // so its absence means that the district's own table was kept.
    EXPECT_FALSE(contains(h.pages[11], "model form"));
    EXPECT_TRUE(contains(h.pages[12], "ANNEXURE X"));
    EXPECT_TRUE(contains(h.pages[13], "NOTICE INVITING TENDER"));
    EXPECT_TRUE(contains(h.pages[17], "REVISED SCHEDULE"));
    // Nothing of the model's own cover or terms.
    EXPECT_EQ(count_with(h.pages, "GENERAL TERMS"), 0);
    EXPECT_EQ(count_with(h.pages, "<LOCATION>"), 0);
}

// X's title at the foot of the IX page: the tail starts after X's form, so
// the district's own unfilled X is not added after the model's.
TEST(ModelRfpFallback, TailStartsAfterTheFormOfX) {
    const Hybrid h = hybrid(fixture("annexures/x_title_at_ix_foot.pdf"), "x_at_foot");
    EXPECT_EQ(h.result.target_tail_pages, 1);
    ASSERT_FALSE(h.pages.empty());
    EXPECT_TRUE(contains(h.pages.back(), "CORRIGENDUM No. 1"));
    EXPECT_EQ(count_with(h.pages, "applied for"), 1);
}

TEST(ModelRfpFallback, ABrokenDistrictRfpGivesTheModelsPages) {
    // Annexures III to X lost: the cover is the district's, IX is the model's empty table.
    const Hybrid lost = hybrid(fixture("bid/fallback/SEHORE_ASHTA/RFP_ASHTA.pdf"), "ashta");
    EXPECT_EQ(lost.result.cover_source, "target");
    EXPECT_EQ(lost.result.ix_source, "template_blank");
    EXPECT_EQ(lost.result.target_tail_pages, 0);
    EXPECT_TRUE(contains(lost.pages[0], "ASHTA"));
    EXPECT_EQ(count_with(lost.pages, "model form"), 1);

    // A file that is not there, and damaged files, count as absent.
    std::vector<fs::path> unreadable = {fs::path("/nonexistent/RFP.pdf")};
    // The folder of damaged files is optional. Without it only the missing path is tried.
    if (fs::is_directory(OVN_CORPUS_DIR)) {
        for (const auto& entry : fs::directory_iterator(OVN_CORPUS_DIR))
            unreadable.push_back(entry.path());
    }
    for (const fs::path& target : unreadable) {
        const fs::path out = temp_dir("fallback_unreadable") / "hybrid.pdf";
        const FallbackResult r =
            build_base_rfp_fallback_source(target, out, fixture("bid/model/BASE_RFP_MODEL_2026.pdf"));
        // Either the damaged file still yields a cover, or the model's own is used.
        EXPECT_TRUE(r.cover_source == "template" || r.cover_source == "target") << target;
        EXPECT_FALSE(testing::page_texts(out).empty()) << target;
        // Only the missing file has a certain outcome. A damaged one may still give up its cover,
        // so for those the test asks no more than a known source and at least one page.
        if (target.filename() == "RFP.pdf") {
            EXPECT_EQ(r.cover_source, "template");
            EXPECT_EQ(r.ix_source, "template_blank");
        }
    }
}

TEST(ModelRfpFallback, AMissingOrUnusableModelFailsWithItsMessage) {
    const fs::path target = fixture("bid/tender/SATNA_BARGAWAN/RFP_BARGAWAN.pdf");
    const fs::path dir = temp_dir("fallback_model");
    // A model path with no file has its own message. A file that opens as something other than a
    // full model, here a district RFP that lost its annexures and a PAN card, gets the other one.
    struct Case {
        fs::path model;
        const char* message;
    } cases[] = {
        {dir / "BASE_RFP_MODEL_2026.pdf", MSG_TEMPLATE_MISSING},
        {fixture("bid/fallback/SEHORE_ASHTA/RFP_ASHTA.pdf"), MSG_TEMPLATE_UNREADABLE},
        {fixture("bid/bidder/PAN.pdf"), MSG_TEMPLATE_UNREADABLE},
    };
    for (const Case& c : cases) {
        try {
            build_base_rfp_fallback_source(target, dir / "hybrid.pdf", c.model);
            // Without this line a call that returns normally would pass unnoticed, as the message
            // is only compared in the catch block.
            ADD_FAILURE() << "no failure for " << c.model;
        } catch (const BidError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.model;
        }
        // A failure must leave no output behind. The cases share one folder, so a file left by one
        // would also show up in the next.
        EXPECT_FALSE(fs::exists(dir / "hybrid.pdf"));
    }
}

}  // namespace
}  // namespace ovn::assembly
