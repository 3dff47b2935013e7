// The undertakings' declaration paragraph rewritten as one justified
// paragraph in the district's own words, on the written bid file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/annexures/annexures.h"
#include "app/annexures/post_steps.h"
#include "app/annexures/post_steps_p.h"
#include "app/common/text.h"
#include "app/pdf/document.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_compose.h"
#include "app/pdfedit/text_font.h"

namespace ovn::annexures {

namespace fs = std::filesystem;

namespace {

// A printed blank is three or more of these characters in a row, in any mix: "____" and "_.-"
// match, "--" does not. The hyphen stands last in the class so that it is read as itself and not
// as a range.
constexpr std::string_view BLANK = "(?:[_.\u2026\u00B7-]){3,}";

// A failure of the rewrite; never leaves this unit.
struct NotSafe {};
// The redaction moved words it should have left: try again without it.
struct RedactionMovedText {};

// Works in one pass over the bytes, so the "&" of an entity just written is not escaped again.
// UTF-8 bytes and the control characters 0x01 and 0x02 pass through unchanged; paragraph_html
// relies on this, because it escapes its text with the marks already in place.
std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#x27;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// The role prefix with each role in its own capitalisation, struck through
// unless it is the bidder's.
std::string roles_html(std::string_view prefix, const std::string& own_role) {
    // own_role has to be in lower case already. With "partner", the prefix comes out with Partner
    // plain and Owner, Director and Proprietor struck; a value that matches none of the four
    // strikes each role that is found.
    std::string text = html_escape(prefix);
    // Marks keep later searches from finding a role inside an inserted tag.
    std::vector<std::pair<std::string, std::string>> marks;
    for (std::string_view role : {"Owner", "Partner", "Director", "Proprietor"}) {
        // Lowered afresh in each round, since the previous replacement shifted the offsets. A role
        // the prefix does not print is passed over.
        const std::string low = lower_ascii(text);
        const size_t at = low.find(lower_ascii(role));
        if (at == std::string::npos)
            continue;
        const std::string mark = "\x01" + std::to_string(marks.size()) + "\x02";
        const bool own = lower_ascii(role) == own_role;
        marks.emplace_back(mark, own ? std::string(role) : "<s>" + std::string(role) + "</s>");
        text.replace(at, role.size(), mark);
    }
    for (const auto& [mark, html] : marks)
        text.replace(text.find(mark), mark.size(), html);
    return text;
}

// `room` non-breaking spaces are left for the reference picture.
std::string paragraph_html(const std::string& source_text, const profiles::BidderRecord& firm,
                           const analysis::RfpRecord& rfp, int room) {
    static const Regex start("In\\s+response\\s+to\\s+the\\s+RFP");
    static const Regex stop("I\\s*/\\s*We\\s+understand\\s+that");
    const auto s = start.search(source_text);
    if (!s)
        throw NotSafe{};
    const auto e = stop.search(source_text, s->end());
    if (!e)
        throw NotSafe{};
    std::string para = norm(std::string_view(source_text).substr(s->start(), e->start() - s->start()));

    static const Regex r1("(RFP\\s+Ref\\.\\s*No\\.\\s*)" + std::string(BLANK));
    static const Regex r2("(\\bdated\\s*)" + std::string(BLANK));
    static const Regex r3("(Owner\\s*/\\s*Partner\\s*/\\s*Director\\s*/\\s*Proprietor\\s+of\\s*)" +
                          std::string(BLANK));
    struct Hit {
        size_t start, end;
        std::string prefix;
        char kind;
    };
    std::vector<Hit> hits;
    for (const auto& [re, kind] : {std::pair<const Regex*, char>{&r1, 'R'}, {&r2, 'D'}, {&r3, 'F'}}) {
        const auto m = re->search(para);
        if (!m)
            throw NotSafe{};
        hits.push_back({m->start(), m->end(), std::string(m->group(1)), kind});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start > b.start; });
    std::vector<std::pair<std::string, std::string>> fills;
    for (const Hit& h : hits) {
        const std::string mark = std::string("\x01") + h.kind + "\x02";
        // Nothing on record: the printed blank stays for the pen.
        const std::string printed(std::string_view(para).substr(h.start, h.end - h.start));
        const bool nothing = (h.kind == 'R' && norm(rfp.ref_no).empty()) ||
                             (h.kind == 'D' && norm(rfp.rfp_date).empty()) ||
                             (h.kind == 'F' && norm(profiles::annexure_firm_display(firm)).empty());
        if (nothing) {
            fills.emplace_back(mark, html_escape(printed));
            para.replace(h.start, h.end - h.start, mark);
            continue;
        }
        std::string value;
        if (h.kind == 'R') {
            std::string spaces;
            for (int i = 0; i < room; ++i)
                spaces += "&#160;";
            value = html_escape(h.prefix) + "<b>" +
                    (reference_needs_snippet(rfp.ref_no) ? spaces : html_escape(rfp.ref_no)) +
                    "</b>";
        } else if (h.kind == 'D') {
            value = html_escape(h.prefix) + "<b>" + html_escape(rfp.rfp_date) + "</b>";
        } else {
            value = roles_html(h.prefix, lower_ascii(profiles::entity_role(firm))) + "<b>" +
                    html_escape(profiles::annexure_firm_display(firm)) + "</b>";
        }
        para.replace(h.start, h.end - h.start, mark);
        fills.emplace_back(mark, value);
    }
    std::string html = html_escape(para);
    for (const auto& [mark, value] : fills) {
        const size_t at = html.find(mark);
        if (at == std::string::npos)
            throw NotSafe{};
        html.replace(at, mark.size(), value);
    }
    return "<p>" + html + "</p>";
}

// The needles are tried in order and the first one with a hit decides, so a caller puts the
// longer, more specific wording first.
std::optional<fz_rect> first_hit(const pdf::TextPage& text, std::initializer_list<const char*> needles) {
    for (const char* n : needles) {
        const auto hits = text.search(n);
        if (!hits.empty())
            return fz_rect_from_quad(hits.front());
    }
    return std::nullopt;
}

struct TextSpanBox {
    fz_rect box;
    double size;
};

// MuPDF's spans: runs of characters of one font and size within a line.
std::vector<TextSpanBox> spans_of(const pdf::TextPage& text) {
    std::vector<TextSpanBox> out;
    for (const auto& block : text.blocks()) {
        for (const auto& line : block.lines) {
            size_t i = 0;
            while (i < line.chars.size()) {
                size_t j = i;
                fz_rect box = fz_empty_rect;
                bool ink = false;
                // The character at i matches itself, so j moves on by at least one and the outer
                // loop ends. A change of font or of size closes the span.
                while (j < line.chars.size() && line.chars[j].font == line.chars[i].font &&
                       line.chars[j].size == line.chars[i].size) {
                    box = fz_union_rect(box, line.chars[j].bbox);
                    ink = ink || !is_space(line.chars[j].c);
                    ++j;
                }
                // Spans of white space alone are dropped; they would widen the paragraph's box and
                // count in the median size.
                if (ink)
                    out.push_back({box, line.chars[i].size});
                i = j;
            }
        }
    }
    return out;
}

// Used for PDF operands and for the CSS size. Fixed notation matters: PDF content does not accept
// numbers with an exponent.
std::string fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// MuPDF 1.21's layout ignores line-through: the roles that do not apply are
// struck by hand where the story set them, the first of each in the box.
// Hits at `old_hits` are the printed paragraph's own words, left under the
// cover where the redaction could not be used.
void strike_roles(pdf_document* doc, const pdf::Page& page, const fz_rect& rect,
                  const profiles::BidderRecord& firm, const std::vector<fz_rect>& old_hits) {
    const pdf::TextPage text = page.text();
    const std::string own = lower_ascii(profiles::entity_role(firm));
    const fz_matrix to_user = pdfedit::page_space_to_user(page.pdf());
    std::string ops;
    for (std::string_view role : {"Owner", "Partner", "Director", "Proprietor"}) {
        if (lower_ascii(role) == own)
            continue;
        for (const fz_quad& q : text.search(std::string(role))) {
            const fz_rect r = fz_rect_from_quad(q);
            const bool printed_before = std::any_of(old_hits.begin(), old_hits.end(), [&](const fz_rect& o) {
                return std::fabs(o.x0 - r.x0) < 1 && std::fabs(o.y0 - r.y0) < 1;
            });
            if (printed_before)
                continue;
            const float cy = (r.y0 + r.y1) / 2;
            if (cy < rect.y0 || cy > rect.y1 || r.x0 < rect.x0 - 1 || r.x1 > rect.x1 + 1)
                continue;
            const float y = r.y0 + (r.y1 - r.y0) * 0.55f;
            const fz_point a = fz_transform_point(fz_make_point(r.x0, y), to_user);
            const fz_point b = fz_transform_point(fz_make_point(r.x1, y), to_user);
            ops += fixed2(a.x) + " " + fixed2(a.y) + " m " + fixed2(b.x) + " " + fixed2(b.y) +
                   " l S ";
            break;
        }
    }
    if (!ops.empty())
        pdfedit::append_content(doc, page.pdf()->obj, "q 0 0 0 RG 0.85 w " + ops + "Q\n");
}

// Room for the reference the stamp writes after this rewrite between No.
// and dated: the text's width, or the cover picture's width at the text's
// height, and the stamp's margins, in non-breaking spaces (0.278 em in
// Helvetica). Without either the room is left for the operator's pen.
int reference_room(const pdf::Document& src, const analysis::RfpRecord& rfp, double size) {
    if (!reference_needs_snippet(rfp.ref_no))
        return 0;
    const double space = 0.278 * size;
    if (reference_prints_as_text(rfp.ref_no))
        return static_cast<int>(
            std::ceil((pdfedit::text_width(rfp.ref_no, size, true) + 12) / space));
    double width = 110;
    try {
        if (const auto cover = detail::cover_reference_clip(src)) {
            const fz_rect& c = cover->clip;
            width = (c.x1 - c.x0) * (1.15 * size / (c.y1 - c.y0)) + 12;
        }
    } catch (const pdf::PdfError&) {
        // the default room
    }
    return static_cast<int>(std::ceil(width / space));
}

int reflow(const fs::path& out_path, int page_index, const profiles::BidderRecord& firm,
           const analysis::RfpRecord& rfp, const fs::path& source_rfp, int source_page_index,
           bool cover_only) {
    std::error_code ec;
    if (!fs::exists(source_rfp, ec) || !fs::exists(out_path, ec))
        return 0;
    detail::WorkingFile work(out_path, ".justify.tmp.pdf");
    {
        const pdf::Document src = pdf::Document::open(source_rfp);
        pdf::Document out = pdf::Document::open(out_path);
        if (!out.pdf() || source_page_index < 0 || source_page_index >= src.page_count() ||
            page_index < 0 || page_index >= out.page_count())
            return 0;
        const std::string source_text = src.page_text(source_page_index);

        const pdf::Page src_page = src.load_page(source_page_index);
        const pdf::Page out_page = out.load_page(page_index);
        const pdf::TextPage src_text = src_page.text();
        const pdf::TextPage out_text = out_page.text();
        const auto start_names = {"In response to the RFP Ref. No.", "In response to the RFP"};
        const auto end_names = {"I/We understand that", "I/we understand that"};
        const auto src_start = first_hit(src_text, start_names);
        const auto src_end = first_hit(src_text, end_names);
        const auto out_start = first_hit(out_text, start_names);
        const auto out_end = first_hit(out_text, end_names);
        if (!src_start || !src_end || !out_start || !out_end)
            return 0;

        std::vector<TextSpanBox> spans;
        for (const auto& s : spans_of(src_text))
            if (s.box.y0 >= src_start->y0 - 2 && s.box.y1 <= src_end->y0 + 1)
                spans.push_back(s);
        if (spans.empty())
            return 0;
        const fz_rect bounds = out_page.bounds();
        const double W = bounds.x1 - bounds.x0;
        fz_rect r = spans.front().box;
        for (const auto& s : spans)
            r = fz_union_rect(r, s.box);
        fz_rect rect;
        rect.x0 = static_cast<float>(std::max(18.0, r.x0 - 1.5));
        rect.x1 = static_cast<float>(std::min(W - 18, r.x1 + 2.5));
        rect.y0 = static_cast<float>(std::max(20.0, r.y0 - 1.5));
        rect.y1 = static_cast<float>(std::min(out_end->y0 - 4.0, r.y1 + 2.0));
        if (rect.y1 - rect.y0 < 35 || rect.x1 - rect.x0 < 220)
            return 0;
        std::vector<double> sizes;
        for (const auto& s : spans)
            sizes.push_back(s.size);
        std::sort(sizes.begin(), sizes.end());
        const double size = std::clamp(sizes[sizes.size() / 2], 8.0, 10.5);
        const std::string html =
            paragraph_html(source_text, firm, rfp, reference_room(src, rfp, size));

        pdf_page* page = out_page.pdf();
        pdf_document* doc = out.pdf();
        std::vector<fz_rect> old_role_hits;
        if (cover_only) {
            for (const char* role : {"Owner", "Partner", "Director", "Proprietor"})
                for (const fz_quad& q : out_text.search(role))
                    old_role_hits.push_back(fz_rect_from_quad(q));
        } else {
            const std::vector<detail::PageWord> before = detail::page_words(out_text);
            pdfedit::redact_area(doc, page, rect);
            // MuPDF's redaction can move text it does not remove (a later
            // line sent off the page): the paragraph is then only covered,
            // so every other word stays where the district printed it.
            if (!detail::words_not_kept(before, detail::page_words(out_page.text()), rect).empty())
                throw RedactionMovedText{};
        }
        // The fills' strokes there (roles struck through) are drawings,
        // which redaction keeps: covered white as the rewrite replaces them.
        pdfedit::append_content(doc, page->obj, pdfedit::white_rect_ops(page, rect));
        // The body's own margin would narrow the paragraph inside the printed one.
        const std::string css =
            "body { margin: 0; padding: 0; }\n"
            "p { font-family: Arial, Helvetica, sans-serif; font-size: " + fixed2(size) +
            "pt; line-height: 1.16; margin: 0; text-align: justify; color: #000; }\n"
            "b { font-weight: 700; }\n"
            "s { text-decoration: line-through; }\n";
        const pdfedit::HtmlBox box = pdfedit::insert_html_box(doc, page, rect, html, css, 0.80);
        if (!box.fits || box.spare_height < -0.1)
            return 0;  // "Annexure declaration paragraph did not fit safely."
        strike_roles(doc, out_page, rect, firm, old_role_hits);
        work.save(doc);
    }
    work.replace_output();
    return 1;
}

}  // namespace

int apply_annexure_justified_body(const fs::path& out_path, int page_index,
                                  std::string_view /*annexure_no*/,
                                  const profiles::BidderRecord& firm,
                                  const analysis::RfpRecord& rfp, int /*row_count*/,
                                  const fs::path& source_rfp, int source_page_index) {
    try {
        try {
            return reflow(out_path, page_index, firm, rfp, source_rfp, source_page_index, false);
        } catch (const RedactionMovedText&) {
            return reflow(out_path, page_index, firm, rfp, source_rfp, source_page_index, true);
        }
    } catch (const NotSafe&) {
        return 0;
    } catch (const pdf::PdfError&) {
        // MuPDF could not read or lay out the page: it keeps its printed
        // paragraph. A failure to write the file is not caught here.
        return 0;
    }
}

}  // namespace ovn::annexures
