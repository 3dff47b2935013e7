/*
 * Checks how the LSK table's geometry is derived and how missing rows are drawn from it. Each test
 * opens its own fixture, asks lsk_table_geometry for columns, baselines and printed row bands, and
 * in two tests passes that result to ensure_lsk_table_rows and reads back the page's streams.
 * Tables built from cell rectangles are read directly, while stroked rules and thin bars are
 * checked after measure(). Coordinates are in points with y growing upwards, so a lower row has a
 * smaller y.
 */
#include "app/pdfedit/lsk_table.h"

#include <gtest/gtest.h>

#include "app/pdfedit/text_geometry.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// The fixture table: columns at 72, 130, 300, 520; header cell 620..640,
// rows of 18 below; header text baseline 626.
constexpr double HEADER_Y = 626;

TEST(LskTable, CellRectanglesGiveRowsAndCells) {
    EnginePdf pdf("engine/table_cells.pdf");
    const LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
    // The three text positions lie 7, 3 and 3 points right of 77, 135 and 305, which are
    // themselves 5 points inside the columns at 72, 130 and 300.
    EXPECT_NEAR(g.sx, 77 + 7, 1e-4);
    EXPECT_NEAR(g.dx, 135 + 3, 1e-4);
    EXPECT_NEAR(g.lx, 305 + 3, 1e-4);
    // The header text sits 6 points above its cell's bottom; the first row repeats that.
    EXPECT_NEAR(g.row_y, 602 + 6, 1e-3);
    EXPECT_NEAR(g.row_step, 18, 1e-3);
    ASSERT_EQ(g.table_cells.size(), 3u);
    EXPECT_NEAR(g.table_cells[0].first, 72, 1e-3);
    EXPECT_NEAR(g.table_cells[2].second, 520, 1e-3);
    // Both edges are optional, so they must be asserted before the dereferences below.
    ASSERT_TRUE(g.lsk_cell_left && g.lsk_cell_right);
    EXPECT_NEAR(*g.lsk_cell_left, 300, 1e-3);
    EXPECT_NEAR(*g.lsk_cell_right, 520, 1e-3);
    // The header cell 620..640 is not counted as a band. The printed rows come top first:
    // 602..620, then 584..602.
    ASSERT_EQ(g.existing_row_bands.size(), 2u);
    EXPECT_NEAR(g.existing_row_bands[0].first, 602, 1e-3);
    EXPECT_NEAR(g.existing_row_bands[1].first, 584, 1e-3);
}

TEST(LskTable, StrokedRulesNeedTheMeasuredPage) {
    EnginePdf pdf("engine/table_rules.pdf");
    // Without MuPDF's drawings only the estimate below the header is left.
    LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
    // The expected value uses whatever step the geometry reports, so this pins the relation
    // between the two numbers and not the estimate itself.
    EXPECT_NEAR(g.row_y, HEADER_Y - g.row_step, 1e-6);
    EXPECT_TRUE(g.table_cells.empty());
    EXPECT_TRUE(horizontal_rules(pdf.session(), pdf.page()).empty());
    EXPECT_FALSE(table_grid(pdf.session(), pdf.page(), HEADER_Y).has_value());

    // Measuring changes what the same session reports, so the geometry taken before it is stale
    // and is computed again below.
    pdf.measure();
    const auto rules = horizontal_rules(pdf.session(), pdf.page());
    // Rules are listed from the top down: 640 and 620 bound the header, 602 and 584 close the two
    // rows.
    ASSERT_EQ(rules.size(), 4u);
    EXPECT_NEAR(rules[0], 640, 0.01);
    EXPECT_NEAR(rules[3], 584, 0.01);
    g = lsk_table_geometry(pdf.session(), pdf.page());
    // First baseline 30 % of the first row's height above its bottom rule.
    EXPECT_NEAR(g.row_y, 602 + 0.3 * 18, 0.01);
    EXPECT_NEAR(g.row_step, 18, 0.01);
    ASSERT_EQ(g.table_cells.size(), 3u);
    EXPECT_NEAR(*g.lsk_cell_left, 300, 0.01);
    EXPECT_EQ(g.existing_row_bands.size(), 2u);
}

TEST(LskTable, ThinBarsActAsRules) {
    EnginePdf pdf("engine/table_bars.pdf");
    pdf.measure();
    auto grid = table_grid(pdf.session(), pdf.page(), HEADER_Y);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->columns.size(), 4u);
    EXPECT_EQ(grid->row_bands.size(), 4u);  // header and three printed rows
    const LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
    EXPECT_EQ(g.existing_row_bands.size(), 3u);
    // The first row is 602..620, so its baseline is 602 + 5.4 = 607.4, the same rule as for
    // stroked lines.
    EXPECT_NEAR(g.row_y, 602 + 0.3 * 18, 0.05);
    // Three printed rows: nothing to draw even for three LSKs.
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, 3);
    // A single stream means that not even the q/Q wrapper was added.
    EXPECT_EQ(pdf.streams().size(), 1u);
}

// The fixture prints two rows, so a request for 3 leaves one to draw. A request for 5 gives the
// same single row, because three rows are the ceiling, and a textual count may carry spaces and a
// leading zero. The new row hangs from the last printed bottom at 584 and ends one step lower, 584
// - 18 = 566. It consists of four column edges and a bottom rule; its top is the rule already
// printed.
TEST(LskTable, MissingRowsAreDrawnBelowThePrintedOnes) {
    for (const char* requested : {"3", "5", " 03 "}) {
        EnginePdf pdf("engine/table_cells.pdf");
        const LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
        ensure_lsk_table_rows(pdf.session(), pdf.page(), g, requested);
        const auto s = pdf.streams();
        ASSERT_EQ(s.size(), 4u) << requested;  // q, own, Q and one row
        EXPECT_EQ(
            s[3],
            "q 0 0 0 RG 0.48 w 72.00 584.00 m 72.00 566.00 l S 130.00 584.00 m 130.00 566.00 l S "
            "300.00 584.00 m 300.00 566.00 l S 520.00 584.00 m 520.00 566.00 l S 72.00 566.00 m "
            "520.00 566.00 l S Q\n");
    }
    // Requests that draw nothing share one document, so a single stream count at the end covers
    // them together: two rows already printed, a negative count, a word, and a number followed by
    // text.
    EnginePdf pdf("engine/table_cells.pdf");
    LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, 2);
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, -1);
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, "three");
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, "3 LSKs");
    g.table_cells.pop_back();  // fewer than three known cells: never drawn
    ensure_lsk_table_rows(pdf.session(), pdf.page(), g, 3);
    EXPECT_EQ(pdf.streams().size(), 1u);
}

TEST(LskTable, HeaderRules) {
    {
        EnginePdf pdf("engine/table_two_headers.pdf");
        const LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
        EXPECT_NEAR(g.row_y, 608, 1e-3);  // the higher header
    }
    {
        EnginePdf pdf("engine/no_table_header.pdf");
        try {
            lsk_table_geometry(pdf.session(), pdf.page());
            // Reached only if nothing was thrown; FAIL() records the failure and returns, so the
            // handler below does not swallow it.
            FAIL();
        } catch (const LayoutError& e) {
            EXPECT_STREQ(e.what(),
                         "LSK application table header not found on the expected Annexure page. "
                         "Manual review required.");
        }
    }
}

TEST(LskTable, ContentRectanglesFollowTheMatrixStack) {
    EnginePdf pdf("engine/scanned_scale.pdf");
    // Overlays after the unbalanced scan are placed in the default space.
    rect_fill(pdf.session(), pdf.page(), {10, 20, 30, 40});
    const auto rects = content_rectangles(pdf.page());
    // The overlay is the last content on the page, so its rectangle is the last one listed. Its
    // unscaled numbers show that the scan's matrix no longer applies to it.
    ASSERT_FALSE(rects.empty());
    EXPECT_NEAR(rects.back().x, 10, 1e-4);
    EXPECT_NEAR(rects.back().y, 20, 1e-4);
    EXPECT_NEAR(rects.back().w, 30, 1e-4);
    EXPECT_NEAR(rects.back().h, 40, 1e-4);
}

}  // namespace
}  // namespace ovn::pdfedit
