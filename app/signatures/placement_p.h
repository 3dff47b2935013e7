#pragma once

// Internals of the signature placement, for placement.cpp and its tests.

#include <optional>
#include <vector>

#include "app/signatures/placement.h"
#include "app/signatures/shown_frame.h"

namespace ovn::signatures::detail {

struct ProbeScore {
    long dark = 0;
    double ratio = 0;
};

// The page rendered in grey at a low resolution, scoring windows of the
// shown page by their dark pixels (value under 218). It may hold only a band
// of the page's pixel rows.
class VisualProbe {
public:
    // `grey` holds `width` x `height` pixels whose top left is pixel
    // (`x_off`, `y_off`) of the whole page rendered at `scale`, which is
    // `page_width` x `page_height` pixels.
    VisualProbe(int width, int height, int x_off, int y_off, int page_width, int page_height,
                double scale, double page_height_pt, const std::vector<unsigned char>& grey);
    // The window (x - pad, y - pad) to (x + w + pad, y + h + pad), shown
    // page points. An empty window scores (10^9, 1).
    ProbeScore score(double x, double y, double w, double h, double pad) const;
    // True when the rendered rows hold the whole window.
    bool covers(double x, double y, double w, double h, double pad) const;

private:
    struct Window {
        int c0, c1, r0, r1;  // pixels of the whole page, clamped to it
    };
    Window window(double x, double y, double w, double h, double pad) const;

    int width_, height_, x_off_, y_off_, page_w_, page_h_;
    double scale_, page_height_;
    std::vector<long> sums_;  // dark pixels above and left of each corner
};

// Renders the page with everything drawn on it so far: the whole page, or
// only its lowest `band` points as shown; nothing when it cannot be
// rendered. The rendering itself is released before returning; pictures it
// decoded stay in MuPDF's store, which its size limit bounds. Never throws a
// reading failure.
std::optional<VisualProbe> visual_signature_probe(pdfedit::EditSession& session,
                                                  const pdfedit::PdfPage& page, double dpi = 48,
                                                  double band = 0);

// Text runs of the page as occupied boxes of the shown page: the run's
// estimated width, 0.4 size below and 1.2 size above the baseline, 5 pt
// round. Never throws.
std::vector<OccupiedBox> text_boxes(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                                    const ShownFrame& frame);

struct FooterPlacement {
    double x = 0, y = 0, width = 0;  // on the shown page
};

// The sideways search along the footer band; never fails.
FooterPlacement smart_signature_placement(pdfedit::EditSession& session,
                                          const pdfedit::PdfPage& page, const SignatureAsset& sig);

}  // namespace ovn::signatures::detail
