/*
 * Writes whole PDF documents through MuPDF, either to a named file with chosen options or into a
 * growing memory buffer that is returned as a string.
 */
#include "app/pdf/save.h"

#include <string>

namespace ovn::pdf {

void save_pdf(fz_context* ctx, pdf_document* doc, const std::filesystem::path& path,
              const SaveOptions& options) {
    pdf_write_options w = pdf_default_write_options;
    w.do_garbage = options.garbage;
    w.do_clean = options.clean ? 1 : 0;
    w.do_compress = options.deflate ? 1 : 0;
    w.do_compress_images = options.deflate_images ? 1 : 0;
    w.do_compress_fonts = options.deflate_fonts ? 1 : 0;
    // Kept in a variable so that the pointer from c_str stays valid during the save.
    const std::string name = path.string();
    call(ctx, [&](fz_context* c) { pdf_save_document(c, doc, name.c_str(), &w); });
}

std::string write_to_memory(pdf_document* doc) {
    fz_context* ctx = context();
    auto buf =
        own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) { return fz_new_buffer(c, 1 << 16); }));
    // The buffer starts at 65536 bytes and grows as the output writes to it.
    fz_buffer* b = buf.get();
    auto out = own<OutputPtr>(
        ctx, call(ctx, [&](fz_context* c) { return fz_new_output_with_buffer(c, b); }));
    fz_output* o = out.get();
    pdf_write_options opts = pdf_default_write_options;
    call(ctx, [&](fz_context* c) {
        pdf_write_document(c, doc, o, &opts);
        // Closing flushes what the output still holds, so it must happen before the buffer is
        // read.
        fz_close_output(c, o);
    });
    return buffer_to_string(ctx, b);
}

}  // namespace ovn::pdf
