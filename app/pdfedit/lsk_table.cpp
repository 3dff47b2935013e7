/*
 * Measures a printed table on a PDF page and strokes the rows it lacks. lsk_table_geometry finds
 * the header line in the page's text, then looks for rows and cells in the rectangles of the
 * content stream and, where those give nothing, in the lines and boxes of the measured page.
 * Values derived from the header text fill what is still open. The resulting LskTableGeometry
 * tells ensure_lsk_table_rows where to continue the grid. Measured drawings have y running down
 * and are turned back with height minus y; the rest has y growing upwards.
 */
#include "app/pdfedit/lsk_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

// A pdf_processor that only follows q, Q, cm and re.
struct RectProcessor {
    // Must stay the first member: MuPDF hands the callbacks a pdf_processor pointer, which they
    // cast to RectProcessor.
    pdf_processor super;
    // A pointer, since pdf_new_processor hands out raw C memory where no constructor runs; the
    // vectors live in content_rectangles.
    std::vector<fz_matrix>* stack;
    fz_matrix ctm;
    std::vector<ContentRect>* out;
};

void rp_q(fz_context*, pdf_processor* proc) {
    auto* p = reinterpret_cast<RectProcessor*>(proc);
    p->stack->push_back(p->ctm);
}
void rp_Q(fz_context*, pdf_processor* proc) {
    auto* p = reinterpret_cast<RectProcessor*>(proc);
    if (!p->stack->empty()) {
        p->ctm = p->stack->back();
        p->stack->pop_back();
    }
}
void rp_cm(fz_context*, pdf_processor* proc, float a, float b, float c, float d, float e, float f) {
    auto* p = reinterpret_cast<RectProcessor*>(proc);
    // The new matrix comes first, so a point passes through it and then through the older ones.
    // With a scale of 2 in force, a cm that moves by 10 takes x = 0 to 10 and then to 20.
    p->ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), p->ctm);
}
void rp_re(fz_context*, pdf_processor* proc, float x, float y, float w, float h) {
    auto* p = reinterpret_cast<RectProcessor*>(proc);
    // Four corners are needed because the matrix may rotate or mirror, and re allows a negative
    // width or height. Under the identity, 100 50 -20 10 is stored as x 80, y 50, w 20, h 10.
    const fz_point pts[4] = {fz_transform_point(fz_make_point(x, y), p->ctm),
                             fz_transform_point(fz_make_point(x + w, y), p->ctm),
                             fz_transform_point(fz_make_point(x, y + h), p->ctm),
                             fz_transform_point(fz_make_point(x + w, y + h), p->ctm)};
    double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (const auto& pt : pts) {
        x0 = std::min<double>(x0, pt.x);
        x1 = std::max<double>(x1, pt.x);
        y0 = std::min<double>(y0, pt.y);
        y1 = std::max<double>(y1, pt.y);
    }
    p->out->push_back(ContentRect{x0, y0, x1 - x0, y1 - y0});
}

struct Band {
    double bottom = 0, height = 0;
    std::vector<std::pair<double, double>> members;  // (x, width)
};

bool starts_with_serial_label(const std::string& text) {
    // ^\s*S\s*[.]?\s*No\b, ignoring case
    const std::u32string u = utf8_to_u32(text);
    size_t i = 0;
    auto ws = [&] {
        while (i < u.size() && is_white_space(u[i]))
            ++i;
    };
    ws();
    if (i >= u.size() || (u[i] != 'S' && u[i] != 's'))
        return false;
    ++i;
    ws();
    if (i < u.size() && u[i] == '.')
        ++i;
    ws();
    if (i + 1 >= u.size() || (u[i] != 'N' && u[i] != 'n') || (u[i + 1] != 'O' && u[i + 1] != 'o'))
        return false;
    i += 2;
    return i >= u.size() || !is_word_cp(u[i]);
}

// Takes the word only on its own. After a refused hit the search goes on from the next character,
// so "Districts, District" still passes.
bool has_word_district(const std::string& text) {
    const std::u32string u = utf8_to_u32(lower_text(text));
    const std::u32string w = U"district";
    for (size_t p = u.find(w); p != std::u32string::npos; p = u.find(w, p + 1)) {
        const bool left = p == 0 || !is_word_cp(u[p - 1]);
        const bool right = p + w.size() >= u.size() || !is_word_cp(u[p + w.size()]);
        if (left && right)
            return true;
    }
    return false;
}

}  // namespace

std::vector<ContentRect> content_rectangles(const PdfPage& page) {
    fz_context* ctx = pdf::context();
    std::vector<ContentRect> out;
    std::vector<fz_matrix> stack;
    pdf_obj* res = nullptr;
    pdf_obj* contents = nullptr;
    pdf::call(ctx, [&](fz_context* c) {
        res = pdf_dict_get_inheritable(c, page.obj, PDF_NAME(Resources));
        contents = pdf_dict_get(c, page.obj, PDF_NAME(Contents));
    });
    if (!pdf_is_stream(ctx, contents) && !pdf_is_array(ctx, contents)) {
        return out;
    }
    const pdf::ProcessorPtr proc = pdf::own<pdf::ProcessorPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) {
            return static_cast<pdf_processor*>(pdf_new_processor(c, sizeof(RectProcessor)));
        }));
    auto* rp = reinterpret_cast<RectProcessor*>(proc.get());
    rp->stack = &stack;
    rp->ctm = fz_identity;
    rp->out = &out;
    // MuPDF skips operators without a handler. A rectangle is therefore recorded when re builds
    // it, whether it is later filled, stroked or used to clip.
    rp->super.op_q = rp_q;
    rp->super.op_Q = rp_Q;
    rp->super.op_cm = rp_cm;
    rp->super.op_re = rp_re;
    pdf::call(ctx, [&](fz_context* c) {
        pdf_process_contents(c, proc.get(), page.doc, res, contents, nullptr);
        pdf_close_processor(c, proc.get());
    });
    return out;
}

// Collects the heights of wide horizontal edges, top of the page first. A box up to 3 points high
// is one rule at its middle; a taller one gives its top and bottom edges, so cells drawn as boxes
// yield rules too.
std::vector<double> horizontal_rules(EditSession& session, const PdfPage& page, double min_width) {
    MeasuredPage* mp = session.measured_page(page);
    std::vector<double> ys;
    if (!mp) {
        return ys;
    }
    try {
        const double H = mp->height();
        for (const auto& item : mp->drawings()) {
            if (item.kind == DrawingItem::Line) {
                if (std::fabs(item.a.y - item.b.y) <= 0.8 &&
                    std::fabs(item.a.x - item.b.x) >= min_width) {
                    // MeasuredPage flips with height - y, so the same subtraction gives back the
                    // page's own y, wherever the MediaBox starts.
                    ys.push_back(H - (item.a.y + item.b.y) / 2.0);
                }
            } else {
                const fz_rect& r = item.rect;
                if (r.x1 - r.x0 >= min_width) {
                    if (r.y1 - r.y0 <= 3.0) {
                        ys.push_back(H - (r.y0 + r.y1) / 2.0);
                    } else {
                        ys.push_back(H - r.y0);
                        ys.push_back(H - r.y1);
                    }
                }
            }
        }
    } catch (const pdf::PdfError&) {
        return {};
    }
    std::sort(ys.begin(), ys.end(), std::greater<>());
    std::vector<double> merged;
    for (double y : ys) {
        // Sorting has put near neighbours side by side, and a rule is compared with the last one
        // kept: of 700, 699.2 and 698.5, the second is dropped (0.8 away) and the third stays (1.5
        // from 700).
        if (merged.empty() || std::fabs(merged.back() - y) > 1.2) {
            merged.push_back(y);
        }
    }
    return merged;
}

// Rebuilds a grid from separate lines: horizontal rules near the header give the row bands, and
// vertical lines that reach them give the column boundaries. Returns nothing with fewer than two
// of either, but row_bands may be empty when no gap fits a row.
std::optional<TableGrid> table_grid(EditSession& session, const PdfPage& page, double header_y,
                                    double depth) {
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return std::nullopt;
    }
    struct Vert {
        double x, bottom, top;
    };
    std::vector<Vert> verts;
    std::vector<double> hys;
    try {
        const double H = mp->height();
        for (const auto& item : mp->drawings()) {
            double ax, ay, bx, by;
            if (item.kind == DrawingItem::Line) {
                ax = item.a.x;
                ay = H - item.a.y;
                bx = item.b.x;
                by = H - item.b.y;
            } else {
                ax = item.rect.x0;
                ay = H - item.rect.y1;
                bx = item.rect.x1;
                by = H - item.rect.y0;
            }
            const double w = std::fabs(bx - ax), h = std::fabs(by - ay);
            // Extent alone decides between vertical and horizontal. A box of 100 by 20 meets
            // neither test and is left out, whereas horizontal_rules takes its two edges.
            if (w <= 1.2 && h >= 6) {
                verts.push_back(Vert{(ax + bx) / 2, std::min(ay, by), std::max(ay, by)});
            } else if (h <= 1.6 && w >= 40) {
                hys.push_back((ay + by) / 2);
            }
        }
    } catch (const pdf::PdfError&) {
        return std::nullopt;
    }
    std::vector<double> rules;
    for (double y : hys) {
        // Rounding to a tenth lets the exact comparison below drop a rule drawn twice: 500.04 and
        // 499.97 both become 500.0.
        const double r = std::round(y * 10.0) / 10.0;
        if (r >= header_y - depth && r <= header_y + 22.0 &&
            std::find(rules.begin(), rules.end(), r) == rules.end()) {
            rules.push_back(r);
        }
    }
    if (rules.size() < 2) {
        return std::nullopt;
    }
    std::sort(rules.begin(), rules.end(), std::greater<>());
    const double lo = rules.back() - 2, hi = rules.front() + 2;
    TableGrid grid;
    for (const auto& v : verts) {
        if (v.top < lo || v.bottom > hi) {
            continue;
        }
        bool near = false;
        for (double x : grid.columns) {
            if (std::fabs(x - v.x) <= 3.0)
                near = true;
        }
        if (!near) {
            grid.columns.push_back(v.x);
        }
    }
    std::sort(grid.columns.begin(), grid.columns.end());
    if (grid.columns.size() < 2) {
        return std::nullopt;
    }
    // Rules run from top to bottom, so rules[i + 1] is the lower edge. For 500, 482 and 430 the
    // first gap gives the band (482, 18), and the second, 52, is too tall for a row.
    for (size_t i = 0; i + 1 < rules.size(); ++i) {
        const double h = rules[i] - rules[i + 1];
        if (h >= 8.0 && h <= 40.0) {
            grid.row_bands.emplace_back(rules[i + 1], h);
        }
    }
    return grid;
}

namespace {

// The table's header line: "S. No." first, "Name of District" (or
// "District") and "Name of LSK" on it; the highest such line wins.
struct TableHeader {
    // Points into the vector given to find_table_header, which has to outlive this struct.
    const SemanticLine* line = nullptr;
    Span district, lsk;
};

TableHeader find_table_header(const std::vector<SemanticLine>& lines) {
    TableHeader found;
    for (const auto& line : lines) {
        const std::string text = norm(line.text);
        if (!starts_with_serial_label(text) || !line_has_phrase(line, "Name of LSK") ||
            !has_word_district(text)) {
            continue;
        }
        auto d = phrase_span_in_line(line, "Name of District");
        if (!d)
            d = phrase_span_in_line(line, "District");
        auto l = phrase_span_in_line(line, "Name of LSK");
        if (!d || !l) {
            continue;
        }
        if (!found.line || line.y > found.line->y) {
            found = TableHeader{&line, *d, *l};
        }
    }
    if (!found.line) {
        throw LayoutError(
            "LSK application table header not found on the expected Annexure page. Manual review "
            "required.");
    }
    return found;
}

// Rows of the table drawn as cell rectangles: the band holding the header
// and the printed bands below it, nearest first.
struct CellBands {
    std::optional<Band> head;
    std::vector<Band> below;
};

// Groups rectangles around the header into rows by bottom edge and height. The limits keep boxes
// of cell size whose bottom lies between 120 points below the header baseline and 30 above it.
CellBands cell_bands(const PdfPage& page, double header_y) {
    std::vector<Band> bands;
    for (const auto& r : content_rectangles(page)) {
        if (r.w < 25 || r.h < 8 || r.h > 35 || r.y < header_y - 120 || r.y > header_y + 30) {
            continue;
        }
        Band* target = nullptr;
        for (auto& b : bands) {
            if (std::fabs(b.bottom - r.y) <= 1.0 && std::fabs(b.height - r.h) <= 1.5) {
                target = &b;
                break;
            }
        }
        if (!target) {
            bands.push_back(Band{r.y, r.h, {}});
            target = &bands.back();
        }
        target->members.emplace_back(r.x, r.w);
    }
    std::erase_if(bands, [](const Band& b) { return b.members.size() < 2; });
    CellBands out;
    for (const auto& b : bands) {
        // The header's baseline has to fall inside the band, give or take a point. When several
        // bands hold it, the one with the highest bottom is taken.
        if (b.bottom - 1 <= header_y && header_y <= b.bottom + b.height + 1 &&
            (!out.head || b.bottom > out.head->bottom)) {
            out.head = b;
        }
    }
    if (out.head) {
        for (const auto& b : bands) {
            if (b.bottom < out.head->bottom - 1)
                out.below.push_back(b);
        }
        std::stable_sort(out.below.begin(), out.below.end(),
                         [](const Band& a, const Band& b) { return a.bottom > b.bottom; });
    }
    return out;
}

// The first row's baseline and the row step from the cell bands.
void rows_from_cells(const CellBands& cells, double header_y, LskTableGeometry& g,
                     std::optional<double>& row_y) {
    if (!cells.head) {
        return;
    }
    if (!cells.below.empty()) {
        // The row's baseline sits as far above its band's bottom as the header's does, held
        // between 2.2 and the header height less 2. A baseline of 500 in a band from 494 to 514
        // gives 6, so a next band with bottom 474 gives row_y 480.
        const double offset =
            std::max(2.2, std::min(cells.head->height - 2.0, header_y - cells.head->bottom));
        row_y = cells.below.front().bottom + offset;
    }
    // Two printed rows give the step from bottom to bottom, and an implausible one leaves the
    // earlier default. A single row offers its height, taken as at least 10.
    if (cells.below.size() >= 2) {
        const double d = cells.below[0].bottom - cells.below[1].bottom;
        if (d >= 8 && d <= 35)
            g.row_step = d;
    } else if (cells.below.size() == 1) {
        g.row_step = std::max(10.0, cells.below[0].height);
    }
}

// The same from the horizontal rules below the header, when the cells gave
// no first row.
void rows_from_rules(EditSession& session, const PdfPage& page, double header_y,
                     LskTableGeometry& g, std::optional<double>& row_y) {
    std::vector<double> rules;
    for (double r : horizontal_rules(session, page)) {
        if (r < header_y + 2.0)
            rules.push_back(r);
    }
    if (rules.size() < 2) {
        return;
    }
    // The two topmost rules are taken as the edges of the first row, with the baseline 30% up from
    // the lower one: 490 and 470 give a step of 20 and row_y 476.
    const double band = rules[0] - rules[1];
    if (band >= 8.0 && band <= 40.0) {
        g.row_step = band;
        row_y = rules[1] + band * 0.30;
    }
    if (rules.size() >= 3) {
        const double d = rules[1] - rules[2];
        if (d >= 8.0 && d <= 40.0)
            g.row_step = d;
    }
}

// The header cells, left to right, and the printed rows below them.
void cells_from_bands(const CellBands& cells, LskTableGeometry& g) {
    std::vector<std::pair<double, double>> boxes;
    // Needs cells.head to be set, which the caller checks. The same box may be in the content
    // twice, say once filled and once stroked, and must count as one cell.
    for (const auto& m : cells.head->members) {
        bool dup = false;
        for (const auto& b : boxes) {
            if (std::fabs(b.first - m.first) <= 1.0 && std::fabs(b.second - m.second) <= 1.0)
                dup = true;
        }
        if (!dup)
            boxes.push_back(m);
    }
    std::sort(boxes.begin(), boxes.end());
    for (const auto& b : boxes)
        g.table_cells.emplace_back(b.first, b.first + b.second);
    if (g.table_cells.size() >= 2) {
        g.lsk_cell_left = g.table_cells.back().first;
        g.lsk_cell_right = g.table_cells.back().second;
    }
    for (const auto& b : cells.below)
        g.existing_row_bands.emplace_back(b.bottom, b.height);
}

// The same from a grid of lines, for tables drawn with rules.
void cells_from_grid(EditSession& session, const PdfPage& page, double header_y,
                     LskTableGeometry& g) {
    auto grid = table_grid(session, page, header_y);
    if (!grid || grid->columns.size() < 2) {
        return;
    }
    for (size_t i = 0; i + 1 < grid->columns.size(); ++i) {
        g.table_cells.emplace_back(grid->columns[i], grid->columns[i + 1]);
    }
    g.lsk_cell_left = g.table_cells.back().first;
    g.lsk_cell_right = g.table_cells.back().second;
    // With several bands the top one is taken as the header and left out; a lone band is kept as a
    // printed row.
    if (grid->row_bands.size() == 1) {
        g.existing_row_bands = grid->row_bands;
    } else if (grid->row_bands.size() > 1) {
        g.existing_row_bands.assign(grid->row_bands.begin() + 1, grid->row_bands.end());
    }
}

}  // namespace

// Rows and columns are settled separately, so a page with a header band but no bands below it
// takes its cells from that band and its first row from the rules. The rougher source is asked
// only when the better one has left row_y or table_cells open.
LskTableGeometry lsk_table_geometry(EditSession& session, const PdfPage& page) {
    const auto lines = semantic_lines(session, page);
    const TableHeader header = find_table_header(lines);
    const double y = header.line->y;
    LskTableGeometry g;
    g.sx = header.line->runs.front().x + 7;
    g.dx = header.district.x0 + 3;
    g.lx = header.lsk.x0 + 3;
    // Starting value that the printed table may replace: 1.38 times the larger heading size, and
    // at least 12.5. Size 10 gives 13.8; size 9 gives 12.42 and is raised to 12.5.
    g.row_step = std::max(12.5, std::max(header.district.size, header.lsk.size) * 1.38);

    CellBands cells;
    try {
        cells = cell_bands(page, y);
    } catch (const pdf::PdfError&) {
        cells = CellBands{};
    }
    std::optional<double> row_y;
    rows_from_cells(cells, y, g, row_y);
    if (!row_y) {
        rows_from_rules(session, page, y, g, row_y);
    }
    g.row_y = row_y ? *row_y : y - g.row_step;

    if (cells.head) {
        cells_from_bands(cells, g);
    }
    if (g.table_cells.empty()) {
        cells_from_grid(session, page, y, g);
    }
    // The LSK's cell is the one under its heading: a district may print a
    // further column after it.
    for (const auto& [left, right] : g.table_cells) {
        // Half a point of slack lets a heading that starts on the border still match. When no cell
        // matches, the rightmost one chosen earlier stays.
        if (left <= header.lsk.x0 + 0.5 && header.lsk.x0 < right) {
            g.lsk_cell_left = left;
            g.lsk_cell_right = right;
        }
    }
    return g;
}

// Adds rows until the required number is reached, counting 3 at most. Nothing is drawn when enough
// are printed or when fewer than three cells are known.
void ensure_lsk_table_rows(EditSession& session, const PdfPage& page, const LskTableGeometry& geom,
                           int required_rows) {
    const int required = std::max(0, std::min(3, required_rows));
    const int printed = static_cast<int>(geom.existing_row_bands.size());
    if (required <= printed || geom.table_cells.size() < 3) {
        return;
    }
    auto cells = geom.table_cells;
    std::sort(cells.begin(), cells.end());
    const double left = cells.front().first, right = cells.back().second;
    std::vector<double> xs{left};
    for (size_t i = 0; i + 1 < cells.size(); ++i) {
        xs.push_back((cells[i].second + cells[i + 1].first) / 2);
    }
    xs.push_back(right);
    double step = geom.row_step > 0 ? geom.row_step : 18.0;
    double bottom = 0;
    if (printed > 0) {
        bottom = geom.existing_row_bands.front().first;
        for (const auto& b : geom.existing_row_bands)
            bottom = std::min(bottom, b.first);
        step = std::max(10.0, std::min(28.0, step));
    } else {
        bottom = geom.row_y - step * 0.72;
    }
    // A row is its verticals and its bottom rule; the line above serves as its top. With one row
    // printed down to 440, a step of 20 and three required, the new bottoms are 420 and 400.
    for (int row = printed; row < required; ++row) {
        const double nb = bottom - step;
        std::vector<Segment> segs;
        for (double x : xs)
            segs.push_back(Segment{x, bottom, x, nb});
        segs.push_back(Segment{left, nb, right, nb});
        stroke_lines(session, page, segs, TABLE_RULE_WIDTH);
        bottom = nb;
    }
}

}  // namespace ovn::pdfedit

namespace ovn::pdfedit {

void ensure_lsk_table_rows(EditSession& session, const PdfPage& page, const LskTableGeometry& geom,
                           std::string_view required_rows) {
    const std::string n = norm(required_rows);
    int value = 0;
    const auto res = std::from_chars(n.data(), n.data() + n.size(), value);
    // The whole text has to be used up: "2" passes, while "2 rows", "+2" and a number too large
    // for int draw nothing. A negative count parses, but the other overload raises it to 0.
    if (n.empty() || res.ec != std::errc() || res.ptr != n.data() + n.size()) {
        return;
    }
    ensure_lsk_table_rows(session, page, geom, value);
}

}  // namespace ovn::pdfedit
