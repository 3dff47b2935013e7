/*
 * Finds out where a fill may write on an output page and refuses places that already hold print.
 * The checks rest on the page's printed words, with a rendering of the page as the fallback when
 * no words can be read. A form passes the box of its note to place_note, which either searches for
 * free space or tests the fixed spot through require_blank, and throws LayoutError when neither
 * will do. Coordinates are PDF points with the origin at the lower left, except inside the pixel
 * count, which flips them.
 */
#include "app/annexures/annexures_p.h"

#include <algorithm>

#include "app/pdf/context.h"
#include "app/pdf/handles.h"
#include "app/pdfedit/free_space.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures::detail {

using pdfedit::EditSession;
using pdfedit::PdfPage;

std::optional<PdfPage> output_page(const PageList& pages, int n) {
    if (n < 0 || static_cast<size_t>(n) >= pages.size()) {
        return std::nullopt;
    }
    return pages[static_cast<size_t>(n)];
}

namespace {

// Lets words_in_box pass over words made only of other characters, such as the dots or underscores
// of a blank.
bool has_alnum(std::string_view text) {
    for (char32_t c : utf8_to_u32(text)) {
        if (pdfedit::is_alnum_cp(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<Word> page_words(EditSession& session, const PdfPage& page) {
    try {
        // A reading failure ends as an empty list, so require_blank treats such a page like a scan
        // and looks at its ink.
        return pdfedit::printed_words(session, page);
    } catch (const pdf::PdfError&) {
        return {};
    }
}

double next_title_top(EditSession& session, const PdfPage& page) {
    double top = 0;
    const double half = pdfedit::page_height(page) / 2;
    for (const auto& line : pdfedit::semantic_lines(session, page)) {
        // The text must begin with "annexure" once compacted, so a mention inside a sentence does
        // not count. Of several titles the highest wins: baseline 300 at size 12 gives 300 + 14.4
        // = 314.4.
        if (line.y < half && pdfedit::az09_compact(line.text).rfind("annexure", 0) == 0) {
            top = std::max(top, line.y + 1.2 * (line.runs.empty() ? 10 : line.runs.front().size));
        }
    }
    return top;
}

double printed_word_end(EditSession& session, const PdfPage& page, double x, double y) {
    double end = x;
    for (const auto& w : page_words(session, page)) {
        // The word must start left of x and may end up to 0.5 before it. Its box must cross the
        // height y + 2, which picks the line: for y = 500 a box from 497 to 508 matches, one
        // ending at 495 does not.
        if (w.left < x && w.right >= x - 0.5 && w.bottom < y + 2 && w.top > y + 2) {
            end = std::max(end, w.right);
        }
    }
    return end;
}

std::vector<Word> words_in_box(const std::vector<Word>& words, double x0, double y0, double x1,
                               double y1) {
    // Words merely touching the box stay out: a measured word's box runs to
    // the font's full descent and ascent, well past its ink.
    std::vector<Word> out;
    for (const auto& w : words) {
        // For a box starting at y0 = 482.8 a word counts only if its top is above 484.3.
        if (w.right > x0 + 0.5 && w.left < x1 - 0.5 && w.top > y0 + 1.5 && w.bottom < y1 - 1.5 &&
            has_alnum(w.text)) {
            out.push_back(w);
        }
    }
    return out;
}

Box text_box(double x, double y, std::string_view text, double size) {
    // At size 10 on baseline 485 the box runs from 482.8 to 492.2, the same 0.94 of the size that
    // the notes reserve as height.
    return Box{x, y - 0.22 * size, x + pdfedit::approx_text_width(text, size), y + 0.72 * size};
}

namespace {

// Share of dark pixels inside the box on the measured page's rendering;
// 0 without a measured page or when it cannot be rendered.
double ink_share(EditSession& session, const PdfPage& page, const Box& box) {
    pdfedit::MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return 0;
    }
    try {
        // At zoom 1 a pixel is one point, so box coordinates serve as pixel positions once the
        // pixmap's origin is subtracted.
        const float zoom = 1.0f;
        pdf::PixmapPtr pix = mp->render(zoom);
        fz_context* ctx = pdf::context();
        const int px = fz_pixmap_x(ctx, pix.get()), py = fz_pixmap_y(ctx, pix.get());
        const int w = fz_pixmap_width(ctx, pix.get()), h = fz_pixmap_height(ctx, pix.get());
        const int n = fz_pixmap_components(ctx, pix.get());
        const ptrdiff_t stride = fz_pixmap_stride(ctx, pix.get());
        const unsigned char* samples = fz_pixmap_samples(ctx, pix.get());
        const double H = mp->height();
        const int x0 = std::clamp(static_cast<int>(box.x0 * zoom) - px, 0, w);
        const int x1 = std::clamp(static_cast<int>(box.x1 * zoom) - px, 0, w);
        // Pixel rows count down from the top, so the box's upper edge gives the first row: on a
        // page 842 high, 482.8 to 492.2 becomes rows 349 up to but not including 359, for a pixmap
        // origin of 0. Clamping keeps the reads below inside the samples.
        const int y0 = std::clamp(static_cast<int>((H - box.y1) * zoom) - py, 0, h);
        const int y1 = std::clamp(static_cast<int>((H - box.y0) * zoom) - py, 0, h);
        long dark = 0, all = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = samples + y * stride;
            for (int x = x0; x < x1; ++x) {
                int sum = 0;
                for (int c = 0; c < std::min(n, 3); ++c)
                    sum += row[x * n + c];
                // A pixel is dark when its first three components average below 128, a sum under
                // 384; with fewer components the limit shrinks to match.
                dark += sum < 128 * std::min(n, 3);
                ++all;
            }
        }
        // A box wholly off the pixmap counts no pixels, and the test avoids dividing by zero.
        return all ? static_cast<double>(dark) / static_cast<double>(all) : 0;
    } catch (const pdf::PdfError&) {
        return 0;
    }
}

}  // namespace

void require_blank(EditSession& session, const PdfPage& page, const Box& box,
                   const std::string& message) {
    const std::vector<Word> words = page_words(session, page);
    if (!words_in_box(words, box.x0, box.y0, box.x1, box.y1).empty()) {
        throw pdfedit::LayoutError(message);
    }
    // A page without a text layer (a scan) shows its ink only to the eye.
    if (words.empty() && ink_share(session, page, box) > 0.02) {
        // The 0.02 limit tolerates specks: in a box of 200 by 9 pixels, 37 dark ones out of 1800
        // are enough to throw.
        throw pdfedit::LayoutError(message);
    }
}

Box place_note(EditSession& session, const PdfPage& page, double w, double h, double x, double y,
               const std::string& message) {
    // The search is used only with both words and a measured page. If it finds nothing the fill
    // stops here and does not fall back to the fixed spot.
    if (!page_words(session, page).empty() && session.measured_page(page)) {
        if (const auto free = pdfedit::free_box_near(session, page, w, h, x, y))
            return {free->x0, free->y0, free->x1, free->y1};
        throw pdfedit::LayoutError(message);
    }
    const Box fixed{x, y, x + w, y + h};
    // Words may still exist here on a page that is not measured; they are then tested instead of
    // the ink.
    require_blank(session, page, fixed, message);
    return fixed;
}

std::string quoted_words(const std::vector<Word>& words, size_t limit) {
    std::string out;
    for (size_t i = 0; i < words.size() && i < limit; ++i) {
        if (!out.empty())
            out.push_back(' ');
        out += words[i].text;
    }
    // Eight words with a limit of six give the first six followed by " ..."; an empty list gives
    // just a pair of quotes.
    if (words.size() > limit)
        out += " ...";
    return "\"" + out + "\"";
}

}  // namespace ovn::annexures::detail
