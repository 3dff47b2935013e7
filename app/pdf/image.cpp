/*
 * Decodes picture files to 8-bit RGBA and writes RGBA pictures as PNG or JPEG. decode_image()
 * first checks what a TIFF or GIF header claims, then sends WebP to libwebp and everything else to
 * MuPDF, with a GIF cut down to its first frame. Sizes are tested against MAX_IMAGE_PIXELS before
 * the output is allocated. The decoders return straight, not premultiplied, alpha in tightly
 * packed rows, and both writers insist on that layout of width x height x 4 bytes. Failures of the
 * picture libraries surface as PdfError.
 */
#include "app/pdf/image.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <system_error>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "app/common/atomic_file.h"
#include "app/pdf/handles.h"

namespace ovn::pdf {
namespace {

// Takes 64-bit values so that the product of two int dimensions cannot overflow before it is
// compared.
void check_size(std::int64_t w, std::int64_t h) {
    if (w <= 0 || h <= 0)
        throw PdfError("The picture has no pixels");
    if (w * h > MAX_IMAGE_PIXELS)
        throw PdfError("The picture is too large (" + std::to_string(w) + " x " +
                       std::to_string(h) + " pixels)");
}

// ---- What a header promises, read before any decoder allocates for it ----

class Bytes {
public:
    Bytes(std::string_view b, bool big_endian) : b_(b), be_(big_endian) {}
    // Subtracts instead of adding, so a huge `at` or `n` cannot wrap round. In a 100-byte file,
    // has(96, 4) is true and has(97, 4) is false.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= b_.size() && n <= b_.size() - at; }
    // Does no range check, and neither does u32(): the caller must have established with has(), or
    // by the file's minimum size, that the bytes exist.
    std::uint32_t u16(std::uint64_t at) const {
        const auto* p = reinterpret_cast<const unsigned char*>(b_.data() + at);
        return be_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0];
    }
    // The bytes 00 00 01 00 read as 256 in big-endian order and as 65,536 in little-endian order.
    std::uint32_t u32(std::uint64_t at) const {
        return be_ ? (u16(at) << 16) | u16(at + 2) : (u16(at + 2) << 16) | u16(at);
    }
    size_t size() const { return b_.size(); }

private:
    std::string_view b_;
    bool be_;
};

[[noreturn]] void damaged(const char* kind) {
    throw PdfError(std::string("The ") + kind + " picture is damaged or claims more data than it holds");
}

// TIFF readers allocate every tag's values by the count the tag claims (a
// few bytes can claim billions of strips): every count must fit in the file.
void check_tiff(std::string_view b) {
    // Needs a non-empty view; check_picture_header() calls it only for files of at least 8 bytes
    // that start with a TIFF mark.
    const Bytes t(b, b[0] == 'M');
    if (!t.has(0, 8) || t.u16(2) != 42)
        return;  // BigTIFF and the like: not read by this build anyway
    std::uint64_t ifd = t.u32(4);
    for (int n = 0; ifd != 0; ++n) {
        // The directories form a linked list that ends at offset 0. The cap of 64 also ends a list
        // that points back to itself.
        if (n >= 64 || !t.has(ifd, 2))
            damaged("TIFF");
        const std::uint32_t entries = t.u16(ifd);
        // A directory is a 2-byte count, 12 bytes per entry and a 4-byte offset of the next one.
        // With 10 entries, 124 bytes must follow the count.
        if (!t.has(ifd + 2, std::uint64_t{entries} * 12 + 4))
            damaged("TIFF");
        std::int64_t width = 0, height = 0;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint64_t e = ifd + 2 + std::uint64_t{i} * 12;
            const std::uint32_t tag = t.u16(e), type = t.u16(e + 2), count = t.u32(e + 4);
            static constexpr int SIZES[] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
            // The size of one value, looked up by the entry's type; an unknown type counts as one
            // byte. Type 4 with a count of 1,000,000 needs 4,000,000 bytes in the file.
            const std::uint64_t unit = type < std::size(SIZES) ? SIZES[type] : 1;
            const std::uint64_t bytes = unit * count;
            // Values of up to 4 bytes sit in the entry itself, so only longer ones have an offset
            // to check.
            if (bytes > 4 && !t.has(t.u32(e + 8), bytes))
                damaged("TIFF");
            // A 16-bit value occupies the first two bytes of the field. Read as 32 bits in a
            // big-endian file, a width of 800 would come out as 52,428,800.
            const std::uint32_t value = type == 3 ? t.u16(e + 8) : t.u32(e + 8);
            if (tag == 256)
                width = value;
            else if (tag == 257)
                height = value;
        }
        if (std::int64_t{width} * height > MAX_IMAGE_PIXELS)
            throw PdfError("The picture is too large (" + std::to_string(width) + " x " +
                           std::to_string(height) + " pixels)");
        ifd = t.u32(ifd + 2 + std::uint64_t{entries} * 12);
    }
}

// Walks a GIF's blocks past the header and the global colour table: calls
// `frame(start, end)` for each image, `start` at its descriptor, `end` after
// its data, while it returns true. Stops at a block it cannot read.
template <typename Frame>
void walk_gif_frames(std::string_view b, Frame frame) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    // The header takes 6 bytes and the screen descriptor 7, so the view must hold at least 13, as
    // is_gif() makes sure. A global colour table with size bits 7 adds 3 x 256 = 768 bytes, and
    // the walk then starts at 781.
    size_t i = 13;
    if (byte(10) & 0x80)
        i += 3u << ((byte(10) & 7) + 1);
    // Follows length-prefixed blocks to the zero that ends them and returns the position after it.
    // From position 20, the bytes 03 a b c 00 give 25. In a cut-off file the result can lie past
    // the end, which callers must allow for.
    auto skip_blocks = [&](size_t at) {
        while (at < b.size() && byte(at) != 0)
            at += 1 + byte(at);
        return at + 1;
    };
    while (i < b.size()) {
        // An extension: its introducer and label are skipped, then its data blocks.
        if (byte(i) == 0x21 && i + 1 < b.size()) {
            i = skip_blocks(i + 2);
        } else if (byte(i) == 0x2C && i + 10 <= b.size()) {
            // The image descriptor is 10 bytes long, and its last byte says whether a local colour
            // table follows.
            size_t at = i + 10;
            if (byte(i + 9) & 0x80)
                at += 3u << ((byte(i + 9) & 7) + 1);
            at = skip_blocks(at + 1);  // after the LZW code size byte
            if (!frame(i, at))
                return;
            i = at;
        } else {
            return;
        }
    }
}

// A GIF's frames may each be larger than the screen they are said to sit on.
void check_gif(std::string_view b) {
    const Bytes g(b, false);
    auto too_large = [](std::int64_t w, std::int64_t h) {
        if (w * h > MAX_IMAGE_PIXELS)
            throw PdfError("The picture is too large (" + std::to_string(w) + " x " +
                           std::to_string(h) + " pixels)");
    };
    const std::uint32_t sw = g.u16(6), sh = g.u16(8);
    too_large(sw, sh);
    // The walk has already made sure that the 10 descriptor bytes read here exist. Returning true
    // carries it on, so later frames are checked as well.
    walk_gif_frames(b, [&](size_t i, size_t) {
        const std::uint32_t x = g.u16(i + 1), y = g.u16(i + 3), w = g.u16(i + 5),
                            h = g.u16(i + 7);
        too_large(w, h);
        // A frame 60 wide at x = 50 on a screen 100 wide reaches 110 and is refused.
        if (x + w > sw || y + h > sh)
            damaged("GIF");
        return true;
    });
}

// Bytes 4 to 7 hold the RIFF length, which differs from file to file and is not compared.
bool is_webp(std::string_view b) {
    return b.size() >= 12 && b.compare(0, 4, "RIFF") == 0 && b.compare(8, 4, "WEBP") == 0;
}

// The size comes from the frame's own header and is checked before the output is allocated. The
// demuxer is a plain C handle with no owner, so the error paths delete it by hand.
RgbaImage decode_webp(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    WebPData whole{data, bytes.size()};
    // The demuxer gives the first frame of an animation and the single
    // frame of a still picture alike.
    WebPDemuxer* demux = WebPDemux(&whole);
    if (!demux)
        throw PdfError("The WebP picture is damaged");
    WebPIterator it{};
    const bool found = WebPDemuxGetFrame(demux, 1, &it) != 0;
    // Points into the caller's bytes, so it stays usable after the iterator is released.
    const std::uint8_t* frame = found ? it.fragment.bytes : nullptr;
    const size_t frame_size = found ? it.fragment.size : 0;
    WebPBitstreamFeatures features{};
    const bool ok = found && WebPGetFeatures(frame, frame_size, &features) == VP8_STATUS_OK;
    if (found)
        WebPDemuxReleaseIterator(&it);
    if (!ok) {
        WebPDemuxDelete(demux);
        throw PdfError("The WebP picture is damaged");
    }
    try {
        check_size(features.width, features.height);
    } catch (...) {
        WebPDemuxDelete(demux);
        throw;
    }
    RgbaImage out;
    out.width = features.width;
    out.height = features.height;
    out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
    const int stride = out.width * 4;
    const bool decoded =
        WebPDecodeRGBAInto(frame, frame_size, out.rgba.data(), out.rgba.size(), stride) != nullptr;
    WebPDemuxDelete(demux);
    if (!decoded)
        throw PdfError("The WebP picture is damaged");
    // An alpha channel alone is not enough: had_alpha becomes true only when some pixel is not
    // fully opaque, and the scan stops at the first such pixel.
    for (size_t i = 3; i < out.rgba.size() && !out.had_alpha && features.has_alpha; i += 4)
        out.had_alpha = out.rgba[i] != 255;
    return out;
}

// The 13 bytes cover the header and screen descriptor, which check_gif() and walk_gif_frames()
// read without further checks.
bool is_gif(std::string_view b) {
    return b.size() >= 13 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0);
}

// MuPDF paints every frame of an animation onto one canvas; a signature is
// the first frame, so the file is cut after it. Malformed files are passed on
// whole for MuPDF to judge.
std::string_view first_gif_frame(std::string_view b, std::string& cut) {
    // The result views either `b` or `cut`, so both must outlive it.
    std::string_view first = b;
    walk_gif_frames(b, [&](size_t, size_t end) {
        // `end` lies past the file when the frame's data is cut off; the original bytes are then
        // kept.
        if (end <= b.size()) {
            cut.assign(b.substr(0, end));
            // The GIF trailer byte, which makes the shortened copy a complete file.
            cut.push_back(0x3B);
            first = cut;
        }
        return false;
    });
    return first;
}

// Collects what MuPDF's decoders warn about while it lives: a truncated or
// damaged picture is decoded anyway, with the missing part filled in.
class DecoderWarnings {
public:
    // MuPDF holds back repeats of its last warning. Flushing first sends any pending note to the
    // old callback and lets a message already given earlier reach this object too.
    explicit DecoderWarnings(fz_context* ctx) : ctx_(ctx) {
        fz_flush_warnings(ctx_);
        old_ = fz_warning_callback(ctx_, &old_user_);
        fz_set_warning_callback(ctx_, &DecoderWarnings::seen, this);
    }
    ~DecoderWarnings() {
        fz_flush_warnings(ctx_);
        fz_set_warning_callback(ctx_, old_, old_user_);
    }
    // MuPDF holds `this` as the callback's user pointer, so a copy would restore the old callback
    // too early.
    DecoderWarnings(const DecoderWarnings&) = delete;
    DecoderWarnings& operator=(const DecoderWarnings&) = delete;

    bool data_missing() {
        fz_flush_warnings(ctx_);
        return missing_;
    }

private:
    // Matches on lower-case word parts, so "truncat" finds both "Truncated" and "truncation". Once
    // set, the flag stays set.
    static void seen(void* user, const char* message) {
        auto* self = static_cast<DecoderWarnings*>(user);
        std::string m(message ? message : "");
        for (char& c : m)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* word : {"truncat", "premature", "end of file", "end of data", "corrupt",
                                 "padding", "short read", "not enough"})
            self->missing_ = self->missing_ || m.find(word) != std::string::npos;
    }
    fz_context* ctx_;
    fz_warning_cb* old_ = nullptr;
    void* old_user_ = nullptr;
    bool missing_ = false;
};

// The warning collector is installed before the file is opened and asked only after the samples
// are decoded, since either step may report missing data. A `min_side` of 0 or less asks for full
// size.
RgbaImage decode_with_mupdf(std::string_view bytes, int min_side) {
    fz_context* ctx = context();
    DecoderWarnings warnings(ctx);
    BufferPtr buf = buffer_from_bytes(ctx, bytes);
    fz_buffer* raw = buf.get();
    // Reading the picture's header gives its size before any sample exists.
    auto image = own<ImagePtr>(
        ctx, call(ctx, [&](fz_context* c) { return fz_new_image_from_buffer(c, raw); }));
    check_size(image->w, image->h);
    fz_image* img = image.get();
    // The size asked for steers MuPDF's choice of a power-of-two reduction.
    const int longer = std::max(image->w, image->h);
    fz_matrix want = fz_scale(static_cast<float>(image->w), static_cast<float>(image->h));
    // For a 3000 x 2000 picture and a `min_side` of 300, k is 0.1 and 300 x 200 is asked for. The
    // pixmap may come out larger, so the code below uses the pixmap's own size.
    if (min_side > 0 && longer > 2 * min_side) {
        const float k = static_cast<float>(min_side) / static_cast<float>(longer);
        want = fz_scale(static_cast<float>(image->w) * k, static_cast<float>(image->h) * k);
    }
    auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_get_pixmap_from_image(c, img, nullptr, &want,
                                                                  nullptr, nullptr);
                              }));
    fz_colorspace* cs = pix->colorspace;
    // Grey, CMYK and other models become RGB, so the copy loop can rely on three colour samples.
    // No colour space at all means a mask, which is left as it is.
    if (cs && (fz_colorspace_n(ctx, cs) != 3 || !fz_colorspace_is_rgb(ctx, cs))) {
        fz_pixmap* src = pix.get();
        // The old pixmap is dropped by the assignment, after the conversion has finished reading
        // `src`.
        pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                 return fz_convert_pixmap(c, src, fz_device_rgb(c), nullptr,
                                                          nullptr, fz_default_color_params, 1);
                             }));
        cs = pix->colorspace;
    }
    const fz_pixmap* p = pix.get();
    const bool mask_only = !cs;
    if (mask_only && !(p->n == 1 && p->alpha))
        throw PdfError("The picture has a colour model this program does not read");
    check_size(p->w, p->h);
    RgbaImage out;
    out.width = p->w;
    out.height = p->h;
    out.rgba.resize(static_cast<size_t>(p->w) * static_cast<size_t>(p->h) * 4);
    const int n = p->n;
    std::uint8_t* dst = out.rgba.data();
    for (int y = 0; y < p->h; ++y) {
        // Each row is found through the stride, which may be larger than width x samples.
        const unsigned char* s = p->samples + static_cast<ptrdiff_t>(y) * p->stride;
        // Opaque RGB needs no alpha arithmetic and is copied directly.
        if (!mask_only && !p->alpha && n == 3) {
            for (int x = 0; x < p->w; ++x, s += 3, dst += 4) {
                dst[0] = s[0];
                dst[1] = s[1];
                dst[2] = s[2];
                dst[3] = 255;
            }
            continue;
        }
        for (int x = 0; x < p->w; ++x, s += n, dst += 4) {
            if (mask_only) {
                // A mask has only coverage, so it becomes black with that coverage as alpha.
                dst[0] = dst[1] = dst[2] = 0;
                dst[3] = s[0];
                continue;
            }
            const unsigned a = p->alpha ? s[n - 1] : 255u;
            for (int k = 0; k < 3; ++k) {
                unsigned v = s[k];
                // MuPDF keeps colour premultiplied by alpha.
                if (p->alpha && a != 0 && a != 255)
                    v = std::min(255u, (v * 255u + a / 2) / a);
                dst[k] = static_cast<std::uint8_t>(v);
            }
            dst[3] = static_cast<std::uint8_t>(a);
            out.had_alpha = out.had_alpha || a != 255;
        }
    }
    out.truncated = warnings.data_missing();
    return out;
}

// Most significant byte first, as PNG stores its integers.
void put_u32(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// The length counts the data alone, while the checksum covers type and data, so `start` is taken
// after the length is written. An empty chunk such as IEND still gets a checksum of its type.
void put_chunk(std::string& out, const char* type, std::string_view data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data);
    const auto* p = reinterpret_cast<const Bytef*>(out.data() + start);
    put_u32(out, static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(out.size() - start))));
}

// `mgr` must stay the first member: libjpeg hands back a pointer to it, and jpeg_error_exit()
// casts that to the whole struct.
struct JpegErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default handler, which would end the process. The message is formatted before
// the jump, while the error details are at hand.
void jpeg_error_exit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorJump*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

}  // namespace

void check_picture_header(std::string_view bytes) {
    using namespace std::string_view_literals;
    // The marks contain a zero byte, so they are compared as string_view literals; a plain C
    // string would stop at the zero. Formats other than TIFF and GIF pass through here unchecked
    // and are measured by their decoders.
    const std::string_view magic = bytes.substr(0, 4);
    if (bytes.size() >= 8 && (magic == "II*\0"sv || magic == "MM\0*"sv))
        check_tiff(bytes);
    else if (is_gif(bytes))
        check_gif(bytes);
}

// The header check comes before any decoder sees the bytes. `min_side` has no effect on WebP,
// which is decoded at full size.
RgbaImage decode_image(std::string_view bytes, int min_side) {
    if (bytes.empty())
        throw PdfError("The picture file is empty");
    check_picture_header(bytes);
    if (is_webp(bytes))
        return decode_webp(bytes);
    if (is_gif(bytes)) {
        // Lives here because the view passed to the decoder may point into it.
        std::string cut;
        return decode_with_mupdf(first_gif_frame(bytes, cut), min_side);
    }
    return decode_with_mupdf(bytes, min_side);
}

RgbaImage load_image(const std::filesystem::path& path, int min_side) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Refuses an oversized file before it is read into memory. If the size cannot be found, the
    // read is tried anyway.
    if (!ec && size > MAX_IMAGE_FILE_BYTES)
        throw PdfError("The picture file is too large");
    return decode_image(read_whole_file(path), min_side);
}

// `fast` changes only the compression level; the pixels are the same either way.
std::string png_bytes_rgba(const RgbaImage& image, bool fast) {
    const size_t w = static_cast<size_t>(image.width);
    const size_t h = static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != w * h * 4)
        throw PdfError("The picture's samples do not match its size");
    std::string raw;
    raw.reserve(h * (1 + w * 4));
    for (size_t y = 0; y < h; ++y) {
        // Each PNG row starts with a filter byte, here 0 for no filter. A 2 x 2 picture gives 2 x
        // (1 + 8) = 18 bytes.
        raw.push_back('\0');
        raw.append(reinterpret_cast<const char*>(image.rgba.data() + y * w * 4), w * 4);
    }
    // Holds the worst-case size going in, and compress2() replaces it with the real one, to which
    // the string is then cut.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  fast ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION) != Z_OK)
        throw PdfError("Cannot compress the picture");
    packed.resize(packed_size);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(w));
    put_u32(ihdr, static_cast<std::uint32_t>(h));
    // The explicit length is needed because the text contains zero bytes.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, deflate, no interlace
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});
    return out;
}

// Alpha is dropped, not blended: a transparent pixel comes out in its stored colour, so a caller
// who wants a background must apply it first.
std::string jpeg_bytes(const RgbaImage& image, int quality) {
    const size_t w = static_cast<size_t>(image.width);
    const size_t h = static_cast<size_t>(image.height);
    if (image.width <= 0 || image.height <= 0 || image.rgba.size() != w * h * 4)
        throw PdfError("The picture's samples do not match its size");
    // Allocated before setjmp, so an error jump does not skip its destructor.
    std::vector<std::uint8_t> row(w * 3);
    jpeg_compress_struct cinfo{};
    JpegErrorJump err{};
    unsigned char* mem = nullptr;
    unsigned long mem_size = 0;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_error_exit;
    // Nothing with a destructor is created between here and the last
    // libjpeg call: an error comes back by longjmp.
    if (setjmp(err.jump)) {
        // `cinfo` starts zeroed, so this also works when jpeg_create_compress() itself fails.
        jpeg_destroy_compress(&cinfo);
        std::free(mem);
        throw PdfError(std::string("Cannot write the JPEG picture: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &mem, &mem_size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Values outside 1 to 100 are pulled to the nearest end, so 0 becomes 1.
    jpeg_set_quality(&cinfo, std::clamp(quality, 1, 100), TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (size_t y = 0; y < h; ++y) {
        const std::uint8_t* s = image.rgba.data() + y * w * 4;
        for (size_t x = 0; x < w; ++x) {
            row[x * 3] = s[x * 4];
            row[x * 3 + 1] = s[x * 4 + 1];
            row[x * 3 + 2] = s[x * 4 + 2];
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    // The last bytes and the final `mem_size` are written here, so the copy into `out` has to come
    // afterwards.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(mem), mem_size);
    std::free(mem);
    return out;
}

}  // namespace ovn::pdf
