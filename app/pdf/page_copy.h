#pragma once

// Pages of one PDF copied into another PDF held in memory.

#include "app/pdf/handles.h"

namespace ovn::pdf {

// A new, empty PDF document on `ctx`. Throws PdfError.
PdfDocumentPtr new_pdf_document(fz_context* ctx);

// Copies pages of `source` to the end of `target`. Objects that several
// copied pages share (fonts, images) are copied once per copier. Both
// documents are borrowed and must outlive the copier; both belong to the
// thread of `ctx`.
class PageCopier {
public:
    // Throws PdfError.
    PageCopier(fz_context* ctx, pdf_document* target, pdf_document* source);

    // Appends page `number` (0-based) of the source; returns the copy's
    // 0-based index in the target. Throws PdfError.
    int append(int number);

private:
    fz_context* ctx_;
    pdf_document* target_;
    pdf_document* source_;
    GraftMapPtr map_;
};

}  // namespace ovn::pdf
