// Annexure III: financial capacity, certified separately by the bidder's
// chartered accountant.
#include <algorithm>

#include "app/annexures/annexures_p.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_font.h"

namespace ovn::annexures {

namespace {

constexpr std::string_view NOTE =
    "Original copy of Annexure-III is attached with the bid which is filled and signed by CA";
// Y is the baseline of the note's first line, and the lines below it step down by LEADING.
constexpr double X = 290, Y = 586, SIZE = 7.8, LEADING = 9.5;
constexpr int MAX_CHARS = 54;

}  // namespace

void fill_annexure_iii(pdfedit::EditSession& session, const PageList& pages, int p3,
                       const profiles::BidderRecord& /*firm*/,
                       const signatures::SignatureAsset* sig) {
    const auto page = detail::output_page(pages, p3);
    if (!page) {
        return;
    }
    const auto lines = pdfedit::wrap_lines(NOTE, MAX_CHARS);
    double width = 0;
    for (const auto& l : lines) {
        width = std::max(width, pdfedit::text_width(l, SIZE, true));
    }
    // The unsigned size() - 1 relies on NOTE giving at least one line.
    const double below_first = LEADING * static_cast<double>(lines.size() - 1);
    // The box hangs from the first baseline: with two lines it starts at 586 - 9.5 - 1.716 =
    // 574.784 and is 16.832 high, so it ends at 591.616.
    const detail::Box at = detail::place_note(
        session, *page, width, below_first + 0.94 * SIZE, X, Y - below_first - 0.22 * SIZE,
        "ANNEXURE-III note place holds printed text on this RFP page. Manual review required.");
    // add_multiline wraps NOTE itself, so it needs the same MAX_CHARS and LEADING as the
    // measurement above. Adding back the two offsets turns the box's lower edge into the first
    // baseline, wherever place_note put it.
    pdfedit::add_multiline(session, *page, at.x0, at.y0 + 0.22 * SIZE + below_first, NOTE,
                           {.size = SIZE, .color = pdfedit::BLUE},
                           {.leading = LEADING, .max_chars = MAX_CHARS});
    signatures::add_small_initial(session, *page, sig);
}

}  // namespace ovn::annexures
