/*
 * Decides whether an RFP page is an accidental blank, and shrinks giant scanned pages to A4. The
 * blank test looks for reasons to keep the page, from words to images to XObjects, and answers
 * true only when it finds none; a read error counts as a reason to keep. The rescaling wraps the
 * old content in a form XObject and draws that form through a matrix. It builds its new objects
 * first and changes the page last.
 */
#include "app/assembly/blank_pages.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/assembly/blank_pages_p.h"
#include "app/assembly/page_objects_p.h"
#include "app/common/regex.h"

namespace ovn::assembly {

namespace {

// Three letters in a row, in any script. Marks count with the letters they
// sit on (Devanagari vowel signs); private-use and unmapped glyphs count as
// letters too, since a font without a text map still prints words.
bool has_word(const std::string& text) {
    // Three is the shortest run that counts: "- 4 -" and "ii" are no words, but "Page 4" has a run
    // of four and keeps its page. The pattern is compiled once, on the first call.
    static const Regex WORD("[\\p{L}\\p{M}\\p{Co}\\x{FFFD}]{3,}");
    return WORD.found_in(text);
}

}  // namespace

bool is_accidental_blank_rfp_page(const pdfedit::PdfPage& page) {
    try {
        // Without this flag MuPDF leaves images out of the structured text, and a page holding
        // only a scan would look empty to the loop below.
        const pdf::TextPage text = detail::load_pdf_page(page).text(FZ_STEXT_PRESERVE_IMAGES);
        if (has_word(text.plain_text()))
            return false;
        for (const pdf::TextBlock& block : text.blocks())
            if (block.image)
                return false;
        // Content that could not be read in full: keep the page.
        if (text.errors() > 0)
            return false;
    } catch (const pdf::PdfError&) {
        // A page that cannot be read may still print something, so it is not reported as blank.
        return false;
    }
    // The text pass does not report vector drawings, so a form XObject holding a seal or a drawing
    // would be missed without this last check.
    return detail::xobject_count(page, false) == 0;
}

namespace detail {

bool normalize_oversize_scanned_support_page(const pdfedit::PdfPage& page) {
    const fz_rect box = media_box(page);
    const double w = static_cast<double>(box.x1) - box.x0;
    const double h = static_cast<double>(box.y1) - box.y0;
    // An upright A3 sheet, 842 by 1191 pt, stays as it is; the same sheet on its side is 1191 pt
    // wide and is rescaled.
    if (!(w > 1000 || h > 1300 || w * h > 1'300'000))
        return false;
    const double target_w = w >= h ? A4_LONG_SIDE : A4_SHORT_SIDE;
    const double target_h = w >= h ? A4_SHORT_SIDE : A4_LONG_SIDE;
    // The smaller ratio lets both sides fit. A page of 2000 by 1000 pt goes to landscape A4:
    // 841.89 / 2000 = 0.4209 and 595.28 / 1000 = 0.5953, so s is 0.4209 and the content becomes
    // 841.89 by 420.95 pt, with about 87 pt free above and below.
    const double s = std::min(target_w / w, target_h / h);
    // Subtracting the scaled box origin brings a media box that does not start at 0,0 back to the
    // margin computed for it.
    const fz_matrix m = fz_make_matrix(static_cast<float>(s), 0, 0, static_cast<float>(s),
                                       static_cast<float>((target_w - w * s) / 2 - box.x0 * s),
                                       static_cast<float>((target_h - h * s) / 2 - box.y0 * s));
    char ops[160];
    std::snprintf(ops, sizeof ops, "q %.6f 0 0 %.6f %.4f %.4f cm /OVNScan Do Q\n", m.a, m.d, m.e,
                  m.f);

    fz_context* ctx = pdf::context();
    pdf_document* doc = page.doc;
    pdf_obj* obj = page.obj;
    try {
        // The page's own content becomes a form: a form keeps its graphics
        // state to itself, so an unbalanced Q in a scanner's content cannot
        // undo the scaling.
        auto content = pdf::own<pdf::BufferPtr>(
            ctx, pdf::call(ctx, [](fz_context* c) { return fz_new_buffer(c, 256); }));
        fz_buffer* all = content.get();
        pdf_obj* contents_obj =
            pdf::call(ctx, [&](fz_context* c) { return pdf_dict_get(c, obj, PDF_NAME(Contents)); });
        const bool is_array = pdf_is_array(ctx, contents_obj);
        // Contents may be one stream or an array of streams. A page without any passes through
        // once, finds no stream and gets an empty form.
        const int parts = is_array ? pdf_array_len(ctx, contents_obj) : 1;
        for (int i = 0; i < parts; ++i) {
            pdf_obj* part = pdf::call(ctx, [&](fz_context* c) {
                pdf_obj* p = is_array ? pdf_array_get(c, contents_obj, i) : contents_obj;
                return pdf_is_stream(c, p) ? p : nullptr;
            });
            if (!part)
                continue;
            auto bytes = pdf::own<pdf::BufferPtr>(
                ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, part); }));
            fz_buffer* b = bytes.get();
            pdf::call(ctx, [&](fz_context* c) {
                fz_append_buffer(c, all, b);
                // Streams of one page may be split between any two tokens; the newline keeps the
                // last token of one part from running into the first of the next.
                fz_append_byte(c, all, '\n');
            });
        }
        auto form_dict = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            pdf_obj* d = pdf_new_dict(c, doc, 4);
            pdf_dict_put(c, d, PDF_NAME(Type), PDF_NAME(XObject));
            pdf_dict_put(c, d, PDF_NAME(Subtype), PDF_NAME(Form));
            pdf_dict_put_rect(c, d, PDF_NAME(BBox), box);
            // Resources may be inherited from a parent node of the page tree. The form has to
            // carry them, because the page itself gets a new dictionary that names only the form.
            pdf_obj* res = pdf_dict_get_inheritable(c, obj, PDF_NAME(Resources));
            if (res)
                pdf_dict_put(c, d, PDF_NAME(Resources), res);
            return d;
        }));
        pdf_obj* form_d = form_dict.get();
        auto form = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            // The final 0 marks the bytes as uncompressed, which they are, since pdf_load_stream
            // returned them decoded.
            return pdf_add_stream(c, doc, all, form_d, 0);
        }));
        auto ops_buf = pdf::buffer_from_bytes(ctx, ops);
        fz_buffer* ops_raw = ops_buf.get();
        auto page_content = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
            return pdf_add_stream(c, doc, ops_raw, nullptr, 0);
        }));
        auto resources = pdf::own<pdf::ObjPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
        pdf_obj* form_ref = form.get();
        pdf_obj* res = resources.get();
        pdf_obj* contents = page_content.get();
        // The page is touched only from here on, so a failure while the form or the streams were
        // being built leaves it as it was.
        pdf::call(ctx, [&](fz_context* c) {
            pdf_obj* xobjects = pdf_dict_put_dict(c, res, PDF_NAME(XObject), 1);
            pdf_dict_puts(c, xobjects, "OVNScan", form_ref);
            // Annotations move with the content they mark.
            pdf_obj* annots = pdf_dict_get(c, obj, PDF_NAME(Annots));
            for (int i = 0, n = pdf_array_len(c, annots); i < n; ++i) {
                pdf_obj* annot = pdf_array_get(c, annots, i);
                pdf_obj* rect = pdf_dict_get(c, annot, PDF_NAME(Rect));
                if (pdf_is_array(c, rect))
                    pdf_dict_put_rect(c, annot, PDF_NAME(Rect),
                                      fz_transform_rect(pdf_to_rect(c, rect), m));
            }
            pdf_dict_put(c, obj, PDF_NAME(Resources), res);
            pdf_dict_put(c, obj, PDF_NAME(Contents), contents);
            pdf_dict_put_rect(c, obj, PDF_NAME(MediaBox),
                              fz_make_rect(0, 0, static_cast<float>(target_w),
                                           static_cast<float>(target_h)));
            // The other boxes were in the old units; the page is A4 as a whole.
            pdf_dict_del(c, obj, PDF_NAME(CropBox));
            pdf_dict_del(c, obj, PDF_NAME(TrimBox));
            pdf_dict_del(c, obj, PDF_NAME(BleedBox));
            pdf_dict_del(c, obj, PDF_NAME(ArtBox));
        });
        return true;
    } catch (const pdf::PdfError&) {
        return false;
    }
}

}  // namespace detail
}  // namespace ovn::assembly
