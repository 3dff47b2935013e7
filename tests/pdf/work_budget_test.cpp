#include "app/pdf/work_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdf/text.h"
#include "hostile_pdfs.h"

namespace ovn::pdf {
namespace {

// The work a whole run of `page` uses: a budget that is never reached.
std::int64_t work_of(const Page& page) {
    fz_context* ctx = page.ctx();
    auto stext = own<StextPagePtr>(ctx, call(ctx, [&](fz_context* c) {
                                       return fz_new_stext_page(c, fz_bound_page(c, page.get()));
                                   }));
    fz_stext_page* raw = stext.get();
    auto dev = own<DevicePtr>(
        ctx, call(ctx, [&](fz_context* c) { return fz_new_stext_device(c, raw, nullptr); }));
    WorkBudget budget(ctx, dev.get(), INT64_MAX);
    fz_device* counted = budget.device();
    fz_page* p = page.get();
    call(ctx, [&](fz_context* c) { fz_run_page(c, p, counted, fz_identity, budget.cookie()); });
    call(ctx, [&](fz_context* c) { fz_close_device(c, dev.get()); });
    return budget.used();
}

TEST(WorkBudget, NestedFormsFailTheirPageQuicklyAndNameIt) {
    // Eight forms deep, each drawing the next ten times: 10^8 draws if run.
    const Document doc = Document::open_memory(ovn::fixtures::nested_forms_pdf(8));
    ASSERT_EQ(doc.page_count(), 2);
    EXPECT_EQ(doc.page_text(0), "FIRST PAGE READS FINE");

    for (int attempt = 0; attempt < 2; ++attempt) {  // text, then rendering
        try {
            if (attempt == 0)
                (void)doc.page_text(1);
            else
                (void)render_page(doc, 1, 1.0f);
            ADD_FAILURE() << "page 2 was read in full (attempt " << attempt << ")";
        } catch (const PdfError& e) {
            EXPECT_EQ(e.code(), FZ_ERROR_ABORT);
            EXPECT_EQ(std::string(e.what()), over_budget_message(1));
            EXPECT_NE(std::string(e.what()).find("Page 2 "), std::string::npos);
        }
    }
    // The document stays usable after a page ran out of budget.
    EXPECT_EQ(doc.page_text(0), "FIRST PAGE READS FINE");
}

TEST(WorkBudget, CountsEveryDrawAndGlyph) {
    // Two forms deep, five copies each: 25 innermost draws, each a word of
    // four glyphs and a square, under two clip levels.
    const Document doc = Document::open_memory(ovn::fixtures::nested_forms_pdf(2, 5));
    const Page page = doc.load_page(1);
    const std::int64_t used = work_of(page);
    // The page's own line (1 + 12 glyphs), then per innermost draw the text
    // (1 + 4) and the square (1), and a clip and its pop for every form drawn.
    const std::int64_t forms_drawn = 5 + 25;
    EXPECT_EQ(used, (1 + 12) + 25 * (1 + 4 + 1) + 2 * forms_drawn);

    // That much passes; half of it stops the run (the calls that close
    // what an earlier one opened are counted but never stop it).
    fz_context* ctx = page.ctx();
    auto stext = own<StextPagePtr>(
        ctx, call(ctx, [&](fz_context* c) { return fz_new_stext_page(c, page.bounds()); }));
    fz_stext_page* raw = stext.get();
    for (const auto& [limit, passes] : {std::pair{used, true}, std::pair{used / 2, false}}) {
        auto dev = own<DevicePtr>(
            ctx, call(ctx, [&](fz_context* c) { return fz_new_stext_device(c, raw, nullptr); }));
        if (passes) {
            EXPECT_NO_THROW(run_page(ctx, page.get(), dev.get(), fz_identity, limit));
        } else {
            EXPECT_THROW(run_page(ctx, page.get(), dev.get(), fz_identity, limit), PdfError);
        }
        call(ctx, [&](fz_context* c) { fz_close_device(c, dev.get()); });
    }
}

TEST(WorkBudget, ShallowNestingReadsInFull) {
    // Four deep: ten thousand draws, well inside the budget.
    const Document doc = Document::open_memory(ovn::fixtures::nested_forms_pdf(4));
    const std::string text = doc.page_text(1);
    EXPECT_EQ(text.rfind("NESTED FORMS", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("deep"), std::string::npos);
    EXPECT_LT(work_of(doc.load_page(1)), PAGE_WORK_LIMIT);
}

}  // namespace
}  // namespace ovn::pdf
