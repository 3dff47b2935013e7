#pragma once

// Pages of one PDF copied into another PDF held in memory.

#include "app/pdf/document.h"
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

// Every page of `source` (a PDF) copied into a new document: what a file
// that MuPDF reads but cannot write back as it stands (objects it repaired,
// broken object streams) becomes before it is changed and saved. Throws
// PdfError.
Document copy_of_pages(const Document& source);

}  // namespace ovn::pdf
