/*
 * Builds a PDF page that shows one JPEG. append_picture_page stores the picture as an image
 * stream, names it in the page's resources, and adds a content stream that draws it by that name.
 * The dictionary must be filled by set_jpeg_image_entries before the stream is added, as its
 * filter entry tells readers how to decode the bytes.
 */
#include "app/pdf/image_pages.h"

#include <cstdio>

namespace ovn::pdf {

void set_jpeg_image_entries(fz_context* ctx, pdf_obj* dict, const JpegPicture& picture) {
    call(ctx, [&](fz_context* c) {
        pdf_dict_put(c, dict, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(c, dict, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(c, dict, PDF_NAME(Width), picture.width);
        pdf_dict_put_int(c, dict, PDF_NAME(Height), picture.height);
        pdf_dict_put_int(c, dict, PDF_NAME(BitsPerComponent), 8);
        // Any count other than 1 or 4 is written as RGB.
        pdf_dict_put(c, dict, PDF_NAME(ColorSpace),
                     picture.components == 1   ? PDF_NAME(DeviceGray)
                     : picture.components == 4 ? PDF_NAME(DeviceCMYK)
                                               : PDF_NAME(DeviceRGB));
        pdf_dict_put(c, dict, PDF_NAME(Filter), PDF_NAME(DCTDecode));
    });
}

void append_picture_page(fz_context* ctx, pdf_document* doc, const JpegPicture& picture,
                         float width, float height) {
    BufferPtr data = buffer_from_bytes(ctx, picture.bytes);
    char ops[128];
    // PDF draws an image in a unit square, so the matrix scales it to the page: 200 by 100 points
    // gives "q 200 0 0 100 0 0 cm".
    std::snprintf(ops, sizeof ops, "q %g 0 0 %g 0 0 cm /Im0 Do Q\n", static_cast<double>(width),
                  static_cast<double>(height));
    BufferPtr contents = buffer_from_bytes(ctx, ops);
    auto image = own<ObjPtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc, 8); }));
    set_jpeg_image_entries(ctx, image.get(), picture);
    auto image_ref = own<ObjPtr>(ctx, call(ctx, [&](fz_context* c) {
                                     // The final 1 marks the data as already encoded, matching the
                                     // DCTDecode entry.
                                     return pdf_add_stream(c, doc, data.get(), image.get(), 1);
                                 }));
    auto resources = own<ObjPtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
    call(ctx, [&](fz_context* c) {
        pdf_obj* xobjects = pdf_dict_put_dict(c, resources.get(), PDF_NAME(XObject), 1);
        // The key must match the /Im0 in the content stream. `xobjects` is borrowed from
        // `resources` and needs no owner.
        pdf_dict_puts(c, xobjects, "Im0", image_ref.get());
    });
    auto page = own<ObjPtr>(ctx, call(ctx, [&](fz_context* c) {
                                return pdf_add_page(c, doc, fz_make_rect(0, 0, width, height), 0,
                                                    resources.get(), contents.get());
                            }));
    // pdf_add_page only creates the page object; this step links it into the page tree, and -1
    // means at the end.
    call(ctx, [&](fz_context* c) { pdf_insert_page(c, doc, -1, page.get()); });
}

}  // namespace ovn::pdf
