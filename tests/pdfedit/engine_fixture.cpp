/*
 * Opens one generated fixture twice: edits go through the session into the output copy, while the
 * source copy stays as it was and serves for measuring. The helpers then read the edited page
 * back, either as raw content streams or as the place where MuPDF finds a text. Document, source
 * and session live and end together with the EnginePdf object.
 */
#include "engine_fixture.h"

#include <cstdlib>
#include <map>

#include "app/pdf/handles.h"
#include "fixture_registry.h"

namespace ovn::pdfedit::testing {

std::string fixture_bytes(const std::string& name) {
    // The table holds functions, so the bytes are made on each call; an unknown name throws
    // std::out_of_range.
    return fixtures::fixture_table().at(name)();
}

// The session works on the document inside out_, so out_ must be built before it and destroyed
// after it; the order of the members in the class ensures both.
EnginePdf::EnginePdf(const std::string& fixture_name)
    : out_(pdf::Document::open_memory(fixture_bytes(fixture_name))),
      src_(pdf::Document::open_memory(fixture_bytes(fixture_name))),
      session_(std::make_unique<EditSession>(out_.pdf())) {}

EnginePdf::~EnginePdf() = default;

void EnginePdf::new_session() {
    // The new session is made before the old one is destroyed, so both exist for a moment.
    // References from session() taken earlier are dangling afterwards.
    session_ = std::make_unique<EditSession>(out_.pdf());
}

PdfPage EnginePdf::page(int index) const {
    return pdf_page_at(out_.pdf(), index);
}

void EnginePdf::measure(int index) const {
    session_->measure_page(page(index), src_.get(), index);
}

std::vector<std::string> EnginePdf::streams(int index) const {
    fz_context* ctx = pdf::context();
    std::vector<std::string> out;
    pdf_obj* contents = pdf_dict_get(ctx, page(index).obj, PDF_NAME(Contents));
    auto load = [&](pdf_obj* s) {
        // An entry that is no stream still adds an empty string, so positions in the result match
        // those in /Contents.
        if (!pdf_is_stream(ctx, s)) {
            out.emplace_back();
            return;
        }
        try {
            auto buf = pdf::own<pdf::BufferPtr>(
                ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, s); }));
            out.push_back(pdf::buffer_to_string(ctx, buf.get()));
        } catch (const pdf::PdfError&) {
            // A stream that cannot be decoded leaves a marker instead of ending the test, and
            // those after it are still read.
            out.emplace_back("<broken>");
        }
    };
    if (pdf_is_array(ctx, contents)) {
        for (int i = 0; i < pdf_array_len(ctx, contents); ++i) {
            load(pdf_array_get(ctx, contents, i));
        }
    } else if (pdf_is_stream(ctx, contents)) {
        load(contents);
    }
    return out;
}

std::optional<EnginePdf::Box> EnginePdf::text_box(const std::string& text, int index) const {
    fz_context* ctx = pdf::context();
    auto page = pdf::own<pdf::PagePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) {
            // A pdf_page begins with its fz_page, which makes the cast valid and lets PagePtr own
            // the page.
            return reinterpret_cast<fz_page*>(pdf_load_page(c, out_.pdf(), index));
        }));
    const fz_rect bounds =
        pdf::call(ctx, [&](fz_context* c) { return fz_bound_page(c, page.get()); });
    auto stext =
        pdf::own<pdf::StextPagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                        return fz_new_stext_page_from_page(c, page.get(), nullptr);
                                    }));
    constexpr int MAX_HITS = 16;
    fz_quad quads[MAX_HITS];
    int marks[MAX_HITS];
    const int hits = pdf::call(ctx, [&](fz_context* c) {
        return fz_search_stext_page(c, stext.get(), text.c_str(), marks, quads, MAX_HITS);
    });
    if (hits <= 0) {
        return std::nullopt;
    }
    // Quads of one match (a match may span several lines' quads): the
    // first mark starts it.
    fz_rect r = fz_rect_from_quad(quads[0]);
    // A nonzero mark starts a new match. With marks 1, 0, 1 the first two quads are joined and the
    // third is left out.
    for (int i = 1; i < hits && !marks[i]; ++i) {
        r = fz_union_rect(r, fz_rect_from_quad(quads[i]));
    }
    // MuPDF measures y downward from the top, so the edges swap: on a page 792 high, 100 to 112
    // becomes 680 to 692.
    const double H = bounds.y1 - bounds.y0;
    return Box{r.x0, H - r.y1, r.x1, H - r.y0};
}

void EnginePdf::save_if_asked(const std::string& name) const {
    const char* dir = std::getenv("OVN_PDFEDIT_SAVE_DIR");
    // An empty variable counts as unset, or the path would begin at the root folder.
    if (!dir || !*dir)
        return;
    fz_context* ctx = pdf::context();
    const std::string path = std::string(dir) + "/" + name;
    pdf_write_options opts = pdf_default_write_options;
    pdf::call(ctx, [&](fz_context* c) { pdf_save_document(c, out_.pdf(), path.c_str(), &opts); });
}

}  // namespace ovn::pdfedit::testing
