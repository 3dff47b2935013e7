#pragma once

// Blank slots after printed labels and the Smart Blank Fill rule: a value
// the RFP already prints is never overwritten; only blanks and placeholders
// are covered white and written. Coordinates: PDF points, bottom-left origin.
// Fill operations may throw LayoutError (a required label is missing) and
// ovn::pdf::PdfError; reading operations never throw.

#include <optional>
#include <string>
#include <string_view>

#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_geometry.h"

namespace ovn::pdfedit {

struct Slot {
    double x0 = 0, x1 = 0, y = 0, size = 0;
    std::string existing;  // text the slot already shows (operations that read it)
};

enum class FillOutcome { Filled, Preserved, Missing };
const char* to_string(FillOutcome outcome);

using OptPhrase = std::optional<std::string>;

// How a fill is drawn. Each fill reads the members its comment names.
struct FillOptions {
    // Width of the slot when no stop label bounds it.
    double fallback_width = 120;
    // Point size of the value; unset: derived from the label's size.
    std::optional<double> font_size = std::nullopt;
    bool bold = true;
    // After-label fills: widest the value may be drawn (unset: the slot's
    // width) and a shift of its baseline.
    std::optional<double> max_width = std::nullopt;
    double y_offset = 0;
    // A missing label fails with LayoutError when set, else is skipped.
    bool required = true;
    // Same-size fills: the floor of the horizontal compression.
    double min_hscale = 0.48;
};

// Finding slots. Never throw but where `required` says so (LayoutError).
std::optional<Slot> measured_slot_between(EditSession& session, const PdfPage& page,
                                          std::string_view start,
                                          const OptPhrase& stop = std::nullopt,
                                          double fallback_width = 120);
std::optional<Slot> semantic_slot_between(EditSession& session, const PdfPage& page,
                                          std::string_view start,
                                          const OptPhrase& stop = std::nullopt,
                                          double fallback_width = 120, bool required = true);
std::optional<Slot> slot_after_phrase(EditSession& session, const PdfPage& page,
                                      std::string_view phrase, double fallback_width = 120,
                                      bool allow_value = true);
// The height that converts the page's MuPDF rectangles: y_pdf = H - y.
double frame_height(EditSession& session, const PdfPage& page);

// Reading what slots and regions hold. Never throw.
bool slot_has_prefilled_value(EditSession& session, const PdfPage& page, std::string_view start,
                              const OptPhrase& stop = std::nullopt, double fallback_width = 120);
// True when the printed words inside the rectangle (bottom-left
// coordinates) hold a letter or digit.
bool region_has_real_value(EditSession& session, const PdfPage& page, double x0, double y0,
                           double x1, double y1);

// Drawing fills. The slot between `start` and `stop` (fallback_width,
// font_size, bold, required):
bool fill_semantic_slot(EditSession& session, const PdfPage& page, std::string_view start,
                        std::string_view value, const OptPhrase& stop = std::nullopt,
                        const FillOptions& options = {});
FillOutcome smart_fill_semantic_slot(EditSession& session, const PdfPage& page,
                                     std::string_view start, std::string_view value,
                                     const OptPhrase& stop = std::nullopt,
                                     const FillOptions& options = {});
// The slot after `phrase` (every member but min_hscale):
bool fill_slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                            std::string_view value, const FillOptions& options = {});
FillOutcome smart_fill_slot_after_phrase(EditSession& session, const PdfPage& page,
                                         std::string_view phrase, std::string_view value,
                                         const FillOptions& options = {});
// Between labels when there is a stop label, else after the label
// (fallback_width, font_size, bold, required):
FillOutcome smart_fill_preferred_blank(EditSession& session, const PdfPage& page,
                                       std::string_view phrase, std::string_view value,
                                       const OptPhrase& stop = std::nullopt,
                                       const FillOptions& options = {});
// In the label's own point size, compressed down to min_hscale
// (fallback_width, bold, required, min_hscale):
FillOutcome smart_fill_annexure_same_size(EditSession& session, const PdfPage& page,
                                          std::string_view phrase, std::string_view value,
                                          const OptPhrase& stop = std::nullopt,
                                          const FillOptions& options = {});
// Writes `value` over every printed `placeholder`; the number replaced.
int replace_blank_placeholder_all(EditSession& session, const PdfPage& page,
                                  std::string_view placeholder, std::string_view value,
                                  double font_size = 8.8, bool bold = true);

}  // namespace ovn::pdfedit
