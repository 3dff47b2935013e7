/*
 * Checks where signatures land on a page and whether the chosen spot is really clear of print.
 * Each PDF, drawn in memory or read from a fixture, is wrapped in a SignedPdf, whose session and
 * page go to the placement functions. The footer search, smart_signature_placement, answers even
 * on a crowded page, the grid search may return nothing, and choose_signature_spot reports through
 * its free flag whether its answer is clear. Positions are in points from the bottom left: x and y
 * go to add_signature, while shown_x and shown_y are what the rendered page is checked against.
 * Object boxes exist only after measure(), so it has to run before a spot is chosen.
 */
#include "app/signatures/placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/pdfedit/overlay.h"
#include "app/signatures/placement_p.h"
#include "app/signatures/shown_frame.h"
#include "fixture_doc.h"
#include "signed_pdf.h"

namespace ovn::signatures {
namespace {

using testing::SignedPdf;
using testing::test_signature;

// A record of the default size: 135 x 63.79 at the master size.
const SignatureAsset& default_sized() {
    // The path is a real picture, but the pixel size comes from the default constants, so the
    // expected spots below don't depend on that picture's own dimensions. Being static, the record
    // outlives every reference handed out.
    static const SignatureAsset a{"png", test_signature().path, DEFAULT_SIGNATURE_PIXEL_WIDTH,
                                  DEFAULT_SIGNATURE_PIXEL_HEIGHT};
    return a;
}

// Returns the bytes of a one-page PDF of w x h points. Without a draw callback the page stays
// blank, because an empty std::function tests false. The bytes go to SignedPdf with true as its
// second argument; fixture paths are passed without it.
std::string page_of(double w, double h, const std::function<void(fixtures::Content&, fixtures::Font&)>& draw = {}) {
    fixtures::FixtureDoc doc;
    auto& f = doc.standard_font(fixtures::StandardFont::Helvetica);
    fixtures::Content c;
    if (draw)
        draw(c, f);
    fixtures::PageOptions o;
    o.width = w;
    o.height = h;
    doc.add_page(c, o);
    return doc.bytes();
}

TEST(Placement, BlankA4GivesTheSpecifiedSpots) {
    SignedPdf pdf(page_of(595.28, 841.89), true);
    const SignatureAsset& sig = default_sized();
    // The footer spot is the centred position shifted right by 28.3465: (595.28 - 135) / 2 =
    // 230.14, plus 28.35 gives 258.49.
    const auto footer = detail::smart_signature_placement(pdf.session(), pdf.page(), sig);
    EXPECT_NEAR(footer.x, 258.49, 0.005);
    EXPECT_NEAR(footer.y, 16.66, 0.005);
    EXPECT_NEAR(footer.width, 135.0, 1e-9);
    // The grid search returns an optional, hence the ASSERT before it is dereferenced. On a blank
    // page it has to agree with the footer search.
    const auto grid = smart_signature_position(pdf.session(), pdf.page(), sig);
    ASSERT_TRUE(grid);
    EXPECT_NEAR(grid->x, 258.49, 0.005);
    EXPECT_NEAR(grid->y, 16.66, 0.005);
    const Position pub = published_page_signature_position(pdf.session(), pdf.page(), sig);
    EXPECT_NEAR(pub.x, 95.24, 0.005);
    EXPECT_NEAR(pub.y, 28.0, 1e-9);
    // The cover spot keeps the footer's x but sits 56.69 pt higher, 73.35 against 16.66.
    const Position cover = rfp_cover_signature_position(pdf.session(), pdf.page(), sig);
    EXPECT_NEAR(cover.x, 258.49, 0.005);
    EXPECT_NEAR(cover.y, 73.35, 0.005);
    // These two take no session, just the page and the record, and on a blank page they must still
    // give the footer spot.
    for (const Position& p : {annexure_declaration_signature_position(pdf.page(), sig),
                              annexure_ix_signature_position(pdf.page(), sig)}) {
        EXPECT_NEAR(p.x, 258.49, 0.005);
        EXPECT_NEAR(p.y, 16.66, 0.005);
    }
}

TEST(Placement, PageSizesMoveTheFooterSpot) {
    const SignatureAsset& sig = default_sized();
    {
        SignedPdf landscape(page_of(841.89, 595.28), true);
        const auto f = detail::smart_signature_placement(landscape.session(), landscape.page(), sig);
        // (841.89 - 135) / 2 = 353.445, plus 28.3465 gives about 381.79. The height of the page
        // has no influence on y, which stays at 16.66 as on the portrait page.
        EXPECT_NEAR(f.x, (841.89 - 135) / 2 + 28.3465, 0.005);
        EXPECT_NEAR(f.y, 16.6614, 0.001);
    }
    {
        // Narrower than the signature and its margins: at the left margin, y never below 0.
        SignedPdf narrow(page_of(120, 60), true);
        // Centring would give (120 - 135) / 2 + 28.35 = 20.85, yet 14 is expected: when the
        // signature can't fit between the margins, the left margin wins over the shifted centre.
        const auto f = detail::smart_signature_placement(narrow.session(), narrow.page(), sig);
        EXPECT_DOUBLE_EQ(f.x, 14);
        EXPECT_DOUBLE_EQ(f.y, 0);
        // 45 % of 60 pt is 27 pt, less than the 63.79 pt the signature needs, so the grid has no
        // row to try and the optional stays empty.
        const auto g = smart_signature_position(narrow.session(), narrow.page(), sig);
        EXPECT_FALSE(g) << "no row fits under 45 % of a 60 pt page";
    }
    {
        // A short cover: the raised spot stops 8 pt under the top.
        SignedPdf low(page_of(595.28, 120), true);
        // The usual cover height of 73.35 would put the top edge at 137.14, above this 120 pt
        // page. The cap gives 120 - 63.79 - 8 = 48.21 instead.
        const Position p = rfp_cover_signature_position(low.session(), low.page(), sig);
        EXPECT_NEAR(p.y, 120 - 63.79 - 8, 0.01);
    }
}

TEST(Placement, APageNumberInTheFooterMovesTheSignatureSideways) {
    // The centred page number sits under the preferred spot; nothing else in the band.
    SignedPdf pdf(page_of(595.276, 841.89, [](fixtures::Content& c, fixtures::Font& f) {
                      // The preferred spot covers x 258.49 to 393.49 and y 16.66 to 80.45, so text
                      // starting at (290, 30) lies inside it.
                      c.text(f, 10, 290, 30, "Page 3 of 12");
                  }),
                  true);
    const SignatureAsset& sig = default_sized();
    const auto f = detail::smart_signature_placement(pdf.session(), pdf.page(), sig);
    EXPECT_NEAR(f.y, 16.66, 0.005);
    // Clean candidates beside it; the nearest to the preferred x wins.
    EXPECT_TRUE(f.x + 135 + 7 < 290 - 5 || f.x - 7 > 290 + 60) << f.x;
    // With the check above this leaves x between 58.49 and 143 on the left, or between 357 and
    // 458.49 on the right: clear of the number but not flung to the edge of the page.
    EXPECT_TRUE(std::fabs(f.x - 258.49) < 200);
    // The moved flag stays false although the signature sits sideways of the preferred x, because
    // the spot is still the footer search's own answer.
    const SignatureSpot s = choose_signature_spot(pdf.session(), pdf.page(), sig, SignatureFamily::Ordinary);
    EXPECT_TRUE(s.free);
    EXPECT_FALSE(s.moved);
    EXPECT_DOUBLE_EQ(s.x, f.x);
}

TEST(Placement, TheProbeScoresWindowsOfTheRenderedPage) {
    // A black square 100 x 100 pt at (200, 300).
    SignedPdf pdf(page_of(595.276, 841.89, [](fixtures::Content& c, fixtures::Font&) {
                      c.fill_rect(200, 300, 100, 100, 0);
                  }),
                  true);
    const auto probe = detail::visual_signature_probe(pdf.session(), pdf.page(), 48);
    ASSERT_TRUE(probe);
    // The window covers x 220 to 270 and y 320 to 370, entirely within the square, so nearly every
    // pixel in it is dark.
    const auto inside = probe->score(220, 320, 50, 50, 0);
    EXPECT_NEAR(inside.ratio, 1.0, 0.01);
    const auto outside = probe->score(20, 20, 100, 100, 8);
    EXPECT_EQ(outside.dark, 0);
    // The window runs from x 250 to 350 and the square ends at 300, so 50 of its 100 pt are black.
    // The tolerance of 0.05 leaves room for pixel rounding at the edge.
    const auto half = probe->score(250, 320, 100, 50, 0);
    EXPECT_NEAR(half.ratio, 0.5, 0.05);
    // A window without any pixels must read as fully inked. A dark count of 0 would make a place
    // off the page look like the cleanest one.
    const auto empty = probe->score(700, 20, 50, 50, 0);  // right of the page
    EXPECT_EQ(empty.dark, 1000000000L);
    EXPECT_DOUBLE_EQ(empty.ratio, 1.0);
}

TEST(Placement, TextBoxesFollowTheTransformationTheTextIsDrawnThrough) {
    SignedPdf pdf("signatures/pages/flipped_letter.pdf");
    const auto boxes = detail::text_boxes(pdf.session(), pdf.page(), shown_frame(pdf.page()));
    ASSERT_FALSE(boxes.empty());
    // "Signature and seal of the authority" at 96-dpi (300, 1010) from the
    // top: x 225 pt, baseline 792 - 757.5 = 34.5 pt, 10.5 pt high.
    bool found = false;
    // A box starts 5 pt left of the text, 225 - 5 = 220, and reaches 0.4 of the text height plus 5
    // pt below the baseline: 34.5 - 4.2 - 5 = 25.3. If the page's flip were ignored, the box would
    // turn up near the wrong edge.
    for (const auto& b : boxes)
        if (std::fabs(b.x0 - 220) < 1 && std::fabs(b.y0 - (34.5 - 0.4 * 10.5 - 5)) < 1)
            found = true;
    EXPECT_TRUE(found);
}

TEST(Placement, GridSearchFindsNothingOnAFullyPrintedLowerPart) {
    SignedPdf pdf("signatures/pages/crowded.pdf");
    EXPECT_FALSE(smart_signature_position(pdf.session(), pdf.page(), default_sized()));
    // The footer search still answers with its least-bad candidate.
    const auto f = detail::smart_signature_placement(pdf.session(), pdf.page(), default_sized());
    EXPECT_NEAR(f.y, 16.66, 0.005);
    // With no clear place anywhere, the footer search's spot is handed on unchanged and free is
    // false, so a caller still has a position and can tell that it covers print.
    const SignatureSpot s = choose_signature_spot(pdf.session(), pdf.page(), default_sized(), SignatureFamily::Ordinary);
    EXPECT_FALSE(s.free);
    EXPECT_DOUBLE_EQ(s.x, f.x);
    EXPECT_DOUBLE_EQ(s.y, f.y);
}

TEST(Placement, ObjectBoxesComeFromTheMeasuredPageOnly) {
    SignedPdf pdf("signatures/pages/stamp_foot.pdf");
    // Before measure() the list is empty even though the page has a picture. An empty result
    // therefore doesn't prove that a page has no objects.
    EXPECT_TRUE(occupied_object_boxes(pdf.session(), pdf.page()).empty());
    pdf.measure();
    const auto boxes = occupied_object_boxes(pdf.session(), pdf.page(), 5);
    // The stamp picture at (250, 8) 170 x 170, widened by 5.
    bool stamp = false;
    // Widening by 5 turns x 250 to 420 into 245 to 425 and y 8 to 178 into 3 to 183. The flag is
    // accumulated with || because the page may give other boxes as well.
    for (const auto& b : boxes)
        stamp = stamp || (std::fabs(b.x0 - 245) < 0.5 && std::fabs(b.y0 - 3) < 0.5 &&
                          std::fabs(b.x1 - 425) < 0.5 && std::fabs(b.y1 - 183) < 0.5);
    EXPECT_TRUE(stamp);
}

// One parameter set: the fixture, the page counted from 0, the family to place for, and whether to
// measure the page before choosing.
struct KindCase {
    const char* fixture;
    int page;
    SignatureFamily family;
    bool measure;
};

// "table_0_Published": the fixture's stem, the page and the family, as the
// case's test name.
std::string kind_name(const KindCase& k) {
    const std::string path = k.fixture;
    // For "signatures/pages/table.pdf" the last slash is at 16, so the stem starts at 17. A path
    // without a slash works too, since npos + 1 wraps round to 0.
    const std::size_t slash = path.rfind('/') + 1;
    const std::string stem = path.substr(slash, path.rfind('.') - slash);
    const char* family = k.family == SignatureFamily::Ordinary    ? "Ordinary"
                         : k.family == SignatureFamily::Published ? "Published"
                                                                  : "Cover";
    return stem + "_" + std::to_string(k.page) + "_" + family;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KindCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const KindCase& k, std::ostream* out) {
    *out << kind_name(k);
}

// Every kind of page: the signature sits where the unsigned page has no
// ink at all, inside the page, at the master size, and it is drawn there.
class SignsInFreeSpace : public ::testing::TestWithParam<KindCase> {};

TEST_P(SignsInFreeSpace, EveryKindOfPage) {
    const KindCase& k = GetParam();
    SignedPdf pdf(k.fixture);
    // Measuring comes before the choice, because object boxes are empty until it has run. Cases
    // with false show that a spot is found without them.
    if (k.measure)
        pdf.measure(k.page);
    const SignatureAsset& sig = test_signature();
    const ShownFrame frame = shown_frame(pdf.page(k.page));
    // Rendered before signing: a picture taken later would include the signature's own ink and the
    // check for an empty spot would fail.
    const auto before = pdf.render(k.page, 1.0);
    const SignatureSpot s = choose_signature_spot(pdf.session(), pdf.page(k.page), sig, k.family);
    ASSERT_TRUE(s.free) << "overlap " << s.overlap << " ink " << s.ink_ratio;
    const SignatureSize size = signature_size(sig);
    EXPECT_DOUBLE_EQ(s.width, size.width);
    EXPECT_DOUBLE_EQ(s.height, size.height);
    EXPECT_GE(s.shown_x, 0);
    EXPECT_GE(s.shown_y, 0);
    EXPECT_LE(s.shown_x + s.width, frame.width);
    EXPECT_LE(s.shown_y + s.height, frame.height);
    // The rectangle is 2 pt larger on each side than the signature, so print that merely touches
    // its edge counts as well.
    EXPECT_EQ(before.dark_in(s.shown_x - 2, s.shown_y - 2, s.shown_x + s.width + 2,
                             s.shown_y + s.height + 2, frame.height),
              0)
        << "printed matter under the signature at " << s.shown_x << ", " << s.shown_y;
    // Drawing takes x and y, while the ink checks take shown_x and shown_y. On a rotated or offset
    // page this also proves that the two pairs describe the same place.
    ASSERT_TRUE(add_signature(pdf.session(), pdf.page(k.page), &sig, s.x, s.y));
    const auto after = pdf.render(k.page, 1.0);
    EXPECT_GT(after.dark_in(s.shown_x, s.shown_y, s.shown_x + s.width, s.shown_y + s.height,
                            frame.height),
              200)
        << "the signature is drawn where it was placed";
    pdf.save_if_asked(std::string(k.fixture).substr(std::string(k.fixture).rfind('/') + 1) +
                      "." + std::to_string(k.page) + ".signed.pdf");
}

// Test names are made of stem, page and family and have to be unique, so two cases that differ
// only in measure would clash. A page without a clear spot can't be listed here, because the test
// asserts free; crowded.pdf has its own test above.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SignsInFreeSpace,
    ::testing::Values(KindCase{"signatures/pages/blank.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/footer_page_number.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/footer_page_number.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/full_to_foot.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/full_to_foot.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/left_free.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/table.pdf", 0, SignatureFamily::Published, true},
                      KindCase{"signatures/pages/table.pdf", 0, SignatureFamily::Cover, false},
                      KindCase{"signatures/pages/stamp_foot.pdf", 0, SignatureFamily::Ordinary, true},
                      KindCase{"signatures/pages/stamp_foot.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/landscape_scan.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/landscape_scan.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/flipped_letter.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/giant_scan.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/offset_box.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/offset_box.pdf", 0, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/rotated.pdf", 0, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/rotated.pdf", 1, SignatureFamily::Published, false},
                      KindCase{"signatures/pages/rotated.pdf", 2, SignatureFamily::Ordinary, false},
                      KindCase{"signatures/pages/rotated.pdf", 2, SignatureFamily::Published, false}),
    [](const ::testing::TestParamInfo<KindCase>& p) { return kind_name(p.param); });

TEST(Placement, LeftFreeFootGoesLeftAndTheScanToItsCleanestFoot) {
    const SignatureAsset& sig = test_signature();
    {
        SignedPdf pdf("signatures/pages/left_free.pdf");
        const SignatureSpot s = choose_signature_spot(pdf.session(), pdf.page(), sig, SignatureFamily::Ordinary);
        // The ordinary spot starts at about 258, so a right edge below 200 shows that the
        // signature really went to the left.
        EXPECT_LT(s.x + s.width, 200);
        EXPECT_LT(s.y, 30) << "still in the footer band";
    }
    {
        // Only the picture's ink tells where the scan is printed.
        SignedPdf pdf("signatures/pages/landscape_scan.pdf");
        const SignatureSpot s = choose_signature_spot(pdf.session(), pdf.page(), sig, SignatureFamily::Ordinary);
        // The limit works out at 330 * 841.89 / 842 = 329.96 pt.
        EXPECT_LT(s.shown_x + s.width, 330 * 841.89 / 842);
        EXPECT_LT(s.shown_y, 30);
    }
}

TEST(Placement, SmallInitialIsDrawnAtTheOrdinarySpot) {
    SignedPdf pdf(page_of(595.28, 841.89), true);
    // Without a record nothing may be drawn: the call reports false and the page still has its
    // single content stream.
    EXPECT_FALSE(add_small_initial(pdf.session(), pdf.page(), nullptr));
    EXPECT_EQ(pdf.streams().size(), 1u);
    const SignatureAsset& sig = default_sized();
    EXPECT_TRUE(add_small_initial(pdf.session(), pdf.page(), &sig));
    // The signature is the last stream of the page. The leading space in the pattern keeps a
    // longer number that merely ends in 258.49 from matching, and the coordinates are written with
    // two decimals.
    EXPECT_NE(pdf.streams().back().find(" 258.49 16.66 cm /OVNIMG1 Do Q\n"), std::string::npos)
        << pdf.streams().back();
}

}  // namespace
}  // namespace ovn::signatures
