#pragma once

// The annexure fills: the bidder's and the RFP's values written into the
// RFP's own page copies of the output document, each relative to a label
// the page prints, and the signatures each form carries. A form that cannot
// be read safely stops the bid with pdfedit::LayoutError, whose what() is the
// operator's message (most end in "Manual review required."); drawing done
// before it is discarded with the page copies. A signature that cannot be
// drawn stops it with signatures::SignatureError; library failures cross as
// ovn::pdf::PdfError. `sig` null signs nothing. Generation thread only.

#include <optional>
#include <string_view>
#include <vector>

#include "app/analysis/rfp_record.h"
#include "app/pdfedit/edit_session.h"
#include "app/pdfedit/page_ref.h"
#include "app/profiles/bidder_record.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_asset.h"

namespace ovn::annexures {

// The output page of each source page number of the RFP; empty for a page
// that was not copied or was dropped as an accidental blank page.
using PageList = std::vector<std::optional<pdfedit::PdfPage>>;

// Annexure I, the covering letter, on pages p1 to the page before p2 (p1
// alone when p2 <= p1): addressee, LSK, RFP date, the point 24 net worth
// with Solvency struck through, date, place, signatory and bidder name; one
// signature on each earlier page and `final_page_signs` (2 or 3; anything
// else counts as 2) on the last.
void fill_annexure_i(pdfedit::EditSession& session, const PageList& pages, int p1, int p2,
                     const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                     const signatures::SignatureAsset* sig, std::string_view prep_date, int final_page_signs = 2);

// Annexure II on page p2 (nothing when p2 < 0): the upper rows' blanks, the
// lower part from row i) on drawn afresh in the page's own columns, the
// signature. A page whose bidder name is already printed is only signed.
void fill_annexure_ii(pdfedit::EditSession& session, const PageList& pages, int p2,
                      const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                      const signatures::SignatureAsset* sig);

// Annexures III, IV and V: the note each body page carries and its
// signature or initial. Nothing when the page number is negative or the
// page is not in the bid.
void fill_annexure_iii(pdfedit::EditSession& session, const PageList& pages, int p3,
                       const profiles::BidderRecord& firm, const signatures::SignatureAsset* sig);
void fill_annexure_iv(pdfedit::EditSession& session, const PageList& pages, int p4,
                      const signatures::SignatureAsset* sig);
void fill_annexure_v(pdfedit::EditSession& session, const PageList& pages, int p5,
                     const profiles::BidderRecord& firm, const signatures::SignatureAsset* sig);

// Annexure VI, pages p6 to the page before p7 (p6 alone when p7 <= p6): the
// district over every printed "<NAME OF DISTRICT>". Signed by the common pass.
void fill_annexure_vi(pdfedit::EditSession& session, const PageList& pages, int p6, int p7,
                      const analysis::RfpRecord& rfp, const signatures::SignatureAsset* sig);

// Annexure IX, pages p9 to the page before p10: a signature on each page at
// the common footer position.
void fill_annexure_ix(pdfedit::EditSession& session, const PageList& pages, int p9, int p10,
                      const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                      const signatures::SignatureAsset* sig);

// Where Annexure I's signatures go on a page of width W and height H: one
// spot on a page before the last, two or three on the last page.
std::vector<signatures::Position> annexure_i_locked_signature_positions(double W, double H,
                                                                      bool last_page,
                                                                      int final_page_signs);

}  // namespace ovn::annexures
