#pragma once

// Scanned pages: pages that show one JPEG picture over their whole area and
// nothing else, as scanners and phone apps write them.

#include <optional>

#include "app/pdf/document.h"

namespace ovn::pdf {

// The page rendered at `zoom` (RGB, no alpha, the pixel size render_page
// gives) straight from its JPEG: decoded at a reduced scale (libjpeg's n/8
// scaling) and reduced to the page's pixels with a Mitchell filter. Cheaper than
// drawing it, and as faithful. Nothing when the page is not such a scan
// (other marks, annotations, masks, a turned, clipped or partial picture,
// CMYK, a picture of less resolution than asked, damaged data): render it
// with render_page then. Throws PdfError (or std::bad_alloc) only when
// memory runs out.
std::optional<PixmapPtr> render_scanned_page(const Page& page, float zoom);

}  // namespace ovn::pdf
