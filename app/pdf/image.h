#pragma once

// Raster pictures read from files and written back: every format MuPDF reads
// (PNG, JPEG, BMP, TIFF, GIF, PNM, JPEG 2000, ...) plus WebP, decoded to
// plain 8-bit RGBA samples; PNG and JPEG encoding of such samples.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/pdf/context.h"

namespace ovn::pdf {

// Pictures larger than this are refused before any sample is allocated: a
// crafted header cannot make the decoder take gigabytes.
inline constexpr std::int64_t MAX_IMAGE_PIXELS = 40'000'000;
// Files larger than this are not read at all.
inline constexpr std::uintmax_t MAX_IMAGE_FILE_BYTES = 256u * 1024u * 1024u;

// Straight (not premultiplied) RGBA, rows top to bottom, 4 bytes a pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Some pixel of the file is not fully opaque. An alpha channel whose
    // every pixel is opaque (BMP and GIF readers always make one) does not count.
    bool had_alpha = false;
    // The decoder reported the data as ending early or damaged and filled
    // the missing part itself (libjpeg paints it grey).
    bool truncated = false;
};

// Checks what a picture's header promises before any decoder allocates for
// it: a TIFF whose tags claim more values than the file holds, a GIF frame
// larger than its screen or than MAX_IMAGE_PIXELS, a TIFF page over
// MAX_IMAGE_PIXELS. Throws PdfError; other formats pass (their size is
// checked from MuPDF's reading of the header).
void check_picture_header(std::string_view bytes);

// Decodes the picture in `bytes`; an animated or multi-page file gives its
// first frame. With `min_side` > 0 a large picture may come out reduced by a
// power of two (JPEG decodes at that scale, which is much faster) as long as
// its longer side stays at least `min_side` pixels. Throws PdfError when the
// data is not a picture this build reads, is damaged, or holds more than
// MAX_IMAGE_PIXELS pixels.
RgbaImage decode_image(std::string_view bytes, int min_side = 0);

// The same for a file. Throws PdfError, or std::system_error when the file
// cannot be read.
RgbaImage load_image(const std::filesystem::path& path, int min_side = 0);

// An 8-bit RGBA PNG (filter None) of `image`; colour values under
// transparent pixels are kept. `fast` trades size for speed (zlib level 1
// instead of the default). Throws PdfError when the samples do not match the
// size.
std::string png_bytes_rgba(const RgbaImage& image, bool fast = false);

// A baseline JPEG of the colour samples (alpha dropped) at `quality` 1-100.
// Throws PdfError.
std::string jpeg_bytes(const RgbaImage& image, int quality = 85);

}  // namespace ovn::pdf
