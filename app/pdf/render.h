#pragma once

// Page rendering to pixmaps and PNG encoding.

#include <filesystem>
#include <string>

#include "app/pdf/document.h"

namespace ovn::pdf {

enum class ColorMode { Grey, Rgb };

// Rendering runs the page under its work budget (work_budget.h).

// Renders a page at `zoom` (1 = 72 dpi) on white, without alpha. Throws PdfError.
PixmapPtr render_page(const Page& page, float zoom, ColorMode mode = ColorMode::Rgb);
// The same through any transformation: the pixmap covers the page's bounds
// mapped by `ctm`.
PixmapPtr render_page(fz_context* ctx, fz_page* page, fz_matrix ctm,
                      ColorMode mode = ColorMode::Rgb);
PixmapPtr render_page(const Document& doc, int number, float zoom, ColorMode mode = ColorMode::Rgb);

// Renders only the part of the page inside `clip` (page coordinates as
// Page::bounds() gives them: points, origin top left). The pixmap's origin
// is the clip's corner scaled by `zoom`. Throws PdfError, also when the clip
// lies outside the page.
PixmapPtr render_page_clip(const Page& page, float zoom, const fz_rect& clip,
                           ColorMode mode = ColorMode::Rgb);

// Writes a pixmap as a PNG file (temporary file, then one rename). Throws
// PdfError or std::system_error.
void write_png(fz_context* ctx, fz_pixmap* pixmap, const std::filesystem::path& path);

}  // namespace ovn::pdf
