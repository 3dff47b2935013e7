#pragma once

// JPEG encoding through libjpeg-turbo (MuPDF 1.21 has no JPEG writer).

#include <cstddef>
#include <string>

#include "app/pdf/context.h"

namespace ovn::pdf {

// Samples of one 8-bit image without alpha, rows top to bottom.
struct JpegSamples {
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 RGB, 4 CMYK
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

// Baseline JPEG bytes at `quality` (1..100). Colour is stored as YCbCr with
// 2x2 chroma subsampling; CMYK values are stored as given, without the
// Adobe marker that would make readers invert them.
// Throws PdfError when the image cannot be encoded (no samples, a component
// count other than 1, 3 or 4, out of memory).
std::string encode_jpeg(const JpegSamples& samples, int quality);

// The same for a pixmap of 1, 3 or 4 colour components without alpha.
// Throws PdfError.
std::string pixmap_jpeg(fz_context* ctx, fz_pixmap* pixmap, int quality);

}  // namespace ovn::pdf
