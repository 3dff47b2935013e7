#pragma once

// Pages that are one picture: the page of an image-only document.

#include <string_view>

#include "app/pdf/handles.h"

namespace ovn::pdf {

// A JPEG stream and what its header says.
struct JpegPicture {
    std::string_view bytes;
    int width = 0;       // pixels
    int height = 0;
    int components = 3;  // 1 grey, 3 RGB, 4 CMYK
};

// Appends a page of `width` by `height` points to `doc` whose content
// paints `picture` over the whole page, stretched to it. The JPEG bytes are
// stored as they are (DCTDecode). Throws PdfError.
void append_picture_page(fz_context* ctx, pdf_document* doc, const JpegPicture& picture,
                         float width, float height);

// The image XObject dictionary entries of a JPEG stream: /Type /XObject
// /Subtype /Image, size, colour space, 8 bits, /Filter /DCTDecode. Throws PdfError.
void set_jpeg_image_entries(fz_context* ctx, pdf_obj* dict, const JpegPicture& picture);

}  // namespace ovn::pdf
