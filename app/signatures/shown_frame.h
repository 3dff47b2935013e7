#pragma once

// The page as a viewer shows it: its visible box turned by /Rotate, origin
// at the shown lower-left corner, y upward. For an unturned page whose box
// starts at 0 0 this is the page's own user space.

#include "app/pdfedit/page_ref.h"

namespace ovn::signatures {

struct ShownFrame {
    double width = 612;
    double height = 792;
    int rotation = 0;  // 0, 90, 180 or 270
    fz_matrix user_to_shown = fz_identity;
    fz_matrix shown_to_user = fz_identity;
};

// Never throws: an unreadable page reads as an unturned US Letter page.
ShownFrame shown_frame(const pdfedit::PdfPage& page);

}  // namespace ovn::signatures
