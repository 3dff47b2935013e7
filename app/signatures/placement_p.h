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
// shown page by their dark pixels (value under 218).
class VisualProbe {
public:
    VisualProbe(int width, int height, double scale, double page_height,
                const std::vector<unsigned char>& grey);
    // The window (x - pad, y - pad) to (x + w + pad, y + h + pad), shown
    // page points. An empty window scores (10^9, 1).
    ProbeScore score(double x, double y, double w, double h, double pad) const;

private:
    int width_, height_;
    double scale_, page_height_;
    std::vector<long> sums_;  // dark pixels above and left of each corner
};

// Renders the page with everything drawn on it so far; nothing when it
// cannot be rendered. Releases the rendering and MuPDF's cached pictures
// before returning. Never throws a reading failure.
std::optional<VisualProbe> visual_signature_probe(pdfedit::EditSession& session,
                                                  const pdfedit::PdfPage& page, double dpi = 48);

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
