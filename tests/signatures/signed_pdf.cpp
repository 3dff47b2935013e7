/*
 * Supplies the signature tests with a ready signature and with a PDF that can be edited, measured,
 * rendered and written without touching the disk. Each SignedPdf opens the same bytes twice: the
 * edit session changes one copy, while the other stays as it was and is what pages are measured
 * on. Streams, renderings and saved bytes come from the edited copy.
 */
#include "signed_pdf.h"

#include <cstdlib>

#include "app/common/atomic_file.h"
#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "app/signatures/normalize.h"
#include "signature_files.h"

namespace ovn::signatures::testing {

const SignatureAsset& test_signature() {
    // Built on the first call and then shared, so the picture is normalised once per test program.
    static const SignatureAsset asset = [] {
        const auto dir = temp_dir("test_signature");
        const auto src = write_file(dir, "signature.png", fixture_bytes("signatures/clean_scan.png"));
        const NormalizedSignature n = normalize_signature_image(src);
        return SignatureAsset{"png", n.path, double(n.width), double(n.height)};
    }();
    return asset;
}

SignedPdf::SignedPdf(const std::string& fixture_name) : SignedPdf(fixture_bytes(fixture_name), true) {}

// The unused bool only separates raw bytes from a fixture name, as both are strings.
SignedPdf::SignedPdf(std::string bytes, bool)
    : out_(pdf::Document::open_memory(bytes)),
      src_(pdf::Document::open_memory(bytes)),
      session_(std::make_unique<pdfedit::EditSession>(out_.pdf())) {}

void SignedPdf::measure(int index) {
    session_->measure_page(page(index), src_.get(), index);
}

std::vector<std::string> SignedPdf::streams(int index) const {
    fz_context* ctx = pdf::context();
    std::vector<std::string> out;
    pdf_obj* contents = pdf_dict_get(ctx, page(index).obj, PDF_NAME(Contents));
    auto load = [&](pdf_obj* s) {
        auto buf = pdf::own<pdf::BufferPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, s); }));
        out.push_back(pdf::buffer_to_string(ctx, buf.get()));
    };
    // Contents may be an array or a single stream; a page with neither gives an empty list.
    if (pdf_is_array(ctx, contents)) {
        for (int i = 0; i < pdf_array_len(ctx, contents); ++i)
            load(pdf_array_get(ctx, contents, i));
    } else if (pdf_is_stream(ctx, contents)) {
        load(contents);
    }
    return out;
}

SignedPdf::Grey SignedPdf::render(int index, double zoom) const {
    auto pix = pdf::render_page(out_.load_page(index), static_cast<float>(zoom), pdf::ColorMode::Grey);
    Grey g;
    g.w = pix->w;
    g.h = pix->h;
    g.zoom = zoom;
    g.px.resize(size_t(g.w) * size_t(g.h));
    // Copied pixel by pixel because a row in the pixmap may be longer than its width.
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x)
            g.px[size_t(y) * size_t(g.w) + size_t(x)] = pix->samples[y * pix->stride + x];
    return g;
}

int SignedPdf::Grey::dark_in(double x0, double y0, double x1, double y1, double page_height) const {
    int n = 0;
    // The box is in points from the bottom, rows count from the top. At zoom 0.5 on a page 800
    // high, y from 100 to 200 becomes rows 300 to 349. Clamping keeps boxes that overhang the page
    // inside the pixels.
    const int c0 = std::max(0, int(x0 * zoom)), c1 = std::min(w, int(x1 * zoom));
    const int r0 = std::max(0, int((page_height - y1) * zoom)), r1 = std::min(h, int((page_height - y0) * zoom));
    for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c)
            n += px[size_t(r) * size_t(w) + size_t(c)] < 160 ? 1 : 0;
    return n;
}

std::string SignedPdf::bytes() const {
    fz_context* ctx = pdf::context();
    auto buf = pdf::own<pdf::BufferPtr>(ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_buffer(c, 4096); }));
    fz_buffer* b = buf.get();
    auto out = pdf::own<pdf::OutputPtr>(ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_output_with_buffer(c, b); }));
    fz_output* o = out.get();
    pdf_write_options opts = pdf_default_write_options;
    pdf::call(ctx, [&](fz_context* c) {
        pdf_write_document(c, out_.pdf(), o, &opts);
        // Closing writes out what is still pending, so it must come before the buffer is read.
        fz_close_output(c, o);
    });
    return pdf::buffer_to_string(ctx, b);
}

void SignedPdf::save_if_asked(const std::string& name) const {
    const char* dir = std::getenv("OVN_SIGNATURES_SAVE_DIR");
    if (dir && *dir)
        write_file_atomically(std::filesystem::path(dir) / name, bytes());
}

}  // namespace ovn::signatures::testing
