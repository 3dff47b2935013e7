/*
 * Holds the operator's choices for both sides and turns the chosen files into reviewed items and
 * RFP rows. Adding files only queues them; starting an analysis hands out a numbered job, the
 * analyse functions work from that job without touching the session, and applying the result
 * replaces the lists if the number is still current. Ticks, corrections and receipts are kept by
 * RFP path outside the rows, because each new analysis builds the rows afresh.
 */
#include "app/assembly/review_session.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "app/analysis/analyse_document.h"
#include "app/analysis/collect_pdfs.h"
#include "app/common/text.h"
#include "app/pdf/document_budget.h"
#include "app/pdf/image_pdf.h"
#include "app/profiles/formatting.h"
#include "app/signatures/selection.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using analysis::RfpRecord;

namespace {

// The side's list with `added` appended: absolute, each path text once,
// files that are gone dropped.
void unique_existing(std::vector<fs::path>& list, const std::vector<fs::path>& added) {
    std::vector<fs::path> all = list;
    all.insert(all.end(), added.begin(), added.end());
    std::vector<fs::path> out;
    // Files are told apart by the text of the absolute path, so a link to a file already listed
    // stays as an entry of its own. The earlier list comes first, which keeps its order and puts
    // new files at the end.
    std::set<std::string> seen;
    for (const fs::path& p : all) {
        std::error_code ec;
        fs::path abs = fs::absolute(p, ec);
        // A path whose state cannot be read is dropped like one that is gone, and so is anything
        // that is not a regular file.
        if (ec || !fs::is_regular_file(abs, ec))
            continue;
        if (seen.insert(abs.string()).second)
            out.push_back(std::move(abs));
    }
    list = std::move(out);
}

std::vector<fs::path> expanded(const std::vector<fs::path>& chosen) {
    std::vector<fs::path> out;
    for (const fs::path& p : chosen) {
        std::error_code ec;
        // Folders are replaced by the PDFs found in them. Anything else passes unchanged, even a
        // path that does not exist, and is left for unique_existing to drop.
        if (fs::is_directory(p, ec)) {
            const auto found = analysis::collect_pdfs(p);
            out.insert(out.end(), found.begin(), found.end());
        } else {
            out.push_back(p);
        }
    }
    return out;
}

int progress_step(int start, int span, std::size_t i, std::size_t total) {
    // Integer arithmetic rounds down: with start 10, span 70 and four files the steps are 10, 27,
    // 45 and 62. The end of the span is never reached, as i stays below total, and the max keeps a
    // total of 0 from dividing by zero.
    return start + static_cast<int>(static_cast<std::size_t>(span) * i / std::max<std::size_t>(1, total));
}

}  // namespace

const std::vector<RfpEditField>& rfp_edit_fields() {
    // Each key listed here needs its branch in rfp_field, because edit_rfp writes through the
    // returned pointer without testing it.
    static const std::vector<RfpEditField> fields = {
        {"district", "District"},
        {"lsk", "LSK Name"},
        {"ref_no", "RFP Ref. No."},
        {"rfp_date", "Date"},
        {"lsk_category",
         "LSK Category (A/B - auto-detected from RFP when stated; correct/enter if blank; info "
         "only)"},
    };
    return fields;
}

// The pointer leads into the given record and is good only as long as that record stays where it
// is. An unknown key gives null, which analyse_tender tests for.
std::string* rfp_field(RfpRecord& rfp, std::string_view key) {
    if (key == "district")
        return &rfp.district;
    if (key == "lsk")
        return &rfp.lsk;
    if (key == "ref_no")
        return &rfp.ref_no;
    if (key == "rfp_date")
        return &rfp.rfp_date;
    if (key == "lsk_category")
        return &rfp.lsk_category;
    return nullptr;
}

std::string district_key(std::string_view district) {
    // A district of nothing but blanks gives an empty key, which callers take as not detected.
    return upper(norm(district));
}

std::string district_group_key(const analysis::RfpRecord& rfp) {
    std::string key = district_key(rfp.district);
    // No district is written with a line break, so this key meets no other.
    return key.empty() ? "\n" + rfp.path : key;
}

namespace {

// A file over its budget (see document_budget.h) is not read: reading its
// text would take the gigabytes and minutes the budget is there to stop. It
// stays in the list untyped and is left out of the bid, named, at assembly.
analysis::AnalysedDocument screened_analysis(const fs::path& path, const std::string& source,
                                             std::optional<int> upload_index = std::nullopt) {
    try {
        // Opened only to measure it against the budget. The document is closed when the try block
        // ends, before the full analysis below is called.
        const pdf::Document doc = pdf::Document::open(path);
        if (!pdf::document_budget_problem(doc).empty()) {
            analysis::AnalysedDocument a;
            std::error_code ec;
            const fs::path abs = fs::absolute(path, ec);
            // If no absolute path can be made, the path is kept as given, so the item can still be
            // named.
            a.item.path = (ec ? path : abs).string();
            a.item.type = analysis::TYPE_OTHER;
            a.item.source = source;
            a.item.upload_index = upload_index;
            return a;
        }
    } catch (const pdf::PdfError&) {
        // Judged by the analysis as any unreadable file.
    }
    return analysis::analyse_document(path, source, upload_index);
}

}  // namespace

TenderResult analyse_tender(const TenderJob& job, const ProgressFn& progress) {
    TenderResult r;
    r.number = job.number;
    r.paths = job.paths;
    // The earlier files are read again together with the new ones, so the result is the complete
    // list and can replace the old one as a whole.
    unique_existing(r.paths, expanded(job.added));
    for (std::size_t i = 0; i < r.paths.size(); ++i) {
        progress(progress_step(10, 70, i, r.paths.size()),
                 "Reading tender: " + r.paths[i].filename().string());
        analysis::AnalysedDocument doc = screened_analysis(r.paths[i], analysis::SOURCE_TENDER);
        if (doc.rfp) {
            // Rows start unticked and without a receipt. The ticks are set by rebuild_ticks once
            // the result is applied, since they depend on the whole list.
            ReviewedRfp row{std::move(*doc.rfp), false, std::nullopt};
            // Copied out because the row is moved into the result further down while the path
            // still serves as the key for corrections and receipts.
            const std::string key = row.record.path;
            // The record has just been read from the file, so what the operator typed earlier must
            // be laid over it again. An entry for the path also clears both warning flags, as the
            // operator has then dealt with the cover values.
            if (auto c = job.corrections.find(key); c != job.corrections.end()) {
                // Empty corrections give the detected value back.
                for (const auto& [field, value] : c->second)
                    if (std::string* target = rfp_field(row.record, field); target && !norm(value).empty())
                        *target = norm(value);
                row.record.is_template = false;
                row.record.ref_needs_review = false;
            }
            if (auto m = job.receipts.find(key); m != job.receipts.end())
                row.receipt = m->second;
            r.rfps.push_back(std::move(row));
        }
        r.items.push_back(std::move(doc.item));
    }
    return r;
}

BidderResult analyse_bidder(const BidderJob& job, const ProgressFn& progress) {
    BidderResult r;
    r.number = job.number;
    r.paths = job.paths;
    unique_existing(r.paths, expanded(job.added));
    for (std::size_t i = 0; i < r.paths.size(); ++i) {
        progress(progress_step(15, 65, i, r.paths.size()),
                 "Reading bidder: " + r.paths[i].filename().string());
        // The index is the position in the cleaned list, after folders were expanded and repeats
        // and missing files dropped. Of the analysis only the item is kept; a bidder file adds no
        // RFP row.
        r.items.push_back(screened_analysis(r.paths[i], analysis::SOURCE_BIDDER, static_cast<int>(i)).item);
    }
    return r;
}

fs::path receipt_pdf_for(const fs::path& chosen, const std::string& rfp_key, const fs::path& folder) {
    // A receipt that is already a PDF is used where it lies. Nothing is copied to the folder, and
    // the folder is not even created.
    if (upper(chosen.extension().string()) == ".PDF")
        return fs::absolute(chosen);
    fs::create_directories(folder);
    // clean_filename cuts at 70 characters: two RFPs of one deep folder would
    // share a name without the key's own tag.
    const std::string tag = std::to_string(std::hash<std::string>{}(rfp_key) % 1000000007ULL);
    // The name depends on the RFP and not on the picture, so within one run a second picture for
    // the same RFP asks for the same file name.
    return pdf::image_to_pdf(chosen, folder / (profiles::clean_filename(rfp_key) + "_" + tag +
                                              "_emd_receipt.pdf"));
}

// ---- ReviewSession ----

void ReviewSession::add_tender(const std::vector<fs::path>& chosen) {
    if (chosen.empty())
        return;
    // The root comes from the first choice only: a folder counts itself, a file counts its parent.
    // Later additions leave it alone until clear_tender empties it.
    if (state_.tender_root.empty()) {
        std::error_code ec;
        const fs::path first = fs::absolute(chosen.front(), ec);
        state_.tender_root = fs::is_directory(first, ec) ? first : first.parent_path();
    }
    // Only queued at this point. The files join the list when an analysis that was started
    // afterwards is applied.
    tender_added_.insert(tender_added_.end(), chosen.begin(), chosen.end());
}

void ReviewSession::add_bidder(const std::vector<fs::path>& chosen) {
    bidder_added_.insert(bidder_added_.end(), chosen.begin(), chosen.end());
}

TenderJob ReviewSession::start_tender_analysis() {
    // Remembers how much of the queue this job covers. Files added while it runs go behind that
    // mark and wait for the next analysis.
    tender_added_taken_ = tender_added_.size();
    // Raising the number makes the result of any job started earlier out of date.
    return {++tender_number_, tender_paths_, tender_added_, corrections_, receipts_};
}

BidderJob ReviewSession::start_bidder_analysis() {
    bidder_added_taken_ = bidder_added_.size();
    return {++bidder_number_, bidder_paths_, bidder_added_};
}

bool ReviewSession::apply_tender(TenderResult result) {
    // A result from an older job, or from one overtaken by clear_tender, changes nothing. The
    // queue stays whole too, so the files it covered are not lost to a newer job.
    if (result.number != tender_number_)
        return false;
    tender_paths_ = std::move(result.paths);
    // Removes just the files the job had taken. With 2 queued at the start and 1 added during the
    // run, the first 2 go and the third stays.
    tender_added_.erase(tender_added_.begin(),
                        tender_added_.begin() + static_cast<std::ptrdiff_t>(tender_added_taken_));
    tender_added_taken_ = 0;
    state_.tender_items = std::move(result.items);
    state_.rfps = std::move(result.rfps);
    state_.tender_file_count = static_cast<int>(tender_paths_.size());
    // Must come after the new rows are in place, as it compares the remembered ticks with the RFPs
    // now in the list.
    rebuild_ticks();
    return true;
}

bool ReviewSession::apply_bidder(BidderResult result) {
    // The same rule as on the tender side; the two counters are separate, so a new tender analysis
    // does not outdate a bidder one.
    if (result.number != bidder_number_)
        return false;
    bidder_paths_ = std::move(result.paths);
    bidder_added_.erase(bidder_added_.begin(),
                        bidder_added_.begin() + static_cast<std::ptrdiff_t>(bidder_added_taken_));
    bidder_added_taken_ = 0;
    state_.bidder_items = std::move(result.items);
    state_.bidder_file_count = static_cast<int>(bidder_paths_.size());
    return true;
}

void ReviewSession::clear_tender() {
    // A running analysis of the old list must not bring it back.
    ++tender_number_;
    tender_paths_.clear();
    tender_added_.clear();
    tender_added_taken_ = 0;
    state_.tender_root.clear();
    state_.tender_items.clear();
    state_.rfps.clear();
    state_.tender_file_count = 0;
    // With ticks, corrections and receipts forgotten, a file added again starts from the values
    // read from it.
    checked_.clear();
    corrections_.clear();
    receipts_.clear();
}

void ReviewSession::clear_bidder() {
    // As with the tender side, this turns away the result of an analysis still under way.
    ++bidder_number_;
    bidder_paths_.clear();
    bidder_added_.clear();
    bidder_added_taken_ = 0;
    state_.bidder_items.clear();
    state_.bidder_file_count = 0;
    signatures::reset_signature(state_.signature, signatures::SignatureReset::BidderDocumentsCleared);
}

void ReviewSession::rebuild_ticks() {
    // Ticks whose RFP is no longer in the list are forgotten, so they do not come back if the file
    // is added again later.
    std::set<std::string> kept;
    for (const ReviewedRfp& r : state_.rfps)
        if (checked_.count(r.record.path))
            kept.insert(r.record.path);
    checked_ = std::move(kept);
    // No remembered tick is left, either at the first analysis or because the ticked files are
    // gone or were unticked. The automatic choice then applies and is remembered like one made by
    // hand.
    if (checked_.empty()) {
        apply_automatic_ticks(state_.rfps);
        for (const ReviewedRfp& r : state_.rfps)
            if (r.ticked)
                checked_.insert(r.record.path);
        return;
    }
    for (ReviewedRfp& r : state_.rfps)
        r.ticked = checked_.count(r.record.path) > 0;
}

ReviewedRfp& ReviewSession::row_at(std::size_t row) {
    // The row number may come from a list shown earlier, so it is checked before use. The
    // reference returned holds only until the rows are next replaced.
    if (row >= state_.rfps.size())
        throw std::out_of_range("Select a detected Tender RFP row first.");
    return state_.rfps[row];
}

std::optional<std::string> ReviewSession::toggle_rfp(std::size_t row) {
    ReviewedRfp& r = row_at(row);
    // Unticking is never refused; the limit concerns only new ticks.
    if (r.ticked) {
        r.ticked = false;
        checked_.erase(r.record.path);
        return std::nullopt;
    }
    const std::string key = district_group_key(r.record);
    // The row itself is not ticked here and so is not counted. With two ticked in the district a
    // third is allowed, with three the message is returned and nothing changes.
    const auto same = std::count_if(state_.rfps.begin(), state_.rfps.end(), [&](const ReviewedRfp& o) {
        return o.ticked && district_group_key(o.record) == key;
    });
    if (same >= 3)
        return "Maximum 3 LSKs can be applied in district " + r.record.district +
               ".\n\nUntick one selected LSK before choosing another.";
    // The flag and checked_ must change together: the flag lives in a row that the next analysis
    // replaces, checked_ carries the choice over to the new one.
    r.ticked = true;
    checked_.insert(r.record.path);
    return std::nullopt;
}

void ReviewSession::edit_rfp(std::size_t row, const RfpCorrections& values) {
    ReviewedRfp& r = row_at(row);
    // Corrections are collected per RFP over several edits: a field absent from this call keeps
    // its earlier correction. Keys outside rfp_edit_fields are ignored.
    RfpCorrections& kept = corrections_[r.record.path];
    for (const RfpEditField& f : rfp_edit_fields()) {
        const auto v = values.find(f.key);
        if (v == values.end())
            continue;
        const std::string value = norm(v->second);
        *rfp_field(r.record, f.key) = value;
        // A value cleared by the operator is remembered as empty. The row shows it blank for now,
        // and the next analysis puts the detected value back.
        kept[f.key] = value;
    }
    r.record.is_template = false;
    r.record.ref_needs_review = false;
    rebuild_ticks();
}

void ReviewSession::attach_receipt(std::size_t row, const fs::path& chosen, const fs::path& folder) {
    ReviewedRfp& r = row_at(row);
    // The conversion comes before any change to the row, so if it throws, the earlier receipt
    // stays attached.
    const fs::path pdf = receipt_pdf_for(chosen, r.record.path, folder);
    // Only PDFs made here from a picture are listed, each path once. A PDF chosen by the operator
    // never enters made_files_.
    if (upper(chosen.extension().string()) != ".PDF" &&
        std::find(made_files_.begin(), made_files_.end(), pdf) == made_files_.end())
        made_files_.push_back(pdf);
    // Keeps both paths: the PDF to be used and the file the operator chose, whose name is the one
    // shown in the list.
    const ManualReceipt receipt{pdf, fs::absolute(chosen)};
    r.receipt = receipt;
    receipts_[r.record.path] = receipt;
    rebuild_ticks();
}

void ReviewSession::remove_receipt(std::size_t row) {
    ReviewedRfp& r = row_at(row);
    r.receipt.reset();
    // Without this the next analysis would attach the receipt again. A PDF made from a picture
    // stays on disk and in made_files_.
    receipts_.erase(r.record.path);
    rebuild_ticks();
}

std::vector<RfpRow> ReviewSession::rfp_rows() const {
    std::vector<RfpRow> rows;
    for (const ReviewedRfp& r : state_.rfps)
        rows.push_back({r.ticked ? "\u2611" : "\u2610", r.record.district, r.record.lsk,
                        r.record.ref_no, r.record.rfp_date,
                        r.receipt ? "Attached: " + r.receipt->src.filename().string()
                                  : std::string("Not attached")});
    return rows;
}

std::string ReviewSession::tender_status() const {
    // Counts the files of the last applied analysis; files still waiting in the queue are not
    // included.
    return std::to_string(tender_paths_.size()) + " Tender PDF(s) | " +
           std::to_string(state_.rfps.size()) + " LSK RFP(s) detected | " +
           std::to_string(state_.ticked().size()) + " ticked to APPLY";
}

std::string ReviewSession::bidder_status() const {
    return std::to_string(bidder_paths_.size()) + " bidder PDF(s)" +
           signatures::reviewed_status_suffix(state_.signature);
}

}  // namespace ovn::assembly
