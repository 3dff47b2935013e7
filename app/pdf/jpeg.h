#pragma once

// JPEG encoding through libjpeg-turbo (MuPDF 1.21 has no JPEG writer).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/context.h"
#include "app/pdf/sample_buffer.h"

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

// Decoded 8-bit samples, rows packed.
struct DecodedJpeg {
    int width = 0;
    int height = 0;
    int components = 0;  // 1 grey, 3 RGB
    SampleBuffer samples;
};

// Decodes a grey or colour JPEG at the smallest of libjpeg's n/8 scales
// whose result is at least `min_width` x `min_height` (full size when none
// is). `color_transform` is PDF's /ColorTransform for colour data: -1 as
// the file's markers say, 0 stored as RGB, 1 stored as YCbCr. Nothing for
// damaged data (any libjpeg warning), CMYK or other component counts.
// Never throws a PdfError; std::bad_alloc when memory runs out. `reuse`
// is storage handed back from an earlier result, kept to spare the
// allocation.
// Pixel size of a decoded image.
struct JpegSize {
    int width = 0;
    int height = 0;
};

// The size decode_jpeg_scaled gives for these arguments, read from the
// header alone; nothing when the header cannot be read.
std::optional<JpegSize> jpeg_scaled_size(std::string_view jpeg, int min_width, int min_height);

std::optional<DecodedJpeg> decode_jpeg_scaled(std::string_view jpeg, int min_width,
                                              int min_height, int color_transform = -1,
                                              SampleBuffer reuse = {});

}  // namespace ovn::pdf
