/*
 * Works out how a viewer shows one PDF page by turning MuPDF's page transform, whose y runs down,
 * into a frame whose y runs up from the lower-left corner. A page that MuPDF cannot read, or whose
 * box is empty, gives the default frame.
 */
#include "app/signatures/shown_frame.h"

#include <cmath>

#include "app/pdf/context.h"

namespace ovn::signatures {

ShownFrame shown_frame(const pdfedit::PdfPage& page) {
    fz_context* ctx = pdf::context();
    fz_rect box = fz_empty_rect;
    fz_matrix ctm = fz_identity;
    int rotate = 0;
    bool ok = true;
    try {
        pdf::call(ctx, [&](fz_context* c) {
            // MuPDF's own page transform: visible box to device space, y down.
            pdf_page_obj_transform(c, page.obj, &box, &ctm);
            rotate = pdf_to_int(c, pdf_dict_get_inheritable(c, page.obj, PDF_NAME(Rotate)));
        });
    } catch (const pdf::PdfError&) {
        ok = false;
    }
    ShownFrame f;
    if (!ok || fz_is_empty_rect(box))
        return f;
    const fz_rect shown = fz_transform_rect(box, ctm);
    f.width = static_cast<double>(shown.x1) - shown.x0;
    f.height = static_cast<double>(shown.y1) - shown.y0;
    rotate %= 360;
    if (rotate < 0)
        rotate += 360;
    f.rotation = rotate % 90 == 0 ? rotate : 0;
    // Moves x0 to 0 and turns y over: with a shown y range of 0 to 792, device y 700 becomes 92.
    const fz_matrix flip = fz_make_matrix(1, 0, 0, -1, -shown.x0, static_cast<float>(shown.y1));
    f.user_to_shown = fz_concat(ctm, flip);
    f.shown_to_user = fz_invert_matrix(f.user_to_shown);
    return f;
}

}  // namespace ovn::signatures
