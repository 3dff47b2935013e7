#pragma once

// The signature drawn on pages of an output document: embedded once per
// output (a soft mask and a colour image, both Flate), placed on each page
// through an overlay stream at the single master size.
//
// Positions are PDF points in the page's user space, (x, y) being the
// signature's lower-left corner. On a page shown turned by /Rotate the
// picture is turned with it, so it stands upright on screen with that
// corner at (x, y). Generation thread only.

#include <filesystem>

#include "app/pdfedit/edit_session.h"
#include "app/signatures/signature_asset.h"

namespace ovn::signatures {

inline constexpr double STANDARD_SIGNATURE_WIDTH = 135.0;
inline constexpr double STANDARD_SIGNATURE_MAX_HEIGHT = 64.8;
inline constexpr double ANNEXURE_VIII_SIGNATURE_WIDTH = 135.0;

struct SignatureSize {
    double width = 0;
    double height = 0;
};

// The largest size with the record's aspect ratio inside the master box.
SignatureSize signature_size(const SignatureAsset& sig);

// True when a signature picture was drawn on `page` in this session.
bool page_signed(pdfedit::EditSession& session, const pdfedit::PdfPage& page);

// Draws `sig` at the master size. No record (null) or a record of another
// kind draws nothing and gives false. Throws as add_png.
bool add_signature(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                   const SignatureAsset* sig, double x, double y);

// The same at `width` (aspect kept); a width of 0 or less draws nothing.
bool add_signature_with_width(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                              const SignatureAsset* sig, double x, double y, double width);

}  // namespace ovn::signatures
