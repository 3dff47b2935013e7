// Annexure IV: the financial bid format; the bid itself is uploaded apart.
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/overlay.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

namespace {

constexpr std::string_view NOTE = "UPLOADED IN FINANCIAL BID (in Excel Sheet)";
constexpr double X = 190, Y = 485, SIZE = 10.0;

}  // namespace

void fill_annexure_iv(pdfedit::EditSession& session, const PageList& pages, int p4,
                      const signatures::SignatureAsset* sig) {
    const auto page = detail::output_page(pages, p4);
    if (!page) {
        return;
    }
    detail::require_blank(session, *page, detail::text_box(X, Y, NOTE, SIZE),
                          "ANNEXURE-IV note place holds printed text on this RFP page. Manual "
                          "review required.");
    pdfedit::add_text(session, *page, X, Y, NOTE, {.size = SIZE, .color = pdfedit::BLUE});
    if (sig) {
        if (const auto at =
                signatures::free_signature_position_near(session, *page, *sig, {345, 320})) {
            signatures::add_signature(session, *page, sig, at->x, at->y);
        }
    }
}

}  // namespace ovn::annexures
