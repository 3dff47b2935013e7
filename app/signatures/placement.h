#pragma once

// Where the signature goes on each kind of page, found in free space: text
// runs, pictures and vector drawings count as occupied, and a grey rendering
// of the page at 48 dpi sees ink that text extraction misses (scans, borders,
// artwork). Positions are the signature's lower-left corner in the page's
// user space (see signature_draw.h); the search itself runs on the page as
// it is shown, so landscape and turned pages are signed upright at their
// shown foot. Generation thread only.

#include <optional>
#include <vector>

#include "app/pdfedit/edit_session.h"
#include "app/signatures/signature_asset.h"
#include "app/signatures/signature_draw.h"

namespace ovn::signatures {

inline constexpr double STANDARD_SIGNATURE_BOTTOM_MARGIN = 28.0;
inline constexpr double COMMON_SIGNATURE_DOWN_PT = 4 * 72.0 / 25.4;
inline constexpr double COMMON_SIGNATURE_RIGHT_PT = 10 * 72.0 / 25.4;
inline constexpr double RFP_COVER_SIGNATURE_RAISE_PT = 20 * 72.0 / 25.4;

// A rectangle on the shown page: points, origin lower left, y up.
struct OccupiedBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Position {
    double x = 0, y = 0;
};

// Pictures and drawings of the page's measured page, widened by `pad`;
// empty when the page is not measured or nothing could be read. Rules and
// lines thinner than 3 pt do not count, nor does anything covering more
// than half the page (a scan, a background, a frame round the page), whose
// ink the rendering judges. Never throws.
std::vector<OccupiedBox> occupied_object_boxes(pdfedit::EditSession& session,
                                               const pdfedit::PdfPage& page, double pad = 5.0);

// The kinds of pages the search serves.
enum class SignatureFamily {
    Ordinary,   // the common footer spot, 10 mm right of centre (initials, supporting documents)
    Published,  // lower left: an issuing authority signs at the lower right
    Cover,      // the RFP cover: the footer spot raised by 20 mm
};

// Where the signature goes and how clean that spot is.
struct SignatureSpot {
    double x = 0, y = 0;              // user space, as add_signature takes it
    double shown_x = 0, shown_y = 0;  // on the page as shown
    double width = 0, height = 0;
    bool free = false;     // no printed text, picture, drawing or ink under it
    double overlap = 0;    // area shared with occupied boxes, square points
    double ink_ratio = 0;  // share of dark pixels under it in the probe
    bool moved = false;    // the family's own band was taken; found elsewhere on the page
};

// The family's spot when it is free; else the free spot nearest to it
// anywhere on the page; else, on a page printed everywhere, the family's
// least-bad spot. Never throws a reading failure.
SignatureSpot choose_signature_spot(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                                    const SignatureAsset& sig, SignatureFamily family);

// Draws `sig` at the ordinary spot; false when there is no signature.
// Throws SignatureError when the picture cannot be drawn.
bool add_small_initial(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                       const SignatureAsset* sig);

// A free spot in the lower part of the page (up to 45 % of its height, at
// most 360 pt), or nothing when every spot there overlaps printed matter.
std::optional<Position> smart_signature_position(pdfedit::EditSession& session,
                                                 const pdfedit::PdfPage& page,
                                                 const SignatureAsset& sig);

// A form's own signature point (`x`, `y`, user space) when it is free, else
// the nearest free spot whose bottom is at least `floor` (user space y);
// nothing when no spot on the page is free, and the page is left to the
// common signing pass. Never throws a reading failure.
std::optional<Position> free_signature_position_near(pdfedit::EditSession& session,
                                                     const pdfedit::PdfPage& page,
                                                     const SignatureAsset& sig, Position at,
                                                     double floor = 0);

// Fixed spots of the annexure forms.
Position annexure_declaration_signature_position(const pdfedit::PdfPage& page,
                                                 const SignatureAsset& sig);
Position annexure_ix_signature_position(const pdfedit::PdfPage& page, const SignatureAsset& sig);

Position published_page_signature_position(pdfedit::EditSession& session,
                                           const pdfedit::PdfPage& page, const SignatureAsset& sig);
Position rfp_cover_signature_position(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                                      const SignatureAsset& sig);

}  // namespace ovn::signatures
