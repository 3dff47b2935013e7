#pragma once

// Overlay drawing on pages of the output document. Nothing of a page's own
// content is rewritten: every addition is a new uncompressed content stream
// appended to the page, after the page's own content has been wrapped once in
// q/Q so that a transformation it leaves in force cannot move the overlays.
// Coordinates are PDF points in the page's default user space (y upward).
// Every call here may throw ovn::pdf::PdfError. Generation thread only.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"
#include "app/pdfedit/text_font.h"

namespace ovn::pdfedit {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

inline constexpr Rgb BLACK{0, 0, 0};
inline constexpr Rgb WHITE{1, 1, 1};
inline constexpr Rgb BLUE{0.08, 0.12, 0.62};
inline constexpr double MM = 72.0 / 25.4;

// Stroke widths the annexure fills use.
inline constexpr double STRIKE_WIDTH = 0.85;
inline constexpr double TABLE_RULE_WIDTH = 0.48;
inline constexpr double UNDERLINE_WIDTH = 0.45;

// The page's resource sub-dictionary `name` (Font, XObject, ExtGState),
// created empty when missing or not a dictionary.
pdf_obj* dict_resource(const PdfPage& page, const char* name);

// Registers font `key` (Type1, `base`, WinAnsiEncoding) unless the page has
// a font under that name already. Returns `key`.
std::string ensure_font(EditSession& session, const PdfPage& page, const std::string& key,
                        const std::string& base);

// Appends one uncompressed content stream holding `data`.
void append_stream(EditSession& session, const PdfPage& page, std::string_view data);

// The UTF-8 `text` escaped for a PDF literal string and encoded in
// Windows-1252; characters outside that code page become "?".
std::string pdf_escape(std::string_view text);

// How a text is drawn. `add_text` and `add_multiline` read size, bold and
// colour; the fitted draws also compress the text into max_width, never
// below min_hscale.
struct TextStyle {
    double size = 8.2;
    bool bold = true;
    Rgb color = BLACK;
    double max_width = 140;
    double min_hscale = 0.58;
};

// How `add_multiline` breaks and spaces its lines.
struct Wrap {
    double leading = 11;
    int max_chars = 100;
};

// A rectangle by its bottom-left corner and size.
struct Area {
    double x = 0, y = 0, w = 0, h = 0;
};

void add_text(EditSession& session, const PdfPage& page, double x, double y, std::string_view text,
              const TextStyle& style = {.size = 9});

// A width estimate for text in a page's own font, whose metrics the overlay
// does not know. Text the overlay draws is measured with `text_width`.
double approx_text_width(std::string_view text, double size);

void add_text_fitted(EditSession& session, const PdfPage& page, double x, double y,
                     std::string_view text, const TextStyle& style = {});

void add_text_right_fitted(EditSession& session, const PdfPage& page, double x, double y,
                           std::string_view text, const TextStyle& style = {});

// Returns the baseline y below the last line drawn.
double add_multiline(EditSession& session, const PdfPage& page, double x, double y,
                     std::string_view text, const TextStyle& style = {.size = 8.6},
                     const Wrap& wrap = {});

void rect_fill(EditSession& session, const PdfPage& page, const Area& area, Rgb color = WHITE);

struct Segment {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Black line segments of the given stroke width, one stream.
void stroke_lines(EditSession& session, const PdfPage& page, const std::vector<Segment>& segments,
                  double width);

// The lines `add_multiline` draws for `text`.
std::vector<std::string> wrap_lines(std::string_view text, int max_chars);

}  // namespace ovn::pdfedit
