#pragma once

// The signature calls the annexure fills make for the one signature/seal of
// a bid. The bid assembly builds a Signer over the signature unit's drawing
// and placement for the bid's signature asset; a fill given none signs
// nothing. Each call may throw what the signature unit throws (a picture
// that cannot be drawn stops the bid).

#include <functional>
#include <optional>

#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::annexures {

// A signature's lower-left corner, PDF points, origin lower left.
struct Point {
    double x = 0, y = 0;
};

struct Signer {
    // Draws the signature at the master size with its lower-left corner at (x, y).
    std::function<void(pdfedit::EditSession&, const pdfedit::PdfPage&, double x, double y)>
        sign_at;
    // Draws the small initial at the page's best free footer spot.
    std::function<void(pdfedit::EditSession&, const pdfedit::PdfPage&)> small_initial;
    // A free spot in the lower part of the page, or none when every spot
    // there overlaps printed matter.
    std::function<std::optional<Point>(pdfedit::EditSession&, const pdfedit::PdfPage&)>
        free_spot;
    // The common footer position of the page (Annexure IX).
    std::function<Point(const pdfedit::PdfPage&)> footer_spot;
};

}  // namespace ovn::annexures
