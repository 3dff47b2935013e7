/*
 * Turns what a page prints into a flat list of boxes and answers questions about free room from
 * that list. The measured page has its y axis running down from the top, so the boxes are flipped
 * once while gathered, and the searches work purely in lower-left coordinates. The nearest-spot
 * search gathers the list itself; the other two queries take one the caller already holds.
 */
#include "app/pdfedit/free_space.h"

#include <algorithm>
#include <cmath>

#include "app/pdfedit/measured_page.h"

namespace ovn::pdfedit {

std::vector<PageBox> printed_boxes(EditSession& session, const PdfPage& page) {
    std::vector<PageBox> out;
    MeasuredPage* mp = session.measured_page(page);
    if (!mp) {
        return out;
    }
    const double H = mp->height();
    // Flipping y swaps the ends, so the larger top distance gives the lower edge: on a page 792
    // high, 100 to 112 becomes 680 to 692. Taking min and max also orders lines drawn backwards.
    auto add = [&](double x0, double top0, double x1, double top1) {
        out.push_back({std::min(x0, x1), H - std::max(top0, top1), std::max(x0, x1),
                       H - std::min(top0, top1)});
    };
    try {
        for (const MeasuredWord& w : mp->words()) {
            add(w.box.x0, w.box.y0, w.box.x1, w.box.y1);
        }
        const double W = page_width(page);
        for (const DrawingItem& d : mp->drawings()) {
            const fz_rect& r = d.rect;
            if (d.kind == DrawingItem::Line) {
                add(d.a.x, d.a.y, d.b.x, d.b.y);
            } else if (!d.filled || ((r.x1 - r.x0) > 0.9 * W && (r.y1 - r.y0) > 0.9 * H)) {
                // A stroked box is its border: a cell's inside is free, and
                // so is the inside of a frame or background round the page.
                add(r.x0, r.y0, r.x1, r.y0);
                add(r.x0, r.y1, r.x1, r.y1);
                add(r.x0, r.y0, r.x0, r.y1);
                add(r.x1, r.y0, r.x1, r.y1);
            } else {
                add(r.x0, r.y0, r.x1, r.y1);
            }
        }
        for (const fz_rect& r : mp->objects().images) {
            add(r.x0, r.y0, r.x1, r.y1);
        }
    } catch (const pdf::PdfError&) {
        return {};
    }
    return out;
}

bool box_is_free(const std::vector<PageBox>& printed, const PageBox& box, double pad) {
    return std::none_of(printed.begin(), printed.end(), [&](const PageBox& p) {
        // Strict comparisons let a box exactly `pad` away count as free: with 1.5, print ending at
        // 98.5 does not block a box starting at 100.
        return p.x1 > box.x0 - pad && p.x0 < box.x1 + pad && p.y1 > box.y0 - pad &&
               p.y0 < box.y1 + pad;
    });
}

std::optional<PageBox> free_box_near(EditSession& session, const PdfPage& page, double w, double h,
                                     double x, double y, double reach) {
    // An unmeasured page yields an empty list, which would otherwise read as free everywhere.
    if (!session.measured_page(page)) {
        return std::nullopt;
    }
    const std::vector<PageBox> printed = printed_boxes(session, page);
    const double W = page_width(page), H = page_height(page), margin = 24;
    std::optional<PageBox> best;
    double best_d = reach;
    // Truncated, so the default 220 gives 73 steps of 3 points, up to 219 each way.
    const int steps = static_cast<int>(reach / 3);
    for (int ky = -steps; ky <= steps; ++ky) {
        for (int kx = -steps; kx <= steps; ++kx) {
            const double dx = 3.0 * kx, dy = 3.0 * ky;
            const double d = std::hypot(dx, dy);
            // On equal distance the first spot found stays: the lower one, then the one further
            // left.
            if (d > best_d || (best && d == best_d)) {
                continue;
            }
            const PageBox b{x + dx, y + dy, x + dx + w, y + dy + h};
            if (b.x0 < margin || b.y0 < margin || b.x1 > W - margin || b.y1 > H - margin) {
                continue;
            }
            if (box_is_free(printed, b)) {
                best = b;
                best_d = d;
            }
        }
    }
    return best;
}

double free_height_above(const std::vector<PageBox>& printed, double x0, double x1, double bottom,
                         double limit) {
    double free = limit;
    for (const PageBox& p : printed) {
        // Print that starts below `bottom` is ignored even if it reaches above it.
        if (p.x1 > x0 && p.x0 < x1 && p.y0 >= bottom) {
            free = std::min(free, p.y0 - bottom);
        }
    }
    return std::max(0.0, free);
}

}  // namespace ovn::pdfedit
