#pragma once

// One final Technical Bid: the payment receipts, the RFP cover, the RFP's
// Annexures I to X filled and signed, the RFP's own pages after Annexure X,
// the other tender documents and the bidder's supporting documents, in that
// order, with the bidder's signature or initial on every page; written to
// one file, then reworked by the post-steps. Generation thread only.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/analysis/document_item.h"
#include "app/analysis/rfp_record.h"
#include "app/assembly/bid_steps.h"
#include "app/profiles/bidder_record.h"

namespace ovn::assembly {

// The annexure titles' short names, I to X, as messages print them.
extern const std::array<const char*, 10> ANNEXURE_SHORT_NAMES;

inline constexpr const char* MSG_HEADINGS_MISSING = "Required annexure heading(s) not detected: ";
inline constexpr const char* MSG_NO_UNSAFE_FALLBACK = ". No unsafe fixed-coordinate fallback was used.";
inline constexpr const char* MSG_ORDER =
    "Annexure order could not be validated safely in this RFP. Manual review required.";
inline constexpr const char* MSG_SIGNATURE_REQUIRED =
    "Signature / seal PNG is required because SAFE SIDE mode signs every final PDF page.";
inline constexpr const char* MSG_VIII_REFLOW =
    "Annexure-VIII source wording/layout could not be reflowed safely. Output stopped for manual "
    "review.";
inline constexpr const char* MSG_X_REFLOW =
    "Annexure-X source wording/layout could not be reflowed safely. Output stopped for manual "
    "review.";
inline constexpr const char* MSG_LETTERHEAD =
    "Letterhead was requested but could not be applied safely to both Annexure-VIII and "
    "Annexure-X.";

struct BidInputs {
    std::filesystem::path base_rfp;  // the district's RFP, or the model-RFP hybrid
    std::filesystem::path out_path;  // a working name; the caller renames or deletes it
    profiles::BidderRecord firm;
    analysis::RfpRecord rfp;
    std::vector<analysis::RfpRecord> same_district_rfps;  // this one included
    std::optional<signatures::SignatureAsset> sig;
    // Every analysed document but payment receipts, plus this bid's own receipts.
    std::vector<analysis::DocumentItem> items;
    std::string prep_date;      // DD/MM/YYYY
    std::string existing_slas;  // Annexure VIII's rows ("Nil/None" without any)
    bool letterhead_required = false;
    int annex1_final_signs = annexures::DEFAULT_FINAL_PAGE_SIGNS;
};

// A file that should have given pages to the bid but could not be read
// (damaged, encrypted, missing). The bid is made without it, and says so.
struct LeftOutFile {
    std::string path;
    std::string role;  // "payment receipt", "tender document", "supporting document"
    int pages_kept = 0;  // pages copied before reading failed
    std::string reason{};  // why, when it was read but costs more than any document may
};

struct BidReport {
    std::vector<int> removed_blank_pages;  // 1-based source pages, ascending
    std::vector<LeftOutFile> left_out;
    int page_count = 0;
    // The RFP reference had to be copied from the cover as a picture and
    // could not be on both undertakings: the operator writes it in.
    bool reference_unprinted = false;
};

// Builds the bid and writes `out_path`. Throws BidError with one of the
// messages above, the failure of a step (its own text), PdfError when the
// RFP cannot be opened or the output cannot be built, std::system_error
// when it cannot be written. `out_path` may then exist in part.
BidReport generate_exact(const BidInputs& inputs, const BidSteps& steps);

}  // namespace ovn::assembly
