// Annexure V: the power of attorney, not needed by a sole owner.
#include "app/annexures/annexures_p.h"
#include "app/common/text.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_font.h"

namespace ovn::annexures {

namespace {

// X and Y are the note's left end and baseline.
constexpr double X = 170, Y = 360, SIZE = 12.0;

// The note for the bidder's role; empty when the power of attorney applies.
std::string power_of_attorney_note(const profiles::BidderRecord& firm) {
    const std::string role = profiles::entity_role(firm);
    // The role must match exactly, capitals included; any other value gives no note.
    if (role != "Proprietor" && role != "Owner") {
        return {};
    }
    // The constitution is upper-cased first, so "Individual" matches in any casing and also inside
    // a longer text.
    const bool individual =
        upper(profiles::field_text(firm, "constitution")).find("INDIVIDUAL") != std::string::npos;
    return individual ? "NOT APPLICABLE - INDIVIDUAL BIDDER" : "NOT APPLICABLE";
}

}  // namespace

void fill_annexure_v(pdfedit::EditSession& session, const PageList& pages, int p5,
                     const profiles::BidderRecord& firm,
                     const signatures::SignatureAsset* sig) {
    const auto page = detail::output_page(pages, p5);
    if (!page) {
        return;
    }
    const std::string note = power_of_attorney_note(firm);
    if (!note.empty()) {
        // The width follows the note chosen, so the longer wording needs a wider free space. At
        // size 12 the box runs from 360 - 2.64 = 357.36 up to 368.64.
        const detail::Box at = detail::place_note(
            session, *page, pdfedit::text_width(note, SIZE, true), 0.94 * SIZE, X,
            Y - 0.22 * SIZE,
            "ANNEXURE-V note place holds printed text on this RFP page. Manual review required.");
        // Adding 0.22 of the size turns the lower edge of the box back into a baseline.
        pdfedit::add_text(session, *page, at.x0, at.y0 + 0.22 * SIZE, note,
                          {.size = SIZE, .color = pdfedit::BLUE});
    }
    // The initial does not depend on the note: a page that gets none still reaches this call, but
    // a note without a place throws before it.
    signatures::add_small_initial(session, *page, sig);
}

}  // namespace ovn::annexures
