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
#include <string>
#include <string_view>
#include <utility>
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

// The signatures on Annexure I's last page unless the operator chooses
// otherwise: every bid, preview and window starts from this one value.
inline constexpr int DEFAULT_FINAL_PAGE_SIGNS = 3;

// Annexure I, the covering letter, on pages p1 to the page before p2 (p1
// alone when p2 <= p1): addressee, LSK, RFP date, the point 24 net worth
// with Solvency struck through, date, place, signatory and bidder name; one
// signature on each earlier page and `final_page_signs` (2 or 3; anything
// else counts as 2) on the last.
void fill_annexure_i(pdfedit::EditSession& session, const PageList& pages, int p1, int p2,
                     const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                     const signatures::SignatureAsset* sig, std::string_view prep_date,
                     int final_page_signs = DEFAULT_FINAL_PAGE_SIGNS);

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

// The bidder's existing service-level agreements as (district, LSK) rows:
// none for an empty text or "NIL", "NONE", "NIL/NONE", "0", "NA", "N/A";
// else one row per line that splits at "|", "," or ";" into two or more
// parts. Never throws.
std::vector<std::pair<std::string, std::string>> parse_existing_slas(std::string_view text);

// Annexure VIII on page p8: the declaration's reference, date, roles and
// firm, the number of signed SLAs, their rows in the LSK table (one NIL row
// without any), the contact block and the declaration seal.
void fill_annexure_viii(pdfedit::EditSession& session, const PageList& pages, int p8,
                        const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                        const signatures::SignatureAsset* sig, std::string_view existing_slas,
                        bool letterhead_required = false);

// Annexure X on page p10: the declaration, the number of LSKs applied for in
// the district with its word, one table row per RFP of `all_same_district`
// (this one included; the first three), table rows drawn where the page
// prints fewer, the contact block and the declaration seal.
void fill_annexure_x(pdfedit::EditSession& session, const PageList& pages, int p10,
                     const profiles::BidderRecord& firm, const analysis::RfpRecord& rfp,
                     const std::vector<analysis::RfpRecord>& all_same_district,
                     const signatures::SignatureAsset* sig, bool letterhead_required = false);

// "00 (ZERO)" to "03 (THREE)"; a larger count as its two digits alone.
std::string applied_count_text(int count);

// The blank height directly above y_base between x0 and x1, at most max_h,
// less `gap`. Never throws a reading failure.
double free_height_above(pdfedit::EditSession& session, const pdfedit::PdfPage& page, double x0,
                         double x1, double y_base, double max_h, double gap = 8.0);

// True when the reference holds a character the overlay font cannot show
// (above U+00FF); the reference is then copied from the cover as a picture.
bool reference_needs_snippet(std::string_view ref);

}  // namespace ovn::annexures
