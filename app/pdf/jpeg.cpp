/*
 * Turns raw 8-bit samples into JPEG bytes and JPEG data back into samples, using libjpeg. The
 * functions that talk to libjpeg are written as plain C, because its errors leave by longjmp; the
 * public functions around them validate arguments, own the C++ storage and turn a failure into a
 * PdfError, an empty optional or std::bad_alloc. Decoding picks a reduced scale from the header
 * first, then has its caller size the output buffer once, then reads row by row. The size query
 * shares that scale choice, so it can predict the decoded dimensions without decoding.
 */
#include "app/pdf/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace ovn::pdf {
namespace {

// `pub` has to stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and
// error_exit casts it back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. The text is formatted before the jump, while
// the failing cinfo still exists.
void error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces libjpeg's default handler, which prints to stderr.
void no_output(j_common_ptr) {}

// Plain C style on purpose: libjpeg reports errors by longjmp, so nothing
// between setjmp and the jump may have a destructor. Returns false with
// `err->message` set on failure; on success `*out` is a malloc'd buffer.
bool compress(const JpegSamples& s, int quality, ErrorManager* err, unsigned char** out,
              unsigned long* out_size) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    // The error manager goes in before jpeg_create_compress, which can already report an error
    // through it; the jump target below is set before that call for the same reason.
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
    // Anything but 1 or 3 counts as CMYK here, which relies on encode_jpeg having refused every
    // count except 1, 3 and 4.
    cinfo.in_color_space = s.components == 1 ? JCS_GRAYSCALE
                           : s.components == 3 ? JCS_RGB
                                               : JCS_CMYK;
    // The defaults depend on in_color_space, so that is set first; the marker and quality settings
    // come after, or this call would overwrite them.
    jpeg_set_defaults(&cinfo);
    // Without the Adobe marker no reader takes CMYK for Photoshop's
    // inverted kind: the values read back as written.
    cinfo.write_Adobe_marker = FALSE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPROW rows[16];
    // Hands over up to 16 rows a time: an image 40 rows high goes as 16, 16 and 8. libjpeg
    // advances next_scanline itself, so the row pointers are rebuilt from it on each pass.
    while (cinfo.next_scanline < cinfo.image_height) {
        JDIMENSION n = 0;
        for (; n < 16 && cinfo.next_scanline + n < cinfo.image_height; ++n) {
            rows[n] = const_cast<JSAMPROW>(s.data + static_cast<std::ptrdiff_t>(
                                                        cinfo.next_scanline + n) * s.stride);
        }
        jpeg_write_scanlines(&cinfo, rows, n);
    }
    // Flushes the remaining data and stores the final buffer pointer and length through `out` and
    // `out_size`; the length is not usable earlier.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The same layout rule as ErrorManager, with a warning count in place of the message, since
// decoding reports only success or failure.
struct DecodeErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int warnings;
};

void decode_error_exit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->jump, 1);
}

// libjpeg passes a negative level for corrupt-data warnings and zero or more for trace messages;
// only the former count, and nothing is printed.
void decode_message(j_common_ptr cinfo, int level) {
    if (level < 0)
        ++reinterpret_cast<DecodeErrors*>(cinfo->err)->warnings;
}

// The smallest n/8 whose output covers min_width x min_height, else 8/8.
void choose_scale(jpeg_decompress_struct* cinfo, int min_width, int min_height) {
    // Needs a header already read and decompression not yet started. For a 1000 x 800 image and a
    // minimum of 300 x 200, 1/8 gives 125 x 100 and 2/8 gives 250 x 200, still too narrow, so 3/8
    // with 375 x 300 is taken. If nothing fits, the loop ends with 8/8 in place.
    cinfo->scale_denom = 8;
    cinfo->scale_num = 8;
    for (unsigned n = 1; n <= 8; ++n) {
        cinfo->scale_num = n;
        jpeg_calc_output_dimensions(cinfo);
        if (static_cast<int>(cinfo->output_width) >= min_width &&
            static_cast<int>(cinfo->output_height) >= min_height)
            break;
    }
}

// Plain C style as compress(): returns false on any error or warning.
// `out` is filled through `grow`, called once with the final size.
bool decompress(const unsigned char* data, size_t size, int min_width, int min_height,
                int color_transform, int* width, int* height, int* components,
                unsigned char* (*grow)(void*, size_t), void* grow_user) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    DecodeErrors err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = decode_error_exit;
    err.pub.emit_message = decode_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components != 1 && cinfo.num_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // jpeg_read_header has just guessed the stored colour space from the markers, so an override
    // must come after it. Values other than 0 and 1 keep the guess.
    if (cinfo.num_components == 3) {
        if (color_transform == 0)
            cinfo.jpeg_color_space = JCS_RGB;
        else if (color_transform == 1)
            cinfo.jpeg_color_space = JCS_YCbCr;
        cinfo.out_color_space = JCS_RGB;
    } else {
        cinfo.out_color_space = JCS_GRAYSCALE;
    }
    choose_scale(&cinfo, min_width, min_height);
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(cinfo.output_width) *
                          static_cast<size_t>(cinfo.output_components);
    unsigned char* out = grow(grow_user, stride * cinfo.output_height);
    if (!out) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    *components = cinfo.output_components;
    jpeg_finish_decompress(&cinfo);
    // Taken after jpeg_finish_decompress, so that warnings raised while reading up to the end
    // marker count too. Samples already written are then discarded by the caller.
    const bool clean = err.warnings == 0;
    jpeg_destroy_decompress(&cinfo);
    return clean;
}

// The scale choice of decompress() on the header alone.
bool scaled_size(const unsigned char* data, size_t size, int min_width, int min_height,
                 int* width, int* height) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    DecodeErrors err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = decode_error_exit;
    err.pub.emit_message = decode_message;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    choose_scale(&cinfo, min_width, min_height);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

// Neither warnings nor the component count are checked on this path, so getting a size does not
// promise that decode_jpeg_scaled will return an image.
std::optional<JpegSize> jpeg_scaled_size(std::string_view jpeg, int min_width, int min_height) {
    if (jpeg.empty())
        return std::nullopt;
    JpegSize s;
    if (!scaled_size(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), min_width,
                     min_height, &s.width, &s.height))
        return std::nullopt;
    return s;
}

// `reuse` is moved in and comes back only inside a successful result; when nothing is returned,
// its storage is released.
std::optional<DecodedJpeg> decode_jpeg_scaled(std::string_view jpeg, int min_width,
                                              int min_height, int color_transform,
                                              SampleBuffer reuse) {
    if (jpeg.empty())
        return std::nullopt;
    struct Storage {
        SampleBuffer samples;
        bool out_of_memory = false;
    } storage{std::move(reuse)};
    // The only call back into C++ from libjpeg's frames; it never throws.
    auto grow = [](void* user, size_t size) -> unsigned char* {
        auto* s = static_cast<Storage*>(user);
        // The exception is held back as a flag so that decompress() gets a null pointer and still
        // destroys its libjpeg state.
        try {
            s->samples.resize(size);
            return s->samples.data();
        } catch (const std::bad_alloc&) {
            s->out_of_memory = true;
            return nullptr;
        }
    };
    DecodedJpeg out;
    const bool ok = decompress(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(),
                               min_width, min_height, color_transform, &out.width, &out.height,
                               &out.components, grow, &storage);
    // Tested before `ok`, because a failed allocation also makes decompress() return false and
    // would otherwise pass for damaged data.
    if (storage.out_of_memory)
        throw std::bad_alloc();
    if (!ok)
        return std::nullopt;
    out.samples = std::move(storage.samples);
    return out;
}

std::string encode_jpeg(const JpegSamples& samples, int quality) {
    if (!samples.data || samples.width <= 0 || samples.height <= 0 ||
        samples.width > JPEG_MAX_DIMENSION || samples.height > JPEG_MAX_DIMENSION)
        throw PdfError("JPEG encoding needs an image of 1 to 65500 pixels a side");
    if (samples.components != 1 && samples.components != 3 && samples.components != 4)
        throw PdfError("JPEG encoding needs grey, RGB or CMYK samples");
    // Rows may have padding but not overlap: 100 RGB pixels need a stride of at least 300.
    // Negative strides are refused by this test as well.
    if (samples.stride < static_cast<std::ptrdiff_t>(samples.width) * samples.components)
        throw PdfError("JPEG encoding: rows overlap");
    ErrorManager err{};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Quality is clamped, not rejected: 0 becomes 1 and 150 becomes 100.
    if (!compress(samples, quality < 1 ? 1 : quality > 100 ? 100 : quality, &err, &out, &size))
        throw PdfError(std::string("JPEG encoding failed: ") + err.message, FZ_ERROR_GENERIC);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

std::string pixmap_jpeg(fz_context* ctx, fz_pixmap* pixmap, int quality) {
    if (!pixmap)
        throw PdfError("JPEG encoding: no image");
    // The component count read below includes alpha and spots, so without this check RGB with
    // alpha would have 4 components and be encoded as CMYK.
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
