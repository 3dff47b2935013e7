#pragma once

// A page of a PDF document held in memory, as the page editing engine takes
// it: the document and the page dictionary, both borrowed. The page's
// identity (for the isolation and measured-page registries) is its dictionary.

#include <utility>

#include "app/pdf/context.h"

namespace ovn::pdfedit {

struct PdfPage {
    pdf_document* doc = nullptr;
    pdf_obj* obj = nullptr;
    bool operator==(const PdfPage&) const = default;
};

}  // namespace ovn::pdfedit

namespace ovn::pdfedit {

// The page's identity in the engine's registries: document and resolved
// page dictionary. Never throws.
std::pair<const pdf_document*, const pdf_obj*> page_identity(const PdfPage& page);

// Page `number` (0-based) of `doc`, its dictionary resolved. Throws PdfError.
PdfPage pdf_page_at(pdf_document* doc, int number);

// The page's media box width and height (612 x 792 when unreadable). Never throws.
double page_width(const PdfPage& page);
double page_height(const PdfPage& page);

}  // namespace ovn::pdfedit
