/*
 * Draws pages into pixmaps and stores pixmaps as PNG files. Each public render function works out
 * a pixel box, allocates a pixmap for it and leaves the drawing to draw_page, which clears to
 * white and runs the page under its budget. The overloads taking a Page or a Document narrow down
 * to the one taking a matrix.
 */
#include "app/pdf/render.h"

#include "app/common/atomic_file.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {

namespace {

// Draws the page on white into `target` under the page's work budget: the
// draw device maps through `device_ctm`, the page is run through `page_ctm`.
void draw_page(fz_context* ctx, fz_page* page, fz_pixmap* target, fz_matrix device_ctm,
               fz_matrix page_ctm, const fz_irect* clip) {
    // A new pixmap's samples are not initialised, so the white has to be laid down before anything
    // is drawn.
    call(ctx, [&](fz_context* c) { fz_clear_pixmap_with_value(c, target, 0xFF); });
    auto dev =
        own<DevicePtr>(ctx, call(ctx, [&](fz_context* c) {
                           return clip ? fz_new_draw_device_with_bbox(c, device_ctm, target, clip)
                                       : fz_new_draw_device(c, device_ctm, target);
                       }));
    fz_device* d = dev.get();
    run_page(ctx, page, d, page_ctm);
    // Closing finishes the drawing, so it comes before the pixmap is used; after an error the
    // handle just drops the device.
    call(ctx, [&](fz_context* c) { fz_close_device(c, d); });
}

fz_colorspace* colorspace(fz_context* ctx, ColorMode mode) {
    return mode == ColorMode::Grey ? fz_device_gray(ctx) : fz_device_rgb(ctx);
}

}  // namespace

PixmapPtr render_page(fz_context* ctx, fz_page* page, fz_matrix ctm, ColorMode mode) {
    const fz_rect bounds = call(ctx, [&](fz_context* c) { return fz_bound_page(c, page); });
    // Partly covered pixels are included: a page 595.28 points wide at zoom 1 takes 596 pixels.
    const fz_irect box = fz_round_rect(fz_transform_rect(bounds, ctm));
    auto pix =
        own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                           return fz_new_pixmap_with_bbox(c, colorspace(c, mode), box, nullptr, 0);
                       }));
    draw_page(ctx, page, pix.get(), ctm, fz_identity, nullptr);
    return pix;
}

PixmapPtr render_page(const Page& page, float zoom, ColorMode mode) {
    return render_page(page.ctx(), page.get(), fz_scale(zoom, zoom), mode);
}

PixmapPtr render_page(const Document& doc, int number, float zoom, ColorMode mode) {
    // The temporary page lives until the call returns, and the pixmap does not depend on it.
    return render_page(doc.load_page(number), zoom, mode);
}

PixmapPtr render_page_clip(const Page& page, float zoom, const fz_rect& clip, ColorMode mode) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    // A clip reaching past the page is cut to it, so the pixmap can be smaller than the clip asked
    // for.
    const fz_rect area = fz_intersect_rect(page.bounds(), clip);
    if (fz_is_empty_rect(area))
        throw PdfError("The area to render lies outside the page", FZ_ERROR_GENERIC);
    const fz_matrix ctm = fz_scale(zoom, zoom);
    // The box keeps its place in the scaled page: a clip from x 100 to 200 at zoom 2 covers pixels
    // 200 to 400. The page therefore needs no shift, only the zoom.
    const fz_irect box = fz_round_rect(fz_transform_rect(area, ctm));
    auto pix =
        own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                           return fz_new_pixmap_with_bbox(c, colorspace(c, mode), box, nullptr, 0);
                       }));
    // Here the zoom goes in with the page and the device stays at identity, so `box` is already in
    // the device's own pixels.
    draw_page(ctx, p, pix.get(), fz_identity, ctm, &box);
    return pix;
}

namespace {

// PNG bytes of a pixmap. Throws PdfError.
std::string png_bytes(fz_context* ctx, fz_pixmap* pixmap) {
    auto buf = own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_new_buffer_from_pixmap_as_png(c, pixmap,
                                                                          fz_default_color_params);
                              }));
    return buffer_to_string(ctx, buf.get());
}

}  // namespace

void write_png(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& path) {
    // The PNG is encoded completely before the file is touched, so a failed encoding leaves an
    // existing file as it was.
    write_file_atomically(path, png_bytes(ctx, pixmap));
}

}  // namespace ovn::pdf
