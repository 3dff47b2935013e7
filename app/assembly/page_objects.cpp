/*
 * Works on single pages of an open PDF through MuPDF: loading, text, page box and a count of
 * external objects; it also saves whole documents. MuPDF's failures arrive from pdf::call as
 * PdfError. The reading helpers turn that into a neutral answer (no text, zero objects, a default
 * box), while loading and saving pass an error on to the caller.
 */
#include "app/assembly/page_objects_p.h"

#include "app/assembly/output_folder.h"

namespace ovn::assembly::detail {

pdf::Page load_pdf_page(const pdfedit::PdfPage& page) {
    fz_context* ctx = pdf::context();
    pdf_document* doc = page.doc;
    pdf_obj* obj = page.obj;
    // The page tree is searched by object number: a resolved page
    // dictionary carries the number of the object it was read from.
    pdf::ObjPtr ref;
    if (!pdf_is_indirect(ctx, obj)) {
        const int num = pdf::call(ctx, [&](fz_context* c) { return pdf_obj_parent_num(c, obj); });
        // Without a parent number ref stays empty, the page number becomes -1 and the load ends in
        // PdfError.
        if (num > 0)
            ref = pdf::own<pdf::ObjPtr>(
                ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_new_indirect(c, doc, num, 0); }));
    }
    // key only borrows the reference, so ref must live until the lookup is done.
    pdf_obj* key = ref ? ref.get() : obj;
    const int number = pdf_is_indirect(ctx, key) ? pdf::call(ctx, [&](fz_context* c) {
        return pdf_lookup_page_number(c, doc, key);
    })
                                                 : -1;
    if (number < 0)
        throw pdf::PdfError("The page is not part of its document");
    fz_page* loaded = pdf::call(ctx, [&](fz_context* c) {
        // MuPDF's pdf_page begins with its fz_page, which is what allows this cast.
        return reinterpret_cast<fz_page*>(pdf_load_page(c, doc, number));
    });
    return pdf::Page(ctx, pdf::own<pdf::PagePtr>(ctx, loaded));
}

void save_document(pdf_document* doc, const std::filesystem::path& path) {
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    const std::string name = path.string();
    try {
        pdf::call([&](fz_context* c) { pdf_save_document(c, doc, name.c_str(), &options); });
    } catch (const pdf::PdfError& e) {
        // Throws OutputWriteError in place of the PdfError when the folder or disk is at fault;
        // otherwise it returns and the first error is rethrown.
        throw_if_output_fault(path, e.what());
        throw;
    }
}

fz_rect media_box(const pdfedit::PdfPage& page) {
    fz_rect box = fz_empty_rect;
    try {
        pdf_obj* obj = page.obj;
        box = pdf::call([&](fz_context* c) {
            // The box may stand on a parent node of the page tree, so the lookup goes upwards.
            return pdf_to_rect(c, pdf_dict_get_inheritable(c, obj, PDF_NAME(MediaBox)));
        });
    } catch (const pdf::PdfError&) {
        box = fz_empty_rect;
    }
    // Covers a missing box, an empty one and the failure above; 612 by 792 points is 8.5 by 11
    // inches.
    if (fz_is_empty_rect(box))
        box = fz_make_rect(0, 0, 612, 792);
    return box;
}

std::optional<std::string> pdf_page_text(const pdfedit::PdfPage& page) {
    try {
        const pdf::TextPage text = load_pdf_page(page).text();
        // Text read with errors may be incomplete, so it counts as unreadable. An empty string, by
        // contrast, is a page that was read and holds no text.
        if (text.errors() > 0)
            return std::nullopt;
        return text.plain_text();
    } catch (const pdf::PdfError&) {
        return std::nullopt;
    }
}

int xobject_count(const pdfedit::PdfPage& page, bool images_only) {
    try {
        pdf_obj* obj = page.obj;
        return pdf::call([&](fz_context* c) {
            pdf_obj* res = pdf_dict_get_inheritable(c, obj, PDF_NAME(Resources));
            pdf_obj* xobjects = pdf_dict_get(c, res, PDF_NAME(XObject));
            // Also catches a page without resources or external objects, where the lookups give
            // null.
            if (!pdf_is_dict(c, xobjects))
                return 0;
            const int n = pdf_dict_len(c, xobjects);
            if (!images_only)
                return n;
            int images = 0;
            for (int i = 0; i < n; ++i) {
                pdf_obj* x = pdf_dict_get_val(c, xobjects, i);
                // Only the page's own entries are looked at; an image nested inside a form object
                // is not counted.
                if (pdf_name_eq(c, pdf_dict_get(c, x, PDF_NAME(Subtype)), PDF_NAME(Image)))
                    ++images;
            }
            return images;
        });
    } catch (const pdf::PdfError&) {
        return 0;
    }
}

}  // namespace ovn::assembly::detail
