/*
 * Builds the table of steps through which the assembly makes a bid, each entry a thin adapter onto
 * the annexures or signatures unit. The fills unpack one FillContext and pick their source pages
 * from its zero-based annexure array. The signature steps turn a refused drawing into a BidError,
 * while the later steps work from request structs on the written file. The adapters capture
 * nothing, so all they need must be in the context or request they are handed.
 */
#include "app/assembly/bid_steps.h"

#include "app/annexures/annexures.h"
#include "app/annexures/post_steps.h"
#include "app/assembly/bid_error.h"
#include "app/assembly/bid_assembly.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_draw.h"

namespace ovn::assembly {

BidSteps default_bid_steps() {
    BidSteps s;
    s.fill_annexure_i = [](const FillContext& c) {
        annexures::fill_annexure_i(c.session, c.pages, c.annexure[0], c.annexure[1], c.firm, c.rfp,
                                   c.sig, c.prep_date, c.annex1_final_signs);
    };
    s.fill_annexure_ii = [](const FillContext& c) {
        annexures::fill_annexure_ii(c.session, c.pages, c.annexure[1], c.firm, c.rfp, c.sig);
    };
    s.fill_annexure_iii = [](const FillContext& c) {
        annexures::fill_annexure_iii(c.session, c.pages, c.annexure[2], c.firm, c.sig);
    };
    s.fill_annexure_iv = [](const FillContext& c) {
        annexures::fill_annexure_iv(c.session, c.pages, c.annexure[3], c.sig);
    };
    s.fill_annexure_v = [](const FillContext& c) {
        annexures::fill_annexure_v(c.session, c.pages, c.annexure[4], c.firm, c.sig);
    };
    // There is no step for Annexure VII: this one is handed the source pages of both VI (index 5)
    // and VII (index 6).
    s.fill_annexure_vi = [](const FillContext& c) {
        annexures::fill_annexure_vi(c.session, c.pages, c.annexure[5], c.annexure[6], c.rfp, c.sig);
    };
    s.fill_annexure_viii = [](const FillContext& c) {
        annexures::fill_annexure_viii(c.session, c.pages, c.annexure[7], c.firm, c.rfp, c.sig,
                                      c.existing_slas, c.letterhead_required);
    };
    // Annexure X's source page (index 9) goes to this fill too, although X has its own step below.
    s.fill_annexure_ix = [](const FillContext& c) {
        annexures::fill_annexure_ix(c.session, c.pages, c.annexure[8], c.annexure[9], c.firm, c.rfp,
                                    c.sig);
    };
    s.fill_annexure_x = [](const FillContext& c) {
        annexures::fill_annexure_x(c.session, c.pages, c.annexure[9], c.firm, c.rfp,
                                   c.same_district_rfps, c.sig, c.letterhead_required);
    };
    s.rfp_cover_signature_position = signatures::rfp_cover_signature_position;
    s.published_page_signature_position = signatures::published_page_signature_position;
    // The drawing call reports failure by returning false. Throwing here keeps a page from going
    // out unsigned when a caller overlooks the result, and BidError marks the bid itself as the
    // problem, not the output folder.
    s.add_signature = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                         const signatures::SignatureAsset& sig, signatures::Position at) {
        if (!signatures::add_signature(session, page, &sig, at.x, at.y))
            throw BidError(MSG_SIGNATURE_REQUIRED);
    };
    s.add_small_initial = [](pdfedit::EditSession& session, const pdfedit::PdfPage& page,
                             const signatures::SignatureAsset& sig) {
        if (!signatures::add_small_initial(session, page, &sig))
            throw BidError(MSG_SIGNATURE_REQUIRED);
    };
    // The row count depends on the annexure: VIII counts the entries parsed from existing_slas,
    // anything else takes same_district_count. Both firm and rfp are dereferenced, so the request
    // must have them set. Only a result of exactly 1 is passed on as true.
    s.apply_annexure_justified_body = [](const JustifyRequest& r) -> bool {
        const int rows = r.annexure_no == "VIII"
                             ? static_cast<int>(annexures::parse_existing_slas(r.existing_slas).size())
                             : r.same_district_count;
        return annexures::apply_annexure_justified_body(r.out_path, r.page_index, r.annexure_no,
                                                        *r.firm, *r.rfp, rows, r.source_rfp,
                                                        r.source_page_index) == 1;
    };
    s.reference_needs_snippet = [](const std::string& ref) {
        return annexures::reference_needs_snippet(ref);
    };
    s.stamp_unicode_reference = [](const std::filesystem::path& out,
                                   const std::filesystem::path& base_rfp, const std::string& ref) {
        return annexures::stamp_unicode_reference(out, base_rfp, ref);
    };
    // Dereferences firm, which is null by default in the request, so the caller must set it.
    s.apply_annexure_letterhead = [](const LetterheadRequest& r) {
        return annexures::apply_annexure_letterhead(r.out_path, r.page_indices, *r.firm,
                                                    r.uploaded_letterhead);
    };
    return s;
}

}  // namespace ovn::assembly
