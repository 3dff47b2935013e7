/*
 * Copies pages between PDFs through a MuPDF graft map, which remembers the objects already copied.
 * copy_of_pages runs one copier over the whole source, then hands the new document over as a
 * Document.
 */
#include "app/pdf/page_copy.h"

namespace ovn::pdf {

PdfDocumentPtr new_pdf_document(fz_context* ctx) {
    return own<PdfDocumentPtr>(ctx, call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
}

PageCopier::PageCopier(fz_context* ctx, pdf_document* target, pdf_document* source)
    : ctx_(ctx), target_(target), source_(source) {
    map_ = own<GraftMapPtr>(ctx, call(ctx, [&](fz_context* c) { return pdf_new_graft_map(c, target); }));
}

int PageCopier::append(int number) {
    pdf_graft_map* map = map_.get();
    return call(ctx_, [&](fz_context* c) {
        pdf_graft_mapped_page(c, map, -1, source_, number);
        // The page went in at the end (-1), so its index is the new count less one.
        return pdf_count_pages(c, target_) - 1;
    });
}

Document copy_of_pages(const Document& source) {
    fz_context* ctx = source.ctx();
    if (!source.pdf())
        throw PdfError("The file is not a PDF document");
    PdfDocumentPtr target = new_pdf_document(ctx);
    {
        // The copier borrows the target, so its scope ends before the handle is released.
        PageCopier copier(ctx, target.get(), source.pdf());
        for (int i = 0, n = source.page_count(); i < n; ++i)
            copier.append(i);
    }
    fz_document* as_fz = &target.release()->super;
    return Document(ctx, own<DocumentPtr>(ctx, as_fz));
}

}  // namespace ovn::pdf
