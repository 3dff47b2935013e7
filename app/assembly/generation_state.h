#pragma once

// What the generation run reads from the review of the inputs: the detected
// RFPs with the operator's ticks and attached receipts, the documents, the
// bidder, the signature and the options. Plain values, copied on the thread
// that owns the state and handed to the run.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/analysis/document_item.h"
#include "app/analysis/rfp_record.h"
#include "app/assembly/bid_steps.h"
#include "app/profiles/bidder_record.h"
#include "app/signatures/selection.h"

namespace ovn::assembly {

// Progress: a percentage and a text. Called on the thread doing the work.
using ProgressFn = std::function<void(int percent, const std::string& text)>;

// A receipt the operator attached to one RFP by hand.
struct ManualReceipt {
    std::filesystem::path pdf;  // the PDF used (the chosen one, or one made from a photo)
    std::filesystem::path src;  // the file the operator chose
};

// One row of the RFP list: the record with the operator's corrections.
struct ReviewedRfp {
    analysis::RfpRecord record;
    bool ticked = false;
    std::optional<ManualReceipt> receipt;
};

struct GenerationOptions {
    bool flatten_output = false;
    bool annexure_letterhead = false;
    int annex1_final_signs = annexures::DEFAULT_FINAL_PAGE_SIGNS;  // 2 or 3
};

struct ReviewState {
    int tender_file_count = 0;
    int bidder_file_count = 0;
    std::filesystem::path tender_root;  // first tender folder, or first tender file's folder
    std::vector<analysis::DocumentItem> tender_items;
    std::vector<analysis::DocumentItem> bidder_items;
    std::vector<ReviewedRfp> rfps;  // in list order
    profiles::BidderRecord firm;
    std::string active_profile_key;  // empty: no saved profile loaded
    signatures::SignatureState signature;
    GenerationOptions options;
    std::string sla_answer = "No";  // "Already signed SLA in this district?"
    std::string sla_names;          // existing awarded LSK names, comma separated

    // The tender items followed by the bidder items.
    std::vector<analysis::DocumentItem> items() const;
    std::vector<const ReviewedRfp*> ticked() const;
};

// The ticks a freshly analysed RFP list starts with: every RFP when one to
// three are detected, else none.
void apply_automatic_ticks(std::vector<ReviewedRfp>& rfps);

}  // namespace ovn::assembly

namespace ovn::assembly {

// The existing awarded LSK names of the profile form: split at commas,
// normalised, empty ones dropped.
std::vector<std::string> existing_sla_names(const std::string& raw_names);

// Annexure VIII's existing-SLA rows from the form's answer and names:
// "Nil/None" unless the answer is "yes"; else one "{district} | {name}" line
// per name (the first three), or empty text without names.
std::string existing_sla_text_from_values(const std::string& yesno, const std::string& raw_names,
                                          const std::string& district);

}  // namespace ovn::assembly
