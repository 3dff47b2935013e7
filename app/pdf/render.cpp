#include "app/pdf/render.h"

#include "app/common/atomic_file.h"

namespace ovn::pdf {

PixmapPtr render_page(const Page& page, float zoom, ColorMode mode) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    return own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                              fz_colorspace* cs =
                                  mode == ColorMode::Grey ? fz_device_gray(c) : fz_device_rgb(c);
                              return fz_new_pixmap_from_page(c, p, fz_scale(zoom, zoom), cs, 0);
                          }));
}

PixmapPtr render_page(const Document& doc, int number, float zoom, ColorMode mode) {
    return render_page(doc.load_page(number), zoom, mode);
}

PixmapPtr render_page_clip(const Page& page, float zoom, const fz_rect& clip, ColorMode mode) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    const fz_rect area = fz_intersect_rect(page.bounds(), clip);
    if (fz_is_empty_rect(area))
        throw PdfError("The area to render lies outside the page", FZ_ERROR_GENERIC);
    const fz_matrix ctm = fz_scale(zoom, zoom);
    const fz_irect box = fz_round_rect(fz_transform_rect(area, ctm));
    auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  fz_colorspace* cs = mode == ColorMode::Grey ? fz_device_gray(c)
                                                                              : fz_device_rgb(c);
                                  return fz_new_pixmap_with_bbox(c, cs, box, nullptr, 0);
                              }));
    fz_pixmap* target = pix.get();
    call(ctx, [&](fz_context* c) { fz_clear_pixmap_with_value(c, target, 0xFF); });
    auto dev = own<DevicePtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_draw_device_with_bbox(c, fz_identity, target, &box);
                              }));
    fz_device* d = dev.get();
    call(ctx, [&](fz_context* c) {
        fz_run_page(c, p, d, ctm, nullptr);
        fz_close_device(c, d);
    });
    return pix;
}

std::string png_bytes(fz_context* ctx, fz_pixmap* pixmap) {
    auto buf = own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_buffer_from_pixmap_as_png(c, pixmap,
                                                                          fz_default_color_params);
                              }));
    return buffer_to_string(ctx, buf.get());
}

void write_png(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& path) {
    write_file_atomically(path, png_bytes(ctx, pixmap));
}

}  // namespace ovn::pdf
