// The RFP reference stamped into both undertakings after the reflow: as text
// when the overlay's fonts can print it, else as a picture of the cover's
// own print (a reference whose glyphs could not be read as text).
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "app/annexures/post_steps.h"
#include "app/annexures/post_steps_p.h"
#include "app/common/text.h"
#include "app/pdf/document.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/text.h"
#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/page_compose.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::annexures {

namespace fs = std::filesystem;

namespace detail {

std::optional<CoverReference> cover_reference_clip(const pdf::Document& rfp) {
    const int pages = std::min(4, rfp.page_count());
    for (int n = 0; n < pages; ++n) {
        const pdf::TextPage text = rfp.load_page(n).text();
        // The form with the colon is tried first because the clip starts at the hit's right edge;
        // a hit on the bare label would leave the colon inside the picture.
        auto hits = text.search("REF NUMBER:");
        if (hits.empty())
            hits = text.search("REF NUMBER");
        if (hits.empty())
            continue;
        const fz_rect hit = fz_rect_from_quad(hits.front());
        const double hit_cy = (hit.y0 + hit.y1) / 2;
        for (const auto& block : text.blocks()) {
            for (const auto& line : block.lines) {
                const double h = line.bbox.y1 - line.bbox.y0;
                const double cy = (line.bbox.y0 + line.bbox.y1) / 2;
                if (std::abs(cy - hit_cy) > std::max(3.0, 0.6 * h) ||
                    upper(line.text()).find("REF NUMBER") == std::string::npos)
                    continue;
                fz_rect clip;
                clip.x0 = hit.x1 + 0.4f;
                clip.x1 = line.bbox.x1 + 0.6f;
                clip.y0 = line.bbox.y0 - 0.6f;
                clip.y1 = line.bbox.y1 + 0.6f;
                // A line that ends with its label leaves about 0.2 points between the two margins,
                // so there is nothing to copy and the search goes on to the next page.
                if (clip.x1 - clip.x0 > 4 && clip.y1 - clip.y0 > 2)
                    return CoverReference{n, clip};
                // Leaves both loops at once: the first line that matches decides for its page, and
                // later lines are not tried.
                goto next_page;
            }
        }
    next_page:;
    }
    return std::nullopt;
}

std::vector<PageWord> page_words(const pdf::TextPage& text) {
    std::vector<PageWord> words;
    for (const auto& block : text.blocks()) {
        for (const auto& line : block.lines) {
            PageWord w;
            // The empty rect is the neutral start for the union below, so the first glyph's box
            // becomes the word's box. It is set again after each flush, because a new PageWord
            // starts with a zero box.
            w.box = fz_empty_rect;
            auto flush = [&] {
                if (!w.text.empty())
                    words.push_back(w);
                w = PageWord{};
                w.box = fz_empty_rect;
            };
            for (const auto& c : line.chars) {
                if (is_space(c.c)) {
                    flush();
                    continue;
                }
                append_utf8(w.text, c.c);
                w.box = fz_union_rect(w.box, c.bbox);
            }
            // The end of a line ends its word too, so the two halves of a word broken over lines
            // are two entries.
            flush();
        }
    }
    return words;
}

}  // namespace detail

namespace {

// The room between "No." and "dated" on an undertaking (page space), and
// the point size and baseline of the "RFP Ref. No." label.
struct ReferenceGap {
    fz_rect box{};
    double size = 0;
    double baseline = 0;
};

// The label's own glyphs: their size and baseline, else the hit's height.
std::pair<double, double> label_metrics(const pdf::TextPage& text, const fz_rect& hit) {
    // The first glyph whose centre lies in the hit gives both values; glyphs without a size are
    // passed over.
    for (const auto& block : text.blocks())
        for (const auto& line : block.lines)
            for (const auto& c : line.chars)
                if (c.size > 0 &&
                    fz_is_point_inside_rect(
                        fz_make_point((c.bbox.x0 + c.bbox.x1) / 2, (c.bbox.y0 + c.bbox.y1) / 2),
                        hit))
                    return {c.size, c.origin.y};
    // An estimate from the hit's box, y growing downwards: a hit from 100 to 110 gives size 8.5
    // and baseline 107.8.
    const double h = hit.y1 - hit.y0;
    return {0.85 * h, hit.y1 - 0.22 * h};
}

// The gap on an undertaking, or none. `clip` (the cover's printed
// reference) sets the picture's height; without it the box has the label's.
std::optional<ReferenceGap> reference_gap(const pdf::TextPage& text, const fz_rect* clip) {
    // The heading is required as well as the label, so another page that prints "RFP Ref. No." is
    // not stamped. Upper case makes the test independent of how the heading is set.
    const std::string page = upper(text.plain_text());
    if (page.find("ANNEXURE VIII: UNDERTAKING") == std::string::npos &&
        page.find("ANNEXURE X: UNDERTAKING") == std::string::npos)
        return std::nullopt;
    const auto hits = text.search("RFP Ref. No.");
    if (hits.empty())
        return std::nullopt;
    const fz_rect hit = fz_rect_from_quad(hits.front());
    const double hh = hit.y1 - hit.y0;
    const double cy = (hit.y0 + hit.y1) / 2;
    double start = -1, end = -1;
    std::vector<detail::PageWord> near;
    // Words are gathered by height and not by text line, because the label, its leaders and
    // "dated" may be separate lines to the extractor though printed side by side.
    for (auto& w : detail::page_words(text))
        if (std::abs((w.box.y0 + w.box.y1) / 2 - cy) <= std::max(3.0, 0.6 * hh))
            near.push_back(w);
    for (const auto& w : near) {
        std::string t = lower_ascii(w.text);
        if (!t.empty() && t.back() == '.')
            t.pop_back();
        // The rightmost "No" that reaches the label's left edge starts the gap; one printed
        // further left on the same line is passed over. When none stands as a word of its own, the
        // right edge of the hit serves instead.
        if (t == "no" && w.box.x1 >= hit.x0 - 1)
            start = std::max(start, static_cast<double>(w.box.x1));
    }
    if (start < 0)
        start = hit.x1;
    for (const auto& w : near)
        if (lower_ascii(w.text).rfind("dated", 0) == 0 && w.box.x0 > start)
            end = end < 0 ? w.box.x0 : std::min(end, static_cast<double>(w.box.x0));
    // Four points are kept clear at each end, so a gap of 12 leaves 4 to write in; less is treated
    // as no gap.
    if (end < 0 || end - start < 12)
        return std::nullopt;
    double h = hh;
    if (clip) {
        const double cw = clip->x1 - clip->x0, ch = clip->y1 - clip->y0;
        // The height the picture has when it fills the gap's width, held near the label's height.
        // A clip of 100 by 12 in a gap of 158 would be 18 high; beside a label 12 high it is cut
        // to 13.8.
        h = std::clamp(ch * ((end - start - 8) / cw), 0.85 * hh, 1.15 * hh);
    }
    ReferenceGap gap;
    gap.box.x0 = static_cast<float>(start + 4);
    gap.box.x1 = static_cast<float>(end - 4);
    gap.box.y0 = static_cast<float>(cy - h / 2);
    gap.box.y1 = static_cast<float>(cy + h / 2);
    if (gap.box.x1 - gap.box.x0 <= 2 || gap.box.y1 - gap.box.y0 <= 1)
        return std::nullopt;
    std::tie(gap.size, gap.baseline) = label_metrics(text, hit);
    return gap;
}

// The reference written as text into the gap, bold and fitted, as the
// other declaration values are.
void write_reference(pdf::Document& out, int n, const pdf::Page& page, const ReferenceGap& gap,
                     std::string_view ref) {
    pdfedit::EditSession session(out.pdf());
    const pdfedit::PdfPage target = pdfedit::pdf_page_at(out.pdf(), n);
    const fz_matrix to_user = pdfedit::page_space_to_user(page.pdf());
    // The y comes from the label's baseline and not from the box, so the value stands on the same
    // line as its label. The transform is needed because the gap was measured in page space, while
    // the overlay writes in the page's user space.
    const fz_point at =
        fz_transform_point(fz_make_point(gap.box.x0, static_cast<float>(gap.baseline)), to_user);
    pdfedit::add_text_fitted(
        session, target, at.x, at.y, ref,
        {.size = gap.size, .max_width = gap.box.x1 - gap.box.x0, .min_hscale = 0.5});
}

// The picture of the cover's reference, or the reference as text when
// `text_ref` is set.
int stamp(const fs::path& out_path, const fs::path& base_rfp, std::string_view text_ref) {
    std::optional<pdf::Document> src;
    std::optional<detail::CoverReference> cover;
    // An empty `text_ref` selects the picture. The base RFP is opened in that case alone, so a
    // reference that prints as text does not depend on that file.
    if (text_ref.empty()) {
        src.emplace(pdf::Document::open(base_rfp));
        cover = detail::cover_reference_clip(*src);
        if (!cover || !src->pdf())
            return 0;
    }
    // Declared outside the block below, whose end closes the output before replace_output()
    // renames over it. On an early return the guard goes out of scope unmoved and cleans up.
    detail::WorkingFile work(out_path, ".tmp");
    int stamped = 0;
    {
        pdf::Document out = pdf::Document::open(out_path);
        if (!out.pdf())
            return 0;
        fz_context* ctx = out.ctx();
        pdf::PdfDocumentPtr scratch;
        std::optional<pdf::Page> cover_page;
        pdf::GraftMapPtr map;
        if (cover) {
            // The cover copied and stripped of all text but the reference, so
            // the picture brings nothing else of the cover into the bid's text.
            scratch = pdf::new_pdf_document(ctx);
            pdf::PageCopier(ctx, scratch.get(), src->pdf()).append(cover->page);
            cover_page.emplace(ctx, pdf::own<pdf::PagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                               return fz_load_page(
                                                                   c, &scratch->super, 0);
                                                           })));
            // Four bands around the clip: above and below at full page width, left and right at
            // the clip's height. For a page of 600 by 800 and a clip from (200, 100) to (400,
            // 112), the side bands run from 0 to 200 and from 400 to 600. A clip that reaches the
            // page's edge makes a band empty, and that band is skipped.
            const fz_rect b = cover_page->bounds();
            const fz_rect& k = cover->clip;
            for (const fz_rect& r :
                 {fz_rect{b.x0, b.y0, b.x1, k.y0}, fz_rect{b.x0, k.y1, b.x1, b.y1},
                  fz_rect{b.x0, k.y0, k.x0, k.y1}, fz_rect{k.x1, k.y0, b.x1, k.y1}})
                if (r.x1 > r.x0 && r.y1 > r.y0)
                    pdfedit::redact_area(scratch.get(), cover_page->pdf(), r);
            map = pdf::own<pdf::GraftMapPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                 return pdf_new_graft_map(c, out.pdf());
                                             }));
        }
        // Made at the first page that has a gap and used again for the next, so the cover's
        // content is brought into the bid once.
        pdf::ObjPtr form;
        for (int n = 0; n < out.page_count(); ++n) {
            const pdf::Page page = out.load_page(n);
            const auto gap = reference_gap(page.text(), cover ? &cover->clip : nullptr);
            if (!gap)
                continue;
            if (!cover) {
                write_reference(out, n, page, *gap, text_ref);
            } else {
                if (!form)
                    form = pdfedit::page_as_form(out.pdf(), cover_page->pdf(), map.get());
                const std::string name =
                    pdfedit::add_xobject_resource(out.pdf(), page.pdf()->obj, form.get(), "OVNREF");
                pdfedit::append_content(out.pdf(), page.pdf()->obj,
                                        pdfedit::show_form_ops(name, cover_page->pdf(), cover->clip,
                                                               page.pdf(), gap->box, true));
            }
            ++stamped;
        }
        // Without a stamp nothing is saved, and the output keeps its bytes.
        if (stamped == 0)
            return 0;
        work.save(out.pdf());
    }
    work.replace_output();
    return stamped;
}

}  // namespace

bool reference_prints_as_text(std::string_view ref) {
    // A reference of blanks alone counts as empty here, since it is normalised before the test.
    return !norm(ref).empty() && pdfedit::undrawable_characters(ref).empty() &&
           pdfedit::in_logical_order(ref);
}

int stamp_unicode_reference(const fs::path& out_path, const fs::path& base_rfp,
                            std::string_view ref) {
    try {
        // A reference that cannot be written as text is passed on as an empty view, which is what
        // makes stamp() turn to the cover's picture.
        return stamp(out_path, base_rfp, reference_prints_as_text(ref) ? ref : std::string_view());
    } catch (const pdf::PdfError&) {
        // The cover's reference could not be read or drawn: the blank stays
        // for the pen. A failure to write the file is not caught here.
        return 0;
    }
}

}  // namespace ovn::annexures
