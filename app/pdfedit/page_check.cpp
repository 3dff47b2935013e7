/*
 * Renders the printed source page and the filled output page alike and lists the printed words
 * whose boxes changed too much. The measured page supplies both the word boxes and the frame for
 * rendering the output, so a box addresses the same pixels in both pictures. Words that filling
 * may alter are skipped before any pixels are compared. The output page is loaded from the
 * session's document during the call, so the check sees just the overlays appended by then.
 */
#include "app/pdfedit/page_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/common/utf8.h"
#include "app/pdf/render.h"
#include "app/pdfedit/label_blank.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

constexpr float ZOOM = 1.0f;

// The struck options match as substrings of the lower-cased word, so "Owner/Partner" and
// "Directors" are exempt too. Words of fewer than two characters are exempt as well.
bool may_change(const std::string& word) {
    if (utf8_to_u32(word).size() < 2 || is_leader(word) || is_bracket_placeholder(word)) {
        return true;
    }
    const std::string low = lower_text(word);
    for (const char* struck : {"owner", "partner", "director", "proprietor", "solvency"}) {
        if (low.find(struck) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The output page as MuPDF loads it, overlays included.
pdf::PagePtr load_output_page(EditSession& session, const PdfPage& page) {
    fz_context* ctx = pdf::context();
    const int num = pdf_obj_parent_num(ctx, page.obj);
    // The page is found by its object rather than by a remembered number, so pages inserted before
    // it do not matter. The lookup takes a reference, which is rebuilt here from the object
    // number.
    auto ref = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                         return pdf_new_indirect(c, session.document(), num, 0);
                                     }));
    pdf_obj* r = ref.get();
    const int number = pdf::call(
        ctx, [&](fz_context* c) { return pdf_lookup_page_number(c, session.document(), r); });
    if (number < 0) {
        throw pdf::PdfError("The filled page is not in the bid.");
    }
    return pdf::own<pdf::PagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                      // A pdf_page begins with its fz_page, which is what makes
                                      // this cast valid.
                                      return reinterpret_cast<fz_page*>(
                                          pdf_load_page(c, session.document(), number));
                                  }));
}

}  // namespace

std::vector<std::string> words_drawn_over(EditSession& session, const PdfPage& page) {
    std::vector<std::string> covered;
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return covered;
    }
    fz_context* ctx = pdf::context();
    const fz_matrix ctm = fz_concat(mp->frame(), fz_scale(ZOOM, ZOOM));
    const pdf::PixmapPtr before = mp->render(ZOOM);
    const pdf::PagePtr output = load_output_page(session, page);
    const pdf::PixmapPtr after = pdf::render_page(ctx, output.get(), ctm, pdf::ColorMode::Rgb);
    const fz_pixmap* a = before.get();
    const fz_pixmap* b = after.get();
    // Pixels are compared at equal indices, which needs pictures of the same size and origin.
    if (a->w != b->w || a->h != b->h || a->x != b->x || a->y != b->y) {
        throw pdf::PdfError("The filled page no longer has the size of the printed one.");
    }
    // Compared by the darkest channel: coloured ink counts as ink.
    auto grey_at = [](const fz_pixmap* p, int x, int y) {
        const unsigned char* px = p->samples + static_cast<ptrdiff_t>(y) * p->stride +
                                  static_cast<ptrdiff_t>(x) * p->n;
        // Pure red (255, 0, 0) yields 0, as dark as black, while white yields 255.
        int v = 255;
        for (int k = 0; k < std::min(3, static_cast<int>(p->n)); ++k) {
            v = std::min(v, static_cast<int>(px[k]));
        }
        return v;
    };
    bool in_placeholder = false;  // inside <NAME OF DISTRICT>, word by word
    for (const MeasuredWord& w : mp->words()) {
        const bool opens = !w.text.empty() && w.text.front() == '<';
        const bool closes = !w.text.empty() && w.text.back() == '>';
        // Taken before the state is updated, so the closing word is skipped too: "<NAME" opens,
        // "OF" is inside, "DISTRICT>" still counts and then ends the run.
        const bool placeholder_part = opens || in_placeholder;
        in_placeholder = (opens || in_placeholder) && !closes;
        if (placeholder_part || may_change(w.text)) {
            continue;
        }
        // Box coordinates become pixel indices relative to the picture's origin, clamped to it. A
        // box wholly outside leaves the loops empty and `total` at 0.
        const int x0 = std::max(0, static_cast<int>(w.box.x0 * ZOOM) - a->x);
        const int x1 = std::min(a->w - 1, static_cast<int>(w.box.x1 * ZOOM) - a->x);
        const int y0 = std::max(0, static_cast<int>(w.box.y0 * ZOOM) - a->y);
        const int y1 = std::min(a->h - 1, static_cast<int>(w.box.y1 * ZOOM) - a->y);
        long changed = 0, total = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                ++total;
                // Smaller differences in darkness, such as slight changes in edge smoothing, do
                // not count.
                changed += std::abs(grey_at(a, x, y) - grey_at(b, x, y)) > 60;
            }
        }
        // A twentieth in whole numbers: of 400 pixels, 20 changed ones still pass and 21 report
        // the word.
        if (total > 0 && changed * 20 > total) {
            covered.push_back(w.text);
        }
    }
    return covered;
}

}  // namespace ovn::pdfedit
