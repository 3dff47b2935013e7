/*
 * Converts by replaying the picture's only needed page into a MuPDF PDF writer that collects its
 * output in memory. The finished bytes reach the disk in a single step at the end, so an error
 * during conversion leaves the target path untouched.
 */
#include "app/pdf/image_pdf.h"

#include <string>

#include "app/common/atomic_file.h"
#include "app/pdf/document.h"
#include "app/pdf/work_budget.h"

namespace ovn::pdf {

namespace {
using WriterPtr = Owned<fz_document_writer, fz_drop_document_writer>;
}

std::filesystem::path image_to_pdf(const std::filesystem::path& image_path,
                                   const std::filesystem::path& output_path) {
    const Document image = Document::open(image_path);
    if (image.page_count() < 1)
        throw PdfError("The picture has no image to convert");
    const Page page = image.load_page(0);
    const fz_rect bounds = page.bounds();
    if (fz_is_empty_rect(bounds))
        throw PdfError("The picture has no size");

    fz_context* ctx = image.ctx();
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
    fz_page* src = page.get();
    // The device belongs to the writer and is dropped by fz_end_page, so it gets no owner here.
    fz_device* dev = call(ctx, [&](fz_context* c) { return fz_begin_page(c, w, bounds); });
    run_page(ctx, src, dev, fz_identity);
    // Closing writes the cross-reference table and trailer. The buffer is a complete PDF only
    // after this, so it must come before buffer_to_string.
    call(ctx, [&](fz_context* c) {
        fz_end_page(c, w);
        fz_close_document_writer(c, w);
    });
    write_file_atomically(output_path, buffer_to_string(ctx, buf), ".tmp");
    return output_path;
}

}  // namespace ovn::pdf
