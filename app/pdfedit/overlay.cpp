/*
 * Turns requests for text, filled rectangles and line segments into PDF operator strings and hangs
 * each string on the page as a content stream of its own. The drawing functions meet in
 * append_stream, which has the page's own content bracketed in q/Q, tells the session that the
 * page changed, and then extends Contents. Text takes one of two routes: escaped Windows-1252
 * bytes in a Type1 font, or operators from unicode_text_ops. The Type1 font is registered while
 * the operator string is built, so its resource entry exists before the stream naming it is
 * attached. Streams built here carry their own q and Q, so colour and line width do not reach the
 * next overlay.
 */
#include "app/pdfedit/overlay.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/pdf/handles.h"
#include "app/pdfedit/text_font.h"
#include "app/pdfedit/text_util.h"

namespace ovn::pdfedit {

namespace {

// Gives the bare triple without an operator, so that color_op can add "rg" and unicode_text_ops
// can receive the numbers alone.
std::string components(Rgb c) {
    return fixed(c.r, 3) + " " + fixed(c.g, 3) + " " + fixed(c.b, 3);
}

std::string color_op(Rgb c) {
    return components(c) + " rg";
}

// Bold and regular live under separate resource names. ensure_font leaves an existing entry alone,
// so later draws on the same page reuse the first registration.
std::string overlay_font(EditSession& session, const PdfPage& page, bool bold) {
    return bold ? ensure_font(session, page, "OVNB", "Helvetica-Bold")
                : ensure_font(session, page, "OVN", "Helvetica");
}

// Stream bytes of one text draw; a set `hscale` is written as the text
// matrix's horizontal scale. Text Windows-1252 cannot hold is shaped in the
// Unicode font when it can be read; else it shows "?" in Helvetica.
std::string text_stream(EditSession& session, const PdfPage& page, const TextStyle& style,
                        std::optional<double> hscale, double x, double y, std::string_view text) {
    // Only the first number of the text matrix scales, so letters get narrower but keep their
    // height. A scale of 0.7 at x 100, y 200 comes to 0.7 0 0 1 100 200 Tm.
    const std::string matrix = (hscale ? fixed(*hscale, 4) : std::string("1")) + " 0 0 1 " +
                               fixed(x, 2) + " " + fixed(y, 2) + " Tm ";
    // The Helvetica name is passed as a callable, so that font is registered on this route only if
    // unicode_text_ops asks for it.
    if (needs_unicode_font(text) && unicode_font_available()) {
        return "q " + color_op(style.color) + " BT " + matrix +
               unicode_text_ops(session, page, text, style.size, style.bold,
                                components(style.color),
                                [&] { return overlay_font(session, page, style.bold); }) +
               " ET Q\n";
    }
    const std::string font = overlay_font(session, page, style.bold);
    return "q " + color_op(style.color) + " BT /" + font + " " + fixed(style.size, 2) + " Tf " +
           matrix + "(" + pdf_escape(text) + ") Tj ET Q\n";
}

// The scale that brings the text down to max_width, held between min_hscale and 1, so short text
// is not stretched. With max_width 140 and min_hscale 0.58, text 200 wide gets 0.7; text 280 wide
// would need 0.5, is held at 0.58 and runs 162.4 wide, past the limit.
double fitted_hscale(std::string_view text, const TextStyle& style, double* width) {
    // The floor of one point keeps the division below defined for text that measures zero.
    const double tw = std::max(1.0, text_width(text, style.size, style.bold));
    double hscale = std::min(1.0, style.max_width / tw);
    hscale = std::max(hscale, style.min_hscale);
    if (width) {
        *width = tw;
    }
    return hscale;
}

// Decides whether Contents holds something to keep. A missing entry, or one of another type,
// counts as a page without content.
bool is_content_entry(fz_context* ctx, pdf_obj* obj) {
    return pdf_is_stream(ctx, obj) || pdf_is_array(ctx, obj);
}

// A new uncompressed stream object holding `data`, owned by the caller.
pdf::ObjPtr new_stream(fz_context* ctx, pdf_document* writer, std::string_view data) {
    pdf::BufferPtr buf = pdf::buffer_from_bytes(ctx, data);
    fz_buffer* raw = buf.get();
    return pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                     return pdf_add_stream(c, writer, raw, nullptr, 0);
                                 }));
}

}  // namespace

// The returned dictionary is borrowed: it belongs to the page's resources, so a caller must not
// drop it. Entries put into it take effect on the page directly.
pdf_obj* dict_resource(const PdfPage& page, const char* name) {
    fz_context* ctx = pdf::context();
    pdf_obj* sub = nullptr;
    pdf::call(ctx, [&](fz_context*) {
        pdf_obj* res = pdf_dict_get(ctx, page.obj, PDF_NAME(Resources));
        if (!pdf_is_dict(ctx, res)) {
            // A page that inherits its resources from the page tree keeps
            // them: an empty dictionary would make its own text vanish.
            pdf_obj* inherited = pdf_dict_get_inheritable(ctx, page.obj, PDF_NAME(Resources));
            pdf_obj* fresh = pdf_is_dict(ctx, inherited) ? pdf_copy_dict(ctx, inherited)
                                                         : pdf_new_dict(ctx, page.doc, 4);
            // Hands the only reference held here over to the page; `res` stays usable because the
            // page now keeps the dictionary alive.
            pdf_dict_put_drop(ctx, page.obj, PDF_NAME(Resources), fresh);
            res = fresh;
        }
        sub = pdf_dict_gets(ctx, res, name);
        if (!pdf_is_dict(ctx, sub)) {
            sub = pdf_dict_puts_dict(ctx, res, name, 4);
        }
    });
    return sub;
}

// The key alone decides: when the page already has a font under `key`, that one is used and `base`
// is ignored.
std::string ensure_font(EditSession& session, const PdfPage& page, const std::string& key,
                        const std::string& base) {
    pdf_document* writer = session.document();
    fz_context* ctx = pdf::context();
    pdf_obj* fonts = dict_resource(page, "Font");
    const char* k = key.c_str();
    const char* b = base.c_str();
    const bool missing =
        pdf::call(ctx, [&](fz_context* c) { return pdf_is_null(c, pdf_dict_gets(c, fonts, k)); });
    if (missing) {
        const pdf::ObjPtr font = pdf::own<pdf::ObjPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, writer, 4); }));
        pdf::call(ctx, [&](fz_context* c) {
            pdf_dict_put(c, font.get(), PDF_NAME(Type), PDF_NAME(Font));
            pdf_dict_put(c, font.get(), PDF_NAME(Subtype), PDF_NAME(Type1));
            pdf_dict_put_name(c, font.get(), PDF_NAME(BaseFont), b);
            // Matches the bytes pdf_escape writes. Under another encoding, characters above ASCII
            // would show as different glyphs.
            pdf_dict_put(c, font.get(), PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
            // The font becomes an indirect object of the output document, and the dictionary takes
            // over the reference that pdf_add_object returns.
            pdf_dict_puts_drop(c, fonts, k, pdf_add_object(c, writer, font.get()));
        });
    }
    return key;
}

namespace {

// Wraps the page's own content in q/Q once per edit session.
void ensure_overlay_isolation(EditSession& session, const PdfPage& page) {
    // The session decides whether the page still needs its wrap. Wrapping again would put the
    // overlays added since then between the new q and Q as well.
    if (!session.first_isolation(page)) {
        return;
    }
    pdf_document* writer = session.document();
    fz_context* ctx = pdf::context();
    pdf_obj* contents = nullptr;
    pdf::call(ctx,
              [&](fz_context*) { contents = pdf_dict_get(ctx, page.obj, PDF_NAME(Contents)); });
    // Without content there is no graphics state to contain; append_stream then sets the overlay
    // stream as Contents directly.
    if (!is_content_entry(ctx, contents)) {
        return;
    }
    // The page's own content between a q and a Q, as one array.
    const pdf::ObjPtr q = new_stream(ctx, writer, "q\n");
    const pdf::ObjPtr big_q = new_stream(ctx, writer, "Q\n");
    const pdf::ObjPtr arr = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_array(c, writer, 4); }));
    pdf::call(ctx, [&](fz_context* c) {
        pdf_array_push(c, arr.get(), q.get());
        // The elements are copied into a new array, so the page's streams stay as they are and an
        // old array shared with another page is not altered. [A, B] becomes [q, A, B, Q].
        if (pdf_is_array(c, contents)) {
            const int n = pdf_array_len(c, contents);
            for (int i = 0; i < n; ++i) {
                pdf_array_push(c, arr.get(), pdf_array_get(c, contents, i));
            }
        } else {
            pdf_array_push(c, arr.get(), pdf_dict_get(c, page.obj, PDF_NAME(Contents)));
        }
        pdf_array_push(c, arr.get(), big_q.get());
        // The dictionary takes its own reference to the array; the one held by `arr` is released
        // when the function returns.
        pdf_dict_put(c, page.obj, PDF_NAME(Contents), arr.get());
    });
}

}  // namespace

void append_stream(EditSession& session, const PdfPage& page, std::string_view data) {
    // Comes before the new stream is attached, because it brackets whatever Contents holds at that
    // moment; an overlay already in there would inherit the state the page's content leaves
    // behind.
    ensure_overlay_isolation(session, page);
    session.page_changed(page);
    pdf_document* writer = session.document();
    fz_context* ctx = pdf::context();
    const pdf::ObjPtr ref = new_stream(ctx, writer, data);
    pdf::call(ctx, [&](fz_context* c) {
        // Read afresh, since the isolation step may just have replaced the entry with a new array.
        pdf_obj* contents = pdf_dict_get(c, page.obj, PDF_NAME(Contents));
        if (!is_content_entry(c, contents)) {
            pdf_dict_put(c, page.obj, PDF_NAME(Contents), ref.get());
        } else if (pdf_is_array(c, contents)) {
            // The usual case after isolation: [q, A, Q] grows in place to [q, A, Q, new], so later
            // overlays paint above earlier ones.
            pdf_array_push(c, contents, ref.get());
        } else {
            // Contents is a single stream, for instance the first overlay on a page that had no
            // content. The second overlay turns it into an array of both, in drawing order.
            pdf_obj* arr = pdf_new_array(c, writer, 2);
            pdf_array_push(c, arr, contents);
            pdf_array_push(c, arr, ref.get());
            pdf_dict_put_drop(c, page.obj, PDF_NAME(Contents), arr);
        }
    });
}

// Works on code points, so a character of several UTF-8 bytes becomes one output byte. Parentheses
// are escaped even when balanced, so an unpaired one cannot end the literal early: a(b becomes
// a\(b.
std::string pdf_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char32_t c : utf8_to_u32(text)) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '(') {
            out += "\\(";
        } else if (c == ')') {
            out += "\\)";
        } else {
            out.push_back(to_cp1252(c));
        }
    }
    return out;
}

void add_text(EditSession& session, const PdfPage& page, double x, double y, std::string_view text,
              const TextStyle& style) {
    // Returning here leaves the page unwrapped and not reported to the session as changed.
    if (text.empty()) {
        return;
    }
    append_stream(session, page, text_stream(session, page, style, std::nullopt, x, y, text));
}

double approx_text_width(std::string_view text, double size) {
    static const std::u32string narrow = U" ilI1.,:;()[]'";
    static const std::u32string wide = U"MW@#%&";
    double total = 0;
    for (char32_t c : utf8_to_u32(text)) {
        double f = 0.52;
        if (narrow.find(c) != std::u32string::npos) {
            f = 0.28;
        } else if (wide.find(c) != std::u32string::npos) {
            f = 0.86;
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x0966 && c <= 0x096F)) {
            // Accented Latin capitals count like A to Z, without the multiplication sign 0xD7 that
            // sits among them, and Devanagari digits count like 0 to 9.
            f = 0.62;
        }
        total += f * size;
    }
    return total;
}

void add_text_fitted(EditSession& session, const PdfPage& page, double x, double y,
                     std::string_view text, const TextStyle& style) {
    if (text.empty()) {
        return;
    }
    const double hscale = fitted_hscale(text, style, nullptr);
    append_stream(session, page, text_stream(session, page, style, hscale, x, y, text));
}

// Here x is the left edge of a field max_width wide, and the text ends at its right edge. With x
// 100 and max_width 140, text 50 wide starts at 190.
void add_text_right_fitted(EditSession& session, const PdfPage& page, double x, double y,
                           std::string_view text, const TextStyle& style) {
    if (text.empty()) {
        return;
    }
    double tw = 0;
    const double hscale = fitted_hscale(text, style, &tw);
    // When min_hscale stops the compression, the text is wider than the field. The cap then keeps
    // its start at x, and the excess runs out on the right.
    const double drawn = std::min(style.max_width, tw * hscale);
    append_stream(session, page,
                  text_stream(session, page, style, hscale, x + style.max_width - drawn, y, text));
}

// Fills lines greedily, counting code points rather than bytes. Runs of white space shrink to one
// space. With max_chars 10, "alpha beta gamma" gives "alpha beta" (5 + 1 + 4 = 10) and "gamma".
std::vector<std::string> wrap_lines(std::string_view text, int max_chars) {
    std::vector<std::string> out;
    const std::u32string all = utf8_to_u32(text);
    std::vector<std::u32string> input_lines(1);
    for (size_t i = 0; i < all.size(); ++i) {
        const char32_t c = all[i];
        if (c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D ||
            c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029) {
            if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') {
                ++i;
            }
            input_lines.emplace_back();
        } else {
            input_lines.back().push_back(c);
        }
    }
    for (const auto& line : input_lines) {
        std::u32string cur;
        std::u32string word;
        auto flush_word = [&] {
            if (word.empty()) {
                return;
            }
            if (cur.empty()) {
                // The first word of a line is taken without a length test, so a word longer than
                // max_chars stands whole on a line of its own.
                cur = word;
            } else if (static_cast<long>(cur.size() + 1 + word.size()) <= max_chars) {
                cur += U' ';
                cur += word;
            } else {
                out.push_back(u32_to_utf8(cur));
                cur = word;
            }
            word.clear();
        };
        for (char32_t c : line) {
            if (is_white_space(c)) {
                flush_word();
            } else {
                word.push_back(c);
            }
        }
        flush_word();
        // An input line that is empty or all white space leaves nothing here, so blank lines take
        // no space in the output.
        if (!cur.empty()) {
            out.push_back(u32_to_utf8(cur));
        }
    }
    return out;
}

// y is the baseline of the first line. Three lines from 700 with leading 11 sit at 700, 689 and
// 678, and 667 is returned; text without words returns y unchanged.
double add_multiline(EditSession& session, const PdfPage& page, double x, double y,
                     std::string_view text, const TextStyle& style, const Wrap& wrap) {
    for (const auto& line : wrap_lines(text, wrap.max_chars)) {
        add_text(session, page, x, y, line, style);
        y -= wrap.leading;
    }
    return y;
}

// Covers what earlier streams drew in the area, so text meant to stand on the rectangle has to be
// added after it.
void rect_fill(EditSession& session, const PdfPage& page, const Area& area, Rgb color) {
    append_stream(session, page,
                  "q " + color_op(color) + " " + fixed(area.x, 2) + " " + fixed(area.y, 2) + " " +
                      fixed(area.w, 2) + " " + fixed(area.h, 2) + " re f Q\n");
}

// Each segment is a path stroked by itself, so segments that share an end point are not joined at
// the corner.
void stroke_lines(EditSession& session, const PdfPage& page, const std::vector<Segment>& segments,
                  double width) {
    if (segments.empty()) {
        return;
    }
    std::string s = "q 0 0 0 RG " + fixed(width, 2) + " w";
    for (const auto& g : segments) {
        s += " " + fixed(g.x0, 2) + " " + fixed(g.y0, 2) + " m " + fixed(g.x1, 2) + " " +
             fixed(g.y1, 2) + " l S";
    }
    s += " Q\n";
    append_stream(session, page, s);
}

}  // namespace ovn::pdfedit
