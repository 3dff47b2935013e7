#pragma once

// Writing a PDF document to a file with MuPDF's structural options.

#include <filesystem>
#include <string>

#include "app/pdf/handles.h"

namespace ovn::pdf {

struct SaveOptions {
    int garbage = 0;  // 0 none, 1 collect, 2 renumber, 3 merge duplicates, 4 also duplicate streams
    bool clean = false;           // rewrite content streams
    bool deflate = false;         // compress uncompressed streams
    bool deflate_images = false;  // the same for image streams
    bool deflate_fonts = false;   // the same for font streams
};

// Writes `doc` to `path` as a whole new file (not incremental), keeping
// its encryption. `path` is written directly: callers write to a working
// name and rename. Throws PdfError.
void save_pdf(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path,
              const SaveOptions& options);

// The bytes of `doc` written whole with MuPDF's default options, for a
// caller that writes the file atomically itself. Throws PdfError.
std::string write_to_memory(pdf_document* doc);

}  // namespace ovn::pdf
