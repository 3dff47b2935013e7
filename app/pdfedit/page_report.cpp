/*
 * Opens a PDF, reads one page in two ways and reports both as text, optionally with a picture that
 * outlines what was found. The same semantic_lines call yields the walker's lines before the page
 * is measured and MuPDF's lines after, so the session's registration decides which view a lookup
 * sees. Text gathers in one stream while run and phrase boxes gather in one list. The picture
 * comes last, once the list is complete, and needs a measured page for both the rendering and the
 * height that flips y.
 */
#include "app/pdfedit/page_report.h"

#include <sstream>

#include "app/common/atomic_file.h"
#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdf/document.h"
#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/slots_p.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

struct OutlineColor {
    unsigned char r, g, b;
};

struct Outline {
    double x0, y0, x1, y1;  // bottom-left coordinates
    OutlineColor color;
};

// The pixmap's rows run downward, so y is flipped and y1 becomes the top row. With H 792 and zoom
// 2, a box from y 690 to 700 covers rows 184 to 204, less the pixmap's own origin. H and zoom must
// match the rendering, or the outlines drift off the text.
void draw_outline(fz_pixmap* pix, const Outline& o, double H, float zoom) {
    const int w = pix->w, h = pix->h, n = pix->n;
    auto px = [&](double x) { return static_cast<int>(x * zoom) - pix->x; };
    auto py = [&](double y) { return static_cast<int>((H - y) * zoom) - pix->y; };
    const int ax = px(o.x0), bx = px(o.x1), ay = py(o.y1), by = py(o.y0);
    auto put = [&](int x, int y) {
        // A box may reach past the page edge, so the check is made per pixel and the visible part
        // is still drawn. With fewer than three components there are no separate red, green and
        // blue bytes to set.
        if (x < 0 || y < 0 || x >= w || y >= h || n < 3)
            return;
        unsigned char* s = pix->samples + static_cast<ptrdiff_t>(y) * pix->stride + x * n;
        s[0] = o.color.r;
        s[1] = o.color.g;
        s[2] = o.color.b;
    };
    for (int x = ax; x <= bx; ++x) {
        put(x, ay);
        put(x, by);
    }
    for (int y = ay; y <= by; ++y) {
        put(ax, y);
        put(bx, y);
    }
}

void report_lines(std::ostream& out, const char* title, const std::vector<SemanticLine>& lines,
                  std::vector<Outline>* outlines, OutlineColor color) {
    out << title << " (" << lines.size() << " lines)\n";
    for (const auto& line : lines) {
        out << "  y=" << fixed(line.y, 2) << "  \"" << line.text << "\"\n";
        for (const auto& run : line.runs) {
            out << "    run x=" << fixed(run.x, 2) << " x1=" << fixed(run.x1, 2)
                << " y=" << fixed(run.y, 2) << " size=" << fixed(run.size, 2)
                << " font=" << (run.font ? run.font->base_font : std::string()) << " \"" << run.text
                << "\"\n";
            if (outlines) {
                // run.y is the baseline, and the box is one point size high: 10 point text at y
                // 700 spans 697.8 to 707.8.
                outlines->push_back(Outline{run.x, run.y - 0.22 * run.size, run.x1,
                                            run.y + 0.78 * run.size, color});
            }
        }
    }
}

}  // namespace

std::string inspect_page(const std::filesystem::path& file, const InspectOptions& options) {
    auto doc = pdf::Document::open(file);
    pdf_document* pdoc = doc.pdf();
    if (!pdoc) {
        throw pdf::PdfError("Not a PDF file: " + file.string());
    }
    const int count = doc.page_count();
    if (options.page_number < 1 || options.page_number > count) {
        throw pdf::PdfError("Page " + std::to_string(options.page_number) +
                            " does not exist; the file has " + std::to_string(count) + " pages");
    }
    const PdfPage page = pdf_page_at(pdoc, options.page_number - 1);
    std::ostringstream out;
    out << file.string() << " page " << options.page_number << " of " << count << "\n";
    out << "media box " << fixed(page_width(page), 2) << " x " << fixed(page_height(page), 2)
        << "\n";

    // The walker's view first (no page registered), then MuPDF's measured view.
    EditSession session(pdoc);
    const auto walker_lines = semantic_lines(session, page);
    std::vector<Outline> outlines;
    report_lines(out, "walker lines", walker_lines, &outlines, {230, 40, 40});

    if (session.measure_page(page, doc.get(), options.page_number - 1)) {
        report_lines(out, "measured lines", semantic_lines(session, page), &outlines,
                     {30, 90, 230});
    } else {
        out << "measured lines: MuPDF could not measure this page\n";
    }

    if (options.phrase) {
        const std::string& phrase = *options.phrase;
        out << "phrase \"" << phrase << "\"\n";
        // anchor_span is reported with no measured page registered, like the walker lines; the
        // lookups after it get the measured page back.
        session.forget_measure(page);
        const TextSpan a = anchor_span(session, page, phrase);
        out << "  anchor_span: "
            << (a.found() ? fixed(a.x0, 2) + ".." + fixed(a.x1, 2) + " y=" + fixed(a.y, 2) +
                                " size=" + fixed(a.size, 2) + " in \"" + a.text + "\""
                          : std::string("not found"))
            << "\n";
        session.measure_page(page, doc.get(), options.page_number - 1);
        if (auto s = semantic_phrase_span(session, page, phrase)) {
            out << "  semantic_phrase_span: " << fixed(s->x0, 2) << ".." << fixed(s->x1, 2)
                << " y=" << fixed(s->y, 2) << " size=" << fixed(s->size, 2) << "\n";
            // Slightly larger than the run boxes so that it stays visible around them: at size 10
            // and y 700 it spans 696 to 710.
            outlines.push_back(Outline{s->x0 - 1,
                                       s->y - 0.3 * s->size - 1,
                                       s->x1 + 1,
                                       s->y + 0.9 * s->size + 1,
                                       {20, 170, 40}});
        } else {
            out << "  semantic_phrase_span: not found\n";
        }
        // These rectangles are in MuPDF space with y downward, so their y values don't compare
        // directly with the baselines printed above.
        for (const auto& r : phrase_rects(session, page, phrase)) {
            out << "  phrase_rect: " << fixed(r.x0, 2) << "," << fixed(r.y0, 2) << " "
                << fixed(r.x1, 2) << "," << fixed(r.y1, 2) << "\n";
        }
        if (auto slot = slot_after_phrase(session, page, phrase)) {
            out << "  slot_after_phrase: " << fixed(slot->x0, 2) << ".." << fixed(slot->x1, 2)
                << " y=" << fixed(slot->y, 2) << " size=" << fixed(slot->size, 2) << " existing=\""
                << slot->existing << "\" printed=\"" << detail::slot_existing_text(session, page, phrase) << "\"\n";
        }
    }
    // A page without this table is an ordinary result, so the LayoutError becomes a line of the
    // report and the picture is still made.
    try {
        const LskTableGeometry g = lsk_table_geometry(session, page);
        out << "lsk table: row_y=" << fixed(g.row_y, 2) << " row_step=" << fixed(g.row_step, 2)
            << " sx=" << fixed(g.sx, 2) << " dx=" << fixed(g.dx, 2) << " lx=" << fixed(g.lx, 2)
            << " cells=" << g.table_cells.size() << " printed rows=" << g.existing_row_bands.size()
            << "\n";
    } catch (const LayoutError&) {
        out << "lsk table: no header on this page\n";
    }

    // Looked up again: the phrase report registers the page anew.
    MeasuredPage* mp = session.measured_page(page);
    if (options.png && mp) {
        fz_context* ctx = pdf::context();
        pdf::PixmapPtr pix = mp->render(options.zoom);
        // Later boxes paint over earlier ones: red walker runs, blue measured runs, then the green
        // phrase. Where both views agree exactly, blue hides the red.
        for (const auto& o : outlines) {
            draw_outline(pix.get(), o, mp->height(), options.zoom);
        }
        pdf::write_png(ctx, pix.get(), *options.png);
        out << "picture " << options.png->string() << "\n";
    }
    return out.str();
}

}  // namespace ovn::pdfedit
