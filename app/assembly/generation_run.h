#pragma once

// The generation run: the checks and questions before it starts, the
// snapshot it works on, the worker that builds one bid per ticked RFP
// (falling back once to the model-RFP hybrid, then bringing the file below
// the size target), and the texts of its finish. The window and the command
// line are thin callers of this.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/common/build_settings.h"
#include "app/assembly/bid_assembly.h"
#include "app/assembly/bid_check.h"
#include "app/assembly/generation_state.h"
#include "app/assembly/receipts.h"
#include "app/assembly/review_session.h"
#include "app/assembly/size_control.h"

namespace ovn::assembly {


// ---- Start of a run ----

// Asked before the run with Yes/No; true is Yes.
using AskFn = std::function<bool(const std::string& question)>;

struct StartDecision {
    // Set when the run must not start: the error box's text.
    std::optional<std::string> refusal;
    // Set when the operator answered No to this question.
    std::optional<std::string> declined;
    std::vector<ReviewedRfp> ticked;  // in list order
    ReceiptAssignment receipts;       // one list per ticked RFP
    // A question about a gap was answered Yes: the bids are drafts.
    bool draft = false;
    bool go() const { return !refusal && !declined; }
};

// Steps 2 to 10 of the start, in order; stops at the first refusal or No.
// Reads the signature's file; otherwise pure apart from `ask`.
StartDecision check_run_start(const ReviewState& state, const AskFn& ask);

// ---- The run ----

// What the worker uses, copied when the run starts.
struct RunSnapshot {
    std::vector<ReviewedRfp> ticked;
    ReceiptAssignment receipts;
    std::filesystem::path output_folder;
    profiles::BidderRecord firm;
    GenerationOptions options;
    std::string sla_answer;
    std::string sla_names;
    std::vector<analysis::DocumentItem> items;
    std::optional<signatures::SignatureAsset> sig;
    std::filesystem::path model_rfp;  // the model RFP of the assets folder
    std::string prep_date;            // today, DD/MM/YYYY
    bool draft = false;               // named "..._DRAFT_TECHNICAL_BID.pdf"
};

RunSnapshot take_snapshot(const ReviewState& state, const StartDecision& start,
                          const std::filesystem::path& output_folder,
                          const std::filesystem::path& model_rfp);

struct RunSteps {
    BidSteps bid = default_bid_steps();
    // Flattens `source` into `output` (written only on success).
    std::function<SizeResult(const std::filesystem::path& source,
                             const std::filesystem::path& output)>
        flatten;
    // Compresses the file in place (replaced only by a smaller one).
    std::function<SizeResult(const std::filesystem::path& path)> compress;
    // Checks a finished bid as a committee would; `pages` is the working
    // file a flattened bid was made from (its pages still hold text and the
    // signature), else empty. Unset: bids are not checked.
    std::function<BidCheck(const std::filesystem::path& final_file,
                           const std::filesystem::path& pages)>
        check;
};

// The steps this build has.
RunSteps default_run_steps();

struct FallbackUse {
    std::string district;
    std::string lsk;
    std::string first_failure;
    std::string ix_source;
    std::string cover_source;
    std::string rfp_file;  // base name: names the bid when the cover gave no district or LSK
};

struct MadeBid {
    std::filesystem::path path;
    long long size = 0;
    std::string district;
    std::string lsk;
    std::string category;  // normalised lsk_category
    std::optional<FallbackUse> fallback;
    BidReport report;
    std::vector<std::string> positional_receipts;  // receipt files matched by position
    std::optional<BidCheck> check;                 // when the run checks its bids
};

struct RfpOutcome {
    std::string rfp_path;
    std::vector<int> removed_blank_pages;
    // Wall-clock seconds of the bid's steps (the fallback's includes its hybrid).
    double assembly_seconds = 0;
    double fallback_seconds = 0;
    double size_seconds = 0;
    double check_seconds = 0;
};

struct RunResult {
    std::vector<MadeBid> made;
    std::vector<std::string> failures;  // "{RFP file}: {text}"
    std::vector<FallbackUse> fallbacks;
    std::vector<RfpOutcome> rfps;  // every ticked RFP, in order
    bool flattened = false;
    std::filesystem::path output_folder;
    int unresolved_receipts = 0;
    bool draft = false;
};

// The file name of a bid: "{district}_{lsk}" made file-safe, then
// "_FINAL_TECHNICAL_BID.pdf", or "_DRAFT_TECHNICAL_BID.pdf" for a draft, so
// that an incomplete bid is never taken for a final one.
std::string bid_file_name(const analysis::RfpRecord& rfp, bool draft = false);
// "DISTRICT - LSK" as the run's texts name a bid, without the half the cover
// did not give; `otherwise` when it gave neither.
std::string bid_label(std::string_view district, std::string_view lsk, std::string_view otherwise);

// The run itself; on any thread, one run at a time. Never throws for a
// bid's failure: it is recorded and the next bid is made.
RunResult run_generation(const RunSnapshot& snapshot, const RunSteps& steps,
                         const ProgressFn& progress);

// ---- Finish ----

struct FinishMessages {
    std::optional<std::string> errors;    // error box
    std::optional<std::string> fallback;  // warning box
    std::optional<std::string> done;      // information box
    std::optional<std::string> check_report;  // the bid check of every file made, when checked
    int progress = 0;
    std::string status;
};

FinishMessages finish_messages(const RunResult& result);

}  // namespace ovn::assembly
