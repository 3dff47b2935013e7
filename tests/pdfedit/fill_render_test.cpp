// Whole forms filled the way the annexure fills do it; the overlays are
// read back from the output page (set OVN_PDFEDIT_SAVE_DIR to look at them).
#include <gtest/gtest.h>

#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// Compares the whole text, not a part, and gives the first match or null. The pointer leads into
// pos, so the vector must stay alive and unchanged while it is used; a temporary must not be
// passed.
const TextPosition* find_text(const std::vector<TextPosition>& pos, const std::string& text) {
    for (const auto& p : pos)
        if (p.text == text)
            return &p;
    return nullptr;
}

TEST(FilledForms, ValuesLandInTheirSlots) {
    // The same labels and values are run on both fixtures, so neither form may need numbers of its
    // own here.
    for (const char* name : {"engine/blanks.pdf", "engine/flipped_letter.pdf"}) {
        SCOPED_TRACE(name);
        EnginePdf pdf(name);
        pdf.measure();
        const PdfPage page = pdf.page();
        // The value belongs between its label and the word "dated"; the checks below hold it to
        // both sides.
        EXPECT_EQ(smart_fill_preferred_blank(pdf.session(), page, "RFP Ref. No.", "1234/DeGS/2026",
                                             std::string("dated")),
                  FillOutcome::Filled);
        EXPECT_EQ(smart_fill_slot_after_phrase(pdf.session(), page, "Date:", "12/03/2026",
                                               {.fallback_width = 115}),
                  FillOutcome::Filled);
        EXPECT_EQ(smart_fill_slot_after_phrase(
                      pdf.session(), page, "Place:", "BHOPAL",
                      {.fallback_width = 210, .font_size = 9.2, .bold = true, .max_width = 205.0}),
                  FillOutcome::Filled);
        const auto date_label = anchor_span(pdf.session(), page, "Date:");
        const auto ref_label = semantic_phrase_span(pdf.session(), page, "RFP Ref. No.");
        const auto dated = semantic_phrase_span(pdf.session(), page, "dated");
        // These two lookups may find nothing and are read through pointers below, so they are
        // checked first; the span for "Date:" is a plain value.
        ASSERT_TRUE(ref_label && dated);
        // Read the drawn values back from the output page's own content.
        const auto pos = text_positions(pdf.session(), page);
        const TextPosition* ref = find_text(pos, "1234/DeGS/2026");
        const TextPosition* date = find_text(pos, "12/03/2026");
        ASSERT_TRUE(ref && date);
        EXPECT_GT(ref->x, ref_label->x1);
        // Only the middle of the value has to lie left of "dated", because its width is an
        // estimate and not a measured end.
        EXPECT_LT(ref->x + approx_text_width(ref->text, ref->size) * 0.5, dated->x0);
        // The baselines may differ by 1.5 points, so the value must sit on its label's line and
        // not on a neighbouring one.
        EXPECT_NEAR(ref->y, ref_label->y, 1.5);
        EXPECT_GT(date->x, date_label.x1 - 0.01);
        EXPECT_NEAR(date->y, date_label.y, 1.5);
        // Drops the seven characters of "engine/", so the file lands directly in the chosen
        // folder.
        pdf.save_if_asked(std::string(name).substr(7));
    }
}

TEST(FilledForms, TableRowsWrittenInsideTheirCells) {
    EnginePdf pdf("engine/table_cells.pdf");
    const PdfPage page = pdf.page();
    const LskTableGeometry g = lsk_table_geometry(pdf.session(), page);
    // The three rows have to exist before the loop writes into them; the geometry read beforehand
    // is used for both steps.
    ensure_lsk_table_rows(pdf.session(), page, g, 3);
    const char* lsks[] = {"KOLAR", "HUZUR", "BERASIA"};
    for (int i = 0; i < 3; ++i) {
        // PDF y grows upward, so each further row lies one step lower.
        const double y = g.row_y - i * g.row_step;
        add_text(pdf.session(), page, g.sx, y, "0" + std::to_string(i + 1), {.size = 7.8});
        add_text_fitted(pdf.session(), page, g.dx, y, "BHOPAL",
                        {.size = 7.7, .max_width = std::max(80.0, g.lx - g.dx - 12)});
        // The text starts 7 points inside the cell and its width is the cell's less 14, which
        // leaves 7 on the right too: a cell 150 wide gives 136. Below a width of 109 the floor of
        // 95 takes over and that margin shrinks. Both cell edges must be known, since they are
        // read without a check.
        add_text_fitted(pdf.session(), page, *g.lsk_cell_left + 7, y,
                        std::string("LOK SEVA KENDRA ") + lsks[i],
                        {.size = 7.5,
                         .max_width = std::max(95.0, *g.lsk_cell_right - *g.lsk_cell_left - 14),
                         .min_hscale = 0.52});
    }
    // Each written row sits inside the band of its printed (or drawn) row.
    const auto pos = text_positions(pdf.session(), page);
    // The lower edges of the three rows in points, 18 apart, so the top of one band is the bottom
    // of the row above it.
    const double bottoms[] = {602, 584, 566};
    for (int i = 0; i < 3; ++i) {
        const TextPosition* serial = find_text(pos, "0" + std::to_string(i + 1));
        ASSERT_NE(serial, nullptr);
        EXPECT_GT(serial->y, bottoms[i]);
        // 0.7 of the size stands for the height of the digits. At size 7.8 that is 5.46, so the
        // first serial's baseline must lie between 602 and 614.54.
        EXPECT_LT(serial->y + 0.7 * serial->size, bottoms[i] + 18);
    }
    pdf.save_if_asked("table_cells.pdf");
}

}  // namespace
}  // namespace ovn::pdfedit
