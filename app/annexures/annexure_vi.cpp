// Annexure VI: the terms of reference, which name only the district.
#include <algorithm>

#include "app/annexures/annexures_p.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_font.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures {
namespace {

constexpr double DISTRICT_SIZE = 8.5;
constexpr double SMALLEST_SIZE = 5.0;
// The placeholder fill compresses a value down to this width scale and no
// further, and gives it at least this much room.
constexpr double PLACEHOLDER_MIN_HSCALE = 0.52;
constexpr double PLACEHOLDER_MIN_ROOM = 28;

// The size at which `district`, compressed as far as the fill goes, ends
// within the narrowest placeholder of the page: one broken over two lines
// has only the room of a half, and a longer value would run over the words
// after it.
double district_size(pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                     const std::string& district) {
    double room = 0;
    for (const fz_rect& r : pdfedit::phrase_rects(session, page, "<NAME OF DISTRICT>")) {
        const double w = std::max(PLACEHOLDER_MIN_ROOM, static_cast<double>(r.x1 - r.x0));
        room = room == 0 ? w : std::min(room, w);
    }
    const double narrowest =
        pdfedit::text_width(district, DISTRICT_SIZE, true) * PLACEHOLDER_MIN_HSCALE;
    if (room == 0 || narrowest <= room - 1)
        return DISTRICT_SIZE;
    return std::max(SMALLEST_SIZE, DISTRICT_SIZE * (room - 1) / narrowest);
}

}  // namespace

void fill_annexure_vi(pdfedit::EditSession& session, const PageList& pages, int p6, int p7,
                      const analysis::RfpRecord& rfp,
                      const signatures::SignatureAsset* /*sig*/) {
    const std::string district = norm(rfp.district);
    if (p6 < 0 || district.empty()) {
        return;
    }
    const int last = p7 > p6 ? p7 - 1 : p6;
    for (int n = p6; n <= last; ++n) {
        if (const auto page = detail::output_page(pages, n)) {
            // Only the model's placeholder is replaced: a district that
            // prints its own name keeps its page as it is.
            pdfedit::replace_blank_placeholder_all(session, *page, "<NAME OF DISTRICT>", district,
                                                   district_size(session, *page, district), true);
        }
    }
}

}  // namespace ovn::annexures
