#include "app/pdf/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace ovn::pdf {
namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void no_output(j_common_ptr) {}

// Plain C style on purpose: libjpeg reports errors by longjmp, so nothing
// between setjmp and the jump may have a destructor. Returns false with
// `err->message` set on failure; on success `*out` is a malloc'd buffer.
bool compress(const JpegSamples& s, int quality, ErrorManager* err, unsigned char** out,
              unsigned long* out_size) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = error_exit;
    err->pub.output_message = no_output;
    *out = nullptr;
    *out_size = 0;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, out_size);
    cinfo.image_width = static_cast<JDIMENSION>(s.width);
    cinfo.image_height = static_cast<JDIMENSION>(s.height);
    cinfo.input_components = s.components;
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE
                           : s.components == 3 ? JCS_RGB
                                               : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    // Without the Adobe marker no reader takes CMYK for Photoshop's
    // inverted kind: the values read back as written.
    cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[16];
    while (cinfo.next_scanline < cinfo.image_height) {
        JDIMENSION n = 0;
        for (; n < 16 && cinfo.next_scanline + n < cinfo.image_height; ++n) {
            rows[n] = const_cast<JSAMPROW>(s.data + static_cast<std::ptrdiff_t>(
                                                        cinfo.next_scanline + n) * s.stride);
        }
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::string encode_jpeg(const JpegSamples& samples, int quality) {
    if (!samples.data || samples.width <= 0 || samples.height <= 0 ||
        samples.width > JPEG_MAX_DIMENSION || samples.height > JPEG_MAX_DIMENSION)
        throw PdfError("JPEG encoding needs an image of 1 to 65500 pixels a side");
    if (samples.components != 1 && samples.components != 3 && samples.components != 4)
        throw PdfError("JPEG encoding needs grey, RGB or CMYK samples");
    if (samples.stride < static_cast<std::ptrdiff_t>(samples.width) * samples.components)
        throw PdfError("JPEG encoding: rows overlap");
    ErrorManager err{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (!compress(samples, quality < 1 ? 1 : quality > 100 ? 100 : quality, &err, &out, &size))
        throw PdfError(std::string("JPEG encoding failed: ") + err.message, FZ_ERROR_GENERIC);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

std::string pixmap_jpeg(fz_context* ctx, fz_pixmap* pixmap, int quality) {
    if (!pixmap)
        throw PdfError("JPEG encoding: no image");
    if (fz_pixmap_alpha(ctx, pixmap) || fz_pixmap_spots(ctx, pixmap))
        throw PdfError("JPEG encoding: the image has alpha or spot channels");
    JpegSamples s;
    s.data = fz_pixmap_samples(ctx, pixmap);
    s.width = fz_pixmap_width(ctx, pixmap);
    s.height = fz_pixmap_height(ctx, pixmap);
    s.components = fz_pixmap_components(ctx, pixmap);
    s.stride = fz_pixmap_stride(ctx, pixmap);
    return encode_jpeg(s, quality);
}

}  // namespace ovn::pdf
