/*
 * Runs MuPDF through a full round trip in memory: create, write, reopen and count the pages. Each
 * object is held by an owning handle, so an exception at any step releases what was made before
 * it.
 */
#include "app/shell/self_test.h"

#include <stdexcept>

#include "app/pdf/context.h"
#include "app/pdf/document.h"
#include "app/pdf/handles.h"

namespace ovn::shell {

std::string run_pdf_self_test() {
    try {
        fz_context* ctx = pdf::context();
        auto doc = pdf::own<pdf::PdfDocumentPtr>(
            ctx, pdf::call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
        // This only creates the page object, with no rotation, resources or contents;
        // pdf_insert_page() below puts it into the page tree.
        auto page = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                              return pdf_add_page(c, doc.get(),
                                                                  fz_make_rect(0, 0, 595, 842), 0,
                                                                  nullptr, nullptr);
                                          }));
        pdf_document* raw_doc = doc.get();
        pdf_obj* raw_page = page.get();
        pdf::call(ctx, [&](fz_context* c) { pdf_insert_page(c, raw_doc, -1, raw_page); });
        auto buf = pdf::own<pdf::BufferPtr>(
            ctx, pdf::call(ctx, [](fz_context* c) { return fz_new_buffer(c, 1024); }));
        {
            // The inner scope ends the output before the buffer is read. Closing it first flushes
            // what is still pending, without which the file could be cut short.
            auto out = pdf::own<pdf::OutputPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                    return fz_new_output_with_buffer(c, buf.get());
                                                }));
            fz_output* raw_out = out.get();
            pdf::call(ctx, [&](fz_context* c) {
                pdf_write_options opts = pdf_default_write_options;
                pdf_write_document(c, raw_doc, raw_out, &opts);
                fz_close_output(c, raw_out);
            });
        }
        const auto written = pdf::Document::open_memory(pdf::buffer_to_string(ctx, buf.get()));
        // This exception is caught below as well and gets the same prefix as the others.
        if (written.page_count() != 1) {
            throw std::runtime_error("the written document does not have one page");
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("MuPDF self-test failed: ") + e.what());
    }
    // FZ_VERSION is a string literal, joined to its neighbours at compile time.
    return "MuPDF " FZ_VERSION " made a one-page PDF";
}

}  // namespace ovn::shell
