#pragma once

// Scanned pages: pages that show one JPEG picture over their whole area and
// nothing else, as scanners and phone apps write them.

#include <optional>

#include "app/pdf/document.h"
#include "app/pdf/jpeg.h"
#include "app/pdf/sample_buffer.h"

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

// Buffers kept from page to page by a caller that reads many scans, so a
// page's pixels are not allocated (and paged in) anew each time.
struct ScanScratch {
    SampleBuffer decoded;
    SampleBuffer reduced;
    SampleBuffer rgb;
};

// The pixels render_scanned_page gives, as packed RGB rows held by
// `scratch` (valid until its next use), without the copy into a pixmap.
std::optional<JpegSamples> scanned_page_samples(const Page& page, float zoom,
                                                ScanScratch& scratch);

}  // namespace ovn::pdf
