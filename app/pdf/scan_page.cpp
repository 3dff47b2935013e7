/*
 * Recognises pages that consist of one upright grey or RGB JPEG and reads their pixels from the
 * JPEG instead of drawing them. ScannedPage::find runs the page into a probe device whose
 * callbacks only take notes, then tests what was noted and the picture itself. samples then
 * decodes into the shared scratch buffers, filters down to the page's pixel size and widens grey
 * to RGB; it remembers the decoded size so that a later zoom can skip the decode. The pixels it
 * returns point into the scratch, so they last only until that is reused or freed.
 * render_scanned_page copies them into a pixmap of its own.
 */
#include "app/pdf/scan_page.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/pdf/jpeg.h"
#include "app/pdf/resample.h"

namespace ovn::pdf {
namespace {

// A device that only looks: what the page paints, without painting it.
// Called from C; plain data only.
struct Probe {
    // Must stay the first member: MuPDF hands the callbacks an fz_device*, which probe_of casts to
    // the whole Probe.
    fz_device super;
    int images;
    bool other;  // anything but one picture
    // A reference of the probe's own, released by p_drop; null while no picture has been seen.
    fz_image* image;
    fz_matrix ctm;
    float alpha;
};

Probe& probe_of(fz_device* dev) {
    return *reinterpret_cast<Probe*>(dev);
}

void mark(fz_device* dev) {
    probe_of(dev).other = true;
}

void p_fill_path(fz_context*, fz_device* d, const fz_path*, int, fz_matrix, fz_colorspace*,
                 const float*, float, fz_color_params) {
    mark(d);
}
void p_stroke_path(fz_context*, fz_device* d, const fz_path*, const fz_stroke_state*, fz_matrix,
                   fz_colorspace*, const float*, float, fz_color_params) {
    mark(d);
}
// A clip disqualifies the page without asking what it hides, since the JPEG is later copied whole.
void p_clip_path(fz_context*, fz_device* d, const fz_path*, int, fz_matrix, fz_rect) {
    mark(d);
}
void p_clip_stroke_path(fz_context*, fz_device* d, const fz_path*, const fz_stroke_state*,
                        fz_matrix, fz_rect) {
    mark(d);
}
void p_fill_text(fz_context*, fz_device* d, const fz_text*, fz_matrix, fz_colorspace*,
                 const float*, float, fz_color_params) {
    mark(d);
}
void p_stroke_text(fz_context*, fz_device* d, const fz_text*, const fz_stroke_state*, fz_matrix,
                   fz_colorspace*, const float*, float, fz_color_params) {
    mark(d);
}
void p_clip_text(fz_context*, fz_device* d, const fz_text*, fz_matrix, fz_rect) {
    mark(d);
}
void p_clip_stroke_text(fz_context*, fz_device* d, const fz_text*, const fz_stroke_state*,
                        fz_matrix, fz_rect) {
    mark(d);
}
void p_fill_shade(fz_context*, fz_device* d, fz_shade*, fz_matrix, float, fz_color_params) {
    mark(d);
}
void p_fill_image_mask(fz_context*, fz_device* d, fz_image*, fz_matrix, fz_colorspace*,
                       const float*, float, fz_color_params) {
    mark(d);
}
void p_clip_image_mask(fz_context*, fz_device* d, fz_image*, fz_matrix, fz_rect) {
    mark(d);
}
void p_begin_mask(fz_context*, fz_device* d, fz_rect, int, fz_colorspace*, const float*,
                  fz_color_params) {
    mark(d);
}
void p_begin_group(fz_context*, fz_device* d, fz_rect, fz_colorspace*, int, int, int, float) {
    mark(d);
}
int p_begin_tile(fz_context*, fz_device* d, fz_rect, fz_rect, float, float, fz_matrix, int) {
    mark(d);
    // Zero tells MuPDF that no cached tile exists, so it goes on to run the tile's content.
    return 0;
}
void p_fill_image(fz_context* ctx, fz_device* d, fz_image* image, fz_matrix ctm, float alpha,
                  fz_color_params) {
    Probe& p = probe_of(d);
    // Every picture is counted but only the first is kept, so there is one reference to drop, and
    // a second picture fails the count test in find.
    if (++p.images == 1) {
        p.image = fz_keep_image(ctx, image);
        p.ctm = ctm;
        p.alpha = alpha;
    }
}
void p_drop(fz_context* ctx, fz_device* d) {
    // Also runs for a page without a picture: fz_drop_image accepts null.
    fz_drop_image(ctx, probe_of(d).image);
}

// Absorbs float rounding in matrices, in points: 595.276 matches 595.28, while 595 does not.
bool near(float a, float b) {
    return std::fabs(a - b) < 0.01f;
}

}  // namespace

std::optional<ScannedPage> ScannedPage::find(const Page& page, ScanScratch& scratch) {
    fz_context* ctx = page.ctx();
    auto dev = own<DevicePtr>(ctx, call(ctx, [](fz_context* c) {
                                  return fz_new_device_of_size(c, sizeof(Probe));
                              }));
    fz_device* d = dev.get();
    d->fill_path = p_fill_path;
    d->stroke_path = p_stroke_path;
    d->clip_path = p_clip_path;
    d->clip_stroke_path = p_clip_stroke_path;
    d->fill_text = p_fill_text;
    d->stroke_text = p_stroke_text;
    d->clip_text = p_clip_text;
    d->clip_stroke_text = p_clip_stroke_text;
    d->fill_shade = p_fill_shade;
    d->fill_image = p_fill_image;
    d->fill_image_mask = p_fill_image_mask;
    d->clip_image_mask = p_clip_image_mask;
    d->begin_mask = p_begin_mask;
    d->begin_group = p_begin_group;
    d->begin_tile = p_begin_tile;
    d->drop_device = p_drop;
    fz_page* raw = page.get();
    fz_cookie cookie{};
    // The identity matrix leaves the picture's ctm in page points, so it can be compared with the
    // page's bounds below.
    call(ctx, [&](fz_context* c) {
        fz_run_page(c, raw, d, fz_identity, &cookie);
        fz_close_device(c, d);
    });
    const Probe& p = probe_of(d);
    // Recovered errors count as a refusal because content MuPDF skipped would never have reached
    // the probe.
    if (p.other || p.images != 1 || cookie.errors > 0 || p.alpha != 1.0f)
        return std::nullopt;
    fz_image* image = p.image;
    // samples reads the bare JPEG, so anything that changes its pixels on the way to the page (a
    // mask, a colour key, a decode array) rules it out.
    if (image->mask || image->use_colorkey || image->use_decode || image->imagemask ||
        image->bpc != 8 || (image->n != 1 && image->n != 3))
        return std::nullopt;
    // The word enum is needed because the function has the same name as the type. Checking the
    // type as well as n turns away other one- or three-component spaces, such as Indexed and Lab.
    const enum fz_colorspace_type type = fz_colorspace_type(ctx, image->colorspace);
    if (type != FZ_COLORSPACE_RGB && type != FZ_COLORSPACE_GRAY)
        return std::nullopt;
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx, image);
    if (!compressed || compressed->params.type != FZ_IMAGE_JPEG || !compressed->buffer)
        return std::nullopt;
    // The picture must fill the page exactly, upright.
    const fz_rect bounds = page.bounds();
    // An image's matrix maps the unit square to the page: a picture filling a 612 x 792 page at
    // the origin has a = 612, d = 792 and the rest 0. Nonzero b or c means turned or skewed,
    // negative a or d mirrored.
    const fz_matrix m = p.ctm;
    if (!near(m.b, 0) || !near(m.c, 0) || m.a <= 0 || m.d <= 0 || !near(m.e, bounds.x0) ||
        !near(m.f, bounds.y0) || !near(m.e + m.a, bounds.x1) || !near(m.f + m.d, bounds.y1))
        return std::nullopt;
    // The constructor takes its own reference before dev is destroyed on return, which drops the
    // probe's.
    return ScannedPage(ctx, image, bounds, scratch);
}

ScannedPage::ScannedPage(fz_context* ctx, fz_image* image, fz_rect bounds, ScanScratch& scratch)
    : ctx_(ctx), image_(fz_keep_image(ctx, image)), bounds_(bounds), scratch_(&scratch) {}

ScannedPage::ScannedPage(ScannedPage&& o) noexcept
    : ctx_(o.ctx_), image_(o.image_), bounds_(o.bounds_), scratch_(o.scratch_),
      decoded_width_(o.decoded_width_), decoded_height_(o.decoded_height_),
      decoded_components_(o.decoded_components_) {
    // Leaves the moved-from object's destructor nothing to drop. The decoded sizes travel along,
    // as both objects point to the same scratch.
    o.image_ = nullptr;
}

ScannedPage::~ScannedPage() {
    fz_drop_image(ctx_, image_);
}

size_t ScannedPage::jpeg_bytes() const {
    unsigned char* data = nullptr;
    // Only the returned length is wanted. Neither pointer needs a check, since find accepts no
    // picture without a compressed buffer.
    return fz_buffer_storage(ctx_, fz_compressed_image_buffer(ctx_, image_)->buffer, &data);
}

void ScannedPage::drop_buffers() {
    *scratch_ = ScanScratch{};
    // With the sizes at zero the next samples call decodes again rather than reading the emptied
    // buffer. Samples handed out earlier are invalid from here on.
    decoded_width_ = decoded_height_ = decoded_components_ = 0;
}

std::optional<JpegSamples> ScannedPage::samples(float zoom) {
    ScanScratch& scratch = *scratch_;
    // Must round exactly as render_scanned_page does for its pixmap. A 612 x 792 page at zoom 2
    // gives 1224 x 1584.
    const fz_irect box = fz_round_rect(fz_transform_rect(bounds_, fz_scale(zoom, zoom)));
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (w <= 0 || h <= 0)
        return std::nullopt;
    fz_compressed_buffer* compressed = fz_compressed_image_buffer(ctx_, image_);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx_, compressed->buffer, &data);
    const std::string_view jpeg(reinterpret_cast<const char*>(data), len);
    const int color_transform = compressed->params.u.jpeg.color_transform;
    // Zooms that need the same eighth share one decode.
    const std::optional<JpegSize> scaled = jpeg_scaled_size(jpeg, w, h);
    if (!scaled)
        return std::nullopt;
    if (scaled->width != decoded_width_ || scaled->height != decoded_height_) {
        // Cleared before the buffer is moved away, so a decode that fails or throws cannot leave
        // sizes describing pixels that are gone.
        decoded_width_ = decoded_height_ = decoded_components_ = 0;
        auto decoded = decode_jpeg_scaled(jpeg, w, h, color_transform, std::move(scratch.decoded));
        if (!decoded)
            return std::nullopt;
        scratch.decoded = std::move(decoded->samples);
        decoded_width_ = decoded->width;
        decoded_height_ = decoded->height;
        decoded_components_ = decoded->components;
    }
    // The filter can only reduce, so a smaller decode is refused. The component count comes from
    // the JPEG itself and may disagree with what the PDF declares.
    if (decoded_width_ < w || decoded_height_ < h || decoded_components_ != image_->n)
        return std::nullopt;
    const int n = decoded_components_;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    const bool reduce = decoded_width_ != w || decoded_height_ != h;
    JpegSamples result;
    result.width = w;
    result.height = h;
    result.components = 3;
    result.stride = static_cast<std::ptrdiff_t>(w) * 3;
    if (n == 3 && !reduce) {
        // At the exact size the decoded pixels are handed out without a copy.
        result.data = scratch.decoded.data();
        return result;
    }
    if (n == 3) {
        scratch.rgb.resize(pixels * 3);
        reduce_image_into(scratch.decoded.data(), decoded_width_, decoded_height_,
                          static_cast<std::ptrdiff_t>(decoded_width_) * 3, 3, w, h,
                          ReduceFilter::Mitchell, scratch.rgb.data(),
                          static_cast<std::ptrdiff_t>(w) * 3);
    } else {
        const unsigned char* grey = scratch.decoded.data();
        // Grey is filtered as one channel and widened afterwards, which spares filtering three
        // equal ones.
        if (reduce) {
            scratch.reduced.resize(pixels);
            reduce_image_into(grey, decoded_width_, decoded_height_, decoded_width_, 1, w, h,
                              ReduceFilter::Mitchell, scratch.reduced.data(), w);
            grey = scratch.reduced.data();
        }
        scratch.rgb.resize(pixels * 3);
        unsigned char* out = scratch.rgb.data();
        // Grey pixel 2 fills bytes 6, 7 and 8.
        for (size_t i = 0; i < pixels; ++i)
            out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = grey[i];
    }
    result.data = scratch.rgb.data();
    return result;
}

std::optional<JpegSamples> scanned_page_samples(const Page& page, float zoom,
                                                ScanScratch& scratch) {
    std::optional<ScannedPage> scan = ScannedPage::find(page, scratch);
    if (!scan)
        return std::nullopt;
    // The ScannedPage ends here, but the pixels stay valid because they lie in the caller's
    // scratch.
    return scan->samples(zoom);
}

std::optional<PixmapPtr> render_scanned_page(const Page& page, float zoom) {
    // Has to live until the rows are copied below, as samples only points into it.
    ScanScratch scratch;
    const std::optional<JpegSamples> samples = scanned_page_samples(page, zoom, scratch);
    if (!samples)
        return std::nullopt;
    fz_context* ctx = page.ctx();
    const fz_irect box =
        fz_round_rect(fz_transform_rect(page.bounds(), fz_scale(zoom, zoom)));
    auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_pixmap_with_bbox(c, fz_device_rgb(c), box, nullptr, 0);
                              }));
    unsigned char* out = fz_pixmap_samples(ctx, pix.get());
    const std::ptrdiff_t stride = fz_pixmap_stride(ctx, pix.get());
    const size_t row = static_cast<size_t>(samples->width) * 3;
    // Copied row by row because the pixmap's stride is its own; without alpha both sides hold
    // three bytes a pixel.
    for (int y = 0; y < samples->height; ++y)
        std::memcpy(out + y * stride, samples->data + y * samples->stride, row);
    return pix;
}

}  // namespace ovn::pdf
