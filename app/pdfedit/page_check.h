#pragma once

// The check a filled form page passes before the bid is written: every word
// the district printed on it still shows, where it was, as it was. The
// source page and the filled page are rendered alike and compared word by
// word, as a committee holding both would.

#include <string>
#include <vector>

#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"

namespace ovn::pdfedit {

// The printed words of `page`'s measured source that the filled page draws
// over (a twentieth of the word's box changed). Leaders, bracketed
// placeholders and the options a form strikes through (Owner, Partner,
// Director, Proprietor, Solvency) may change. Empty when the page is not
// measured. Throws PdfError when either page cannot be rendered.
std::vector<std::string> words_drawn_over(EditSession& session, const PdfPage& page);

}  // namespace ovn::pdfedit
