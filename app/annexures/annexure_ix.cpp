// Annexure IX: the jurisdiction list, the authority's own; only signed.
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/text_geometry.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

void fill_annexure_ix(pdfedit::EditSession& session, const PageList& pages, int p9, int p10,
                      const profiles::BidderRecord& /*firm*/, const analysis::RfpRecord& /*rfp*/,
                      const signatures::SignatureAsset* sig) {
    // Both range checks come before the test of `sig`, so a bid without a signature still stops
    // when the annexure cannot be located.
    if (p9 < 0) {
        throw pdfedit::LayoutError("ANNEXURE-IX heading not detected. Manual review required.");
    }
    // With p9 = 40 and p10 = 43 the pages are 40 to 42; a p10 that is negative or not after p9
    // leaves p9 alone.
    const int last = p10 > p9 ? p10 - 1 : p9;
    if (static_cast<size_t>(last) >= pages.size()) {
        throw pdfedit::LayoutError("ANNEXURE-IX ending page could not be determined safely.");
    }
    if (!sig) {
        return;
    }
    for (int n = p9; n <= last; ++n) {
        // A page within the range can still have no output copy; it is skipped.
        if (const auto page = detail::output_page(pages, n)) {
            const signatures::Position at = signatures::annexure_ix_signature_position(*page, *sig);
            // Above the next annexure's title when it starts at this foot.
            const double floor = n == last ? detail::next_title_top(session, *page) : 0;
            // `at` is only the preferred position. When no free spot is found this page stays
            // unsigned and the loop goes on to the next.
            if (const auto spot =
                    signatures::free_signature_position_near(session, *page, *sig, at, floor))
                signatures::add_signature(session, *page, sig, spot->x, spot->y);
        }
    }
}

}  // namespace ovn::annexures
