// The engine's runs of a page (the text walk, the measured page) stop at the
// page's work budget: a page whose content multiplies itself fails quickly,
// as an unreadable page does, and says which page it was.
#include <string>

#include <gtest/gtest.h>

#include "app/pdf/work_budget.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_walker.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;
using testing::fixture_bytes;

TEST(EngineWorkBudget, NestedFormsStopTheWalkAndTheMeasuredPage) {
    // Page 2 draws eight levels of forms, each drawing the next ten times.
    EnginePdf pdf("quirks/nested_forms.pdf");

    const WalkResult first = walk_text(pdf.page(0));
    EXPECT_TRUE(first.complete);
    ASSERT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(first.runs[0].text, "FIRST PAGE READS FINE");
    EXPECT_FALSE(walk_text(pdf.page(1)).complete);
    EXPECT_FALSE(walk_text(pdf.session(), pdf.page(1)).complete);

    const pdf::Document src = pdf::Document::open_memory(fixture_bytes("quirks/nested_forms.pdf"));
    MeasuredPage good(src.get(), 0);
    ASSERT_EQ(good.words().size(), 4u);
    EXPECT_EQ(good.words()[0].text, "FIRST");

    MeasuredPage nested(src.get(), 1);
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                (void)nested.spans();
            else
                (void)nested.drawings();
            ADD_FAILURE() << "page 2 was measured in full (call " << call << ")";
        } catch (const pdf::PdfError& e) {
            EXPECT_EQ(std::string(e.what()), pdf::over_budget_message(1));
        }
    }
}

}  // namespace
}  // namespace ovn::pdfedit
