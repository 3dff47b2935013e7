#pragma once

// Reading pages of documents held in memory, for the assembly unit.

#include <filesystem>
#include <optional>
#include <string>

#include "app/pdf/document.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::assembly::detail {

// The page as a MuPDF page of its document. Throws PdfError.
pdf::Page load_pdf_page(const pdfedit::PdfPage& page);

// Writes `doc` to `path` as a whole new file, uncompressed streams deflated.
// `path` is a working name the caller renames or deletes. Throws PdfError.
void save_document(pdf_document* doc, const std::filesystem::path& path);

// The page's /MediaBox (inherited if need be) in PDF user space; US Letter
// when it is missing, empty or unreadable. Never throws.
fz_rect media_box(const pdfedit::PdfPage& page);

// The page's extracted text, lines joined by line breaks; nothing when it
// cannot be read (MuPDF failed or reported damaged content). Never throws a
// PdfError.
std::optional<std::string> pdf_page_text(const pdfedit::PdfPage& page);

// Entries of the page's /Resources /XObject dictionary (inherited if need
// be), all of them or only those whose /Subtype is /Image. 0 when there is
// none or it cannot be read. Never throws.
int xobject_count(const pdfedit::PdfPage& page, bool images_only);

}  // namespace ovn::assembly::detail
