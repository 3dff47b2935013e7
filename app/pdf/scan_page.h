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

// A page found to be a scan: its picture, ready to be read at any zoom.
// Each of libjpeg's n/8 scales is decoded at most once for as long as the
// object lives, so every zoom of one page costs one decode per scale
// however many are asked for. Belongs to the page's thread; must not
// outlive the page, nor share `scratch` with another ScannedPage.
class ScannedPage {
public:
    // The page's picture, or nothing when the page is not such a scan (see
    // render_scanned_page). Throws PdfError only when memory runs out.
    static std::optional<ScannedPage> find(const Page& page, ScanScratch& scratch);

    ScannedPage(ScannedPage&&) noexcept;
    ScannedPage& operator=(ScannedPage&&) = delete;
    ScannedPage(const ScannedPage&) = delete;
    ~ScannedPage();

    // The pixels render_scanned_page gives at `zoom`, as packed RGB rows
    // held by the scratch buffers (valid until the next call), without the
    // copy into a pixmap. Nothing when the picture cannot be decoded at
    // that size (damaged data, less resolution than asked). Throws
    // std::bad_alloc when memory runs out.
    std::optional<JpegSamples> samples(float zoom);

    // Bytes of the picture's JPEG data.
    size_t jpeg_bytes() const;

    // Frees the scratch buffers (before a try that needs less memory).
    void drop_buffers();

private:
    ScannedPage(fz_context* ctx, fz_image* image, fz_rect bounds, ScanScratch& scratch);
    fz_context* ctx_;
    fz_image* image_;  // kept
    fz_rect bounds_;
    ScanScratch* scratch_;
    int decoded_width_ = 0;  // what scratch.decoded holds (0: nothing of this page)
    int decoded_height_ = 0;
    int decoded_components_ = 0;
};

// ScannedPage::find and samples in one call.
std::optional<JpegSamples> scanned_page_samples(const Page& page, float zoom,
                                                ScanScratch& scratch);

}  // namespace ovn::pdf
