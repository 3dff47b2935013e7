#pragma once

// Pages a bid must not carry as they are: accidental blank pages of a
// district's RFP, and giant scanned pages of the bidder's documents.

#include "app/pdfedit/page_ref.h"

namespace ovn::assembly {

// True only for a page without meaningful content: no run of three or more
// letters of any script (page numbers, dashes and dots do not count), no
// image drawn on it and no XObject in its resources. A page whose text
// cannot be read is kept (false). Never throws a PdfError.
bool is_accidental_blank_rfp_page(const pdfedit::PdfPage& page);

// A4 in points.
inline constexpr double A4_SHORT_SIDE = 595.28;
inline constexpr double A4_LONG_SIDE = 841.89;

}  // namespace ovn::assembly
