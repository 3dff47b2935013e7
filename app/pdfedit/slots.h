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

std::optional<Slot> measured_slot_between(EditSession& session, const PdfPage& page, std::string_view start,
                                          const OptPhrase& stop = std::nullopt,
                                          double fallback_width = 120);
std::optional<Slot> semantic_slot_between(EditSession& session, const PdfPage& page, std::string_view start,
                                          const OptPhrase& stop = std::nullopt,
                                          double fallback_width = 120, bool required = true);
std::string slot_existing_text(EditSession& session, const PdfPage& page, std::string_view start,
                                const OptPhrase& stop = std::nullopt, double fallback_width = 120);
bool is_blank_placeholder_text(std::string_view text);
bool slot_has_prefilled_value(EditSession& session, const PdfPage& page, std::string_view start,
                              const OptPhrase& stop = std::nullopt, double fallback_width = 120);

bool fill_semantic_slot(EditSession& session, const PdfPage& page, std::string_view start,
                        std::string_view value, const OptPhrase& stop = std::nullopt,
                        double fallback_width = 120, bool bold = true,
                        std::optional<double> font_size = std::nullopt, bool required = true);
FillOutcome smart_fill_semantic_slot(EditSession& session, const PdfPage& page,
                                     std::string_view start, std::string_view value,
                                     const OptPhrase& stop = std::nullopt,
                                     double fallback_width = 120, bool bold = true,
                                     std::optional<double> font_size = std::nullopt,
                                     bool required = true);

std::optional<Span> measured_phrase_end(EditSession& session, const PdfPage& page, std::string_view phrase);
std::optional<Slot> slot_after_phrase_raw(EditSession& session, const PdfPage& page, std::string_view phrase,
                                           double fallback_width = 120, bool allow_value = true);
std::optional<Slot> slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                                      double fallback_width = 120, bool allow_value = true);

bool fill_slot_after_phrase(EditSession& session, const PdfPage& page, std::string_view phrase,
                            std::string_view value, double fallback_width = 120,
                            std::optional<double> font_size = std::nullopt, bool bold = true,
                            std::optional<double> max_width = std::nullopt, double y_offset = 0,
                            bool required = true);
FillOutcome smart_fill_slot_after_phrase(
    EditSession& session, const PdfPage& page, std::string_view phrase, std::string_view value,
    double fallback_width = 120, std::optional<double> font_size = std::nullopt, bool bold = true,
    std::optional<double> max_width = std::nullopt, double y_offset = 0, bool required = true);

FillOutcome smart_fill_preferred_blank(EditSession& session, const PdfPage& page,
                                       std::string_view phrase, std::string_view value,
                                       const OptPhrase& stop = std::nullopt,
                                       double fallback_width = 120,
                                       std::optional<double> font_size = std::nullopt,
                                       bool bold = true, bool required = true);

FillOutcome smart_fill_annexure_same_size(EditSession& session, const PdfPage& page,
                                          std::string_view phrase, std::string_view value,
                                          const OptPhrase& stop = std::nullopt,
                                          double fallback_width = 120, bool bold = true,
                                          bool required = true, double min_hscale = 0.48);

// The printed words inside a rectangle given in bottom-left coordinates.
std::string region_original_text(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1);
bool region_has_real_value(EditSession& session, const PdfPage& page, double x0, double y0, double x1, double y1);

int replace_blank_placeholder_all(EditSession& session, const PdfPage& page,
                                  std::string_view placeholder, std::string_view value,
                                  double font_size = 8.8, bool bold = true);

// The height that converts the page's MuPDF rectangles: y_pdf = H - y.
double frame_height(EditSession& session, const PdfPage& page);

}  // namespace ovn::pdfedit
