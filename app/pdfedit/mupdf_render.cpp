/*
 * Renders PDF pages to pixmaps through MuPDF and encodes pixmaps as PNG, in memory or on disk; the
 * overload taking a document loads the page and passes it to the page overload, and the file
 * writer uses the in-memory encoder.
 */
#include "app/pdfedit/mupdf_render.h"

#include "app/common/atomic_file.h"

namespace ovn::pdf {

PixmapPtr render_page(const Page& page, float zoom, ColorMode mode) {
    fz_context* ctx = page.ctx();
    fz_page* p = page.get();
    return own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                              fz_colorspace* cs =
                                  mode == ColorMode::Grey ? fz_device_gray(c) : fz_device_rgb(c);
                              // Zoom 1 gives one pixel per PDF point (72 dpi) and zoom 2 gives 144
                              // dpi. The final 0 asks for no alpha channel.
                              return fz_new_pixmap_from_page(c, p, fz_scale(zoom, zoom), cs, 0);
                          }));
}

PixmapPtr render_page(const Document& doc, int number, float zoom, ColorMode mode) {
    return render_page(doc.load_page(number), zoom, mode);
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
