/*
 * Builds pages out of other material: a page wrapped as a form, operators that show it in a
 * rectangle of another page, laid-out HTML, and changes to a page's content. Rectangles come in
 * MuPDF page space (y downward) and are converted through page_space_to_user, because content
 * streams work in user space. To show a source page, page_as_form makes the form,
 * add_xobject_resource gives it a name on the target, show_form_ops writes the operators for that
 * name, and append_content or replace_content puts them on the page. insert_html_box goes through
 * the naming and appending steps itself.
 */
#include "app/pdfedit/page_compose.h"

#include <algorithm>
#include <cstdio>

#include "app/pdf/context.h"
#include "app/pdfedit/text_font.h"

namespace ovn::pdfedit {

namespace {

// Shortest form with at most four decimals: 12.5000 becomes 12.5. The printed text has a decimal
// point, so stripping zeros from 100.0000 stops there and leaves 100. A tiny negative such as
// -0.00001 ends as "-0" and is written as 0.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s == "-0" ? "0" : s;
}

std::string matrix_ops(const fz_matrix& m) {
    return num(m.a) + " " + num(m.b) + " " + num(m.c) + " " + num(m.d) + " " + num(m.e) + " " +
           num(m.f) + " cm";
}

// The re operator takes a corner and a size, not two corners: x from 10 to 60 is written as 10
// with width 50.
std::string rect_ops(const fz_rect& r) {
    return num(r.x0) + " " + num(r.y0) + " " + num(r.x1 - r.x0) + " " + num(r.y1 - r.y0) + " re";
}

// The page's content streams, joined by line breaks.
pdf::BufferPtr page_contents(fz_context* ctx, pdf_obj* page_obj) {
    auto out = pdf::own<pdf::BufferPtr>(ctx, pdf::call(ctx, [](fz_context* c) {
                                            return fz_new_buffer(c, 1024);
                                        }));
    pdf_obj* contents = pdf_dict_get(ctx, page_obj, PDF_NAME(Contents));
    auto add = [&](pdf_obj* stream) {
        // Skipping what is not a stream also covers a missing Contents entry, so a page without
        // content yields an empty buffer.
        if (!pdf_is_stream(ctx, stream))
            return;
        auto b = pdf::own<pdf::BufferPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, stream); }));
        // The line break keeps tokens apart: a stream ending in Q followed by one starting with q
        // would otherwise read as the single token Qq.
        pdf::call(ctx, [&](fz_context* c) {
            fz_append_buffer(c, out.get(), b.get());
            fz_append_byte(c, out.get(), '\n');
        });
    };
    if (pdf_is_array(ctx, contents)) {
        for (int i = 0; i < pdf_array_len(ctx, contents); ++i)
            add(pdf_array_get(ctx, contents, i));
    } else {
        add(contents);
    }
    return out;
}

pdf::ObjPtr new_stream(fz_context* ctx, pdf_document* doc, std::string_view ops) {
    auto buf = pdf::buffer_from_bytes(ctx, ops);
    return pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                     return pdf_add_stream(c, doc, buf.get(), nullptr, 0);
                                 }));
}

}  // namespace

// MuPDF gives the matrix from user space to page space, with rotation and box origin included, so
// its inverse leads back. On an unrotated page 842 high with its origin at 0, a point 100 below
// the top gets y = 742.
fz_matrix page_space_to_user(pdf_page* page) {
    fz_context* ctx = pdf::context();
    return pdf::call(ctx, [&](fz_context* c) {
        fz_rect media;
        fz_matrix ctm;
        pdf_page_transform(c, page, &media, &ctm);
        return fz_invert_matrix(ctm);
    });
}

// With a map, the page's resources are grafted into the map's target document, which must be
// `doc`. Without one they are used as they stand, so the page must already belong to `doc`.
pdf::ObjPtr page_as_form(pdf_document* doc, pdf_page* page, pdf_graft_map* map) {
    fz_context* ctx = pdf::context();
    pdf_obj* page_obj = page->obj;
    auto contents = page_contents(ctx, page_obj);
    // The media box becomes the form's bounding box and the form matrix is the identity, so form
    // space equals the source page's user space. show_form_ops relies on this; rotation is dealt
    // with there.
    const fz_rect media = pdf::call(ctx, [&](fz_context* c) {
        return pdf_to_rect(c, pdf_dict_get_inheritable(c, page_obj, PDF_NAME(MediaBox)));
    });
    pdf_obj* res = pdf_dict_get_inheritable(ctx, page_obj, PDF_NAME(Resources));
    pdf::ObjPtr mapped;
    if (map && res)
        mapped = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                           return pdf_graft_mapped_object(c, map, res);
                                       }));
    // Stays null when the page has no resources, with or without a map; an empty dictionary then
    // stands in.
    pdf_obj* use = map ? mapped.get() : res;
    pdf::ObjPtr empty;
    if (!use) {
        empty = pdf::own<pdf::ObjPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc, 1); }));
        use = empty.get();
    }
    return pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                     return pdf_new_xobject(c, doc, media, fz_identity, use,
                                                            contents.get());
                                 }));
}

// Both rectangles are in the page space of their own page, and `clip` must have a width and height
// above zero because both are divisors. `name` must already be among the target's XObject
// resources.
std::string show_form_ops(std::string_view name, pdf_page* source, const fz_rect& clip,
                          pdf_page* target, const fz_rect& rect, bool keep_proportion) {
    // Source page space -> source user space (the form's space).
    const fz_matrix src_to_user = page_space_to_user(source);
    const fz_matrix tgt_to_user = page_space_to_user(target);
    const double cw = clip.x1 - clip.x0, ch = clip.y1 - clip.y0;
    const double rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    double sx = rw / cw, sy = rh / ch;
    double ox = rect.x0, oy = rect.y0;
    if (keep_proportion) {
        // The smaller factor fits both ways, and the rest is split evenly. A clip of 100 by 200
        // shown in a 200 by 200 rectangle gets scale 1 and starts 50 further right.
        const double s = std::min(sx, sy);
        ox += (rw - cw * s) / 2;
        oy += (rh - ch * s) / 2;
        sx = sy = s;
    }
    // Form space -> source page space -> target page space -> target user space.
    fz_matrix m = fz_invert_matrix(src_to_user);
    // fz_concat applies its left matrix first, so the order matters: the clip's corner moves to
    // the origin, is scaled there, and then moves to its place in `rect`. Scaling before the first
    // move would also scale the clip's offset.
    m = fz_concat(m, fz_translate(static_cast<float>(-clip.x0), static_cast<float>(-clip.y0)));
    m = fz_concat(m, fz_scale(static_cast<float>(sx), static_cast<float>(sy)));
    m = fz_concat(m, fz_translate(static_cast<float>(ox), static_cast<float>(oy)));
    m = fz_concat(m, tgt_to_user);
    // The form holds the whole source page, so this clip path is what keeps the parts beyond
    // `rect` from showing.
    const fz_rect user_clip = fz_transform_rect(rect, tgt_to_user);
    return "q " + rect_ops(user_clip) + " W n " + matrix_ops(m) + " /" + std::string(name) +
           " Do Q\n";
}

// Returns the first free name made of the prefix and a number: if OVNHB0 is taken, the form
// becomes OVNHB1. The dictionary takes its own reference, so the caller still owns `xobject`.
std::string add_xobject_resource(pdf_document* doc, pdf_obj* page_obj, pdf_obj* xobject,
                                 std::string_view prefix) {
    fz_context* ctx = pdf::context();
    std::string name;
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* res = pdf_dict_get(c, page_obj, PDF_NAME(Resources));
        if (!pdf_is_dict(c, res)) {
            pdf_obj* inherited = pdf_dict_get_inheritable(c, page_obj, PDF_NAME(Resources));
            // A Resources entry on the page hides the inherited one entirely, so the inherited
            // entries are copied into it first.
            res = pdf_is_dict(c, inherited) ? pdf_copy_dict(c, inherited) : pdf_new_dict(c, doc, 4);
            pdf_dict_put_drop(c, page_obj, PDF_NAME(Resources), res);
        }
        pdf_obj* xobjects = pdf_dict_get(c, res, PDF_NAME(XObject));
        if (!pdf_is_dict(c, xobjects))
            xobjects = pdf_dict_put_dict(c, res, PDF_NAME(XObject), 4);
        (void)doc;
        int n = 0;
        char buf[64];
        do {
            std::snprintf(buf, sizeof buf, "%.*s%d", static_cast<int>(prefix.size()), prefix.data(),
                          n++);
        } while (pdf_dict_gets(c, xobjects, buf));
        pdf_dict_puts(c, xobjects, buf, xobject);
        name = buf;  // a plain copy; no unwinding can pass here
    });
    return name;
}

// Brackets the existing content anew on each call. A second call turns q A Q ops1 into q q A Q
// ops1 Q ops2, which stays balanced and also keeps the state left by ops1 away from ops2.
void append_content(pdf_document* doc, pdf_obj* page_obj, std::string_view ops) {
    fz_context* ctx = pdf::context();
    auto open = new_stream(ctx, doc, "q\n");
    // The closing Q comes ahead of the new operators, so they start from the page's initial
    // graphics state.
    auto close = new_stream(ctx, doc, std::string("Q\n") + std::string(ops));
    auto arr = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_array(c, doc, 4); }));
    pdf::call(ctx, [&](fz_context* c) {
        pdf_obj* old = pdf_dict_get(c, page_obj, PDF_NAME(Contents));
        pdf_array_push(c, arr.get(), open.get());
        if (pdf_is_array(c, old)) {
            for (int i = 0; i < pdf_array_len(c, old); ++i)
                pdf_array_push(c, arr.get(), pdf_array_get(c, old, i));
        } else if (old) {
            pdf_array_push(c, arr.get(), old);
        }
        pdf_array_push(c, arr.get(), close.get());
        pdf_dict_put(c, page_obj, PDF_NAME(Contents), arr.get());
    });
}

// Changes Contents alone. The page's resources stay, so names registered through
// add_xobject_resource can be used in `ops`.
void replace_content(pdf_document* doc, pdf_obj* page_obj, std::string_view ops) {
    fz_context* ctx = pdf::context();
    auto stream = new_stream(ctx, doc, ops);
    pdf::call(ctx, [&](fz_context* c) { pdf_dict_put(c, page_obj, PDF_NAME(Contents), stream.get()); });
}

// Removes content rather than covering it. The annotation needs its rectangle before the redaction
// runs, and pdf_redact_page applies the page's other redaction annotations as well.
void redact_area(pdf_document* doc, pdf_page* page, const fz_rect& rect) {
    fz_context* ctx = pdf::context();
    auto annot = pdf::own<pdf::AnnotPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                             return pdf_create_annot(c, page, PDF_ANNOT_REDACT);
                                         }));
    pdf::call(ctx, [&](fz_context* c) {
        pdf_set_annot_rect(c, annot.get(), rect);
        // No black box is painted over the area, and images are left as they are.
        pdf_redact_options opts{0, PDF_REDACT_IMAGE_NONE};
        pdf_redact_page(c, doc, page, &opts);
    });
}

// Only paints: what lies beneath stays in the page's content, unlike with redact_area.
std::string white_rect_ops(pdf_page* page, const fz_rect& rect) {
    const fz_rect user = fz_transform_rect(rect, page_space_to_user(page));
    return "q 1 1 1 rg " + rect_ops(user) + " f Q\n";
}

// Lays the HTML out at full size or, if it overflows, at the largest scale found down to
// scale_low, which must be above zero. If even that overflows, the result carries a spare_height
// of -1 and the page is left as it was.
HtmlBox insert_html_box(pdf_document* doc, pdf_page* page, const fz_rect& rect,
                        const std::string& html, const std::string& css, double scale_low) {
    fz_context* ctx = pdf::context();
    auto html_buf = pdf::buffer_from_bytes(ctx, html);
    auto owned_story = pdf::own<pdf::StoryPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                                   return fz_new_story(c, html_buf.get(), css.c_str(),
                                                                       12, nullptr);
                                               }));
    fz_story* story = owned_story.get();

    const double w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    auto place = [&](double scale, fz_rect& filled) {
        // Shrinking is done by laying out in a larger rectangle that is later drawn smaller: at
        // scale 0.5, a 200 by 100 box is laid out as 400 by 200. A nonzero result from
        // fz_place_story means that some content was left over.
        const fz_rect where{0, 0, static_cast<float>(w / scale), static_cast<float>(h / scale)};
        return pdf::call(ctx, [&](fz_context* c) { return fz_place_story(c, story, where, &filled); });
    };
    HtmlBox result;
    fz_rect filled{};
    double scale = 1;
    if (place(1, filled) != 0) {
        // The largest scale in [scale_low, 1] that fits, to a thousandth.
        fz_rect low_filled{};
        if (place(scale_low, low_filled) != 0) {
            result.scale = scale_low;
            result.spare_height = -1;
            return result;
        }
        double lo = scale_low, hi = 1;
        // Throughout the loop `lo` is a scale that fits and `hi` one that does not. Starting from
        // 0.5 to 1, nine halvings bring the gap below 0.001.
        while (hi - lo > 0.001) {
            const double mid = (lo + hi) / 2;
            fz_rect f{};
            if (place(mid, f) == 0)
                lo = mid;
            else
                hi = mid;
        }
        scale = lo;
        // The last trial may have been at a scale that did not fit. The story draws its latest
        // placement, so it has to be placed again at the chosen scale.
        place(scale, filled);
    }
    result.fits = true;
    result.scale = scale;
    // The filled height is in layout units and is scaled back to page units: 150 filled at 0.6
    // takes 90, which leaves 10 of a height of 100.
    result.spare_height = h - (filled.y1 - 0) * scale;

    // Drawn into a form in the page's user space, then shown on the page.
    auto contents = pdf::own<pdf::BufferPtr>(
        ctx, pdf::call(ctx, [](fz_context* c) { return fz_new_buffer(c, 1024); }));
    auto res = pdf::own<pdf::ObjPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc, 4); }));
    const fz_matrix to_user = page_space_to_user(page);
    // The layout starts at 0,0, so it is scaled first and then moved to the rectangle's corner.
    // The device's own matrix takes the result on to user space.
    const fz_matrix draw = fz_concat(fz_scale(static_cast<float>(scale), static_cast<float>(scale)),
                                     fz_translate(rect.x0, rect.y0));
    auto dev = pdf::own<pdf::DevicePtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                            return pdf_new_pdf_device(c, doc, to_user, res.get(),
                                                                      contents.get());
                                        }));
    pdf::call(ctx, [&](fz_context* c) {
        fz_draw_story(c, story, dev.get(), draw);
        // Closing the device writes out what is still pending, so it has to happen before
        // `contents` and `res` are read below.
        fz_close_device(c, dev.get());
    });
    // A fallback font (Devanagari) came in whole: only its glyphs shown stay.
    subset_embedded_truetype(doc, res.get(), pdf::buffer_to_string(ctx, contents.get()));
    const fz_rect media = pdf::call(ctx, [&](fz_context* c) {
        return pdf_to_rect(c, pdf_dict_get_inheritable(c, page->obj, PDF_NAME(MediaBox)));
    });
    auto form = pdf::own<pdf::ObjPtr>(ctx, pdf::call(ctx, [&](fz_context* c) {
                                          return pdf_new_xobject(c, doc, media, fz_identity,
                                                                 res.get(), contents.get());
                                      }));
    const std::string name = add_xobject_resource(doc, page->obj, form.get(), "OVNHB");
    // No cm is needed, as the form was drawn in the page's user space. Its fonts sit in its own
    // resources, so their names cannot clash with the page's.
    append_content(doc, page->obj, "q /" + name + " Do Q\n");
    return result;
}

}  // namespace ovn::pdfedit
