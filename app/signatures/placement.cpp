/*
 * Chooses where a signature picture goes on a PDF page so that it avoids text, artwork and ink. A
 * search first builds a Survey: the signature's size, the boxes of text and objects, and grey
 * renderings made on demand. measure() scores a spot against these, and the searches either stop
 * at the nearest free row or rank their candidates. They work on the page as shown, with y counted
 * up from its foot, and convert SignatureSpot and Position results to user space at the end. The
 * annexure positions skip the survey and use fixed arithmetic.
 */
#include "app/signatures/placement.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "app/pdf/document.h"
#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "app/pdfedit/free_space.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"
#include "app/pdfedit/text_walker.h"
#include "app/signatures/placement_p.h"

namespace ovn::signatures {

using pdfedit::EditSession;
using pdfedit::PdfPage;

namespace detail {

// Builds a summed-area table: entry (r, c) is the number of dark pixels in the first r rows and c
// columns, so score() can count a rectangle with four lookups. The extra first row and column stay
// zero, which spares those lookups a border case. grey must hold width * height bytes without row
// padding.
VisualProbe::VisualProbe(int width, int height, int x_off, int y_off, int page_width,
                         int page_height, double scale, double page_height_pt,
                         const std::vector<unsigned char>& grey)
    : width_(width),
      height_(height),
      x_off_(x_off),
      y_off_(y_off),
      page_w_(page_width),
      page_h_(page_height),
      scale_(scale),
      page_height_(page_height_pt),
      sums_(static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1), 0) {
    const size_t stride = static_cast<size_t>(width) + 1;
    for (int y = 0; y < height; ++y) {
        long row = 0;
        const unsigned char* g = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        long* above = &sums_[static_cast<size_t>(y) * stride + 1];
        long* here = &sums_[(static_cast<size_t>(y) + 1) * stride + 1];
        for (int x = 0; x < width; ++x) {
            // A grey of 218 or more is not dark, so pale tints do not count. row holds this line's
            // count so far, and above adds the lines before it.
            row += g[x] < 218 ? 1 : 0;
            here[x] = above[x] + row;
        }
    }
}

// Turns a box in points, y up from the foot, into whole-page pixels, rows down from the top,
// rounded outwards and clamped to the page. With scale 2/3, H 842, pad 8 and a 100 by 50 box at
// (100, 20), the columns run from 61 (61.33) to 139 (138.67) and the rows from 509 to 554.
VisualProbe::Window VisualProbe::window(double x, double y, double w, double h, double pad) const {
    const double H = page_height_;
    auto clamp_to = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi)));
    };
    return Window{clamp_to(std::trunc((x - pad) * scale_), page_w_),
                  clamp_to(std::ceil((x + w + pad) * scale_), page_w_),
                  clamp_to(std::trunc(std::max(0.0, H - (y + h + pad)) * scale_), page_h_),
                  clamp_to(std::ceil(std::min(H, H - (y - pad)) * scale_), page_h_)};
}

bool VisualProbe::covers(double x, double y, double w, double h, double pad) const {
    const Window win = window(x, y, w, h, pad);
    // score() answers an empty window without any pixels; returning false here would make
    // probe_for() render the whole page for a spot that fails anyway.
    if (win.c1 <= win.c0 || win.r1 <= win.r0)
        return true;  // empty everywhere
    return win.c0 >= x_off_ && win.c1 <= x_off_ + width_ && win.r0 >= y_off_ &&
           win.r1 <= y_off_ + height_;
}

ProbeScore VisualProbe::score(double x, double y, double w, double h, double pad) const {
    const Window win = window(x, y, w, h, pad);
    // A window without area gets a score that fails both tests of visually_blank(), so it is never
    // taken as free.
    if (win.c1 <= win.c0 || win.r1 <= win.r0)
        return ProbeScore{1000000000L, 1.0};
    // Only the rendered part counts; callers ask covers() first.
    const int c0 = std::clamp(win.c0 - x_off_, 0, width_), c1 = std::clamp(win.c1 - x_off_, 0, width_);
    const int r0 = std::clamp(win.r0 - y_off_, 0, height_), r1 = std::clamp(win.r1 - y_off_, 0, height_);
    const size_t stride = static_cast<size_t>(width_) + 1;
    auto at = [&](int r, int c) {
        return sums_[static_cast<size_t>(r) * stride + static_cast<size_t>(c)];
    };
    // The parts above and left of the window are subtracted, and their shared corner, removed
    // twice, is added back.
    const long dark = c1 > c0 && r1 > r0 ? at(r1, c1) - at(r0, c1) - at(r1, c0) + at(r0, c0) : 0;
    // The ratio is taken over the full window, not just its rendered part, which is why covers()
    // has to hold first.
    const double cells =
        static_cast<double>(win.c1 - win.c0) * static_cast<double>(win.r1 - win.r0);
    return ProbeScore{dark, static_cast<double>(dark) / cells};
}

// Renders the page, or only its lowest `band` points when that is positive and less than the shown
// height. The result is empty when the page has no number in the document or MuPDF reports an
// error.
std::optional<VisualProbe> visual_signature_probe(EditSession& session, const PdfPage& page,
                                                  double dpi, double band) {
    fz_context* ctx = pdf::context();
    const double scale = std::max(0.35, dpi / 72.0);
    const ShownFrame frame = shown_frame(page);
    std::optional<VisualProbe> probe;
    try {
        // The page tree names its pages by reference; the engine holds the
        // resolved dictionary.
        const int num = pdf_obj_parent_num(ctx, page.obj);
        auto ref = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                             return pdf_new_indirect(c, session.document(), num, 0);
                                         }));
        pdf_obj* r = ref.get();
        const int number = pdf::call(ctx, [&](fz_context* c) {
            return pdf_lookup_page_number(c, session.document(), r);
        });
        if (number < 0)
            return std::nullopt;
        // The output document is MuPDF's own: its page is rendered as it
        // stands, overlays included, without a copy.
        pdf::Page loaded(ctx, pdf::own<pdf::PagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                         return reinterpret_cast<fz_page*>(
                                                             pdf_load_page(c, session.document(),
                                                                           number));
                                                     })));
        const auto z = static_cast<float>(scale);
        const fz_rect bounds = loaded.bounds();
        const fz_irect whole = fz_round_rect(fz_transform_rect(bounds, fz_scale(z, z)));
        // The rendered page has y growing downwards, so its foot is at bounds.y1 and the band is
        // cut by raising y0.
        fz_rect clip = bounds;
        if (band > 0 && band < frame.height)
            clip.y0 = static_cast<float>(bounds.y1 - band);
        pdf::PixmapPtr pix = pdf::render_page_clip(loaded, z, clip, pdf::ColorMode::Grey);
        const fz_pixmap* px = pix.get();
        std::vector<unsigned char> grey(static_cast<size_t>(px->w) * static_cast<size_t>(px->h));
        // Rows are copied one by one because a pixmap's stride may exceed its width, while
        // VisualProbe expects packed rows.
        for (int y = 0; y < px->h; ++y)
            std::copy(px->samples + static_cast<ptrdiff_t>(y) * px->stride,
                      px->samples + static_cast<ptrdiff_t>(y) * px->stride + px->w,
                      grey.begin() + static_cast<ptrdiff_t>(y) * px->w);
        // Offsets are measured from the rounded bounds of the whole page, so a band and a full
        // rendering share one pixel grid and window() serves both.
        probe.emplace(px->w, px->h, px->x - whole.x0, px->y - whole.y0, whole.x1 - whole.x0,
                      whole.y1 - whole.y0, scale, frame.height, grey);
    } catch (const pdf::PdfError&) {
        probe.reset();
    }
    // Pictures decoded for the rendering stay in MuPDF's store, whose size
    // limit bounds them; emptying it after each page would also drop the
    // fonts every next page needs again.
    return probe;
}

std::vector<OccupiedBox> text_boxes(EditSession& session, const PdfPage& page,
                                    const ShownFrame& frame) {
    const double W = frame.width, H = frame.height;
    std::vector<OccupiedBox> out;
    const pdfedit::WalkResult walk = pdfedit::walk_text(session, page);
    for (const auto& run : walk.runs) {
        const std::string text = norm(run.text);
        if (text.empty())
            continue;
        const pdfedit::Placement pl = pdfedit::cm_place(run.ctm, run.tm, run.font_size, 10);
        const double s = pl.size;
        // The width is only an estimate, so it is held to the page width, and to at least 8 points
        // so that a tiny run still blocks some space.
        const double tw = std::max(8.0, std::min(W, pdfedit::approx_text_width(text, s)));
        // The run's baseline direction and its upright side on the shown page.
        const fz_matrix to_shown = fz_concat(run.ctm, frame.user_to_shown);
        fz_point along = fz_transform_vector(fz_make_point(1, 0), to_shown);
        const double len = std::hypot(along.x, along.y);
        double dx = 1, dy = 0;
        // A degenerate matrix gives no direction; the run is then taken as horizontal instead of
        // dividing by zero.
        if (len > 1e-9) {
            dx = along.x / len;
            dy = along.y / len;
        }
        const fz_point o = fz_transform_point(
            fz_make_point(static_cast<float>(pl.x), static_cast<float>(pl.y)), frame.user_to_shown);
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        // Encloses the four corners of the run's rectangle, slanted or not, in an upright box. For
        // a level run of size 10 and width 100 at (72, 700), a is -5 or 105 and b is -9 or 17,
        // which gives x 67 to 177 and y 691 to 717.
        for (double a : {-5.0, tw + 5}) {
            for (double b : {-0.40 * s - 5, 1.20 * s + 5}) {
                // Along the baseline by a, across it (to the upright side) by b.
                const double px = o.x + a * dx - b * dy;
                const double py = o.y + a * dy + b * dx;
                x0 = std::min(x0, px);
                y0 = std::min(y0, py);
                x1 = std::max(x1, px);
                y1 = std::max(y1, py);
            }
        }
        // Clipping can leave a run outside the page with x1 below x0; overlap_area() skips such a
        // box because the shared width is not positive.
        out.push_back(OccupiedBox{std::max(0.0, x0), std::max(0.0, y0), std::min(W, x1),
                                  std::min(H, y1)});
    }
    return out;
}

}  // namespace detail

namespace {

using detail::ProbeScore;
using detail::VisualProbe;

constexpr double FOOTER_Y = STANDARD_SIGNATURE_BOTTOM_MARGIN - COMMON_SIGNATURE_DOWN_PT;

// Unlike std::clamp this is defined when hi is below lo, and then gives lo: clamped(5, 14, 10) is
// 14. A signature too wide for the page so lands on the left margin.
double clamped(double v, double lo, double hi) {
    return std::max(lo, std::min(v, hi));
}

// Boxes that overlap each other are counted in full each, so the sum can exceed the window's own
// area; it serves for ranking and for the near-zero test.
double overlap_area(double x0, double y0, double x1, double y1,
                    const std::vector<OccupiedBox>& boxes) {
    double total = 0;
    for (const auto& b : boxes) {
        const double w = std::min(x1, b.x1) - std::max(x0, b.x0);
        const double h = std::min(y1, b.y1) - std::max(y0, b.y0);
        if (w > 0 && h > 0)
            total += w * h;
    }
    return total;
}

// The lowest part of the page the family spots lie in: rendered first, the
// whole page only when the search must leave it.
constexpr double PROBE_BAND = 200;

// What the search knows of one page.
struct Survey {
    // Borrowed, not owned: the session must outlive the survey, because probe_for() renders
    // through it later.
    EditSession* session = nullptr;
    PdfPage page;
    ShownFrame frame;
    double w = 0, h = 0;
    std::vector<OccupiedBox> boxes;
    std::optional<VisualProbe> band;
    std::optional<VisualProbe> whole;
    // Set before rendering, so a page that fails to render is not tried again for the next
    // candidate.
    bool band_tried = false, whole_tried = false;

    // The probe that sees the window, rendered on first need; null when the
    // page cannot be rendered.
    const VisualProbe* probe_for(double x, double y) {
        if (!band_tried) {
            band_tried = true;
            band = detail::visual_signature_probe(*session, page, 48, PROBE_BAND);
        }
        // The band serves while the window and its 8 point margin stay inside it: for a height of
        // 50, up to a y of about 142, as 142 + 50 + 8 = 200. Beyond that the whole page is
        // rendered, once.
        if (band && band->covers(x, y, w, h, 8))
            return &*band;
        if (!whole_tried) {
            whole_tried = true;
            whole = detail::visual_signature_probe(*session, page, 48);
        }
        return whole ? &*whole : nullptr;
    }
};

// Collects the boxes once per search, as they do not depend on the candidate. The 7 points added
// to objects here and the 7 in measure() keep a free spot about 14 points from an object; text
// boxes carry 5 of their own, which makes 12.
Survey survey(EditSession& session, const PdfPage& page, const SignatureAsset& sig) {
    Survey s;
    s.session = &session;
    s.page = page;
    s.frame = shown_frame(page);
    const SignatureSize size = signature_size(sig);
    s.w = size.width;
    s.h = size.height;
    s.boxes = detail::text_boxes(session, page, s.frame);
    const auto objects = occupied_object_boxes(session, page, 7);
    s.boxes.insert(s.boxes.end(), objects.begin(), objects.end());
    return s;
}

struct Candidate {
    double x = 0, y = 0;
    double overlap = 0;
    ProbeScore ink;
};

// Scores the signature with its lower left corner at (x, y). The ink margin of 8 must not exceed
// the one probe_for() checks, or part of the window could lie outside the rendering.
Candidate measure(Survey& s, double x, double y) {
    Candidate c{x, y, overlap_area(x - 7, y - 7, x + s.w + 7, y + s.h + 7, s.boxes), {}};
    if (const VisualProbe* probe = s.probe_for(x, y))
        c.ink = probe->score(x, y, s.w, s.h, 8);
    return c;
}

// Either limit is enough. Up to 12,000 cells the count of 18 is the looser one; above that the
// ratio takes over, since 0.0015 of 12,000 is 18.
bool visually_blank(const ProbeScore& p) {
    return p.dark <= 18 || p.ratio <= 0.0015;
}

bool is_free(const Candidate& c) {
    return c.overlap <= 0.01 && visually_blank(c.ink);
}

// x values: the preferred ones first, then a scan of the band.
std::vector<double> x_candidates(const std::vector<double>& preferred, double margin,
                                 double right, double step, double min_distance) {
    // The first preferred value is always kept, as nothing precedes it, so a caller that passes
    // one gets a non-empty list even on a page too narrow for the scan.
    std::vector<double> xs;
    auto far_from_all = [&](double v, double d) {
        return std::all_of(xs.begin(), xs.end(), [&](double u) { return std::fabs(u - v) > d; });
    };
    for (double v : preferred)
        if (far_from_all(v, 2))
            xs.push_back(v);
    // With margin 14 and step 18 the scan offers 14, 32, 50 and so on; at min_distance 12, a
    // preferred 40 removes 32 and 50, which are 8 and 10 away.
    for (double x = margin; x <= right + 1; x += step)
        if (far_from_all(x, min_distance))
            xs.push_back(x);
    return xs;
}

// Searches one row at footer height and returns its best x even if nothing there is free, so a
// caller that needs a free spot has to measure the result. Keys compare from the left: least box
// overlap, then ink ratio, then dark pixels, then distance from the preferred x. A tie keeps the
// earlier candidate.
detail::FooterPlacement footer_search(Survey& s) {
    const double W = s.frame.width, H = s.frame.height, w = s.w, h = s.h;
    const double margin = 14;
    const double y = std::max(0.0, std::min(FOOTER_Y, H - h - margin));
    const double preferred = clamped((W - w) / 2 + COMMON_SIGNATURE_RIGHT_PT, margin, W - w - margin);
    const auto xs = x_candidates({preferred, std::max(margin, W - w - margin),
                                  std::max(margin, (W - w) / 2), margin},
                                 margin, W - w - margin, 18, 12);
    std::optional<std::tuple<double, double, long, double>> best;
    double best_x = xs.front();
    for (double x : xs) {
        const Candidate c = measure(s, x, y);
        const auto key = std::make_tuple(c.overlap, c.ink.ratio, c.ink.dark, std::fabs(x - preferred));
        if (!best || key < *best) {
            best = key;
            best_x = x;
        }
    }
    return detail::FooterPlacement{best_x, y, w};
}

// The free spot nearest to (fx, fy) on the whole shown page, nearest in
// height first: a signature belongs near the foot. Rows below `floor` are
// not tried.
std::optional<Candidate> nearest_free_spot(Survey& s, double fx, double fy, double floor = 0) {
    const double W = s.frame.width, H = s.frame.height, w = s.w, h = s.h;
    const double margin = 14;
    const auto xs = x_candidates({fx}, margin, W - w - margin, 18, 12);
    // fy is tried first, and scan rows within 2 points of it are dropped. With fy 20 and rows 8,
    // 18, 28 and 38, row 18 goes and the sorted order is 20, 28, 8, 38.
    std::vector<double> ys{fy};
    for (double y = std::max(floor, std::max(0.0, std::min(8.0, H - h))); y <= H - h - 8 + 0.001;
         y += 10)
        if (std::fabs(y - fy) > 2)
            ys.push_back(y);
    // Rows nearest in height first: the first row with a free spot holds
    // the answer, and the rows above it need not be read (nor rendered).
    std::stable_sort(ys.begin(), ys.end(),
                     [&](double a, double b) { return std::fabs(a - fy) < std::fabs(b - fy); });
    for (double y : ys) {
        std::optional<Candidate> best;
        // The whole row is read before choosing, because the columns after fx run from left to
        // right and not by distance from it.
        for (double x : xs) {
            if (x < 0 || x + w > W)
                continue;
            const Candidate c = measure(s, x, y);
            if (is_free(c) && (!best || std::fabs(x - fx) < std::fabs(best->x - fx)))
                best = c;
        }
        if (best)
            return best;
    }
    return std::nullopt;
}

SignatureSpot to_spot(const Survey& s, const Candidate& c, bool moved) {
    SignatureSpot spot;
    spot.shown_x = c.x;
    spot.shown_y = c.y;
    spot.width = s.w;
    spot.height = s.h;
    spot.overlap = c.overlap;
    spot.ink_ratio = c.ink.ratio;
    // Worked out from the candidate itself, so a family's own spot that is kept for lack of a
    // better one reports false.
    spot.free = is_free(c);
    spot.moved = moved;
    // MuPDF points hold floats, so 12.3 would come back as about 12.3000002; the 0.001 tolerance
    // below tells such rounding from a real shift of the frame.
    const fz_point u = fz_transform_point(
        fz_make_point(static_cast<float>(c.x), static_cast<float>(c.y)), s.frame.shown_to_user);
    // Unturned pages whose box starts at 0 0 keep the exact numbers.
    const bool plain = s.frame.rotation == 0 && std::fabs(u.x - c.x) < 1e-3 &&
                       std::fabs(u.y - c.y) < 1e-3;
    spot.x = plain ? c.x : u.x;
    spot.y = plain ? c.y : u.y;
    return spot;
}

Position user_position(const ShownFrame& f, double x, double y) {
    const fz_point u =
        fz_transform_point(fz_make_point(static_cast<float>(x), static_cast<float>(y)), f.shown_to_user);
    if (f.rotation == 0 && std::fabs(u.x - x) < 1e-3 && std::fabs(u.y - y) < 1e-3)
        return Position{x, y};
    return Position{u.x, u.y};
}

}  // namespace

namespace detail {

FooterPlacement smart_signature_placement(EditSession& session, const PdfPage& page,
                                          const SignatureAsset& sig) {
    Survey s = survey(session, page, sig);
    return footer_search(s);
}

}  // namespace detail

// Gives padded boxes, in shown coordinates and not clipped to the page, for its pictures and
// drawings. The result is empty when the page cannot be measured; a search then relies on the text
// boxes and the probe.
std::vector<OccupiedBox> occupied_object_boxes(EditSession& session, const PdfPage& page,
                                               double pad) {
    std::vector<OccupiedBox> out;
    pdfedit::MeasuredPage* mp = session.measured_page(page);
    if (!mp)
        return out;
    const ShownFrame frame = shown_frame(page);
    const double Hm = mp->height();
    // A 595 by 842 page has 500,990 square points, so a picture of 500 by 600 is past the half and
    // gets no box.
    const double page_area = frame.width * frame.height;
    auto add = [&](const std::vector<fz_rect>& rects) {
        for (const fz_rect& r : rects) {
            // Thin rules and specks get no box, but a probe still counts their dark pixels.
            if (r.x1 - r.x0 < 3 || r.y1 - r.y0 < 3)
                continue;
            // A scan or a background under the whole page, or a frame
            // round it, would leave no spot free; the probe sees where
            // its ink really is.
            if (static_cast<double>(r.x1 - r.x0) * (r.y1 - r.y0) > 0.5 * page_area)
                continue;
            // Measured frame to user space (y = H - y), then to the shown page.
            const fz_rect user = fz_make_rect(r.x0, static_cast<float>(Hm - r.y1), r.x1,
                                              static_cast<float>(Hm - r.y0));
            // With Hm 842, a picture from 100 to 150 below the top lies at 692 to 742 in user
            // space. The transform then gives an upright box on a turned page too.
            const fz_rect shown = fz_transform_rect(user, frame.user_to_shown);
            out.push_back(OccupiedBox{shown.x0 - pad, shown.y0 - pad, shown.x1 + pad,
                                      shown.y1 + pad});
        }
    };
    // Each source on its own: one that fails leaves the others.
    try {
        const pdf::PageObjects& objects = mp->objects();
        add(objects.images);
        add(objects.drawings);
    } catch (const pdf::PdfError&) {
    }
    return out;
}

// Starts from the family's own spot and leaves it only when it is not free. If the page has no
// free spot at all, the own one comes back with moved and free both false, so a caller must read
// free to know.
SignatureSpot choose_signature_spot(EditSession& session, const PdfPage& page,
                                    const SignatureAsset& sig, SignatureFamily family) {
    Survey s = survey(session, page, sig);
    const double W = s.frame.width, H = s.frame.height, w = s.w, h = s.h;
    double fx = 0, fy = 0;
    switch (family) {
        case SignatureFamily::Ordinary: {
            const auto f = footer_search(s);
            fx = f.x;
            fy = f.y;
            break;
        }
        case SignatureFamily::Published:
            // A page 595 wide gives x 95.2; y is 28 unless the page is too short to leave 20
            // points above the signature.
            fx = clamped(0.16 * W, 20, W - w - 20);
            fy = std::max(8.0, std::min(28.0, H - h - 20));
            break;
        case SignatureFamily::Cover: {
            const auto f = footer_search(s);
            fx = f.x;
            fy = std::min(H - h - 8, f.y + RFP_COVER_SIGNATURE_RAISE_PT);
            break;
        }
    }
    // The cover's x was chosen for the lower footer row, so the final spot has to be measured
    // afresh.
    const Candidate own = measure(s, fx, fy);
    if (is_free(own))
        return to_spot(s, own, false);
    if (auto elsewhere = nearest_free_spot(s, fx, fy))
        return to_spot(s, *elsewhere, true);
    return to_spot(s, own, false);
}

// at, floor and the result are in user space, while the survey works on the shown page. A tight
// fit near the point is tried first, then the point with the usual margins, then the nearest free
// spot; no value means that all three failed.
std::optional<Position> free_signature_position_near(EditSession& session, const PdfPage& page,
                                                     const SignatureAsset& sig, Position at,
                                                     double floor) {
    Survey s = survey(session, page, sig);
    const fz_point shown = fz_transform_point(
        fz_make_point(static_cast<float>(at.x), static_cast<float>(at.y)), s.frame.user_to_shown);
    const fz_point floor_pt = fz_transform_point(
        fz_make_point(static_cast<float>(at.x), static_cast<float>(floor)), s.frame.user_to_shown);
    // The floor is a user-space height, which matches a shown height only on an unturned page; on
    // a turned one it is dropped to 0.
    const double shown_floor = s.frame.rotation == 0 ? floor_pt.y : 0;
    // The form's own spot may touch its caption: free when no printed word,
    // rule, picture or ink lies under the picture. Tried where the form puts
    // it, then a little higher (over the caption it signs), then lower.
    const std::vector<pdfedit::PageBox> printed = pdfedit::printed_boxes(session, page);
    // Tests without any margin. Only unturned pages qualify, since there a shift of dy is the same
    // in both frames and at.y + dy can stand for the box in user space. Without a probe the
    // printed boxes alone decide.
    auto tight_free = [&](double dy) {
        const double y = shown.y + dy;
        if (y < shown_floor || s.frame.rotation != 0 || y + s.h > s.frame.height)
            return false;
        const VisualProbe* probe = s.probe_for(shown.x, y);
        const bool no_ink = !probe || visually_blank(probe->score(shown.x, y, s.w, s.h, 0));
        return no_ink && pdfedit::box_is_free(printed, {at.x, at.y + dy, at.x + s.w, at.y + dy + s.h}, 0);
    };
    // The order is the preference: 0, then 2 to 60 upwards, then -2 to -24 downwards, at most 43
    // tries.
    std::vector<double> shifts{0};
    for (double d = 2; d <= 60; d += 2)
        shifts.push_back(d);
    for (double d = -2; d >= -24; d -= 2)
        shifts.push_back(d);
    for (double dy : shifts)
        if (tight_free(dy))
            return Position{at.x, at.y + dy};
    // For a turned page this is the first real test, as the tight one refuses it.
    if (shown.y >= shown_floor && is_free(measure(s, shown.x, shown.y)))
        return at;
    // The start is lifted to the floor because nearest_free_spot() tries its starting row without
    // checking it against the floor.
    if (auto elsewhere = nearest_free_spot(s, shown.x, std::max<double>(shown.y, shown_floor),
                                           shown_floor)) {
        return user_position(s.frame, elsewhere->x, elsewhere->y);
    }
    return std::nullopt;
}

// Without a picture nothing is drawn and the result is false. Otherwise the chosen spot is used
// even when it is not free.
bool add_small_initial(EditSession& session, const PdfPage& page, const SignatureAsset* sig) {
    if (!sig)
        return false;
    const SignatureSpot spot = choose_signature_spot(session, page, *sig, SignatureFamily::Ordinary);
    return add_signature(session, page, sig, spot.x, spot.y);
}

// Ranks all candidates in the lower part of the page instead of stopping at the first free one. A
// spot clear of boxes but inked is still accepted; there is no value when no row fits under top or
// when every candidate overlaps a box.
std::optional<Position> smart_signature_position(EditSession& session, const PdfPage& page,
                                                 const SignatureAsset& sig) {
    Survey s = survey(session, page, sig);
    const double W = s.frame.width, H = s.frame.height, w = s.w, h = s.h;
    const double margin = 18;
    const double preferred = clamped((W - w) / 2 + COMMON_SIGNATURE_RIGHT_PT, margin, W - w - margin);
    const auto xs = x_candidates({preferred, std::max(margin, W - w - margin),
                                  clamped((W - w) / 2, margin, W - w - margin), margin},
                                 margin, W - w - margin, 24, 16);
    const double base = std::max(0.0, std::min(FOOTER_Y, H - h - margin));
    // At H 842, 0.45 * H is 378.9, so 360 applies and a signature 50 high stands no higher than y
    // 310.
    const double top = std::min(0.45 * H, 360.0);
    using Key = std::tuple<int, double, double, long, double, double, size_t, size_t>;
    std::optional<Key> best;
    Position best_pos;
    size_t row = 0;
    for (double y = base; y + h <= top; y += 10, ++row) {
        for (size_t col = 0; col < xs.size(); ++col) {
            const Candidate c = measure(s, xs[col], y);
            const bool geometric = c.overlap <= 0.01;
            const int cls = geometric ? (visually_blank(c.ink) ? 0 : 1) : 2;
            const Key key{cls, c.overlap, c.ink.ratio, c.ink.dark, std::fabs(y - base),
                          std::fabs(xs[col] - preferred), row, col};
            if (!best || key < *best) {
                best = key;
                best_pos = Position{xs[col], y};
            }
        }
    }
    if (!best || std::get<0>(*best) == 2)
        return std::nullopt;
    return user_position(s.frame, best_pos.x, best_pos.y);
}

// Reads nothing printed on the page and so needs no session: the place follows from the page and
// signature sizes alone, kept 18 points inside the sides.
Position annexure_declaration_signature_position(const PdfPage& page, const SignatureAsset& sig) {
    const ShownFrame f = shown_frame(page);
    const SignatureSize size = signature_size(sig);
    const double W = f.width, H = f.height, w = size.width, h = size.height;
    return user_position(f, clamped((W - w) / 2 + COMMON_SIGNATURE_RIGHT_PT, 18, W - w - 18),
                         std::max(0.0, std::min(FOOTER_Y, H - h - 18)));
}

// Delegates, so a change to the declaration's position moves this one too.
Position annexure_ix_signature_position(const PdfPage& page, const SignatureAsset& sig) {
    return annexure_declaration_signature_position(page, sig);
}

// Passes on only the user-space coordinates; a caller that must know whether the spot is free or
// was moved needs choose_signature_spot() itself.
Position published_page_signature_position(EditSession& session, const PdfPage& page,
                                           const SignatureAsset& sig) {
    const SignatureSpot s = choose_signature_spot(session, page, sig, SignatureFamily::Published);
    return Position{s.x, s.y};
}

// Drops the same flags; the footer spot is already raised when it is tested, so the search for a
// free one starts from the raised height.
Position rfp_cover_signature_position(EditSession& session, const PdfPage& page,
                                      const SignatureAsset& sig) {
    const SignatureSpot s = choose_signature_spot(session, page, sig, SignatureFamily::Cover);
    return Position{s.x, s.y};
}

}  // namespace ovn::signatures
