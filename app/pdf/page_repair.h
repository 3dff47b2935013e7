#pragma once

// Pages made fit for drawing on. What is drawn on a page is appended after
// its own content, so that content must end where it begins: an unclosed
// array, string or text object, an unmatched Q or a save never restored
// swallows or displaces everything appended (in MuPDF or in other
// readers). A page with a /UserUnit measures in units of that many points,
// so anything sized in points would come out that many times too large.

#include "app/pdf/context.h"

namespace ovn::pdf {

struct PagePreparation {
    bool content_rewritten = false;  // the page's content was damaged and is rewritten
    float user_unit = 1.0f;          // the /UserUnit the page had; 1 when none
};

// Prepares page `number` (0-based) of `doc` for drawing on: damaged
// content is rewritten clean by MuPDF's interpreter (the page looks the
// same), and with `honour_user_unit` a page with a /UserUnit is turned into
// one that measures in points (its boxes, content and annotation
// rectangles scaled, the entry removed). Throws PdfError.
PagePreparation prepare_page_for_drawing(fz_context* ctx, pdf_document* doc, int number,
                                         bool honour_user_unit = true);

}  // namespace ovn::pdf
