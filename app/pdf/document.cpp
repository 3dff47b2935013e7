/*
 * Opens documents from a path or from memory and reads page counts, boxes and text from them
 * through MuPDF. A Document or Page keeps the context it was made on, and MuPDF failures reach
 * callers as PdfError through call(). Page access runs through load_page(), which relies on
 * page_count() to refuse locked files and to bound the page number. The media_box and page_text
 * shortcuts load the page afresh each time.
 */
#include "app/pdf/document.h"

#include <algorithm>

#include "app/pdf/text.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {

pdf_page* Page::pdf() const noexcept {
    // pdf_page_from_fz_page checks the page's type and never throws.
    return pdf_page_from_fz_page(ctx_, page_.get());
}

fz_rect Page::bounds() const {
    return call(ctx_, [&](fz_context* c) { return fz_bound_page(c, page_.get()); });
}

fz_rect Page::media_box() const {
    pdf_page* p = pdf();
    if (!p)
        return bounds();
    return call(ctx_, [&](fz_context* c) {
        // The entry may be set once for a whole branch of the page tree, so a page without its own
        // takes the one from its parents.
        pdf_obj* box = pdf_dict_get_inheritable(c, p->obj, PDF_NAME(MediaBox));
        fz_rect r = pdf_to_rect(c, box);
        // A missing or empty box reads as MuPDF does: US Letter.
        if (fz_is_empty_rect(r))
            r = fz_make_rect(0, 0, 612, 792);
        return r;
    });
}

TextPage Page::text(int flags) const {
    fz_stext_options options{};
    options.flags = flags;
    auto stext = own<StextPagePtr>(ctx_, call(ctx_, [&](fz_context* c) {
                                       return fz_new_stext_page(c, fz_bound_page(c, page_.get()));
                                   }));
    fz_stext_page* raw = stext.get();
    // Declared after `stext`, so it is destroyed first: the device writes into that text page.
    auto device = own<DevicePtr>(
        ctx_, call(ctx_, [&](fz_context* c) { return fz_new_stext_device(c, raw, &options); }));
    fz_device* dev = device.get();
    const int errors = run_page(ctx_, page_.get(), dev, fz_identity);
    // Closing finishes the device's pending output, so it has to come before the text page is
    // handed on.
    call(ctx_, [&](fz_context* c) { fz_close_device(c, dev); });
    return TextPage(ctx_, std::move(stext), errors);
}

Document Document::open(const std::filesystem::path& path) {
    fz_context* ctx = context();
    const std::string name = path.string();
    return Document(ctx, own<DocumentPtr>(ctx, call(ctx, [&](fz_context* c) {
                                              return fz_open_document(c, name.c_str());
                                          })));
}

Document Document::open_memory(std::string_view bytes, const char* magic) {
    fz_context* ctx = context();
    BufferPtr buf = buffer_from_bytes(ctx, bytes);
    fz_buffer* raw = buf.get();
    // The stream keeps its own reference to the buffer, the document to the stream.
    auto stream =
        own<StreamPtr>(ctx, call(ctx, [&](fz_context* c) { return fz_open_buffer(c, raw); }));
    fz_stream* stm = stream.get();
    return Document(ctx, own<DocumentPtr>(ctx, call(ctx, [&](fz_context* c) {
                                              return fz_open_document_with_stream(c, magic, stm);
                                          })));
}

pdf_document* Document::pdf() const noexcept {
    return pdf_document_from_fz_document(ctx_, doc_.get());
}

bool Document::needs_password() const {
    return call(ctx_, [&](fz_context* c) { return fz_needs_password(c, doc_.get()); }) != 0;
}

int Document::page_count() const {
    // Refused before any counting; load_page() gets the same check by calling this method.
    if (needs_password())
        throw PdfError("The PDF is password protected", FZ_ERROR_GENERIC);
    return call(ctx_, [&](fz_context* c) {
        // A PDF with 40 cross-reference entries that claims 1,000,000 pages gives 40. Other
        // formats keep the count MuPDF reports.
        int n = fz_count_pages(c, doc_.get());
        // The count is read from the file and a damaged one may claim millions
        // of pages; a PDF cannot hold more pages than it has objects.
        if (pdf_document* p = pdf_document_from_fz_document(c, doc_.get()))
            n = std::min(n, pdf_xref_len(c, p));
        return n;
    });
}

Page Document::load_page(int number) const {
    // The message counts pages from 1: index 5 in a five-page document reports that page 6 does
    // not exist.
    const int count = page_count();
    if (number < 0 || number >= count)
        throw PdfError("Page " + std::to_string(number + 1) + " does not exist", FZ_ERROR_GENERIC);
    return Page(ctx_, own<PagePtr>(ctx_, call(ctx_, [&](fz_context* c) {
                                       return fz_load_page(c, doc_.get(), number);
                                   })));
}

fz_rect Document::media_box(int number) const {
    // The temporary Page lives until the end of the statement, and the rectangle is returned by
    // value, so nothing refers to the dropped page.
    return load_page(number).media_box();
}

std::string Document::page_text(int number) const {
    return load_page(number).text().plain_text();
}

}  // namespace ovn::pdf
