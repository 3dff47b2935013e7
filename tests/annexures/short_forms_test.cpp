// Annexures III, IV, V, VI and IX: the notes at their places on the body
// pages and refused where the page prints something there, the district
// over the model's placeholders only, the jurisdiction list signed page by
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "annexure_rfp.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;

// The tests open an RFP fixture, run one or more fill functions on its session and page list, then
// read back what was added to the pages: text with position and size, signature pictures, and the
// raw overlay stream. Page numbers are zero-based indexes looked up with annexure(n), and the
// index of the next annexure serves as the exclusive end of a range. Fills change the fixture, so
// placeholders are measured before the fill, and looped cases that count drawings start from a
// fresh fixture. Coordinates are compared as drawn, with y growing up the page. The blue fill
// operator is matched as literal text, so its three-decimal formatting matters.
const std::string BLUE_FILL = "0.080 0.120 0.620 rg";

TEST(AnnexureIII, NoteInTwoBlueLinesAndTheInitial) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const int p3 = rfp.annexure(3);
    fill_annexure_iii(rfp.session(), rfp.pages(), p3, testing::proprietor(), &testing::signature());
    const auto first = rfp.drawn_text(p3, "Original copy of Annexure-III is attached with the bid");
    const auto second = rfp.drawn_text(p3, "which is filled and signed by CA");
    // Both lookups are dereferenced below, so a missing line has to end the test here.
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(first->x, 290);
    EXPECT_DOUBLE_EQ(first->y, 586);
    // The second line sits 9.5 below the first: 586 - 9.5 = 576.5.
    EXPECT_DOUBLE_EQ(second->y, 576.5);
    // This shows that blue is set somewhere in the page's overlay, not which of the two lines uses
    // it.
    EXPECT_NE(rfp.overlay(p3).find(BLUE_FILL), std::string::npos);
    EXPECT_EQ(rfp.signatures(p3).size(), 1u);  // the initial
    rfp.render(p3, "annexure_iii_model");
}

TEST(AnnexureIV, NoteAndSignatureAtTheirPlaces) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const int p4 = rfp.annexure(4);
    fill_annexure_iv(rfp.session(), rfp.pages(), p4, &testing::signature());
    const auto note = rfp.drawn_text(p4, "UPLOADED IN FINANCIAL BID (in Excel Sheet)");
    ASSERT_TRUE(note);
    EXPECT_DOUBLE_EQ(note->x, 190);
    EXPECT_DOUBLE_EQ(note->y, 485);
    EXPECT_DOUBLE_EQ(note->size, 10);
    // The signature at the form's spot, or just above it where its caption
    // reaches into the spot; over nothing printed.
    const auto sigs = rfp.signatures(p4);
    // The count is asserted because sigs[0] is read next, and a second picture would also be wrong
    // on this form.
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_DOUBLE_EQ(sigs[0].x, 345);
    EXPECT_GE(sigs[0].y, 320);
    EXPECT_LE(sigs[0].y, 380);
    // The check compares the additions with the printed words, so it has to run after the fill. An
    // empty list means that no printed word is covered.
    EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), rfp.page(p4)), std::vector<std::string>{});
    rfp.render(p4, "annexure_iv_model");
}

TEST(AnnexureV, NoteFollowsTheBiddersRole) {
    // Each pair is a constitution and the exact note expected for it. An empty note means that the
    // form gets its initial but no text.
    const std::pair<const char*, const char*> cases[] = {
        {"Proprietorship", "NOT APPLICABLE"},
        {"Individual", "NOT APPLICABLE - INDIVIDUAL BIDDER"},
        {"Society", "NOT APPLICABLE"},  // every other constitution is an Owner
        {"Partnership Firm", ""},
        {"Company / Corporate Body", ""},
    };
    for (const auto& [constitution, note] : cases) {
        SCOPED_TRACE(constitution);
        // Each case needs a fresh model, since text left by an earlier case would break the exact
        // count of one drawn item.
        AnnexureRfp rfp = AnnexureRfp::model();
        const int p5 = rfp.annexure(5);
        profiles::BidderRecord firm = testing::proprietor();
        firm["constitution"] = constitution;
        fill_annexure_v(rfp.session(), rfp.pages(), p5, firm, &testing::signature());
        const auto drawn = rfp.drawn(p5);
        // This tests the first character of the note, so the empty strings of the partnership and
        // company cases take the else branch.
        if (*note) {
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_EQ(drawn[0].text, note);
            EXPECT_DOUBLE_EQ(drawn[0].x, 170);
            EXPECT_DOUBLE_EQ(drawn[0].y, 360);
            EXPECT_DOUBLE_EQ(drawn[0].size, 12);
        } else {
            EXPECT_TRUE(drawn.empty());
        }
        EXPECT_EQ(rfp.signatures(p5).size(), 1u);  // the initial
        // The constitution is a C string, so it is wrapped in std::string to compare its
        // characters and not its address.
        if (std::string(constitution) == "Individual")
            rfp.render(p5, "annexure_v_individual");
    }
}

// Where the page prints something at a note's place, the note goes to the
// nearest place where nothing is printed, never over the page's text.
TEST(ShortForms, NotePlaceThatThePagePrintsOnMovesToFreeSpace) {
    AnnexureRfp rfp("annexures/notes_blocked.pdf");
    const auto firm = testing::proprietor();
    // The three fills share one document, each drawing on its own annexure page, so the pages can
    // be checked together afterwards.
    fill_annexure_iii(rfp.session(), rfp.pages(), rfp.annexure(3), firm, &testing::signature());
    fill_annexure_iv(rfp.session(), rfp.pages(), rfp.annexure(4), &testing::signature());
    fill_annexure_v(rfp.session(), rfp.pages(), rfp.annexure(5), firm, &testing::signature());
    const std::pair<int, const char*> notes[] = {
        {3, "Original copy of Annexure-III is attached with the bid"},
        {4, "UPLOADED IN FINANCIAL BID (in Excel Sheet)"},
        {5, "NOT APPLICABLE"}};
    for (const auto& [n, text] : notes) {
        SCOPED_TRACE(n);
        const int p = rfp.annexure(n);
        // Without this, a note that was never drawn would pass the overlap check below, because an
        // empty overlay covers nothing.
        EXPECT_TRUE(rfp.drawn_text(p, text));
        EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), rfp.page(p)),
                  std::vector<std::string>{});
        rfp.render(p, "notes_moved_" + std::to_string(n));
    }
}

TEST(ShortForms, ScannedBodyPageWithInkAtTheNotePlaceStops) {
    AnnexureRfp rfp("annexures/scanned_annexures.pdf");
    // The page is given here as a literal index, not looked up through annexure(3). The whole
    // message is compared, so a change of wording in the fill function fails this test.
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_iii(rfp.session(), rfp.pages(), 3, testing::proprietor(),
                                    &testing::signature());
              }),
              "ANNEXURE-III note place holds printed text on this RFP page. Manual review "
              "required.");
}

TEST(ShortForms, NothingWithoutTheirPage) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const auto firm = testing::proprietor();
    const int p3 = rfp.annexure(3);
    // Resetting the entry drops the page but keeps the length of the list, so the other indexes
    // still point at their own pages.
    rfp.pages()[static_cast<size_t>(p3)].reset();
    fill_annexure_iii(rfp.session(), rfp.pages(), p3, firm, &testing::signature());
    // For these short forms an index of -1 means there is nothing to do, unlike Annexure IX, where
    // the same value is an error.
    fill_annexure_iii(rfp.session(), rfp.pages(), -1, firm, &testing::signature());
    fill_annexure_iv(rfp.session(), rfp.pages(), -1, &testing::signature());
    fill_annexure_v(rfp.session(), rfp.pages(), -1, firm, &testing::signature());
    // The end index 3 is valid here, so the start of -1 alone must be enough to make the fill do
    // nothing.
    fill_annexure_vi(rfp.session(), rfp.pages(), -1, 3, testing::sehore_rfp(), &testing::signature());
    // All pages are checked, not just p3, so that a note that strayed to another page would be
    // caught.
    for (int n = 0; n < rfp.page_count(); ++n)
        EXPECT_TRUE(rfp.overlay(n).empty()) << n;
}

TEST(AnnexureVI, DistrictOverEveryPlaceholderOfTheModel) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const int p6 = rfp.annexure(6), p7 = rfp.annexure(7);
    std::vector<size_t> placeholders;
    // The rectangles are counted before the fill, while the pages hold only what the RFP prints.
    // Entry n - p6 belongs to page n.
    for (int n = p6; n < p7; ++n)
        placeholders.push_back(
            pdfedit::phrase_rects(rfp.session(), rfp.page(n), "<NAME OF DISTRICT>").size());
    fill_annexure_vi(rfp.session(), rfp.pages(), p6, p7, testing::sehore_rfp(), &testing::signature());
    size_t total = 0;
    for (int n = p6; n < p7; ++n) {
        int written = 0;
        // The comparison adds 1 for each drawn text that is exactly the district and 0 for
        // anything else.
        for (const auto& t : rfp.drawn(n))
            written += t.text == "SEHORE";
        // With 3 rectangles, for example, 1 to 3 values are accepted: 3 / 2 rounds down to 1, and
        // there can't be more values than rectangles.
        const size_t found = placeholders[static_cast<size_t>(n - p6)];
        // One hit broken over two lines gives two rectangles and one value.
        EXPECT_GE(static_cast<size_t>(written), found / 2) << "page " << n;
        EXPECT_LE(static_cast<size_t>(written), found) << "page " << n;
        // A page with one rectangle has a lower bound of 1 / 2 = 0, so this separate check is what
        // rejects a page left unwritten.
        EXPECT_GT(written, 0) << "page " << n;
        total += static_cast<size_t>(written);
        rfp.render(n, "annexure_vi_model_" + std::to_string(n - p6 + 1));
    }
    EXPECT_EQ(total, 6u);  // as the source prints them
    for (int n = p6; n < p7; ++n)
        EXPECT_TRUE(rfp.signatures(n).empty());  // signed by the common pass
}

// A district longer than the placeholder is drawn within the placeholder's
// room, not over the words after it; a short one keeps the usual size.
TEST(AnnexureVI, ALongDistrictStaysInThePlaceholdersRoom) {
    for (const std::string district : {"PURVI KESARPUR NAGAR GRAMIN", "SEHORE"}) {
        SCOPED_TRACE(district);
        AnnexureRfp rfp = AnnexureRfp::model();
        const int p6 = rfp.annexure(6), p7 = rfp.annexure(7);
        analysis::RfpRecord record = testing::sehore_rfp();
        record.district = district;
        // One list of placeholder rectangles per page, taken before the fill so that they give the
        // printed room and not the drawn text.
        std::vector<std::vector<fz_rect>> rooms;
        for (int n = p6; n < p7; ++n)
            rooms.push_back(pdfedit::phrase_rects(rfp.session(), rfp.page(n), "<NAME OF DISTRICT>"));
        fill_annexure_vi(rfp.session(), rfp.pages(), p6, p7, record, &testing::signature());
        int written = 0;
        // Becomes true once any value on any page of this district is drawn below size 8.4.
        bool smaller = false;
        for (int n = p6; n < p7; ++n) {
            rfp.render(n, "annexure_vi_" + std::to_string(district.size()) + "_" +
                              std::to_string(n - p6 + 1));
            for (const auto& t : rfp.drawn(n)) {
                // Every text drawn on these pages has to be the whole district, so a cut or split
                // name fails here too.
                ASSERT_EQ(t.text, district);
                ++written;
                smaller = smaller || t.size < 8.4;
                const auto& page_rooms = rooms[static_cast<size_t>(n - p6)];
                // A drawn value is matched to its placeholder by the left edge, within 0.5, as the
                // value starts where the placeholder starts.
                const auto room = std::find_if(page_rooms.begin(), page_rooms.end(),
                                               [&](const fz_rect& r) { return std::abs(r.x0 - t.x) < 0.5; });
                ASSERT_NE(room, page_rooms.end()) << "page " << n << " x " << t.x;
                // The district is drawn several times, so the y of this item is passed to pick out
                // its own box.
                const auto box = rfp.text_box(n, district, t.y);
                ASSERT_TRUE(box) << "page " << n;
                // The right end may pass the placeholder's by at most 1.
                EXPECT_LE(box->x1, room->x1 + 1) << "page " << n << " x " << t.x;
            }
        }
        EXPECT_EQ(written, 6);
        // The long name must shrink at least once, while SEHORE must keep its size at all six
        // places.
        EXPECT_EQ(smaller, district != "SEHORE");
    }
}

TEST(AnnexureVI, DistrictThatTheRfpPrintsAndAnEmptyDistrictLeaveThePagesAlone) {
    // "model" is a marker for the built-in fixture, not a file path. Each case has one cause for
    // leaving the pages alone: a district already printed, or a blank one.
    for (const char* name : {"annexures/vi_district_printed.pdf", "model"}) {
        SCOPED_TRACE(name);
        AnnexureRfp rfp = std::string(name) == "model" ? AnnexureRfp::model() : AnnexureRfp(name);
        analysis::RfpRecord record = testing::sehore_rfp();
        // Two spaces, not an empty string, so the test also covers a district that is blank only
        // after trimming.
        if (std::string(name) == "model")
            record.district = "  ";
        fill_annexure_vi(rfp.session(), rfp.pages(), rfp.annexure(6), rfp.annexure(7), record,
                         &testing::signature());
        for (int n = rfp.annexure(6); n < rfp.annexure(7); ++n)
            EXPECT_TRUE(rfp.overlay(n).empty()) << "page " << n;
    }
}

TEST(AnnexureIX, EveryPageSignedAtTheFooter) {
    AnnexureRfp rfp("annexures/ix_three_pages.pdf");
    const int p9 = rfp.annexure(9), p10 = rfp.annexure(10);
    // The loop and the render below assume exactly three pages, p9 to p9 + 2, with p10 as the
    // exclusive end.
    ASSERT_EQ(p10 - p9, 3);
    fill_annexure_ix(rfp.session(), rfp.pages(), p9, p10, testing::proprietor(),
                     testing::sehore_rfp(), &testing::signature());
    for (int i = 0; i < 3; ++i) {
        const auto sigs = rfp.signatures(p9 + i);
        ASSERT_EQ(sigs.size(), 1u);
        // The expected x is (595.276 - 135) / 2 = 230.138, plus 28.3465, which gives 258.4845 on
        // each of the three pages.
        EXPECT_NEAR(sigs[0].x, (595.276 - 135) / 2 + 28.3465, 0.01);
        EXPECT_NEAR(sigs[0].y, 16.66, 0.01);
    }
    rfp.render(p9 + 2, "annexure_ix_third_page");
}

TEST(AnnexureIX, DroppedPageSkippedAndNoSignatureNoDrawing) {
    AnnexureRfp rfp("annexures/ix_three_pages.pdf");
    const int p9 = rfp.annexure(9), p10 = rfp.annexure(10);
    // The middle page is dropped, so the fill has to go on past a gap and not stop at it.
    rfp.pages()[static_cast<size_t>(p9 + 1)].reset();
    fill_annexure_ix(rfp.session(), rfp.pages(), p9, p10, testing::proprietor(),
                     testing::sehore_rfp(), &testing::signature());
    // The dropped page can still be read through the session, so it joins the sum: 1 + 0 + 1 = 2.
    EXPECT_EQ(rfp.signatures(p9).size() + rfp.signatures(p9 + 1).size() +
                  rfp.signatures(p9 + 2).size(),
              2u);
    // A second copy of the same file is opened, which keeps p9 and p10 valid and its overlays free
    // of the first fill.
    AnnexureRfp unsigned_rfp("annexures/ix_three_pages.pdf");
    // A null signature is accepted: the fill draws nothing and reports no failure.
    fill_annexure_ix(unsigned_rfp.session(), unsigned_rfp.pages(), p9, p10, testing::proprietor(),
                     testing::sehore_rfp(), nullptr);
    for (int n = p9; n < p10; ++n)
        EXPECT_TRUE(unsigned_rfp.overlay(n).empty());
}

TEST(AnnexureIX, RangeFailures) {
    AnnexureRfp rfp = AnnexureRfp::model();
    EXPECT_EQ(failure_of([&] {
                  fill_annexure_ix(rfp.session(), rfp.pages(), -1, 5, testing::proprietor(),
                                   testing::sehore_rfp(), &testing::signature());
              }),
              "ANNEXURE-IX heading not detected. Manual review required.");
    EXPECT_EQ(failure_of([&] {
                  // The start is the last page, but the exclusive end lies 2 past the page count,
                  // so the range would run off the document.
                  fill_annexure_ix(rfp.session(), rfp.pages(), rfp.page_count() - 1,
                                   rfp.page_count() + 2, testing::proprietor(),
                                   testing::sehore_rfp(), &testing::signature());
              }),
              "ANNEXURE-IX ending page could not be determined safely.");
    // Checked after both failures: the range has to be rejected before the first page is drawn on,
    // or a failed fill would leave a half-signed annexure.
    for (int n = 0; n < rfp.page_count(); ++n)
        EXPECT_TRUE(rfp.overlay(n).empty());
}

}  // namespace
}  // namespace ovn::annexures
