#include "app/pdf/image_pdf.h"

#include <algorithm>
#include <string>

#include "app/common/atomic_file.h"
#include "app/pdf/document.h"
#include "app/pdf/image.h"

namespace ovn::pdf {

namespace {
using WriterPtr = Owned<fz_document_writer, fz_drop_document_writer>;

constexpr float A4_SHORT = 595.28f;
constexpr float A4_LONG = 841.89f;
}  // namespace

namespace {

// A receipt page for a picture of `width` x `height` points: the same,
// or reduced (aspect kept) to fit A4 portrait for an upright picture or A4
// landscape for a wide one. Empty for a picture without an area.
fz_rect receipt_page_size(float width, float height) {
    if (!(width > 0) || !(height > 0))
        return fz_empty_rect;
    // The A4 sheet turned the picture's way.
    const float box_w = width > height ? A4_LONG : A4_SHORT;
    const float box_h = width > height ? A4_SHORT : A4_LONG;
    const float k = std::min({1.0f, box_w / width, box_h / height});
    return fz_make_rect(0, 0, width * k, height * k);
}

}  // namespace

std::filesystem::path image_to_pdf(const std::filesystem::path& image_path,
                                   const std::filesystem::path& output_path) {
    std::error_code ec;
    const auto file_size = std::filesystem::file_size(image_path, ec);
    if (ec)
        throw PdfError("The picture " + image_path.filename().string() + " cannot be read");
    if (file_size > MAX_IMAGE_FILE_BYTES)
        throw PdfError("The picture file is too large");
    const std::string bytes = read_whole_file(image_path);
    check_picture_header(bytes);

    fz_context* ctx = context();
    BufferPtr data = buffer_from_bytes(ctx, bytes);
    fz_buffer* raw = data.get();
    auto image = own<ImagePtr>(ctx, call(ctx, [&](fz_context* c) {
                                   return fz_new_image_from_buffer(c, raw);
                               }));
    if (image->w <= 0 || image->h <= 0)
        throw PdfError("The picture has no size");
    if (std::int64_t{image->w} * image->h > MAX_IMAGE_PIXELS)
        throw PdfError("The picture is too large (" + std::to_string(image->w) + " x " +
                       std::to_string(image->h) + " pixels)");
    // MuPDF's own sizing: the recorded resolution (its reader's default when
    // none is recorded, 72 dpi for a nonsensical one); then the page is
    // brought within A4.
    const int xres = image->xres >= 10 && image->xres <= 9600 ? image->xres : 72;
    const int yres = image->yres >= 10 && image->yres <= 9600 ? image->yres : 72;
    const fz_rect bounds =
        receipt_page_size(static_cast<float>(image->w) * 72.0f / static_cast<float>(xres),
                          static_cast<float>(image->h) * 72.0f / static_cast<float>(yres));
    if (fz_is_empty_rect(bounds))
        throw PdfError("The picture has no size");

    auto buffer = own<BufferPtr>(ctx, call(ctx, [](fz_context* c) { return fz_new_buffer(c, 8192); }));
    fz_buffer* buf = buffer.get();
    auto output = own<OutputPtr>(
        ctx, call(ctx, [&](fz_context* c) { return fz_new_output_with_buffer(c, buf); }));
    // The writer owns the output from here on, also when making it fails.
    fz_output* out = output.release();
    auto writer = own<WriterPtr>(ctx, call(ctx, [&](fz_context* c) {
                                     return fz_new_pdf_writer_with_output(c, out, "compress");
                                 }));
    fz_document_writer* w = writer.get();
    fz_image* img = image.get();
    call(ctx, [&](fz_context* c) {
        fz_device* dev = fz_begin_page(c, w, bounds);
        fz_fill_image(c, dev, img, fz_scale(bounds.x1, bounds.y1), 1.0f, fz_default_color_params);
        fz_end_page(c, w);
        fz_close_document_writer(c, w);
    });
    write_file_atomically(output_path, buffer_to_string(ctx, buf), ".tmp");
    return output_path;
}

}  // namespace ovn::pdf
