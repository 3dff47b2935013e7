/*
 * Replays a page's content through MuPDF's interpreter into a small device that turns drawn glyphs
 * into text runs with position, font and character offsets. The page's font dictionaries are
 * loaded first, so that a font pointer seen while drawing leads back to its /Widths. The device
 * then keeps one open run between callbacks and decides, glyph by glyph, whether to extend it,
 * insert a space or begin another. Runs found before a failure stay in the result, so callers must
 * look at its complete flag.
 */
#include "app/pdfedit/text_walker.h"

#include <cmath>
#include <map>
#include <new>
#include <optional>

#include "app/pdf/handles.h"
#include "app/pdf/work_budget.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

using FontMap = std::map<const fz_font*, std::shared_ptr<const FontInfo>>;

std::shared_ptr<const FontInfo> font_info_from_dict(fz_context* ctx, pdf_obj* dict) {
    auto info = std::make_shared<FontInfo>();
    struct Entries {
        const char* base = nullptr;
        pdf_obj* widths = nullptr;
        pdf_obj* first_char = nullptr;
    } e;
    // The three lookups share one guarded call; if it throws, the entries go back to null and the
    // font ends up with no name, no widths and a first character of 32.
    try {
        e = pdf::call(ctx, [&](fz_context* c) {
            return Entries{pdf_to_name(c, pdf_dict_get(c, dict, PDF_NAME(BaseFont))),
                           pdf_dict_get(c, dict, PDF_NAME(Widths)),
                           pdf_dict_get(c, dict, PDF_NAME(FirstChar))};
        });
    } catch (const pdf::PdfError&) {
        e = Entries{};
    }
    const char* base = e.base;
    pdf_obj* widths = e.widths;
    const bool has_first = pdf_is_number(ctx, e.first_char);
    const int first = has_first ? pdf_to_int(ctx, e.first_char) : 32;
    info->base_font = base ? base : "";
    info->first_char = has_first ? first : 32;
    if (widths && pdf_is_array(ctx, widths)) {
        const int n = pdf_array_len(ctx, widths);
        info->widths.reserve(static_cast<size_t>(std::max(0, n)));
        // Entry i belongs to character code first_char + i: with a FirstChar of 32, code 65 is
        // measured by entry 33.
        for (int i = 0; i < n; ++i) {
            info->widths.push_back(pdf_to_real(ctx, pdf_array_get(ctx, widths, i)));
        }
        info->has_widths = true;
    }
    return info;
}

// Loads every font of a resource dictionary (and of the forms it holds) so
// that the fz_font MuPDF draws with can be traced back to its dictionary.
// The font store caches the loads; the interpreter gets the same objects.
void map_fonts(fz_context* ctx, pdf_document* doc, pdf_obj* res, FontMap& out, int depth) {
    // The page's resources are depth 0 and forms are followed down to depth 3; the limit also ends
    // the recursion when forms refer to each other in a circle.
    if (!pdf_is_dict(ctx, res) || depth > 3) {
        return;
    }
    pdf_obj* fonts = pdf_dict_get(ctx, res, PDF_NAME(Font));
    const int n = pdf_is_dict(ctx, fonts) ? pdf_dict_len(ctx, fonts) : 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj* dict = pdf_dict_get_val(ctx, fonts, i);
        pdf::FontDescPtr desc;
        try {
            desc = pdf::own<pdf::FontDescPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                  return pdf_load_font(c, doc, res, dict);
                                              }));
        } catch (const pdf::PdfError&) {
            // an unloadable font measures as one without /Widths
        }
        // Several resource names can load to the same font object; the first dictionary met
        // describes it.
        if (desc && desc->font && !out.count(desc->font)) {
            out[desc->font] = font_info_from_dict(ctx, dict);
        }
    }
    pdf_obj* xobjs = pdf_dict_get(ctx, res, PDF_NAME(XObject));
    const int m = pdf_is_dict(ctx, xobjs) ? pdf_dict_len(ctx, xobjs) : 0;
    for (int i = 0; i < m; ++i) {
        pdf_obj* xo = pdf_dict_get_val(ctx, xobjs, i);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, xo, PDF_NAME(Subtype)), PDF_NAME(Form))) {
            pdf_obj* sub = pdf_dict_get(ctx, xo, PDF_NAME(Resources));
            // A form may point at its parent's own dictionary, whose fonts are already mapped. A
            // form without resources passes null, which the dictionary test at the top turns away.
            if (sub != res) {
                map_fonts(ctx, doc, sub, out, depth + 1);
            }
        }
    }
}

// The advance is in ems, so 1 means the full font size. A glyph that cannot be measured counts as
// half an em, which keeps the walk going.
float safe_advance(fz_context* ctx, fz_font* font, int gid, int wmode) {
    try {
        return pdf::call(ctx, [&](fz_context* c) { return fz_advance_glyph(c, font, gid, wmode); });
    } catch (const pdf::PdfError&) {
        return 0.5f;
    }
}

struct WalkerDevice {
    // Must stay the first member: the callbacks receive an fz_device pointer and cast it to
    // WalkerDevice. MuPDF allocates the object as zeroed memory, so no constructor runs and the
    // initialisers below are not applied; members added here must be fine starting as zero bytes.
    fz_device super;
    std::vector<TextRun>* runs;
    const FontMap* fonts;
    // The run being built.
    bool open = false;
    const fz_font* font = nullptr;
    fz_matrix lin{};         // the run's text-to-user matrix without translation
    fz_matrix inv_lin{};     // its inverse
    fz_point expect{};       // where the next glyph would start (user space)
    fz_point line_origin{};  // the run's first glyph origin (user space)
    // Set when a run could not be stored; no C++ exception may unwind
    // through the interpreter's C frames, so the walk is failed afterwards.
    bool out_of_memory = false;
};

bool same_linear(const fz_matrix& a, const fz_matrix& b) {
    // The tolerance grows with the matrix: for upright 12-point text (12, 0, 0, 12) it is 0.0001 *
    // 25 = 0.0025 per component.
    const double eps =
        1e-4 * (std::fabs(a.a) + std::fabs(a.b) + std::fabs(a.c) + std::fabs(a.d) + 1);
    return std::fabs(a.a - b.a) <= eps && std::fabs(a.b - b.b) <= eps &&
           std::fabs(a.c - b.c) <= eps && std::fabs(a.d - b.d) <= eps;
}

// A font missing from the map still gets its MuPDF name, but no widths are filled in.
std::shared_ptr<const FontInfo> info_for(fz_context* ctx, const FontMap& fonts, fz_font* font) {
    auto it = fonts.find(font);
    if (it != fonts.end()) {
        return it->second;
    }
    auto info = std::make_shared<FontInfo>();
    const char* name = fz_font_name(ctx, font);
    info->base_font = name ? name : "";
    return info;
}

void walk_text_items(fz_context* ctx, WalkerDevice* d, const fz_text* text, fz_matrix ctm) {
    d->open = false;  // every text object starts a new run
    for (const fz_text_span* span = text->head; span; span = span->next) {
        // Maps ems to user space for this span. The translation is dropped because glyph positions
        // come from the items, and runs are compared by size and direction alone.
        fz_matrix lin = fz_concat(span->trm, ctm);
        lin.e = lin.f = 0;
        const double det = static_cast<double>(lin.a) * lin.d - static_cast<double>(lin.b) * lin.c;
        // A collapsed matrix has no inverse, so offsets in ems could not be computed; the span is
        // left out.
        if (std::fabs(det) < 1e-12) {
            continue;
        }
        const fz_matrix inv = fz_invert_matrix(lin);
        for (int i = 0; i < span->len; ++i) {
            const fz_text_item& item = span->items[i];
            const fz_point user = fz_transform_point(fz_make_point(item.x, item.y), ctm);
            bool start = !d->open || d->font != span->font || !same_linear(d->lin, lin);
            bool add_space = false;
            // A negative glyph id marks a further character of the previous glyph, so its position
            // says nothing about gaps or line changes.
            if (!start && item.gid >= 0) {
                // Offsets measured in ems of the run's own text space.
                const fz_point from_line = fz_transform_vector(
                    fz_make_point(user.x - d->line_origin.x, user.y - d->line_origin.y), inv);
                const fz_point from_expect = fz_transform_vector(
                    fz_make_point(user.x - d->expect.x, user.y - d->expect.y), inv);
                // With upright 10-point text and the next glyph expected at x = 100, one at 102
                // (0.2 em) simply continues, one at 103 (0.3 em) gets a space before it, and one
                // at 84 (-1.6 em) starts a new run. Height is compared with the run's first glyph,
                // so superscripts and subscripts within 0.8 em stay in the run.
                if (std::fabs(from_line.y) > 0.8f || from_expect.x < -1.5f) {
                    start = true;
                } else if (from_expect.x > 0.25f) {
                    add_space = true;
                }
            }
            if (start) {
                TextRun run;
                run.ctm = ctm;
                run.tm = fz_make_matrix(1, 0, 0, 1, item.x, item.y);
                // The length of the glyph's up vector, so horizontal scaling does not change it:
                // (6, 0, 0, 12) still gives 12. Scaling by the page matrix is not included; that
                // stays in run.ctm.
                run.font_size = std::hypot(span->trm.c, span->trm.d);
                run.font = info_for(ctx, *d->fonts, span->font);
                d->runs->push_back(std::move(run));
                d->open = true;
                d->font = span->font;
                d->lin = lin;
                d->inv_lin = inv;
                d->line_origin = user;
            }
            // Fetched after the possible push_back above, which may move the runs in memory.
            TextRun& run = d->runs->back();
            std::string& out = run.text;
            // Distance in ems from the run's first glyph along its baseline, hence 0 for the first
            // glyph. Using the run's own inverse keeps one scale for the whole run.
            const double left = fz_transform_vector(fz_make_point(user.x - d->line_origin.x,
                                                                  user.y - d->line_origin.y),
                                                    d->inv_lin)
                                    .x;
            const double before = run.char_em.empty() ? 0 : run.char_em.back().second;
            // The inserted space covers the gap between the previous character's end and this
            // glyph. It is left out where the page already prints a space on either side. char_em
            // gets one pair per character added to the text, here and below; the two must stay in
            // step.
            if (add_space && !out.empty() && out.back() != ' ' && item.ucs != ' ') {
                out.push_back(' ');
                run.char_em.emplace_back(before, std::max(before, left));
            }
            const int ucs = item.ucs;
            // Glyphs with no known character become U+FFFD, so they still hold a place in the
            // text.
            append_utf8(out, ucs > 0 ? static_cast<char32_t>(ucs) : char32_t{0xFFFD});
            if (item.gid >= 0) {
                const float adv = safe_advance(ctx, span->font, item.gid, span->wmode);
                const fz_point step = fz_transform_vector(fz_make_point(adv, 0), lin);
                // Extra character or word spacing is not part of the advance, so it shows up at
                // the next glyph as a gap.
                d->expect = fz_make_point(user.x + step.x, user.y + step.y);
                run.char_em.emplace_back(left, left + adv);
            } else {
                // One glyph for several characters: the others take no room.
                const double end = run.char_em.empty() ? left : run.char_em.back().second;
                run.char_em.emplace_back(end, end);
            }
        }
    }
}

// Called from inside the interpreter: nothing may be thrown from here.
void walk_text_safely(WalkerDevice* d, fz_context* ctx, const fz_text* text, fz_matrix ctm) {
    if (d->out_of_memory)
        return;
    try {
        walk_text_items(ctx, d, text, ctm);
    } catch (const std::bad_alloc&) {
        d->out_of_memory = true;
    }
}

void dev_fill_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
    walk_text_safely(reinterpret_cast<WalkerDevice*>(dev), ctx, text, ctm);
}
void dev_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                     fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    walk_text_safely(reinterpret_cast<WalkerDevice*>(dev), ctx, text, ctm);
}
void dev_clip_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    walk_text_safely(reinterpret_cast<WalkerDevice*>(dev), ctx, text, ctm);
}
void dev_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* text,
                          const fz_stroke_state*, fz_matrix ctm, fz_rect) {
    walk_text_safely(reinterpret_cast<WalkerDevice*>(dev), ctx, text, ctm);
}
// Text in the invisible rendering mode arrives here and is collected like printed text, as with
// the text layer of a scanned page.
void dev_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    walk_text_safely(reinterpret_cast<WalkerDevice*>(dev), ctx, text, ctm);
}

}  // namespace

WalkResult walk_text(EditSession& session, const PdfPage& page) {
    if (const WalkResult* kept = session.kept_walk(page)) {
        return *kept;
    }
    WalkResult result = walk_text(page);
    // The result is handed over whatever its complete flag says, so a kept walk needs the same
    // check as a fresh one.
    session.keep_walk(page, result);
    return result;
}

WalkResult walk_text(const PdfPage& page) {
    WalkResult result;
    fz_context* ctx = nullptr;
    try {
        ctx = pdf::context();
    } catch (const pdf::PdfError&) {
        result.complete = false;
        return result;
    }
    FontMap fonts;
    pdf_obj* res = nullptr;
    pdf_obj* contents = nullptr;
    try {
        pdf::call(ctx, [&](fz_context* c) {
            // Resources may be inherited from a parent node of the page tree; Contents belongs to
            // the page itself.
            res = pdf_dict_get_inheritable(c, page.obj, PDF_NAME(Resources));
            contents = pdf_dict_get(c, page.obj, PDF_NAME(Contents));
        });
    } catch (const pdf::PdfError&) {
        result.complete = false;
        return result;
    }
    try {
        map_fonts(ctx, page.doc, res, fonts, 0);
    } catch (const pdf::PdfError&) {
        // Fonts that cannot be traced measure as fonts without /Widths.
    }
    // A page without contents is simply empty, and is not reported as a failed walk.
    if (!pdf_is_stream(ctx, contents) && !pdf_is_array(ctx, contents)) {
        return result;
    }
    // The walk runs under the page's work budget: the interpreter draws into
    // a counting device in front of ours, and a page over budget is a failed walk.
    pdf::DevicePtr walker;
    // Declared after the walker so that it is destroyed first, while the device it draws into
    // still exists.
    std::optional<pdf::WorkBudget> budget;
    try {
        walker = pdf::own<pdf::DevicePtr>(ctx, pdf::call(ctx, [](fz_context* c) {
                                              return fz_new_device_of_size(c, sizeof(WalkerDevice));
                                          }));
        budget.emplace(ctx, walker.get());
    } catch (const pdf::PdfError&) {
        result.complete = false;
        return result;
    }
    auto* dev = reinterpret_cast<WalkerDevice*>(walker.get());
    // The device borrows these locals by plain pointer; both outlive the interpreter run below.
    dev->runs = &result.runs;
    dev->fonts = &fonts;
    // Only text callbacks are set; MuPDF skips a device's null entries, so paths and images have
    // no effect here.
    dev->super.fill_text = dev_fill_text;
    dev->super.stroke_text = dev_stroke_text;
    dev->super.clip_text = dev_clip_text;
    dev->super.clip_stroke_text = dev_clip_stroke_text;
    dev->super.ignore_text = dev_ignore_text;
    fz_device* counted = budget->device();
    fz_cookie* cookie = budget->cookie();
    bool failed = false;
    try {
        const pdf::ProcessorPtr proc = pdf::own<pdf::ProcessorPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) {
                // The identity matrix leaves coordinates in the page's own user space, without the
                // flip to a top-left origin used for rendering.
                return pdf_new_run_processor(c, counted, fz_identity, "View", nullptr, nullptr,
                                             cookie);
            }));
        pdf::call(ctx, [&](fz_context* c) {
            pdf_process_contents(c, proc.get(), page.doc, res, contents, cookie);
            // The processor is closed before the device, because closing it can still send calls
            // there.
            pdf_close_processor(c, proc.get());
            fz_close_device(c, &dev->super);
        });
    } catch (const pdf::PdfError&) {
        failed = true;
    }
    failed = failed || dev->out_of_memory;
    // The interpreter can stop early at the cookie's request without throwing, so the budget is
    // asked separately.
    result.complete = !failed && !budget->exceeded();
    return result;
}

}  // namespace ovn::pdfedit
