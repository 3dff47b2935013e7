/*
 * Turns page numbers into borrowed page handles and reads page sizes from their dictionaries. Page
 * dictionaries are resolved before use as identity, so handles that reach one page by different
 * references match. Sizes come from the media box, which a page may inherit from a parent node.
 */
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

namespace {

fz_rect media_box(const PdfPage& page) {
    fz_context* ctx = pdf::context();
    fz_rect box = fz_empty_rect;
    try {
        box = pdf::call(ctx, [&](fz_context* c) {
            return pdf_to_rect(c, pdf_dict_get_inheritable(c, page.obj, PDF_NAME(MediaBox)));
        });
    } catch (const pdf::PdfError&) {
        box = fz_empty_rect;
    }
    // A failed read and an empty box share this fallback, so width and height stay positive.
    if (fz_is_empty_rect(box)) {
        box = fz_make_rect(0, 0, 612, 792);
    }
    return box;
}

}  // namespace

std::pair<const pdf_document*, const pdf_obj*> page_identity(const PdfPage& page) {
    return {page.doc, pdf_resolve_indirect(pdf::context(), page.obj)};
}

PdfPage pdf_page_at(pdf_document* doc, int number) {
    fz_context* ctx = pdf::context();
    pdf_obj* obj = pdf::call(ctx, [&](fz_context* c) {
        return pdf_resolve_indirect(c, pdf_lookup_page_obj(c, doc, number));
    });
    return PdfPage{doc, obj};
}

double page_width(const PdfPage& page) {
    const fz_rect r = media_box(page);
    return static_cast<double>(r.x1) - r.x0;
}

double page_height(const PdfPage& page) {
    const fz_rect r = media_box(page);
    return static_cast<double>(r.y1) - r.y0;
}

}  // namespace ovn::pdfedit
