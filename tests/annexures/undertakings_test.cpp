// Annexures VIII and X: the declaration's values, the struck roles, the
// count with its word, the table rows inside the printed cells (and rows
// drawn where the page prints fewer), the contact block and the seals.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "annexure_rfp.h"
#include "app/pdfedit/page_check.h"
#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_font.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;
using testing::failure_of;

// The segments of the strike-through streams (0.85 pt) appended to the page.
int strike_count(const std::string& overlay) {
    // Only strokes inside a block that starts with the 0.85 width are counted, so table rules
    // drawn at another width don't add to the result.
    int n = 0;
    size_t at = 0;
    while ((at = overlay.find("0.85 w", at)) != std::string::npos) {
        // If no " Q" follows, end is npos: the block then takes the rest of the overlay, and the
        // next search from npos ends the outer loop.
        const size_t end = overlay.find(" Q", at);
        const std::string block = overlay.substr(at, end - at);
        // Each " l S" closes one stroked segment, so a block with three of them adds 3. The ++k
        // moves past the start of the last match, otherwise find would return the same place for
        // ever.
        for (size_t k = 0; (k = block.find(" l S", k)) != std::string::npos; ++k)
            ++n;
        // The search goes on from the end of the block, so the same width operator isn't matched
        // twice.
        at = end;
    }
    return n;
}

// The records differ only in the LSK and the path. Reference, date and district stay those of the
// shared sample, as for several LSKs of one district.
analysis::RfpRecord rfp_of(const std::string& lsk) {
    analysis::RfpRecord r = testing::sehore_rfp();
    r.lsk = lsk;
    r.path = lsk + ".pdf";
    return r;
}

// Each value drawn on the line of the label the page prints, right of it.
void expect_beside(AnnexureRfp& rfp, int page,
                   const std::vector<std::pair<std::string, std::string>>& rows) {
    const auto lines = pdfedit::semantic_lines(rfp.session(), rfp.page(page));
    for (const auto& [label, value] : rows) {
        SCOPED_TRACE(label);
        // A label can occur on more than one line, so it is enough that one occurrence has the
        // value beside it. A label that isn't found at all leaves this false and fails below.
        bool beside = false;
        for (const auto& line : lines) {
            const auto at = pdfedit::phrase_span_in_line(line, label);
            if (!at)
                continue;
            // The text must match exactly, its y must be within 0.6 of the line's, and it must
            // start right of the label's end. A value drawn over its label or on a neighbouring
            // row is therefore not accepted.
            for (const auto& t : rfp.drawn(page))
                beside = beside || (t.text == value && std::fabs(t.y - line.y) < 0.6 && t.x > at->x1);
        }
        EXPECT_TRUE(beside) << value;
    }
}

TEST(ExistingSlas, ParsesRowsAndNilWords) {
    // Raw profile text and the pairs expected from it. Pipe, comma and semicolon all separate
    // parts, and each line of the text gives at most one pair.
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {"", {}},
        {"Nil/None", {}},
        {" n/a ", {}},
        {"0", {}},
        {"SEHORE | ASHTA", {{"SEHORE", "ASHTA"}}},
        {"SEHORE,ASHTA\nRAISEN ;  BARELI  \n", {{"SEHORE", "ASHTA"}, {"RAISEN", "BARELI"}}},
        {"|| SEHORE ||  ASHTA | extra", {{"SEHORE", "ASHTA"}}},
        {"just one part\nVIDISHA|SIRONJ", {{"VIDISHA", "SIRONJ"}}},
        {"\r\n;;,\n", {}},
    };
    // In "|| SEHORE ||  ASHTA | extra" the empty parts are dropped, the first two left make the
    // pair, and the third is ignored. A line with a single part gives no row, without spoiling the
    // lines after it.
    for (const Case& c : cases)
        EXPECT_EQ(parse_existing_slas(c.text), c.rows) << c.text;
}

TEST(AppliedCount, TwoDigitsAndTheWord) {
    // The word is added for 0 to 3 in these cases, while 5 gives the two digits alone.
    const std::pair<int, std::string> cases[] = {
        {0, "00 (ZERO)"}, {1, "01 (ONE)"}, {2, "02 (TWO)"}, {3, "03 (THREE)"}, {5, "05"}};
    for (const auto& [n, text] : cases)
        EXPECT_EQ(applied_count_text(n), text);
}

TEST(ReferenceSnippet, OnlyCharactersBeyondLatin1) {
    EXPECT_FALSE(reference_needs_snippet("1384/DeGS/2026"));
    // The degree sign (U+00B0) and the accented E (U+00C9) are outside ASCII but within Latin-1,
    // which ends at U+00FF, so ordinary text drawing is enough.
    EXPECT_FALSE(reference_needs_snippet("N\u00B0 12/\u00C9"));
    EXPECT_TRUE(reference_needs_snippet("1384/\u0921\u0940\u0908/2026"));
    // The en dash is U+2013, beyond Latin-1, although it looks much like the hyphen that passes.
    EXPECT_TRUE(reference_needs_snippet("12\u201314"));
}

TEST(AnnexureViii, NilRowDeclarationContactBlockAndSeals) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const int p8 = rfp.annexure(8);
    // The last argument is the text about existing agreements. A nil word gives no rows, so the
    // table gets one "NONE" row instead.
    fill_annexure_viii(rfp.session(), rfp.pages(), p8, testing::proprietor(), testing::sehore_rfp(),
                       &testing::signature(), "Nil/None");
    for (const std::string& text :
         {std::string("1384/DeGS/2026"), std::string("12.03.2026"),
          profiles::annexure_firm_display(testing::proprietor()), std::string("Nil/None"),
          std::string("NONE")})
        EXPECT_TRUE(rfp.drawn_text(p8, text)) << text;
    // The contact block filled beside the labels the page prints, which stay.
    expect_beside(rfp, p8, {{"E-Mail Address", "ganesh.computers@example.org"},
                            {"Telephone No", "NA"},
                            {"Mobile No", "9826012345"},
                            {"Name & Complete Address",
                             profiles::annexure_firm_display(testing::proprietor())}});
    // The page prints this caption itself, so the fill must not draw a second copy of it.
    EXPECT_FALSE(rfp.drawn_text(p8, "Signature of Bidder:"));
    EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), rfp.page(p8)), std::vector<std::string>{});
    // The geometry gives the place where the first table row should be written, which is compared
    // with where "NONE" was really drawn.
    const auto g = pdfedit::lsk_table_geometry(rfp.session(), rfp.page(p8));
    const auto nil = rfp.drawn_text(p8, "NONE");
    ASSERT_TRUE(nil);
    EXPECT_NEAR(nil->y, g.row_y, 0.01);
    EXPECT_NEAR(nil->x, g.lx, 0.01);
    // Owner, Partner and Director struck for a proprietor.
    EXPECT_EQ(strike_count(rfp.overlay(p8)), 3);
    // The contact block's signature and the declaration seal.
    EXPECT_EQ(rfp.signatures(p8).size(), 2u);
    rfp.render(p8, "annexure_viii_nil");
}

TEST(AnnexureViii, TwoAgreementsGiveTwoRows) {
    AnnexureRfp rfp = AnnexureRfp::model();
    const int p8 = rfp.annexure(8);
    profiles::BidderRecord firm = testing::proprietor();
    // A partnership leaves a different role standing than the proprietor in the test above, though
    // the number of struck roles is the same.
    firm["constitution"] = "Partnership Firm";
    fill_annexure_viii(rfp.session(), rfp.pages(), p8, firm, testing::sehore_rfp(),
                       &testing::signature(), "SEHORE | ASHTA\nRAISEN | BARELI");
    // Row i is expected at row_y - i * row_step, so SEHORE | ASHTA stands at row_y and RAISEN |
    // BARELI one step lower.
    const auto g = pdfedit::lsk_table_geometry(rfp.session(), rfp.page(p8));
    const auto count = rfp.drawn_text(p8, "02");
    const auto first = rfp.drawn_text(p8, "ASHTA");
    const auto second = rfp.drawn_text(p8, "BARELI");
    ASSERT_TRUE(count && first && second);
    EXPECT_NEAR(first->y, g.row_y, 0.01);
    EXPECT_NEAR(second->y, g.row_y - g.row_step, 0.01);
    // The nil marker and real rows exclude each other.
    EXPECT_FALSE(rfp.drawn_text(p8, "NONE"));
    EXPECT_EQ(strike_count(rfp.overlay(p8)), 3);  // all but Partner
    rfp.render(p8, "annexure_viii_two_rows");
}

TEST(AnnexureX, ThreeLsksOnTwoPrintedRowsDrawTheThird) {
    AnnexureRfp rfp("undertakings/two_rows.pdf");
    const int p10 = rfp.annexure(10);
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA"), rfp_of("ICHHAWAR"),
                                                   rfp_of("NASRULLAGANJ")};
    // Measured before the fill, so the expected places come from the printed table alone.
    const auto before = pdfedit::lsk_table_geometry(rfp.session(), rfp.page(p10));
    // The test depends on the fixture printing exactly two rows, as otherwise the third LSK would
    // not need a drawn one.
    ASSERT_EQ(before.existing_row_bands.size(), 2u);
    fill_annexure_x(rfp.session(), rfp.pages(), p10, testing::proprietor(), lsks[0], lsks,
                    &testing::signature());
    EXPECT_TRUE(rfp.drawn_text(p10, "03 (THREE)"));
    for (size_t i = 0; i < lsks.size(); ++i) {
        const auto row = rfp.drawn_text(p10, "LOK SEVA KENDRA " + lsks[i].lsk);
        ASSERT_TRUE(row) << lsks[i].lsk;
        // For i = 2 the name stands at row_y - 2 * row_step, one step below the second printed
        // row, so the added row keeps the table's spacing.
        EXPECT_NEAR(row->y, before.row_y - static_cast<double>(i) * before.row_step, 0.01);
        // Names start 7 right of the cell's left edge, on printed and added rows alike.
        EXPECT_NEAR(row->x, *before.lsk_cell_left + 7, 0.01);
    }
    // The third row's rules, drawn at the table's rule width below the second row.
    EXPECT_NE(rfp.overlay(p10).find("0.48 w"), std::string::npos);
    const auto after = pdfedit::lsk_table_geometry(rfp.session(), rfp.page(p10));
    EXPECT_EQ(after.existing_row_bands.size(), 2u);  // printed rows untouched
    rfp.render(p10, "annexure_x_three_on_two_rows");
}

// A column after "Name of LSK": the names stay in their own cell.
TEST(AnnexureX, AFurtherColumnAfterTheLskKeepsTheNamesInTheirCell) {
    AnnexureRfp rfp("undertakings/further_column.pdf");
    const int p8 = rfp.annexure(8), p10 = rfp.annexure(10);
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA"), rfp_of("NASRULLAGANJ")};
    fill_annexure_viii(rfp.session(), rfp.pages(), p8, testing::proprietor(), lsks[0],
                       &testing::signature(), "SEHORE | NASRULLAGANJ");
    fill_annexure_x(rfp.session(), rfp.pages(), p10, testing::proprietor(), lsks[0], lsks,
                    &testing::signature());
    // Both undertakings are checked, because each writes LSK names into a table of its own that
    // has the further column.
    for (const int p : {p8, p10}) {
        SCOPED_TRACE(p);
        const auto g = pdfedit::lsk_table_geometry(rfp.session(), rfp.page(p));
        // The cell edges are optional values and are dereferenced below, so both have to be found
        // first.
        ASSERT_TRUE(g.lsk_cell_left && g.lsk_cell_right);
        EXPECT_NEAR(*g.lsk_cell_right, 420, 1.0);
        EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), rfp.page(p)), std::vector<std::string>{});
        rfp.render(p, "lsk_table_further_column_" + std::to_string(p));
    }
    const auto row = rfp.drawn_text(p10, "LOK SEVA KENDRA NASRULLAGANJ");
    ASSERT_TRUE(row);
    // The right end is the start plus the computed width scaled by 0.52. NASRULLAGANJ is the wider
    // of the two names, and it has to end before the cell's right edge near 420.
    EXPECT_LT(row->x + pdfedit::text_width(row->text, row->size, true) * 0.52, 420);
}

TEST(AnnexureX, OneLskOnOnePrintedRowDrawsNoRow) {
    AnnexureRfp rfp("undertakings/one_row.pdf");
    const int p10 = rfp.annexure(10);
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA")};
    fill_annexure_x(rfp.session(), rfp.pages(), p10, testing::proprietor(), lsks[0], lsks,
                    &testing::signature());
    EXPECT_TRUE(rfp.drawn_text(p10, "01 (ONE)"));
    EXPECT_TRUE(rfp.drawn_text(p10, "LOK SEVA KENDRA ASHTA"));
    // The 0.48 width marks rules drawn for added rows. With one LSK and one printed row there is
    // nothing to add, so it must be absent.
    EXPECT_EQ(rfp.overlay(p10).find("0.48 w"), std::string::npos);
    rfp.render(p10, "annexure_x_one_row");
}

TEST(AnnexureX, SignatureOnItsCaptionFitsTheRoomUnderATightTable) {
    AnnexureRfp loose = AnnexureRfp::model();
    AnnexureRfp tight("undertakings/tight_contact.pdf");
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA")};
    // Both fixtures get the same data and the same checks, so the only cause left for a difference
    // in picture size is the layout of the page.
    for (AnnexureRfp* r : {&loose, &tight}) {
        const int p10 = r->annexure(10);
        fill_annexure_x(r->session(), r->pages(), p10, testing::proprietor(), lsks[0], lsks,
                        &testing::signature());
        const auto caption = pdfedit::require_anchor_span(r->session(), r->page(p10),
                                                          {"Signature of Bidder"}, "caption");
        // The first picture stands on the caption's line, right of it.
        const auto sigs = r->signatures(p10);
        // The first picture is read next and again after the loop, so an empty list has to stop
        // the test.
        ASSERT_FALSE(sigs.empty());
        // The picture's y is 1 below the caption's line, which ties it to the printed caption and
        // not to a fixed place on the page.
        EXPECT_NEAR(sigs[0].y, caption.y - 1, 0.01);
        EXPECT_GT(sigs[0].x, caption.x1);
        EXPECT_EQ(pdfedit::words_drawn_over(r->session(), r->page(p10)),
                  std::vector<std::string>{});
        expect_beside(*r, p10, {{"Mobile No", "9826012345"}});
    }
    // Less room under the table: a smaller picture.
    EXPECT_LT(tight.signatures(tight.annexure(10))[0].height,
              loose.signatures(loose.annexure(10))[0].height);
    tight.render(tight.annexure(10), "annexure_x_tight_contact");
}

TEST(AnnexureX, NoTelephoneRowLeavesTheOthersInPlace) {
    AnnexureRfp rfp("undertakings/no_telephone_row.pdf");
    const int p10 = rfp.annexure(10);
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA")};
    fill_annexure_x(rfp.session(), rfp.pages(), p10, testing::proprietor(), lsks[0], lsks,
                    &testing::signature());
    // Mobile No must still get its own value with the telephone row missing. If the values were
    // placed by counting rows, they would move to the wrong labels.
    expect_beside(rfp, p10, {{"E-Mail Address", "ganesh.computers@example.org"},
                             {"Mobile No", "9826012345"}});
    // The missing label must not be added by the fill, and its absence is no failure.
    EXPECT_FALSE(rfp.drawn_text(p10, "Telephone No.:"));
    EXPECT_EQ(pdfedit::words_drawn_over(rfp.session(), rfp.page(p10)), std::vector<std::string>{});
}

TEST(Undertakings, FormsThatCannotBeFilledSafely) {
    const std::vector<analysis::RfpRecord> lsks = {rfp_of("ASHTA")};
    {
        AnnexureRfp rfp = AnnexureRfp::model();
        EXPECT_EQ(failure_of([&] {
                      // A missing page is an error for the undertakings, not a reason to skip them
                      // as with the short forms.
                      fill_annexure_viii(rfp.session(), rfp.pages(), -1, testing::proprietor(),
                                         lsks[0], &testing::signature(), "");
                  }),
                  "ANNEXURE-VIII heading not detected. Manual review required.");
        EXPECT_EQ(failure_of([&] {
                      fill_annexure_x(rfp.session(), rfp.pages(), -1, testing::proprietor(),
                                      lsks[0], lsks, &testing::signature());
                  }),
                  "ANNEXURE-X heading not detected. Manual review required.");
        // Annexure IX's page has no LSK table header.
        const std::string no_table = failure_of([&] {
            // Here the index is valid but the page is the wrong one, so the failure has to come
            // from the search for the table.
            fill_annexure_x(rfp.session(), rfp.pages(), rfp.annexure(9), testing::proprietor(),
                            lsks[0], lsks, &testing::signature());
        });
        // The text "(no failure)" is what failure_of gives when the call succeeds. Any message
        // will do here, so its wording can change freely.
        EXPECT_NE(no_table, "(no failure)");
    }
    {
        AnnexureRfp rfp("undertakings/no_name_row.pdf");
        // The name row is a required anchor, unlike the telephone row, so its absence stops the
        // form instead of leaving one value out.
        EXPECT_EQ(failure_of([&] {
                      fill_annexure_x(rfp.session(), rfp.pages(), rfp.annexure(10),
                                      testing::proprietor(), lsks[0], lsks, &testing::signature());
                  }),
                  "Required layout anchor not found: Name & Complete Address. PDF layout needs "
                  "manual review; no silent placement was made.");
    }
}

TEST(Undertakings, ReferenceForThePictureStampIsLeftBlank) {
    AnnexureRfp rfp = AnnexureRfp::model();
    analysis::RfpRecord r = testing::sehore_rfp();
    // The three Devanagari letters lie beyond Latin-1, so this reference needs the picture stamp.
    r.ref_no = "1384/\u0921\u0940\u0908/2026";
    fill_annexure_viii(rfp.session(), rfp.pages(), rfp.annexure(8), testing::proprietor(), r,
                       &testing::signature(), "");
    // Searching for "1384" in each drawn text also catches a reference that was drawn in part,
    // with only the Devanagari letters lost.
    for (const auto& t : rfp.drawn(rfp.annexure(8)))
        EXPECT_EQ(t.text.find("1384"), std::string::npos) << t.text;
    // The date is still written, so leaving the reference blank doesn't stop the rest of the
    // declaration.
    EXPECT_TRUE(rfp.drawn_text(rfp.annexure(8), "12.03.2026"));
}

}  // namespace
}  // namespace ovn::annexures
