/*
 * Reads one page through MuPDF into positions that other code can measure against: text spans,
 * words, phrase hits, lines and boxes, and page objects. The constructor fixes a frame with y
 * running down and, for a PDF page, rotation taken out; later runs of the page use it, so their
 * coordinates agree. Spans, words, drawings and objects are built on first use and kept, so a
 * later change to the page does not show up in them. words() and search() read the text page that
 * spans() builds, while drawings() gets its items from path callbacks.
 */
#include "app/pdfedit/measured_page.h"

#include <cmath>
#include <cstring>
#include <map>

#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "app/pdf/work_budget.h"
#include "app/pdfedit/text_util.h"
#include "app/pdfedit/text_walker.h"

namespace ovn::pdfedit {

namespace {

bool has_line_end_hyphen(const fz_stext_page* page) {
    for (const fz_stext_block* b = page->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            if (l->last_char && (l->last_char->c == '-' || l->last_char->c == 0xAD))
                return true;
        }
    }
    return false;
}

std::string clean_font_name(const char* name) {
    if (!name) {
        return {};
    }
    // Six characters before the plus are taken as a subset tag: "ABCDEF+Serif" becomes "Serif",
    // while "AB+Serif" stays whole.
    const char* plus = std::strchr(name, '+');
    if (plus && plus - name == 6) {
        name = plus + 1;
    }
    return name;
}

// Path collection: segments and rectangles of every filled or stroked path.
struct PathWalk {
    std::vector<DrawingItem>* out;
    bool filled;
    fz_matrix ctm;
    fz_point start{}, cur{};
    std::vector<fz_point> pts;  // points of the current subpath (user frame)
    bool closed = false;
};

// Turns the collected points into one Rect or into lines, and empties them. The closed flag must
// still describe this subpath at the call, which is why pw_moveto flushes before it clears the
// flag.
void flush_subpath(PathWalk* w) {
    auto& p = w->pts;
    // m l l l h (or back to the start) drawing an axis-aligned box is a rectangle.
    if (p.size() >= 4 && p.size() <= 5) {
        const bool back = p.size() == 5 && std::fabs(p[4].x - p[0].x) < 0.01f &&
                          std::fabs(p[4].y - p[0].y) < 0.01f;
        if ((p.size() == 4 && w->closed) || back) {
            bool axis = true;
            for (size_t i = 0; i < 4; ++i) {
                const fz_point& a = p[i];
                const fz_point& b = p[(i + 1) % 4];
                // A side is upright or level when its x or its y stays the same. A box turned by
                // the matrix fails here and goes out as four lines.
                if (std::fabs(a.x - b.x) > 0.01f && std::fabs(a.y - b.y) > 0.01f) {
                    axis = false;
                }
            }
            if (axis) {
                fz_rect r = fz_empty_rect;
                for (size_t i = 0; i < 4; ++i) {
                    r = fz_include_point_in_rect(r, p[i]);
                }
                DrawingItem item;
                item.kind = DrawingItem::Rect;
                item.rect = r;
                item.filled = w->filled;
                w->out->push_back(item);
                p.clear();
                return;
            }
        }
    }
    // Starts at 1, so a subpath of a lone point, such as a bare moveto, yields nothing.
    for (size_t i = 1; i < p.size(); ++i) {
        DrawingItem item;
        item.a = p[i - 1];
        item.b = p[i];
        item.filled = w->filled;
        w->out->push_back(item);
    }
    // Adds the closing side when the path has not come back to its start by itself: a closed
    // triangle has three points, which give two lines in the loop and the third here.
    if (w->closed && p.size() > 2 &&
        (std::fabs(p.back().x - p.front().x) > 0.01f ||
         std::fabs(p.back().y - p.front().y) > 0.01f)) {
        DrawingItem item;
        item.a = p.back();
        item.b = p.front();
        item.filled = w->filled;
        w->out->push_back(item);
    }
    p.clear();
}

void pw_moveto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<PathWalk*>(arg);
    flush_subpath(w);
    w->closed = false;
    w->cur = w->start = fz_transform_point(fz_make_point(x, y), w->ctm);
    w->pts.push_back(w->cur);
}
void pw_lineto(fz_context*, void* arg, float x, float y) {
    auto* w = static_cast<PathWalk*>(arg);
    w->cur = fz_transform_point(fz_make_point(x, y), w->ctm);
    // After a closepath the points are empty, and a PDF path goes on from the start of the subpath
    // just closed.
    if (w->pts.empty()) {
        w->pts.push_back(w->start);
    }
    w->pts.push_back(w->cur);
}
void pw_curveto(fz_context*, void* arg, float, float, float, float, float x3, float y3) {
    auto* w = static_cast<PathWalk*>(arg);
    // Curves are not recorded. The straight run before one is flushed, and a new run begins at its
    // end point.
    flush_subpath(w);
    w->closed = false;
    w->cur = fz_transform_point(fz_make_point(x3, y3), w->ctm);
    w->pts.push_back(w->cur);
}
void pw_closepath(fz_context*, void* arg) {
    auto* w = static_cast<PathWalk*>(arg);
    w->closed = true;
    flush_subpath(w);
    w->closed = false;
    w->cur = w->start;
}
void pw_rectto(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
    auto* w = static_cast<PathWalk*>(arg);
    flush_subpath(w);
    const fz_point p[4] = {fz_transform_point(fz_make_point(x0, y0), w->ctm),
                           fz_transform_point(fz_make_point(x1, y0), w->ctm),
                           fz_transform_point(fz_make_point(x1, y1), w->ctm),
                           fz_transform_point(fz_make_point(x0, y1), w->ctm)};
    w->pts.assign(p, p + 4);
    // Going through flush_subpath keeps a rectangle that the matrix has rotated from being stored
    // as an upright box.
    w->closed = true;
    flush_subpath(w);
    w->closed = false;
    w->cur = w->start = p[0];
}

struct PathDevice {
    fz_device super;
    std::vector<DrawingItem>* out;
};

void collect_path(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm,
                  bool filled) {
    // The three empty slots are optional curve forms, which MuPDF then passes on as plain curves
    // through pw_curveto.
    static const fz_path_walker walker = {pw_moveto, pw_lineto, pw_curveto, pw_closepath,
                                          nullptr,   nullptr,   nullptr,    pw_rectto};
    PathWalk w{reinterpret_cast<PathDevice*>(dev)->out, filled, ctm, {}, {}, {}, false};
    fz_walk_path(ctx, path, &walker, &w);
    // No event follows the last subpath, so one left open is written out here.
    flush_subpath(&w);
}

// A path both filled and stroked arrives through both callbacks and gives its items twice, once
// with filled set, so readers of drawings() have to cope with duplicates.
void pd_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm,
                  fz_colorspace*, const float*, float, fz_color_params) {
    collect_path(ctx, dev, path, ctm, true);
}
void pd_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state*,
                    fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    collect_path(ctx, dev, path, ctm, false);
}

}  // namespace

MeasuredPage::MeasuredPage(fz_document* doc, int page_number) {
    fz_context* ctx = pdf::context();
    fz_matrix frame = fz_identity;
    fz_rect bounds{};
    double height = 0;
    page_ = pdf::own<pdf::PagePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return fz_load_page(c, doc, page_number); }));
    // Takes a reference of its own, so the caller may drop the document while this object is in
    // use.
    doc_ = pdf::own<pdf::DocumentPtr>(ctx, fz_keep_document(ctx, doc));
    fz_page* page = page_.get();
    pdf::call(ctx, [&](fz_context* c) {
        pdf_page* pp = pdf_page_from_fz_page(c, page);
        if (pp) {
            fz_rect media;
            fz_matrix page_ctm;
            pdf_page_transform(c, pp, &media, &page_ctm);
            fz_rect box = pdf_to_rect(c, pdf_dict_get_inheritable(c, pp->obj, PDF_NAME(MediaBox)));
            // A missing or empty MediaBox falls back to the box MuPDF uses.
            if (fz_is_empty_rect(box)) {
                box = media;
            }
            height = box.y1 - box.y0;
            const fz_matrix flip = fz_make_matrix(1, 0, 0, -1, 0, static_cast<float>(height));
            // Inverting the page transform takes out rotation and crop offset, and the flip then
            // turns y into height - y. A page with Rotate 90 is thus measured as if unrotated, and
            // with height 842 a point at y 800 lands at 42.
            frame = fz_concat(fz_invert_matrix(page_ctm), flip);
            bounds = fz_transform_rect(box, flip);
        } else {
            bounds = fz_bound_page(c, page);
            height = bounds.y1 - bounds.y0;
        }
    });
    frame_ = frame;
    bounds_ = bounds;
    height_ = height;
}

void MeasuredPage::run_device(fz_device* dev) {
    fz_context* ctx = pdf::context();
    pdf::run_page(ctx, page_.get(), dev, frame_);
    // Closing lets the device finish what it still holds, so results are to be read after this
    // call.
    pdf::call(ctx, [&](fz_context* c) { fz_close_device(c, dev); });
}

pdf::StextPagePtr MeasuredPage::build_stext(int flags) {
    fz_context* ctx = pdf::context();
    auto stext = pdf::own<pdf::StextPagePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_stext_page(c, bounds_); }));
    fz_stext_options options{};
    options.flags = flags;
    fz_stext_page* raw = stext.get();
    // Declared after stext, so the device is dropped before the page it writes to.
    auto dev = pdf::own<pdf::DevicePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return fz_new_stext_device(c, raw, &options); }));
    run_device(dev.get());
    return stext;
}

const std::vector<MeasuredSpan>& MeasuredPage::spans() {
    if (spans_) {
        return *spans_;
    }
    if (!text_) {
        text_ = build_stext(FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE |
                            FZ_STEXT_MEDIABOX_CLIP);
    }
    fz_context* ctx = pdf::context();
    std::vector<MeasuredSpan> out;
    for (fz_stext_block* b = text_.get()->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            MeasuredSpan* span = nullptr;
            const fz_font* font = nullptr;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                // A span breaks at a change of font, size or baseline. Size is compared with the
                // last character but the baseline with the first, so a slow drift cannot add up to
                // half a point or more.
                const bool same = span && ch->font == font &&
                                  std::fabs(ch->size - span->chars.back().size) < 0.01f &&
                                  std::fabs(ch->origin.y - span->chars.front().origin.y) < 0.5f;
                if (!same) {
                    out.emplace_back();
                    span = &out.back();
                    span->line_box = l->bbox;
                    font = ch->font;
                }
                MeasuredChar mc;
                mc.c = static_cast<char32_t>(ch->c);
                mc.box = fz_rect_from_quad(ch->quad);
                mc.origin = ch->origin;
                mc.size = ch->size;
                // The first character of a span carries the font name for the others, which leave
                // theirs unset.
                if (span->chars.empty()) {
                    mc.font = clean_font_name(fz_font_name(ctx, ch->font));
                }
                span->chars.push_back(std::move(mc));
            }
        }
    }
    spans_ = std::move(out);
    return *spans_;
}

const std::vector<MeasuredWord>& MeasuredPage::words() {
    if (words_) {
        return *words_;
    }
    // Called for its side effect: it builds text_, which is read below.
    spans();
    std::vector<MeasuredWord> out;
    for (fz_stext_block* b = text_.get()->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT) {
            continue;
        }
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            MeasuredWord word;
            bool open = false;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                if (is_white_space(static_cast<char32_t>(ch->c))) {
                    if (open) {
                        out.push_back(std::move(word));
                        word = MeasuredWord{};
                        open = false;
                    }
                    continue;
                }
                // White space and line ends split words; a change of font inside one does not.
                append_utf8(word.text, static_cast<char32_t>(ch->c));
                const fz_rect r = fz_rect_from_quad(ch->quad);
                word.box = open ? fz_union_rect(word.box, r) : r;
                open = true;
            }
            if (open) {
                out.push_back(std::move(word));
            }
        }
    }
    words_ = std::move(out);
    return *words_;
}

std::vector<fz_rect> MeasuredPage::search(const std::string& needle) {
    fz_context* ctx = pdf::context();
    std::vector<fz_rect> out;
    if (needle.empty()) {
        return out;
    }
    constexpr int MAX_HITS = 512;
    // At most 512 quads come back. marks would tell which quads belong to one hit; it is not read
    // here, so a hit that runs over two lines gives two rectangles.
    std::vector<fz_quad> quads(MAX_HITS);
    std::vector<int> marks(MAX_HITS);
    auto run = [&](fz_stext_page* page) {
        const char* n = needle.c_str();
        fz_quad* q = quads.data();
        int* m = marks.data();
        return pdf::call(
            ctx, [&](fz_context* c) { return fz_search_stext_page(c, page, n, m, q, MAX_HITS); });
    };
    // The plain text first: MuPDF 1.21's dehyphenating extraction leaks a
    // reference to the embedded font of every hyphen it joins, so it is only
    // built for a page that has a line ending in a hyphen and only when the
    // phrase was not found without it. A hit is at the same characters either way.
    spans();
    int count = run(text_.get());
    if (count == 0 && has_line_end_hyphen(text_.get())) {
        try {
            if (!search_text_) {
                search_text_ =
                    build_stext(FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE |
                                FZ_STEXT_MEDIABOX_CLIP | FZ_STEXT_DEHYPHENATE);
            }
            count = run(search_text_.get());
        } catch (const pdf::PdfError&) {
            // A failed dehyphenated pass counts as not found.
            count = 0;
        }
    }
    for (int i = 0; i < count; ++i) {
        out.push_back(fz_rect_from_quad(quads[static_cast<size_t>(i)]));
    }
    return out;
}

const std::vector<DrawingItem>& MeasuredPage::drawings() {
    if (drawings_) {
        return *drawings_;
    }
    fz_context* ctx = pdf::context();
    std::vector<DrawingItem> out;
    auto dev = pdf::own<pdf::DevicePtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) {
            auto* d = reinterpret_cast<PathDevice*>(fz_new_device_of_size(c, sizeof(PathDevice)));
            return &d->super;
        }));
    auto* pd = reinterpret_cast<PathDevice*>(dev.get());
    pd->out = &out;
    // MuPDF skips callbacks left unset, so text, images and clips leave no items.
    pd->super.fill_path = pd_fill_path;
    pd->super.stroke_path = pd_stroke_path;
    run_device(dev.get());
    // The device still points to out, but it has been closed and writes no more.
    drawings_ = std::move(out);
    return *drawings_;
}

const pdf::PageObjects& MeasuredPage::objects() {
    if (!objects_) {
        objects_ = pdf::page_objects(pdf::context(), page_.get(), frame_);
    }
    return *objects_;
}

pdf::PixmapPtr MeasuredPage::render(float zoom) {
    // Zoom comes after the frame, so a point measured at (100, 50) goes to (200, 100) for zoom 2.
    // The result is not cached.
    return pdf::render_page(pdf::context(), page_.get(), fz_concat(frame_, fz_scale(zoom, zoom)));
}

}  // namespace ovn::pdfedit
