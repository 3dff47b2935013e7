#pragma once

// An open document and its pages, on the calling thread's context.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/pdf/handles.h"

namespace ovn::pdf {

class TextPage;

// A loaded page. For PDF files pdf() gives the pdf_page (null otherwise).
class Page {
public:
    Page(fz_context* ctx, PagePtr page) : ctx_(ctx), page_(std::move(page)) {}

    fz_context* ctx() const noexcept { return ctx_; }
    fz_page* get() const noexcept { return page_.get(); }
    pdf_page* pdf() const noexcept;

    // The page's bounds as MuPDF shows it: rotation and crop box applied,
    // origin top left, y downward, in points. Throws PdfError.
    fz_rect bounds() const;

    // The /MediaBox array as written (inherited if need be), in PDF user
    // space: origin lower left, y upward. For non-PDF pages, bounds().
    // Throws PdfError.
    fz_rect media_box() const;

    // Structured text of the page. `flags` are FZ_STEXT_* options. Throws PdfError.
    TextPage text(int flags = 0) const;

private:
    fz_context* ctx_;
    PagePtr page_;
};

class Document {
public:
    // Opens a file by its content (a PDF unless its name says otherwise).
    // Throws PdfError when it cannot be opened.
    static Document open(const std::filesystem::path& path);

    // Opens a document held in memory; the bytes are copied. `magic` is a
    // file name or MIME type naming the format. Throws PdfError.
    static Document open_memory(std::string_view bytes, const char* magic = "application/pdf");

    // Adopts a document opened through the C API.
    Document(fz_context* ctx, DocumentPtr doc) : ctx_(ctx), doc_(std::move(doc)) {}

    fz_context* ctx() const noexcept { return ctx_; }
    fz_document* get() const noexcept { return doc_.get(); }
    // The PDF document behind it, or null when the file is not a PDF.
    pdf_document* pdf() const noexcept;

    // True when the document is encrypted and no password has opened it.
    bool needs_password() const;

    // Throws PdfError (for an encrypted document too). For a PDF never more
    // than its number of objects, whatever its page tree claims.
    int page_count() const;
    // `number` is 0-based. Throws PdfError, also for a number out of range.
    Page load_page(int number) const;

    // Shortcuts over load_page. Throw PdfError.
    fz_rect media_box(int number) const;
    // The page's text, lines joined by one line break each.
    std::string page_text(int number) const;

private:
    fz_context* ctx_;
    DocumentPtr doc_;
};

}  // namespace ovn::pdf
