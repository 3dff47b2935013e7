#pragma once

// The text walker: the text runs a page's content shows, in content order,
// with the transformation in force and the font's dictionary data. MuPDF's
// interpreter runs the page (overlays included) into a device of ours; the
// device cuts its glyphs into runs at every text object, font change,
// transformation change and line change, and turns a horizontal jump inside
// a line into a space.

#include <memory>
#include <string>
#include <vector>

#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

// What the engine reads of a run's font dictionary.
struct FontInfo {
    std::string base_font;
    bool has_widths = false;
    int first_char = 32;
    std::vector<double> widths;
};

struct TextRun {
    std::string text;                      // UTF-8
    fz_matrix ctm = fz_identity;           // transformation in force
    fz_matrix tm = fz_identity;            // text matrix where the run starts
    double font_size = 0;                  // size set by the font operator (0 when unknown)
    std::shared_ptr<const FontInfo> font;  // never null
    // Each character's extent along the baseline, in ems from the run's
    // start, where the interpreter placed the glyphs (a font's /Widths are
    // read by its byte codes, which need not be the text's code points).
    std::vector<std::pair<double, double>> char_em;
};

struct WalkResult {
    std::vector<TextRun> runs;
    bool complete = true;  // false when the walk failed part-way
};

// Walks the page's content afresh. Never throws: a failure ends the walk
// with the runs collected so far and complete = false.
WalkResult walk_text(const PdfPage& page);

// The same, kept by the session until it next draws on the page.
WalkResult walk_text(EditSession& session, const PdfPage& page);

}  // namespace ovn::pdfedit
