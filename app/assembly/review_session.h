#pragma once

// The operator's review of the inputs: the tender and bidder file lists, one
// analysis per side at a time (only the newest is applied), the RFP list with
// its ticks, corrections and attached receipts, and the status lines. The
// window shows it and runs the analyses on workers; nothing here shows
// anything, and the state is touched by one thread only.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/assembly/generation_state.h"

namespace ovn::assembly {

// The RFP fields the operator may correct, in the dialog's order.
struct RfpEditField {
    const char* key;
    const char* label;
};
const std::vector<RfpEditField>& rfp_edit_fields();

// The value of one of those fields; null for any other key.
std::string* rfp_field(analysis::RfpRecord& rfp, std::string_view key);

// Districts count together when they agree after white space is normalised
// and letters upper-cased ("Sehore" and "SEHORE ").
std::string district_key(std::string_view district);
// What RFPs are counted by, district by district: district_key, or one key
// of the RFP's own when its district was not read, so that RFPs of unknown
// districts are never counted as one district.
std::string district_group_key(const analysis::RfpRecord& rfp);

// The progress texts of the review, before and after the files of a side.
inline constexpr const char* TENDER_REVIEW_STARTED = "Refreshing Tender / LSK files...";
inline constexpr const char* TENDER_REVIEW_DONE = "Tender / LSK refresh completed.";
inline constexpr const char* BIDDER_REVIEW_STARTED = "Refreshing bidder documents only...";
inline constexpr const char* BIDDER_REVIEW_DONE =
    "Bidder documents reviewed. Bidder Profile was not changed.";

// Field name -> corrected value (empty values included).
using RfpCorrections = std::map<std::string, std::string>;

// What one tender analysis works on: copies taken when it starts. The
// worker walks the chosen folders (`added`) and checks every path, so a
// folder of thousands of files never holds up the window.
struct TenderJob {
    int number = 0;
    std::vector<std::filesystem::path> paths;  // the side's list so far
    std::vector<std::filesystem::path> added;  // files and folders chosen since
    std::map<std::string, RfpCorrections> corrections;  // by RFP key
    std::map<std::string, ManualReceipt> receipts;      // by RFP key
};
struct TenderResult {
    int number = 0;
    std::vector<analysis::DocumentItem> items;
    std::vector<ReviewedRfp> rfps;  // corrections and receipts applied, unticked
    std::vector<std::filesystem::path> paths;  // the side's list, as read
};
// On a worker: reads, classifies and parses every file. Never throws for an
// unreadable file.
TenderResult analyse_tender(const TenderJob& job, const ProgressFn& progress);

struct BidderJob {
    int number = 0;
    std::vector<std::filesystem::path> paths;
    std::vector<std::filesystem::path> added;
};
struct BidderResult {
    int number = 0;
    std::vector<analysis::DocumentItem> items;
    std::vector<std::filesystem::path> paths;  // the side's list, as read
};
BidderResult analyse_bidder(const BidderJob& job, const ProgressFn& progress);

// One row of the RFP list as shown.
struct RfpRow {
    std::string apply;  // "☑" or "☐"
    std::string district, lsk, ref, date;
    std::string receipt;  // "Attached: {file}" or "Not attached"
    bool operator==(const RfpRow&) const = default;
};

// The PDF a chosen receipt file becomes: a PDF is used as it is; a photo is
// converted into `folder` under a name of its own for each RFP key. Throws
// with the reason when the photo cannot be converted.
std::filesystem::path receipt_pdf_for(const std::filesystem::path& chosen,
                                      const std::string& rfp_key,
                                      const std::filesystem::path& folder);

class ReviewSession {
public:
    ReviewState& state() { return state_; }
    const ReviewState& state() const { return state_; }
    const std::vector<std::filesystem::path>& tender_paths() const { return tender_paths_; }
    const std::vector<std::filesystem::path>& bidder_paths() const { return bidder_paths_; }

    // Adds chosen files, or every PDF below chosen folders, to the side's
    // list when its next analysis runs. The first choice on the tender side
    // sets the tender root.
    void add_tender(const std::vector<std::filesystem::path>& chosen);
    void add_bidder(const std::vector<std::filesystem::path>& chosen);

    // Starts an analysis of a side: a copy of what the worker needs, under a
    // new number. The worker applies the path rule.
    TenderJob start_tender_analysis();
    BidderJob start_bidder_analysis();
    // False (and nothing changed) when a newer analysis of the side started.
    bool apply_tender(TenderResult result);
    bool apply_bidder(BidderResult result);

    void clear_tender();
    // Also forgets the signature.
    void clear_bidder();

    // Ticks or unticks a row; a fourth tick in one district is refused with
    // the warning's text.
    std::optional<std::string> toggle_rfp(std::size_t row);
    // Writes the normalised values into the row's record and keeps them for
    // later analyses of the same file.
    void edit_rfp(std::size_t row, const RfpCorrections& values);
    // Attaches a receipt (see receipt_pdf_for); throws with the reason and
    // changes nothing on failure.
    void attach_receipt(std::size_t row, const std::filesystem::path& chosen,
                        const std::filesystem::path& folder);
    void remove_receipt(std::size_t row);

    std::vector<RfpRow> rfp_rows() const;
    // "{p} Tender PDF(s) | {r} LSK RFP(s) detected | {t} ticked to APPLY".
    std::string tender_status() const;
    // "{n} bidder PDF(s)" and, once a signature is selected, its name.
    std::string bidder_status() const;

    // Files this session made in the temporary folder (converted receipts);
    // the owner removes them at the end of the program.
    const std::vector<std::filesystem::path>& made_files() const { return made_files_; }

private:
    // Keeps the ticks of RFPs still listed; none left: the automatic ticks.
    void rebuild_ticks();
    ReviewedRfp& row_at(std::size_t row);

    ReviewState state_;
    std::vector<std::filesystem::path> tender_paths_, bidder_paths_;
    // Chosen and not yet in a list; how many of them the newest job took.
    std::vector<std::filesystem::path> tender_added_, bidder_added_;
    std::size_t tender_added_taken_ = 0, bidder_added_taken_ = 0;
    std::set<std::string> checked_;
    std::map<std::string, RfpCorrections> corrections_;
    std::map<std::string, ManualReceipt> receipts_;
    int tender_number_ = 0;
    int bidder_number_ = 0;
    std::vector<std::filesystem::path> made_files_;
};

}  // namespace ovn::assembly
