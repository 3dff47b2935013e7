#pragma once

// The steps of one bid that other units carry out: the annexure fills, the
// signature drawing and placement, and the post-steps on the written file.
// The assembly calls them through this table, so that tests can put a
// stand-in in the place of any one of them.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/analysis/document_item.h"
#include "app/analysis/rfp_record.h"
#include "app/annexures/annexures.h"
#include "app/annexures/post_steps.h"
#include "app/assembly/receipts.h"
#include "app/pdfedit/edit_session.h"
#include "app/profiles/bidder_record.h"
#include "app/signatures/placement.h"
#include "app/signatures/signature_asset.h"

namespace ovn::assembly {

// The output page of each source page (by source page number) of the
// annexure block that was kept; other pages, and a page removed as an
// accidental blank, have none.
using PageList = annexures::PageList;

// Source pages (0-based) of Annexures I to X after body resolution:
// pages[0] is Annexure I.
using AnnexurePages = std::array<int, 10>;

// What an annexure fill works with. The fill draws on the output pages of
// its own source pages and signs them.
struct FillContext {
    pdfedit::EditSession& session;
    const PageList& pages;
    const AnnexurePages& annexure;
    const profiles::BidderRecord& firm;
    const analysis::RfpRecord& rfp;
    const std::vector<analysis::RfpRecord>& same_district_rfps;
    const signatures::SignatureAsset* sig;  // null: draw no signatures
    const std::string& prep_date;
    const std::string& existing_slas;
    bool letterhead_required;
    int annex1_final_signs;
};

using FillStep = std::function<void(const FillContext&)>;

// The declaration reflow of Annexure VIII or X on the written file.
struct JustifyRequest {
    std::filesystem::path out_path;
    int page_index = -1;      // output page, 0-based
    std::string annexure_no;  // "VIII" or "X"
    const profiles::BidderRecord* firm = nullptr;
    const analysis::RfpRecord* rfp = nullptr;
    std::string existing_slas;    // Annexure VIII's rows, as handed to the bid
    int same_district_count = 0;  // Annexure X's number of LSKs
    std::filesystem::path source_rfp;
    int source_page_index = -1;
};

struct LetterheadRequest {
    std::filesystem::path out_path;
    std::vector<int> page_indices;  // output pages of Annexures VIII and X
    const profiles::BidderRecord* firm = nullptr;
    std::filesystem::path uploaded_letterhead;  // empty when the bidder gave none
};

struct BidSteps {
    FillStep fill_annexure_i, fill_annexure_ii, fill_annexure_iii, fill_annexure_iv,
        fill_annexure_v, fill_annexure_vi, fill_annexure_viii, fill_annexure_ix, fill_annexure_x;

    // Lower-left corners of the full signature on the cover and on a page
    // the RFP publishes.
    std::function<signatures::Position(pdfedit::EditSession&, const pdfedit::PdfPage&,
                                       const signatures::SignatureAsset&)>
        rfp_cover_signature_position, published_page_signature_position;
    // The full signature at the master size; fails rather than leave the page unsigned.
    std::function<void(pdfedit::EditSession&, const pdfedit::PdfPage&,
                       const signatures::SignatureAsset&, signatures::Position)>
        add_signature;
    // The small initial at the page's free footer place; fails likewise.
    std::function<void(pdfedit::EditSession&, const pdfedit::PdfPage&,
                       const signatures::SignatureAsset&)>
        add_small_initial;

    // True when the reflow was made and saved.
    std::function<bool(const JustifyRequest&)> apply_annexure_justified_body;
    // Whether the reference must be copied from the cover as a picture.
    std::function<bool(const std::string& ref)> reference_needs_snippet;
    // Pages stamped with the reference, as text or the cover's print.
    std::function<int(const std::filesystem::path& out_path, const std::filesystem::path& base_rfp,
                      const std::string& ref)>
        stamp_unicode_reference;
    std::function<annexures::LetterheadOutcome(const LetterheadRequest&)> apply_annexure_letterhead;
};

// The real steps.
BidSteps default_bid_steps();

}  // namespace ovn::assembly
