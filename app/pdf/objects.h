#pragma once

// Where a page paints pictures and vector drawings: one bounding box per
// image and per filled or stroked path, as MuPDF's interpreter meets them.

#include <vector>

#include "app/pdf/context.h"

namespace ovn::pdf {

struct PageObjects {
    std::vector<fz_rect> images;    // placement rectangle of every image drawn
    std::vector<fz_rect> drawings;  // bounding rectangle of every path (stroke width included)
};

// Runs `page` through `ctm` and collects the boxes, in the space `ctm` maps
// to. Throws PdfError.
PageObjects page_objects(fz_context* ctx, fz_page* page, fz_matrix ctm);

}  // namespace ovn::pdf
