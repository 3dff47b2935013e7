// Annexure VI: the terms of reference, which name only the district.
#include "app/annexures/annexures_p.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_util.h"

namespace ovn::annexures {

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
                                                   8.5, true);
        }
    }
}

}  // namespace ovn::annexures
