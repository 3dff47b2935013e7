// Annexure IV: the financial bid format; the bid itself is uploaded apart.
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_font.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::annexures {

namespace {

constexpr std::string_view NOTE = "UPLOADED IN FINANCIAL BID (in Excel Sheet)";
// X and Y give the note's left end and baseline, not the corner of its box.
constexpr double X = 190, Y = 485, SIZE = 10.0;

}  // namespace

void fill_annexure_iv(pdfedit::EditSession& session, const PageList& pages, int p4,
                      const signatures::SignatureAsset* sig) {
    const auto page = detail::output_page(pages, p4);
    if (!page) {
        return;
    }
    // The box reaches 0.22 of the size below the baseline and 0.72 above it: at size 10 it runs
    // from 482.8 to 492.2.
    const detail::Box at = detail::place_note(
        session, *page, pdfedit::text_width(NOTE, SIZE, true), 0.94 * SIZE, X, Y - 0.22 * SIZE,
        "ANNEXURE-IV note place holds printed text on this RFP page. Manual review required.");
    // The same 0.22 is added back, so a note left at its own spot is drawn on baseline 485 again.
    pdfedit::add_text(session, *page, at.x0, at.y0 + 0.22 * SIZE, NOTE,
                      {.size = SIZE, .color = pdfedit::BLUE});
    // Finding no free spot near (345, 320) leaves the page unsigned without an error, whereas a
    // note that finds no place throws.
    if (sig) {
        if (const auto spot =
                signatures::free_signature_position_near(session, *page, *sig, {345, 320})) {
            signatures::add_signature(session, *page, sig, spot->x, spot->y);
        }
    }
}

}  // namespace ovn::annexures
