#pragma once

// Text geometry read from a page: printed phrases and lines with their
// positions in PDF points (bottom-left origin). Geometry comes from MuPDF's
// measured glyphs when the page is registered as measured, else from the
// text walker with the fonts' width tables. Reading operations never throw;
// only require_anchor_span fails, with the operator's message.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pdfedit/page_ref.h"
#include "app/pdfedit/text_walker.h"

namespace ovn::pdfedit {

// A layout the engine must not guess about; what() is the operator's message.
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PlacedRun {
    double x = 0;
    double y = 0;
    double size = 0;
    std::shared_ptr<const FontInfo> font;
    std::string text;
    double x1 = 0;
    std::vector<std::pair<double, double>> cx;  // measured runs: (left, right) per character
};

struct SemanticLine {
    double y = 0;
    std::vector<PlacedRun> runs;
    std::string text;
};

// A found phrase: start x, end x, baseline y, size.
struct Span {
    double x0 = 0, x1 = 0, y = 0, size = 0;
};

// A found phrase with the text of the run it was found in (empty: not found).
struct TextSpan {
    double x0 = 0, x1 = 0, y = 0, size = 10;
    std::string text;
    bool found() const { return !text.empty(); }
};

struct Placement {
    double x = 0, y = 0, size = 0;
};

struct TextPosition {
    double x = 0, y = 0, size = 0;
    std::string text;
};

Placement cm_place(const fz_matrix& cm, const fz_matrix& tm, double size, double default_size = 9);
double font_run_width(std::string_view text, const FontInfo* font, double size);

std::vector<TextPosition> text_positions(EditSession& session, const PdfPage& page);

TextSpan anchor_span(EditSession& session, const PdfPage& page, std::string_view phrase,
                     const std::optional<TextSpan>& fallback = std::nullopt);

// Throws LayoutError "Required layout anchor not found: <label>. PDF layout
// needs manual review; no silent placement was made."
TextSpan require_anchor_span(EditSession& session, const PdfPage& page, const std::vector<std::string>& phrases,
                             const std::string& label);

std::vector<SemanticLine> semantic_lines(EditSession& session, const PdfPage& page, double y_tol = 1.6);

std::optional<Span> phrase_span_in_line(const SemanticLine& line, std::string_view phrase);
bool line_has_phrase(const SemanticLine& line, std::string_view phrase);
std::optional<Span> semantic_phrase_span(EditSession& session, const PdfPage& page, std::string_view phrase);

// MuPDF rectangles (top-left origin) of the phrase on the registered page.
std::vector<fz_rect> phrase_rects(EditSession& session, const PdfPage& page, std::string_view phrase);

// Runs placed from the walker (default size 9), non-blank only.
std::vector<PlacedRun> walker_runs(EditSession& session, const PdfPage& page, bool* complete = nullptr);

// A printed word in bottom-left coordinates.
struct PrintedWord {
    std::string text;
    double left = 0, right = 0, bottom = 0, top = 0;
    double cx() const { return (left + right) / 2; }
    double cy() const { return (bottom + top) / 2; }
};

// The page's words: MuPDF's when the page is measured and readable, else
// the walker's runs cut at white space and measured with the fonts' widths.
// Throws PdfError when the walker cannot read the page either.
std::vector<PrintedWord> printed_words(EditSession& session, const PdfPage& page);

// Unicode-aware lower-casing of the characters the tenders print.
std::string lower_text(std::string_view s);

}  // namespace ovn::pdfedit
