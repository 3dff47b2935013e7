#pragma once

// Internal to the slot units (finding, reading, filling) and their tests.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/pdfedit/slots.h"

namespace ovn::pdfedit::detail {

double clamp(double v, double lo, double hi);
double round1(double v);

// The text already printed inside the slot between `start` and `stop`:
// MuPDF's words when the page is measured, else the walker's.
std::string slot_existing_text(EditSession& session, const PdfPage& page, std::string_view start,
                               const OptPhrase& stop = std::nullopt, double fallback_width = 120);
// True when `text` is empty, has no letter or digit, is only placeholder
// characters, or is a bracketed placeholder such as <LOCATION>.
bool is_blank_placeholder_text(std::string_view text);
// True when the slot found after a label (its run held no leader, number
// or date) already shows a printed value right after the label.
bool after_label_holds_value(EditSession& session, const PdfPage& page, const Slot& slot);

// The measured end of `phrase` on a measured page, or none.
std::optional<Span> measured_phrase_end(EditSession& session, const PdfPage& page,
                                        std::string_view phrase);
// The slot after `phrase` read from the first text run that holds it.
std::optional<Slot> slot_after_phrase_raw(EditSession& session, const PdfPage& page,
                                          std::string_view phrase, double fallback_width = 120,
                                          bool allow_value = true);

// The printed words whose centre lies in the rectangle (bottom-left
// coordinates), in reading order, normalised. Empty on a MuPDF failure.
std::string region_original_text(EditSession& session, const PdfPage& page, double x0, double y0,
                                 double x1, double y1);

}  // namespace ovn::pdfedit::detail
