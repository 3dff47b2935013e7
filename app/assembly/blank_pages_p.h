#pragma once

// Internals of the page safeguards, for the bid assembly and its tests.

#include "app/assembly/blank_pages.h"

namespace ovn::assembly::detail {

// Brings a giant scanned page (wider than 1000 pt, taller than 1300 pt or
// above 1,300,000 square points) to A4 in place: landscape when it is at
// least as wide as it is tall, else portrait. The content is scaled by one
// factor and centred, so a certificate keeps its proportions. True when the
// page was rescaled; false when it needed none or could not be changed (it
// is then left as it was). Never throws a PdfError.
bool normalize_oversize_scanned_support_page(const pdfedit::PdfPage& page);

}  // namespace ovn::assembly::detail
