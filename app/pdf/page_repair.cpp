/*
 * Makes a page ready for content appended after its own. The page's content is read token by token
 * with a marker keyword behind it; if the marker is not reached with everything closed, MuPDF
 * rewrites the content. After that, a page with a /UserUnit can be converted to points by scaling
 * its boxes and annotation rectangles and wrapping its content in a scaling matrix. The rewrite
 * has to come first, because the wrapping relies on balanced saves and restores.
 */
#include "app/pdf/page_repair.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "app/pdf/handles.h"

namespace ovn::pdf {
namespace {

// Larger content is left as it is: reading it whole here would cost what
// the page's own work budget is there to prevent.
constexpr size_t MAX_CHECKED_CONTENT_BYTES = 32u << 20;
constexpr std::string_view SENTINEL = "OVNContentEnd";

using LexBuf = pdf_lexbuf;

// Reads past an inline image's data to its EI.
void skip_inline_image(fz_context* ctx, fz_stream* stm) {
    // Start as blanks so that the test for EI cannot match before two bytes of data have been
    // read.
    int prev2 = ' ', prev = ' ';
    for (;;) {
        const int c = fz_read_byte(ctx, stm);
        if (c == EOF)
            return;
        // EI counts only with white space after it, so the bytes E, I, x within the data do not
        // end the image. At the end of the data the lexer simply meets EOF next, and the content
        // counts as not closed.
        if (prev == 'I' && prev2 == 'E' && (c == ' ' || c == '\n' || c == '\r' || c == '\t')) {
            return;
        }
        prev2 = prev;
        prev = c;
    }
}

// The content with a keyword of our own after it: the content ends where
// it begins when that keyword is read as an operator at the top level, no
// Q ever pops a state the content did not save, and every save and text
// object is closed.
bool content_closes(fz_context* ctx, fz_buffer* content) {
    fz_stream* stm = fz_open_buffer(ctx, content);
    pdf_lexbuf lb;
    pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
    bool ok = false;
    fz_try(ctx) {
        int arrays = 0, dicts = 0, saves = 0, texts = 0;
        // Stays set once a closing token comes without its opening one. The content "Q q" ends
        // with zero saves, but its Q would already have popped a state from outside the content.
        bool broken = false;
        for (;;) {
            const pdf_token tok = pdf_lex(ctx, stm, &lb);
            // Ending here leaves `ok` false: an unclosed string, for instance, swallows the marker
            // and the lexer runs into the end.
            if (tok == PDF_TOK_EOF || tok == PDF_TOK_ERROR)
                break;
            if (tok == PDF_TOK_OPEN_ARRAY) {
                ++arrays;
            } else if (tok == PDF_TOK_CLOSE_ARRAY) {
                broken = broken || --arrays < 0;
            } else if (tok == PDF_TOK_OPEN_DICT) {
                ++dicts;
            } else if (tok == PDF_TOK_CLOSE_DICT) {
                // Keywords are looked at only outside arrays and dictionaries, so an unclosed one
                // hides the marker and the content fails.
                broken = broken || --dicts < 0;
            } else if (tok == PDF_TOK_KEYWORD && arrays == 0 && dicts == 0) {
                // The lexer leaves the keyword's text in `scratch`, which the next token
                // overwrites, so the view is good for this round only.
                const std::string_view k(lb.scratch);
                if (k == SENTINEL) {
                    ok = !broken && saves == 0 && texts == 0;
                    // Leaves the token loop, not the fz_try block; a return from inside fz_try
                    // would leave MuPDF's exception stack unbalanced.
                    break;
                }
                if (k == "q")
                    ++saves;
                else if (k == "Q")
                    broken = broken || --saves < 0;
                else if (k == "BT")
                    broken = broken || ++texts > 1;
                else if (k == "ET")
                    broken = broken || --texts < 0;
                else if (k == "ID")
                    skip_inline_image(ctx, stm);
            }
        }
    }
    fz_always(ctx) {
        pdf_lexbuf_fin(ctx, &lb);
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx) {
        ok = false;
    }
    return ok;
}

// Multiplies one rectangle by `k`; an entry that is missing or not an array is left alone. An
// inherited box is read from the parent node, but the scaled one is stored on the page itself, so
// sibling pages keep theirs.
void scale_box(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* key, float k,
               bool inheritable) {
    pdf_obj* box = inheritable ? pdf_dict_get_inheritable(ctx, page, key) : pdf_dict_get(ctx, page, key);
    if (!pdf_is_array(ctx, box))
        return;
    fz_rect r = pdf_to_rect(ctx, box);
    r = fz_make_rect(r.x0 * k, r.y0 * k, r.x1 * k, r.y1 * k);
    pdf_dict_put_drop(ctx, page, key, pdf_new_rect(ctx, doc, r));
}

// Returns a reference the caller owns; the buffer is dropped whether or not the stream could be
// added.
pdf_obj* new_content_stream(fz_context* ctx, pdf_document* doc, const std::string& text) {
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    pdf_obj* ref = nullptr;
    fz_try(ctx) ref = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) fz_rethrow(ctx);
    return ref;
}

// With a unit of 2, a 306 x 396 MediaBox becomes 612 x 792 and the content starts with "q 2 0 0 2
// 0 0 cm". Appended drawing comes after the closing Q and so is not scaled.
void to_points(fz_context* ctx, pdf_document* doc, pdf_obj* page, float u) {
    scale_box(ctx, doc, page, PDF_NAME(MediaBox), u, true);
    scale_box(ctx, doc, page, PDF_NAME(CropBox), u, true);
    for (pdf_obj* key : {PDF_NAME(BleedBox), PDF_NAME(TrimBox), PDF_NAME(ArtBox)})
        scale_box(ctx, doc, page, key, u, false);
    pdf_obj* annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    for (int i = 0, n = pdf_array_len(ctx, annots); i < n; ++i)
        scale_box(ctx, doc, pdf_array_get(ctx, annots, i), PDF_NAME(Rect), u, false);
    // The content drawn u times larger, inside a save of its own.
    char cm[96];
    std::snprintf(cm, sizeof cm, "q %g 0 0 %g 0 0 cm\n", static_cast<double>(u), static_cast<double>(u));
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    // Contents [A, B] becomes [scale, A, B, restore]. The existing streams are only referenced, so
    // their data is not rewritten.
    pdf_obj* list = pdf_new_array(ctx, doc, 4);
    fz_try(ctx) {
        pdf_array_push_drop(ctx, list, new_content_stream(ctx, doc, cm));
        if (pdf_is_array(ctx, contents)) {
            for (int i = 0, n = pdf_array_len(ctx, contents); i < n; ++i)
                pdf_array_push(ctx, list, pdf_array_get(ctx, contents, i));
        } else if (contents) {
            pdf_array_push(ctx, list, contents);
        }
        // The line break keeps Q apart from the last token of the page's own content.
        pdf_array_push_drop(ctx, list, new_content_stream(ctx, doc, "\nQ\n"));
        pdf_dict_put(ctx, page, PDF_NAME(Contents), list);
        // Without this the page would be enlarged twice, by the matrix and again by the entry.
        pdf_dict_del(ctx, page, PDF_NAME(UserUnit));
    }
    // The page holds its own reference to the list by now, so ours is dropped on success as on
    // failure.
    fz_always(ctx) pdf_drop_obj(ctx, list);
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

namespace {

// Whether the content of `page` (a page object of `doc`) would swallow or
// displace content appended after it. Content that cannot be read at all
// counts as damaged. Throws PdfError only for a failure to allocate.
bool page_content_damaged(fz_context* ctx, pdf_document* doc, pdf_obj* page) {
    // A page without contents has nothing left open.
    pdf_obj* contents = call(ctx, [&](fz_context* c) { return pdf_dict_get(c, page, PDF_NAME(Contents)); });
    if (!contents)
        return false;
    BufferPtr content;
    try {
        auto stm = own<StreamPtr>(ctx, call(ctx, [&](fz_context* c) {
                                      return pdf_open_contents_stream(c, doc, contents);
                                  }));
        fz_stream* s = stm.get();
        int truncated = 0;
        content = own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                                     return fz_read_best(c, s, 0, &truncated, MAX_CHECKED_CONTENT_BYTES);
                                 }));
        // Only a read stopped at the limit is passed as undamaged. One that broke off earlier is
        // still checked with the bytes it gave.
        if (truncated && content->len >= MAX_CHECKED_CONTENT_BYTES)
            return false;
    } catch (const PdfError&) {
        return true;
    }
    fz_buffer* b = content.get();
    call(ctx, [&](fz_context* c) {
        // Keeps the marker a token of its own: directly after a final Q it would join into one
        // unknown keyword, and after a % comment it would be skipped.
        fz_append_byte(c, b, '\n');
        fz_append_data(c, b, SENTINEL.data(), SENTINEL.size());
        fz_append_byte(c, b, '\n');
    });
    return !content_closes(ctx, b);
}

}  // namespace

PagePreparation prepare_page_for_drawing(fz_context* ctx, pdf_document* doc, int number,
                                         bool honour_user_unit) {
    PagePreparation r;
    pdf_obj* page = call(ctx, [&](fz_context* c) { return pdf_lookup_page_obj(c, doc, number); });
    if (page_content_damaged(ctx, doc, page)) {
        call(ctx, [&](fz_context* c) {
            // Filtering works on a loaded page and puts the new content into the page object,
            // which to_points reads afresh below.
            pdf_page* p = pdf_load_page(c, doc, number);
            fz_try(c) {
                pdf_filter_options options{};
                options.sanitize = 1;
                pdf_filter_page_contents(c, doc, p, &options);
            }
            fz_always(c) fz_drop_page(c, &p->super);
            fz_catch(c) fz_rethrow(c);
        });
        r.content_rewritten = true;
    }
    if (honour_user_unit) {
        const float u = call(ctx, [&](fz_context* c) {
            return pdf_dict_get_real(c, page, PDF_NAME(UserUnit));
        });
        // A missing entry reads as 0 and is skipped, as are negative and non-finite values and
        // units within 0.0001 of 1.
        if (std::isfinite(u) && u > 0 && std::fabs(u - 1.0f) > 1e-4f) {
            call(ctx, [&](fz_context* c) { to_points(c, doc, page, u); });
            r.user_unit = u;
        }
    }
    return r;
}

}  // namespace ovn::pdf
