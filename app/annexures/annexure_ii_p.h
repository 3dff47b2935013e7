#pragma once

// Internal to the Annexure II fill and its tests.

#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::annexures::detail {

// The columns the drawn lower part was laid out for.
inline constexpr double NATIVE_LABEL_X = 72.4;
inline constexpr double NATIVE_TEXT_X = 93.4;

// The bullet column and the label column of rows a) to h) as the page
// prints them.
struct Margins {
    double labelx = NATIVE_LABEL_X;
    double textx = NATIVE_TEXT_X;
};

// Measured from the page's MuPDF words above row i), whose baseline is `iy`;
// the native columns without a measured page or without bullets. Never throws.
Margins annexure_ii_native_margins(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                                   double iy);

}  // namespace ovn::annexures::detail
