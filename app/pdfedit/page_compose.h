#pragma once

// Page rework on a written file: a page's content shown again as a form, a
// region of one page shown inside a rectangle of another, text and images
// removed from a region, and a justified HTML paragraph laid into a box.
// Rectangles are MuPDF page space (points, origin top left, y downward, as
// fz_bound_page gives them). Every call throws ovn::pdf::PdfError. The
// document and pages belong to the calling thread.

#include <string>
#include <string_view>

#include "app/pdf/handles.h"

namespace ovn::pdfedit {

// The matrix from the page's MuPDF space to its PDF user space.
fz_matrix page_space_to_user(pdf_page* page);

// A form XObject (an indirect object of `doc`) showing the page's content as
// it stands, in the page's user space. `page` may belong to another
// document; its objects are then copied into `doc` through `map` (null: the
// same document).
pdf::ObjPtr page_as_form(pdf_document* doc, pdf_page* page, pdf_graft_map* map = nullptr);

// Operators that show the region `clip` of `source` (a page that `form`
// shows, see page_as_form) inside `rect` of `target`, scaled uniformly and
// centred when `keep_proportion`, else stretched; clipped to `rect`.
std::string show_form_ops(std::string_view name, pdf_page* source, const fz_rect& clip,
                          pdf_page* target, const fz_rect& rect, bool keep_proportion = true);

// Puts `xobject` into the page's own XObject resources under a fresh name
// beginning with `prefix` and returns the name. Inherited resources are
// copied onto the page first.
std::string add_xobject_resource(pdf_document* doc, pdf_obj* page_obj, pdf_obj* xobject,
                                 std::string_view prefix);

// Appends a content stream holding `ops` after the page's own content,
// which is wrapped in q/Q first.
void append_content(pdf_document* doc, pdf_obj* page_obj, std::string_view ops);

// The page's content becomes `ops` alone.
void replace_content(pdf_document* doc, pdf_obj* page_obj, std::string_view ops);

// Removes the text inside `rect` from the page's content (MuPDF's
// redaction, no black box). Images and drawings stay: the caller covers
// them (MuPDF 1.21's pixel redaction of images leaks the image).
void redact_area(pdf_document* doc, pdf_page* page, const fz_rect& rect);

// "re f" operators filling `rect` of the page white.
std::string white_rect_ops(pdf_page* page, const fz_rect& rect);

struct HtmlBox {
    bool fits = false;
    double scale = 1;         // the scale the content is drawn at
    double spare_height = 0;  // room left below it in `rect`; negative: does not fit
};

// Lays `html` out in `rect` with `css`, scaled down to `scale_low` when it
// does not fit at full size. Draws it onto the page (appended as a form)
// only when it fits.
HtmlBox insert_html_box(pdf_document* doc, pdf_page* page, const fz_rect& rect,
                        const std::string& html, const std::string& css, double scale_low);

}  // namespace ovn::pdfedit
