// The bidder's letterhead on the two undertakings of the written bid: the
// uploaded letterhead's header strip (vector, or the scan at its own
// resolution) or one built from the profile, with the page's matter moved
// under it as one block.
#include <algorithm>
#include <iterator>
#include <cmath>
#include <optional>
#include <vector>

#include "app/annexures/post_steps.h"
#include "app/annexures/post_steps_p.h"
#include "app/common/regex.h"
#include "app/common/text.h"
#include "app/pdf/document.h"
#include "app/pdf/objects.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/render.h"
#include "app/pdf/text.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/page_compose.h"
#include "app/pdfedit/page_ref.h"
#include "app/pdfedit/text_font.h"

namespace ovn::annexures {

namespace fs = std::filesystem;

namespace {

// Puts a letterhead at the top of chosen pages of a PDF by rebuilding each page from clipped forms
// of itself. apply picks one source for the whole run, an uploaded file's top strip or a drawn
// band, and turns it into a single form that the pages share. For each page it measures the
// matter, plans the scales, cuts body and footer strips, swaps in new content and checks that no
// word was lost. Everything goes to a working copy that replaces the output only after the last
// page passes, so an exception on one page abandons them all.
constexpr double LETTERHEAD_TOP_MARGIN_PT = 6 * 72.0 / 25.4;
constexpr double LETTERHEAD_MAX_HEIGHT_PT = 105.0;
// Clear space kept between the foot of the letterhead and the first line of the body.
constexpr double LETTERHEAD_BODY_GAP_PT = 12.0;
// A body that starts lower than this is pulled up to it when the letterhead leaves room, which
// gains height before any shrinking is needed. A body that already starts higher keeps its own top
// if the letterhead allows.
constexpr double LETTERHEAD_PREFERRED_BODY_TOP_PT = 128.0;
// The body scale that plan_annexure_page tries to reach by shrinking the letterhead first.
// MIN_BODY_SCALE is the hard floor used when even the smallest letterhead does not get there.
constexpr double LETTERHEAD_MIN_BODY_SCALE = 0.92;
constexpr double MIN_BODY_SCALE = 0.55;
// A scan's strip is rendered at most this many pixels wide.
constexpr double MAX_STRIP_PIXELS = 4000;

// A horizontal slice of a page in points, with y growing downward as in MuPDF page space, so y0 is
// the upper edge.
struct Band {
    double y0 = 0, y1 = 0;
};

// Joins bands that overlap or lie no more than gap apart, and returns them sorted from the top
// without overlaps. With gap 6, bands 10..20 and 25..40 become 10..40, and one starting at exactly
// 46 still joins them. Callers rely on the order when they take the front as the first matter and
// the back as the last.
std::vector<Band> merge_bands(std::vector<Band> bands, double gap) {
    // Empty and inverted bands go first, since one left in could bridge two real bands or become
    // the first or last of the result.
    bands.erase(std::remove_if(bands.begin(), bands.end(), [](const Band& b) { return b.y1 <= b.y0; }),
                bands.end());
    std::sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.y0 < b.y0; });
    std::vector<Band> out;
    for (const Band& b : bands) {
        // The lower edge is the maximum of the two because a band sorted later may end inside the
        // one before it. Taking its y1 directly would shorten the merged band.
        if (!out.empty() && b.y0 <= out.back().y1 + gap)
            out.back().y1 = std::max(out.back().y1, b.y1);
        else
            out.push_back(b);
    }
    return out;
}

// Finds ink by rendering the area in grey and marking each pixel row that holds a sample darker
// than dark. Rows are turned back into page points by dividing by zoom and adding the top of the
// area, then merged. At zoom 1.5, row 30 of an area starting at 0 gives 20.0..20.67.
std::vector<Band> pixel_ink_bands(const pdf::Page& page, float zoom, int dark, double gap,
                                  std::optional<fz_rect> clip) {
    fz_context* ctx = page.ctx();
    const fz_rect area = clip ? *clip : page.bounds();
    const pdf::PixmapPtr pix = pdf::render_page_clip(page, zoom, area, pdf::ColorMode::Grey);
    const int w = fz_pixmap_width(ctx, pix.get()), h = fz_pixmap_height(ctx, pix.get());
    const int stride = static_cast<int>(fz_pixmap_stride(ctx, pix.get()));
    const unsigned char* samples = fz_pixmap_samples(ctx, pix.get());
    std::vector<Band> rows;
    for (int r = 0; r < h; ++r) {
        // Rows are stepped by stride, not by width, because a pixmap row may be longer than its
        // visible pixels. The cast widens the product before it is multiplied.
        const unsigned char* row = samples + static_cast<std::ptrdiff_t>(r) * stride;
        for (int x = 0; x < w; ++x) {
            if (row[x] < dark) {
                rows.push_back({area.y0 + static_cast<double>(r) / zoom, area.y0 + static_cast<double>(r + 1) / zoom});
                // One dark pixel is enough to count the row, so the rest of it is not scanned.
                break;
            }
        }
    }
    return merge_bands(rows, gap);
}

// Collects the vertical extents of words, pictures and drawings, clamped to 0..H, and merges them.
// Pictures of 0.6 H or taller are skipped, because a page-high background would join everything
// into one band and hide the gaps that separate header, body and footer.
std::vector<Band> page_content_bands(const pdf::Page& page, const std::vector<detail::PageWord>& words,
                                     double H, double gap) {
    // Only what lies on the page counts: text a broken content stream sends
    // off the page must not become the first band of matter.
    std::vector<Band> spans;
    auto on_page = [&](double y0, double y1) { return y1 > 0 && y0 < H; };
    for (const auto& w : words)
        if (on_page(w.box.y0, w.box.y1))
            spans.push_back({std::max(0.0, double(w.box.y0)), std::min(H, double(w.box.y1))});
    try {
        const pdf::PageObjects objects = pdf::page_objects(page.ctx(), page.get(), fz_identity);
        for (const fz_rect& r : objects.images)
            if (r.y1 - r.y0 < 0.6 * H && on_page(r.y0, r.y1))
                spans.push_back({std::max(0.0, double(r.y0)), std::min(H, double(r.y1))});
        // Page frames are left out. White fills count: the interpreter's
        // boxes carry no colour (a white rectangle lies inside the matter).
        for (const fz_rect& r : objects.drawings)
            if (r.y1 - r.y0 <= 0.45 * H && on_page(r.y0, r.y1))
                spans.push_back({std::max(0.0, double(r.y0)), std::min(H, double(r.y1))});
    } catch (const pdf::PdfError&) {
        // the words alone
    }
    // A page with no usable words or objects, such as one that is a single full-page scan, is
    // measured from its rendered pixels instead. The result can still be empty when the page is
    // blank.
    if (spans.empty())
        return pixel_ink_bands(page, 1.5f, 225, gap, std::nullopt);
    return merge_bands(spans, gap);
}

// Where the matter of a page lies, measured down from its top. footer_cut and footer_top are set
// together or not at all: footer_top is where the footer's ink starts, and footer_cut is the line
// at which the page is split between the body strip and the footer strip.
struct PageLayout {
    double body_top = 0, content_bottom = 0;
    std::optional<double> footer_cut, footer_top;
};

// Measures the body and an optional footer from the content bands, or returns nullopt for a blank
// page, which then receives just the letterhead. Bands are merged with a gap of 6 points, so
// ordinary lines of a paragraph tend to fall into one band.
std::optional<PageLayout> annexure_page_layout(const pdf::Page& page) {
    const fz_rect b = page.bounds();
    const double H = b.y1 - b.y0;
    const auto words = detail::page_words(page.text());
    std::vector<Band> bands = page_content_bands(page, words, H, 6);
    if (bands.empty())
        return std::nullopt;
    // The slack of one point on both sides keeps words whose boxes were rounded or clamped to the
    // edge of the band.
    auto inside = [&](const Band& band) {
        std::vector<const detail::PageWord*> in;
        for (const auto& w : words)
            if (w.box.y0 >= band.y0 - 1 && w.box.y1 <= band.y1 + 1)
                in.push_back(&w);
        return in;
    };
    // Small isolated marks at the head of the page are taken off so that the body starts at the
    // real matter. Such a band starts above 60, is at most 22 high, has 22 or more free below it
    // and words spanning at most 160. The loop keeps at least one band, so front and back stay
    // valid below.
    while (bands.size() > 1) {
        const Band& first = bands[0];
        const auto in = inside(first);
        double x0 = 1e9, x1 = -1e9;
        std::string text;
        for (const auto* w : in) {
            x0 = std::min(x0, static_cast<double>(w->box.x0));
            x1 = std::max(x1, static_cast<double>(w->box.x1));
            text += w->text + " ";
        }
        // A band without words, such as a short rule, counts as span 0 and so passes the width
        // test. Without this case the sentinels would give a meaningless negative width.
        const double span = in.empty() ? 0 : x1 - x0;
        // The references and pointers into bands are read before the erase and taken afresh on the
        // next pass, since erasing shifts the elements. A band that names an annexure is kept as
        // matter even when it is small and isolated.
        if (first.y0 < 60 && first.y1 - first.y0 <= 22 && bands[1].y0 - first.y1 >= 22 &&
            span <= 160 && upper(text).find("ANNEXURE") == std::string::npos)
            bands.erase(bands.begin());
        else
            break;
    }
    PageLayout l;
    l.body_top = bands.front().y0;
    l.content_bottom = bands.back().y1;
    if (bands.size() > 1) {
        const Band& last = bands.back();
        const Band& before = bands[bands.size() - 2];
        // A low, thin and detached last band is treated as a footer, which stays in place while
        // the body moves. With H 842, a body ending at 760 and a footer at 800..810, the cut falls
        // at 780, footer_top is 800 and content_bottom goes back to 760.
        if (last.y0 > 0.9 * H && last.y1 - last.y0 <= 24 && last.y0 - before.y1 >= 12) {
            l.footer_cut = (before.y1 + last.y0) / 2;
            l.footer_top = last.y0;
            l.content_bottom = before.y1;
        }
    }
    return l;
}

// The result of planning one page: ls scales the letterhead, lh_w and lh_h are its resulting size,
// top is the y at which body_top must land, and scale applies to the body.
struct Plan {
    double ls = 1, lh_w = 0, lh_h = 0, top = 0, scale = 1;
};

// Balances letterhead size against body size. It starts from the largest letterhead within
// LETTERHEAD_MAX_HEIGHT_PT, never enlarged, and reduces it in steps of 5 percent until the body
// scale reaches 0.92. If no step manages that, the last one, 0.80, stands with whatever body scale
// it gives, down to 0.55.
Plan plan_annexure_page(const PageLayout& l, double h0, double w, double H) {
    const double base = std::min(1.0, LETTERHEAD_MAX_HEIGHT_PT / std::max(1.0, h0));
    Plan p;
    for (double k : {1.0, 0.95, 0.90, 0.85, 0.80}) {
        p.ls = base * k;
        p.lh_h = h0 * p.ls;
        p.lh_w = w * p.ls;
        // The letterhead's foot plus the gap is a lower bound that wins over the preferred top.
        // For h0 140 the base is 0.75, so lh_h is 105 and top is about 134, even if the body began
        // at 60.
        p.top = std::max(LETTERHEAD_TOP_MARGIN_PT + p.lh_h + LETTERHEAD_BODY_GAP_PT,
                         std::min(l.body_top, LETTERHEAD_PREFERRED_BODY_TOP_PT));
        // The body must end 6 points above a footer, or 8 above the page's edge when there is
        // none.
        const double limit = l.footer_top ? *l.footer_top - 6 : H - 8;
        // With limit 834, top 134 and matter from 60 to 800, the scale is 700 / 740, about 0.946,
        // so the first step is accepted. The upper clamp keeps short matter from being enlarged.
        // At the lower clamp the body may reach past limit, and require_matter_on_page then
        // rejects the page if words leave its box.
        p.scale = std::clamp((limit - p.top) / std::max(1.0, l.content_bottom - l.body_top),
                             MIN_BODY_SCALE, 1.0);
        if (p.scale >= LETTERHEAD_MIN_BODY_SCALE)
            break;
    }
    return p;
}

// A letterhead: page 0 of `doc` (a PDF) and the strip of it to show.
struct LetterheadSource {
    pdf::PdfDocumentPtr owned;  // a document made here
    std::optional<pdf::Document> opened;
    pdf_document* doc = nullptr;
    fz_rect clip{};
};

// Appends to `doc` a page of `media` drawn by `contents` with `resources`.
void add_page(fz_context* ctx, pdf_document* doc, const fz_rect& media, pdf_obj* resources,
              fz_buffer* contents) {
    // pdf_add_page makes the page object without placing it in the page tree, and the insert at -1
    // puts it at the end. The owned reference can be dropped afterwards because the tree holds its
    // own.
    const auto page = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
        return pdf_add_page(c, doc, media, 0, resources, contents);
    }));
    pdf::call(ctx, [&](fz_context* c) { pdf_insert_page(c, doc, -1, page.get()); });
}

// Finds the header block at the top of the first page and returns it as a strip. A PDF is used
// directly, so its vectors and text stay as they are, while another format is rendered into a new
// one-page PDF. Nullopt means no usable header: a password, a tiny page, no ink, a block that is
// too thin or any exception. apply then builds a letterhead from the profile.
std::optional<LetterheadSource> letterhead_source_from_file(const fs::path& path) {
    try {
        pdf::Document file = pdf::Document::open(path);
        if (file.needs_password() || file.page_count() < 1)
            return std::nullopt;
        const pdf::Page page = file.load_page(0);
        const fz_rect b = page.bounds();
        const double pw = b.x1 - b.x0, ph = b.y1 - b.y0;
        if (pw < 50 || ph < 20)
            return std::nullopt;
        // The distances below are meant for an A4-wide page, and sc carries them over to a page of
        // another width, such as an image whose size in points is large.
        const double sc = pw / 595.28;
        // This rendering serves detection alone, so its size is held near 1200 pixels across. An
        // A4 page hits the upper limit of 1.5, and an image 3000 points wide the lower limit of
        // 0.4.
        const float zoom = static_cast<float>(std::clamp(1200 / pw, 0.4, 1.5));
        // The search covers the top 30 percent, but at least 150 scaled points so that a file
        // holding just a wide, low banner is seen whole or nearly so. An A4 page is searched down
        // to about 253 points.
        const double region_h = std::min(ph, std::max(150 * sc, 0.30 * ph));
        const auto bands = pixel_ink_bands(page, zoom, 232, 2.5 * sc,
                                           fz_rect{b.x0, b.y0, b.x1, static_cast<float>(b.y0 + region_h)});
        if (bands.empty())
            return std::nullopt;
        // The header is the first band plus those that follow closely. A clear space of 45 scaled
        // points ends it, which keeps a letter's date or text below the heading out of the strip.
        Band block = bands.front();
        for (size_t i = 1; i < bands.size(); ++i) {
            if (bands[i].y0 - block.y1 >= 45 * sc)
                break;
            block.y1 = std::max(block.y1, bands[i].y1);
        }
        const double y0 = std::max(0.0, block.y0 - 3 * sc);
        // The strip gets a little air on both sides and is cut at 0.24 of the page width, about
        // 143 points on A4, so a page without a clear space under its header cannot hand over a
        // large part of its body.
        const double y1 = std::min({ph, block.y1 + 4 * sc, y0 + 0.24 * pw});
        if (y1 - y0 < 20 * sc)
            return std::nullopt;
        LetterheadSource s;
        if (file.pdf()) {
            s.doc = file.pdf();
            s.clip = fz_rect{0, static_cast<float>(y0), static_cast<float>(pw), static_cast<float>(y1)};
            // The document is moved into the result because s.doc points into it and is used after
            // this function returns. The pointer is taken before the move, while file still holds
            // the document.
            s.opened.emplace(std::move(file));
            return s;
        }
        // A scan: only the strip, at the image's own resolution.
        fz_context* ctx = file.ctx();
        // The file is read a second time as an image to learn its true pixel width, which the page
        // size in points does not give.
        const auto image = pdf::own<pdf::ImagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            return fz_new_image_from_file(c, path.string().c_str());
        }));
        // Pixels per point, at least 1 and capped by MAX_STRIP_PIXELS. A scan 2480 pixels wide on
        // a page of 595 points gives about 4.17, so the strip is rendered without losing detail. A
        // page wider than 4000 points keeps factor 1.
        const double factor =
            std::min(std::max(1.0, image->w / pw), std::max(1.0, MAX_STRIP_PIXELS / pw));
        const fz_rect strip{b.x0, static_cast<float>(b.y0 + y0), b.x1, static_cast<float>(b.y0 + y1)};
        const pdf::PixmapPtr pix =
            pdf::render_page_clip(page, static_cast<float>(factor), strip, pdf::ColorMode::Rgb);
        s.owned = pdf::new_pdf_document(ctx);
        s.doc = s.owned.get();
        const double sh = y1 - y0;
        const auto strip_image = pdf::own<pdf::ImagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            return fz_new_image_from_pixmap(c, pix.get(), nullptr);
        }));
        // An image fills a unit square in PDF, so the matrix stretches it to the strip's width and
        // height. The page made below has exactly that size, and the clip therefore covers all of
        // it.
        const std::string ops = "q " + std::to_string(pw) + " 0 0 " + std::to_string(sh) +
                                " 0 0 cm /Im0 Do Q\n";
        auto contents = pdf::buffer_from_bytes(ctx, ops);
        const auto img = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            return pdf_add_image(c, s.doc, strip_image.get());
        }));
        const auto res = pdf::own<pdf::ObjPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, s.doc, 1); }));
        pdf::call(ctx, [&](fz_context* c) {
            pdf_obj* xobj = pdf_dict_put_dict(c, res.get(), PDF_NAME(XObject), 1);
            pdf_dict_puts(c, xobj, "Im0", img.get());
        });
        add_page(ctx, s.doc, fz_rect{0, 0, static_cast<float>(pw), static_cast<float>(sh)},
                 res.get(), contents.get());
        s.clip = fz_rect{0, 0, static_cast<float>(pw), static_cast<float>(sh)};
        return s;
    } catch (const std::exception&) {
        // A damaged or unsupported upload must not stop the run, so the error is swallowed here
        // and the built letterhead takes over.
        return std::nullopt;
    }
}

// Width of `text` in a base-14 font, by MuPDF's metrics; text the base-14
// fonts cannot hold is drawn, and measured, in the overlay's Unicode font.
double text_length(fz_font* font, std::string_view text, double size) {
    if (pdfedit::needs_unicode_font(text) && pdfedit::unicode_font_available())
        return pdfedit::text_width(text, size, true);
    fz_context* ctx = pdf::context();
    double w = 0;
    // Advances are read for a size of 1 and summed, then multiplied by size at the end. No kerning
    // is applied, which matches the plain Tj strings that text_at writes for these fonts.
    for (char32_t c : utf8_to_u32(text)) {
        w += pdf::call(ctx, [&](fz_context* cx) {
            fz_font* used = font;
            // used receives the font in which the glyph was found, and the advance has to be read
            // from that font, as a glyph number means nothing in another one.
            const int gid = fz_encode_character_with_fallback(cx, font, static_cast<int>(c), 0, 0, &used);
            return static_cast<double>(fz_advance_glyph(cx, used, gid, 0));
        });
    }
    return w * size;
}

// Draws a band of width W into a new one-page PDF: contact details at the left, tax numbers at the
// right, the name centred in one or two lines, the address below it and a rule at the foot. Empty
// contact and tax fields are left out, and a GSTIN that fails letterhead_gstin arrives here empty.
LetterheadSource built_letterhead(const profiles::BidderRecord& firm, double W) {
    fz_context* ctx = pdf::context();
    auto bold = pdf::own<pdf::FontPtr>(ctx, pdf::call(ctx, [](fz_context* c) {
                                           return fz_new_base14_font(c, "Helvetica-Bold");
                                       }));
    auto helv = pdf::own<pdf::FontPtr>(ctx, pdf::call(ctx, [](fz_context* c) {
                                           return fz_new_base14_font(c, "Helvetica");
                                       }));
    std::string name = norm(profiles::field_text(firm, "firm_name"));
    if (name.empty())
        name = norm(profiles::bidder_name(firm));
    const std::string address = norm(profiles::field_text(firm, "address"));
    const std::string mobile = norm(profiles::field_text(firm, "mobile"));
    const std::string email = norm(profiles::field_text(firm, "email"));
    const std::string pan = norm(profiles::field_text(firm, "pan"));
    const std::string gstin = letterhead_gstin(firm);

    const double max_w = W - 56;
    std::vector<std::string> lines{name};
    double name_size = 23;
    const double full = text_length(bold.get(), name, 23);
    if (full > max_w) {
        // A long name is first shrunk to fit one line. With W 595, max_w is 539: a name measuring
        // 800 at size 23 fits at about 15.5 and stays whole, while one measuring 1000 would need
        // 12.4, below 13.5, and is broken into lines instead.
        const double fitted = std::max(10.8, 23 * max_w / full);
        if (fitted >= 13.5) {
            name_size = fitted;
        } else {
            std::vector<std::string> words;
            for (size_t i = 0; i < name.size();) {
                // find returns npos after the last space, and the minimum turns that into the end
                // of the name. The loop then stops because i moves past the size.
                const size_t e = std::min(name.find(' ', i), name.size());
                words.push_back(name.substr(i, e - i));
                i = e + 1;
            }
            lines.clear();
            std::string line;
            for (const auto& w : words) {
                const std::string cand = line.empty() ? w : line + " " + w;
                // The test for an empty line lets a single word wider than max_w take a line of
                // its own instead of pushing an empty one.
                if (!line.empty() && text_length(bold.get(), cand, 23) > max_w) {
                    lines.push_back(line);
                    line = w;
                } else {
                    line = cand;
                }
            }
            if (!line.empty())
                lines.push_back(line);
            // There is room for two lines at most, so a longer wrap is replaced by a split at half
            // the word count: five words become two and three. Lines that come out too wide are
            // shrunk later by centred.
            if (lines.size() > 2) {
                const size_t half = std::max<size_t>(1, words.size() / 2);
                std::string a, b;
                for (size_t i = 0; i < words.size(); ++i)
                    (i < half ? a : b) += (i < half ? (a.empty() ? "" : " ") : (b.empty() ? "" : " ")) + words[i];
                lines = {a, b};
            }
            name_size = 20.5;
        }
    }
    // Two lines need a taller band, and the flag also picks the baselines below. A name made of
    // one long word stays a single line even after the wrapping branch.
    const bool two = lines.size() == 2;
    const double band_h = two ? 87 : 71;

    LetterheadSource s;
    s.owned = pdf::new_pdf_document(ctx);
    s.doc = s.owned.get();
    auto res = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, s.doc, 1); }));
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* fonts = pdf_dict_put_dict(c, res.get(), PDF_NAME(Font), 2);
        // The _drop puts drop the new dictionary even when they fail.
        pdf_obj* f1 = pdf_new_dict(c, s.doc, 4);
        pdf_dict_puts_drop(c, fonts, "LH", f1);
        pdf_dict_put(c, f1, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, f1, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(c, f1, PDF_NAME(BaseFont), "Helvetica");
        pdf_dict_put(c, f1, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
        pdf_obj* f2 = pdf_new_dict(c, s.doc, 4);
        pdf_dict_puts_drop(c, fonts, "LHB", f2);
        pdf_dict_put(c, f2, PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(c, f2, PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(c, f2, PDF_NAME(BaseFont), "Helvetica-Bold");
        pdf_dict_put(c, f2, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    });
    // The page is created with empty contents because the Unicode text operators need an existing
    // page to work with. The real stream is put in once all text has been laid out.
    const auto no_contents = pdf::buffer_from_bytes(ctx, "");
    add_page(ctx, s.doc, fz_rect{0, 0, static_cast<float>(W), static_cast<float>(band_h)},
             res.get(), no_contents.get());
    s.clip = fz_rect{0, 0, static_cast<float>(W), static_cast<float>(band_h)};
    // Hindi names and addresses are shaped in the overlay's Unicode font,
    // embedded in the band's document.
    pdfedit::EditSession unicode_text(s.doc);
    const pdfedit::PdfPage band = pdfedit::pdf_page_at(s.doc, 0);

    const pdfedit::Rgb ink{0.02, 0.12, 0.36};
    char colour[64];
    std::snprintf(colour, sizeof colour, "%.2f %.2f %.2f rg ", ink.r, ink.g, ink.b);
    std::string ops;
    // Baselines are measured from the band's top; PDF space runs upward.
    auto text_at = [&](bool is_bold, double size, double x, double baseline, const std::string& t) {
        char head[128];
        if (pdfedit::needs_unicode_font(t) && pdfedit::unicode_font_available()) {
            std::snprintf(head, sizeof head, "q BT %.2f %.2f Td ", x, band_h - baseline);
            char rgb[48];
            std::snprintf(rgb, sizeof rgb, "%.3f %.3f %.3f", ink.r, ink.g, ink.b);
            ops += head +
                   pdfedit::unicode_text_ops(unicode_text, band, t, size, is_bold, rgb,
                                             [&] { return std::string(is_bold ? "LHB" : "LH"); }) +
                   " ET Q\n";
            return;
        }
        std::snprintf(head, sizeof head, "BT /%s %.2f Tf %.2f %.2f Td (", is_bold ? "LHB" : "LH",
                      size, x, band_h - baseline);
        // Parentheses and backslashes would end or alter the PDF string, so profile text is
        // escaped before it is placed between the brackets.
        ops += head + pdfedit::pdf_escape(t) + ") Tj ET\n";
    };
    // Centres a line and shrinks it when it is wider than the band less 24 points at both sides.
    // At W 595 an address measuring 600 at size 10 drops to about 9.1. Minimum stops the
    // shrinking, and a line still too wide then starts at the left margin of 24.
    auto centred = [&](bool is_bold, double size, double minimum, double baseline,
                       const std::string& t) {
        fz_font* f = is_bold ? bold.get() : helv.get();
        double width = text_length(f, t, size);
        if (width > W - 48) {
            size = std::max(minimum, size * (W - 48) / width);
            width = text_length(f, t, size);
        }
        text_at(is_bold, size, std::max(24.0, (W - width) / 2), baseline, t);
    };
    ops += "q " + std::string(colour);
    if (!mobile.empty())
        text_at(false, 10.4, 24, 11, "MOB No.: " + mobile);
    if (!email.empty())
        text_at(false, 10.4, 24, 24, "EMAIL ID: " + email);
    if (!pan.empty()) {
        const std::string t = "PAN No.: " + pan;
        // Right alignment needs the measured width of the whole string with its label, so the
        // label is joined on before measuring.
        text_at(false, 10.4, W - 24 - text_length(helv.get(), t, 10.4), 11, t);
    }
    if (!gstin.empty()) {
        const std::string t = "GSTIN: " + gstin;
        text_at(false, 10.4, W - 24 - text_length(helv.get(), t, 10.4), 24, t);
    }
    if (two) {
        centred(true, name_size, 13.5, 44, lines[0]);
        centred(true, name_size, 13.5, 64, lines[1]);
        centred(false, 10.0, 7.8, 80, "ADD: " + address);
    } else {
        centred(true, name_size, 12.2, 45, lines[0]);
        centred(false, 10.0, 7.8, 62, "ADD: " + address);
    }
    // The Q closes the coloured state opened before the text, so the rule is drawn in black from
    // its own state, 2 points above the band's foot.
    ops += "Q\nq 0 0 0 RG 0.7 w 20 2 m " + std::to_string(W - 20) + " 2 l S Q\n";

    const auto contents = pdf::buffer_from_bytes(ctx, ops);
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* stream = pdf_dict_get(c, band.obj, PDF_NAME(Contents));
        // The existing stream is updated where there is one. Otherwise a new stream is attached,
        // and the _drop call passes its reference on to the page.
        if (pdf_is_stream(c, stream))
            pdf_update_stream(c, s.doc, stream, contents.get(), 0);
        else
            pdf_dict_put_drop(c, band.obj, PDF_NAME(Contents),
                              pdf_add_stream(c, s.doc, contents.get(), nullptr, 0));
    });
    return s;
}

// A form of the page showing only the text of its strip y0..y1 (MuPDF page
// space): the rest of its text is removed from a copy, so that showing the
// strip brings no hidden words into the file's text. Drawings and pictures
// outside the strip stay in the form, clipped away where it is shown.
pdf::ObjPtr strip_form(pdf::Document& out, int number, double y0, double y1) {
    fz_context* ctx = out.ctx();
    auto scratch = pdf::new_pdf_document(ctx);
    pdf::PageCopier(ctx, scratch.get(), out.pdf()).append(number);
    const pdf::Page copy(ctx, pdf::own<pdf::PagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                             return fz_load_page(c, &scratch->super, 0);
                         })));
    const fz_rect b = copy.bounds();
    const float top = static_cast<float>(b.y0 + y0), bottom = static_cast<float>(b.y0 + y1);
    // The comparisons skip the redaction when the strip already reaches that edge and there is no
    // area to clear.
    if (top > b.y0)
        pdfedit::redact_area(scratch.get(), copy.pdf(), fz_rect{b.x0, b.y0, b.x1, top});
    if (bottom < b.y1)
        pdfedit::redact_area(scratch.get(), copy.pdf(), fz_rect{b.x0, bottom, b.x1, b.y1});
    auto map = pdf::own<pdf::GraftMapPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                              return pdf_new_graft_map(c, out.pdf());
                                          }));
    return pdfedit::page_as_form(out.pdf(), copy.pdf(), map.get());
}

// The words of the page that lie inside its box.
std::vector<std::string> on_page_words(const pdf::Page& page) {
    const fz_rect b = page.bounds();
    std::vector<std::string> words;
    for (const auto& w : detail::page_words(page.text()))
        if (fz_contains_rect(b, w.box))
            words.push_back(w.text);
    // Sorted because set_difference in require_matter_on_page needs both lists in the same order.
    // Position is lost by this, so words may move freely within the page.
    std::sort(words.begin(), words.end());
    return words;
}

// The composed page must still show every word it showed, inside its box;
// else the letterhead is not applied (the bid keeps its pages as written).
void require_matter_on_page(pdf::Document& out, int n, const std::vector<std::string>& before) {
    const std::vector<std::string> after = on_page_words(out.load_page(n));
    std::vector<std::string> lost;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(lost));
    if (!lost.empty())
        throw pdf::PdfError("the letterhead would move \"" + lost.front() +
                            "\" off page " + std::to_string(n + 1));
}

// Returns the number of pages changed, or 0 without touching the output for an individual bidder
// or when no index is valid. Failures are thrown, and apply_annexure_letterhead turns them into an
// outcome.
int apply(const fs::path& out_path, const std::vector<int>& page_indices,
          const profiles::BidderRecord& firm, const fs::path& uploaded) {
    if (profiles::bidder_type(firm) == "Individual")
        return 0;
    detail::WorkingFile work(out_path, ".letterhead.tmp.pdf");
    int done = 0;
    {
        pdf::Document out = pdf::Document::open(out_path);
        if (!out.pdf())
            throw pdf::PdfError("the bid file is not a PDF");
        std::vector<int> pages;
        for (int n : page_indices)
            if (n >= 0 && n < out.page_count() && std::find(pages.begin(), pages.end(), n) == pages.end())
                pages.push_back(n);
        if (pages.empty())
            return 0;
        fz_context* ctx = out.ctx();
        // The first chosen page sets the width for which the letterhead is built and measured.
        const fz_rect first = out.load_page(pages[0]).bounds();
        const double W = first.x1 - first.x0;

        std::optional<LetterheadSource> source;
        std::error_code ec;
        if (!uploaded.empty() && fs::exists(uploaded, ec))
            source = letterhead_source_from_file(uploaded);
        if (!source)
            source = built_letterhead(firm, W);
        // Height of the strip when stretched to width W. A scan strip of 2480 by 400 on a page 595
        // wide gives about 96.
        const double h0 = W * (source->clip.y1 - source->clip.y0) / (source->clip.x1 - source->clip.x0);

        auto lh_map = pdf::own<pdf::GraftMapPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                     return pdf_new_graft_map(c, out.pdf());
                                                 }));
        // The page depends on the document held by source, so source is declared first and
        // outlives it.
        const pdf::Page lh_page(ctx, pdf::own<pdf::PagePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                    return fz_load_page(c, &source->doc->super, 0);
                                })));
        // Made once, so the letterhead's fonts and pictures are stored a single time and the pages
        // refer to the same form.
        const pdf::ObjPtr lh_form = pdfedit::page_as_form(out.pdf(), lh_page.pdf(), lh_map.get());

        for (int n : pages) {
            const pdf::Page page = out.load_page(n);
            const std::vector<std::string> words_before = on_page_words(page);
            const fz_rect b = page.bounds();
            const double w = b.x1 - b.x0, H = b.y1 - b.y0;
            const auto layout = annexure_page_layout(page);
            pdf_obj* page_obj = page.pdf()->obj;
            // The page shows only what is composed from its own strips, so
            // its words are not left twice (once hidden) in the file's text.
            std::vector<std::pair<pdf::ObjPtr, fz_rect>> strips;  // form, clip
            std::vector<fz_rect> bodies;  // each strip's clip on the page
            // Used as it is for a page without matter. Otherwise the plan's value, which may be
            // smaller, replaces it.
            double ls = std::min(1.0, LETTERHEAD_MAX_HEIGHT_PT / std::max(1.0, h0));
            if (layout) {
                const Plan plan = plan_annexure_page(*layout, h0, w, H);
                ls = plan.ls;
                const double s = plan.scale;
                // Two points of slack above and below keep accents, descenders and line thickness
                // from being clipped. The footer cut limits the lower one, so that no slice of the
                // page appears in both strips.
                const double clip_top = std::max(0.0, layout->body_top - 2);
                double clip_bot = std::min(H, layout->content_bottom + 2);
                if (layout->footer_cut)
                    clip_bot = std::min(clip_bot, *layout->footer_cut);
                const fz_rect clip{b.x0, static_cast<float>(b.y0 + clip_top), b.x1,
                                   static_cast<float>(b.y0 + clip_bot)};
                const double left = (w - w * s) / 2;
                // plan.top is meant for body_top, but the strip starts slightly above it, so the
                // rectangle is raised by that slack at the body's scale. With top 134, slack 2 and
                // scale 0.95 it starts at 132.1.
                const double top = plan.top - (layout->body_top - clip_top) * s;
                const fz_rect rect{static_cast<float>(b.x0 + left), static_cast<float>(b.y0 + top),
                                   static_cast<float>(b.x0 + left + w * s),
                                   static_cast<float>(b.y0 + top + (clip_bot - clip_top) * s)};
                strips.emplace_back(strip_form(out, n, clip_top, clip_bot), rect);
                bodies.push_back(clip);
                if (layout->footer_cut) {
                    // Source clip and target are the same rectangle, so the footer keeps its place
                    // and size.
                    const fz_rect foot{b.x0, static_cast<float>(b.y0 + *layout->footer_cut), b.x1, b.y1};
                    strips.emplace_back(strip_form(out, n, *layout->footer_cut, H), foot);
                    bodies.push_back(foot);
                }
            }
            // The old resources are dropped after the strips have been taken, since strip_form
            // copies the page and needs its fonts and pictures. Doing this earlier would give
            // strips with missing content. The new dictionary starts empty and is filled by
            // add_xobject_resource.
            pdf::call(ctx, [&](fz_context* c) {
                pdf_dict_put_drop(c, page_obj, PDF_NAME(Resources), pdf_new_dict(c, out.pdf(), 1));
            });
            std::string ops;
            for (size_t i = 0; i < strips.size(); ++i) {
                const std::string name =
                    pdfedit::add_xobject_resource(out.pdf(), page_obj, strips[i].first.get(), "OVNPG");
                ops += pdfedit::show_form_ops(name, page.pdf(), bodies[i], page.pdf(),
                                              strips[i].second, false);
            }
            const std::string lh_name =
                pdfedit::add_xobject_resource(out.pdf(), page_obj, lh_form.get(), "OVNLH");
            const double lh_w = w * ls, lh_h = h0 * ls;
            const fz_rect lh_rect{static_cast<float>(b.x0 + (w - lh_w) / 2),
                                  static_cast<float>(b.y0 + LETTERHEAD_TOP_MARGIN_PT),
                                  static_cast<float>(b.x0 + (w + lh_w) / 2),
                                  static_cast<float>(b.y0 + LETTERHEAD_TOP_MARGIN_PT + lh_h)};
            // Added last, so the letterhead is painted over the body and footer.
            ops += pdfedit::show_form_ops(lh_name, lh_page.pdf(), source->clip, page.pdf(), lh_rect, true);
            pdfedit::replace_content(out.pdf(), page_obj, ops);
            // Checked after replace_content, because the page is loaded again and must already
            // show the new content.
            require_matter_on_page(out, n, words_before);
            ++done;
        }
        // Each strip grafts its page's pictures anew, each with its own soft
        // mask: the first save merges the masks, the second the pictures, so
        // the signature is embedded once however many strips show it.
        work.save(out.pdf(), 4);
        work.save(out.pdf(), 4);
    }
    work.replace_output();
    return done;
}

}  // namespace

// Returns the GSTIN in capitals without spaces, or an empty string when it is absent, marked as
// not applicable or malformed. The form is 15 characters: two digits, five letters, four digits, a
// letter, a letter or digit, Z, and a letter or digit. The last character is not verified as a
// checksum.
std::string letterhead_gstin(const profiles::BidderRecord& firm) {
    std::string g;
    for (char c : upper(norm(profiles::field_text(firm, "gstin"))))
        if (c != ' ')
            g.push_back(c);
    for (std::string_view none : {"", "NA", "N/A", "NOTAPPLICABLE", "EXEMPTED", "GSTEXEMPTED", "GSTEXEMPT"})
        if (g == none)
            return {};
    static const Regex form("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]Z[0-9A-Z]$", Regex::CaseSensitive);
    return form.found_in(g) ? g : std::string();
}

// Keeps exceptions from leaving the module: a failure is reported as zero pages with its message
// in last_error. Zero pages with no error means there was nothing to do.
LetterheadOutcome apply_annexure_letterhead(const fs::path& out_path,
                                            const std::vector<int>& page_indices,
                                            const profiles::BidderRecord& firm,
                                            const fs::path& uploaded_letterhead) {
    LetterheadOutcome outcome;
    try {
        outcome.pages = apply(out_path, page_indices, firm, uploaded_letterhead);
    } catch (const std::exception& e) {
        outcome.pages = 0;
        outcome.last_error = e.what();
    }
    return outcome;
}

}  // namespace ovn::annexures
