// The numbers that place a value: slot offsets, size clamps, pairing
// windows and patch sizes, and the LSK table's fall-backs when a district
// prints one data row or none. Each case names the rule it pins.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_util.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

double clamp(double v, double lo, double hi) {
    return std::max(lo, std::min(hi, v));
}

TEST(GeometryNumbers, SlotBetweenLabels) {
    struct Case {
        int page;
        bool paired;          // the stop label bounds the slot
        double label_size;    // expected slot size (the clamp of the box height)
        double font_size;     // expected value size
        double patch_height;  // expected white patch height
    };
    // MuPDF's label boxes are about 1.37 x the point size high; -1: no
    // literal value to pin beyond the rule.
    const Case cases[] = {
        {0, true, 7.0, 7.7, 12.0},   // 5 pt: size floor 7, font floor 7.7, patch floor 12
        {1, true, -1, -1, -1},       // 9 pt
        {2, true, 12.0, 9.4, 16.0},  // 14 pt: size ceiling 12, font ceiling 9.4
        {3, false, -1, -1, -1},      // a gap under 18 points does not pair
        {4, true, -1, -1, -1},       // centres 1 point apart pair
        {5, false, -1, -1, -1},      // centres 2 points apart do not
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EnginePdf pdf("engine/slot_sizes.pdf");
        pdf.measure(c.page);
        EditSession& s = pdf.session();
        const PdfPage page = pdf.page(c.page);
        const auto a = phrase_rects(s, page, "Ref No.");
        const auto b = phrase_rects(s, page, "dated");
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        const double H = page_height(page);
        const bool pairs = b[0].x0 - a[0].x1 >= 18 &&
                           std::fabs((a[0].y0 + a[0].y1) - (b[0].y0 + b[0].y1)) <= 5.0;
        ASSERT_EQ(pairs, c.paired);
        auto slot = measured_slot_between(s, page, "Ref No.", std::string("dated"));
        ASSERT_TRUE(slot);
        EXPECT_NEAR(slot->x0, a[0].x1 + 1.5, 1e-4);
        EXPECT_NEAR(slot->x1, c.paired ? b[0].x0 - 2.0 : slot->x0 + 120, 1e-4);
        EXPECT_NEAR(slot->y, H - a[0].y1 + 1.7, 1e-4);
        const double size = clamp((a[0].y1 - a[0].y0) * 0.90, 7.0, 12.0);
        EXPECT_NEAR(slot->size, size, 1e-4);
        if (c.label_size > 0) {
            EXPECT_NEAR(slot->size, c.label_size, 1e-4);
        }

        ASSERT_EQ(fill_semantic_slot(s, page, "Ref No.", "VALUE", std::string("dated")), true);
        const auto streams = pdf.streams(c.page);
        ASSERT_EQ(streams.size(), 5u);
        const double width = std::max(24.0, slot->x1 - slot->x0);
        const double patch_h = std::max(12.0, size + 4);
        if (c.patch_height > 0) {
            EXPECT_NEAR(patch_h, c.patch_height, 1e-4);
        }
        EXPECT_NE(streams[3].find(fixed(slot->x0 - 1, 2) + " " + fixed(slot->y - 2, 2) + " " +
                                  fixed(width + 1, 2) + " " + fixed(patch_h, 2) + " re f"),
                  std::string::npos)
            << streams[3];
        const double fs = clamp(size * 0.92, 7.7, 9.4);
        if (c.font_size > 0) {
            EXPECT_NEAR(fs, c.font_size, 1e-4);
        }
        EXPECT_NE(streams[4].find(" " + fixed(fs, 2) + " Tf "), std::string::npos) << streams[4];
        EXPECT_NE(streams[4].find(fixed(slot->x0 + 2, 2) + " " + fixed(slot->y, 2) + " Tm"),
                  std::string::npos)
            << streams[4];
    }
}

TEST(GeometryNumbers, LskTableFallbacks) {
    struct Case {
        const char* fixture;
        bool measured;
        double row_y, row_step;
        size_t cells, printed_rows;
    };
    // Header baseline 626 (cells 640..620), data rows 18 high.
    const Case cases[] = {
        // One printed row of cells: the row repeats the header's 6-point
        // offset, and the pitch is that row's height.
        {"engine/table_cells_one_row.pdf", false, 602 + 6, 18, 3, 1},
        // No printed row: the estimate below the header at max(12.5, 9 x 1.38).
        {"engine/table_cells_no_row.pdf", false, 626 - 12.5, 12.5, 3, 0},
        // Stroked rules, one row: two rules below the header give the pitch
        // and the 30 % baseline; the grid's bands without the header row.
        {"engine/table_rules_one_row.pdf", true, 602 + 0.3 * 18, 18, 3, 1},
        // Stroked rules, no row: one rule below the header is not enough for
        // a pitch; the grid's single band is taken as a data row.
        {"engine/table_rules_no_row.pdf", true, 626 - 12.5, 12.5, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        EnginePdf pdf(c.fixture);
        if (c.measured)
            pdf.measure();
        const LskTableGeometry g = lsk_table_geometry(pdf.session(), pdf.page());
        EXPECT_NEAR(g.row_y, c.row_y, 0.01);
        EXPECT_NEAR(g.row_step, c.row_step, 0.01);
        EXPECT_EQ(g.table_cells.size(), c.cells);
        EXPECT_EQ(g.existing_row_bands.size(), c.printed_rows);
    }
}

}  // namespace
}  // namespace ovn::pdfedit
