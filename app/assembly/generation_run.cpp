/*
 * Decides whether a bid run may start, makes one PDF for each ticked RFP, and words the result for
 * the operator. check_run_start turns the review state into a decision carrying the ticks, the
 * receipts and the draft mark; take_snapshot copies what the run needs out of that state;
 * run_generation works from the snapshot alone, and finish_messages turns its RunResult into
 * texts. Within the run a bid is assembled under a working name, shrunk or flattened, read back,
 * and only then counted as made. The receipts lie parallel to the ticked RFPs, so both must keep
 * one order.
 */
#include "app/assembly/generation_run.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "app/assembly/bid_error.h"
#include "app/assembly/model_rfp_fallback.h"
#include "app/assembly/output_folder.h"
#include "app/assembly/size_control.h"
#include "app/common/build_settings.h"
#include "app/common/text.h"
#include "app/common/work_folder.h"
#include "app/pdf/document.h"
#include "app/pdf/output_check.h"
#include "app/profiles/formatting.h"
#include "app/profiles/panel_rules.h"
#include "app/profiles/profile_store.h"

namespace ovn::assembly {

namespace fs = std::filesystem;
using analysis::DocumentItem;
using analysis::RfpRecord;

namespace {

std::string lower_trimmed(const std::string& s) {
    return lower_ascii(norm(s));
}

// Removes the listed files when the bid is done, whatever happened.
class TemporaryFiles {
public:
    // Removing on construction as well clears files of the same names left by an earlier run, so
    // that a step cannot pick up an old one.
    explicit TemporaryFiles(std::vector<fs::path> files) : files_(std::move(files)) { remove(); }
    ~TemporaryFiles() { remove(); }
    // A copy would delete the working files when it went out of scope, while the bid still needed
    // them.
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;

private:
    // Runs in the destructor, possibly while an exception is passing, so errors go to an error
    // code. A listed file that was never made, or was renamed away, is no error.
    void remove() noexcept {
        for (const fs::path& f : files_) {
            std::error_code ec;
            fs::remove(f, ec);
        }
    }
    std::vector<fs::path> files_;
};

// The steady clock does not move when the system time is set, so a duration cannot come out
// negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Appends to the whole name instead of replacing the extension: "A.pdf" gives
// "A.pdf.source.tmp.pdf". The working file thus lies beside the output, which lets the later
// rename stay within one folder.
fs::path with_suffix(const fs::path& p, const char* suffix) {
    return fs::path(p.string() + suffix);
}

}  // namespace

// ---- Start ----

StartDecision check_run_start(const ReviewState& state, const AskFn& ask) {
    // The decision has three endings: refusal set, declined set to the question answered No, or
    // neither, which means go. Checks run in a fixed order and the first refusal or No ends them,
    // so later questions are not put to the operator.
    StartDecision d;
    for (const ReviewedRfp* r : state.ticked())
        d.ticked.push_back(*r);
    // Hands back a copy of d, so "return refuse(...)" ends the check in one step and keeps the
    // ticks gathered so far.
    auto refuse = [&](std::string text) {
        d.refusal = std::move(text);
        return d;
    };
    // Returns true when the run must stop. It stands last in its && conditions below, because
    // calling it shows the question: a gap that does not exist must not be asked about.
    auto asked_no = [&](const std::string& question) {
        if (ask(question)) {
            // Yes to a gap: what is made is a draft, and is named one.
            d.draft = true;
            return false;
        }
        d.declined = question;
        return true;
    };

    if (d.ticked.empty())
        return refuse("Select at least one RFP from Tender Documents.");

    const std::vector<DocumentItem> items = state.items();
    const bool payment = std::any_of(items.begin(), items.end(), [](const DocumentItem& i) {
        return i.type == analysis::TYPE_PAYMENT;
    });
    // A receipt attached by hand to each ticked RFP makes a detected slip unnecessary; a single
    // RFP without one brings the question back.
    const bool all_attached = std::all_of(d.ticked.begin(), d.ticked.end(),
                                          [](const ReviewedRfp& r) { return r.receipt.has_value(); });
    if (!payment && !all_attached &&
        asked_no("WARNING: EMD / Tender Document Fees payment slip was not detected in Tender "
                 "Documents.\n\nGenerate a DRAFT anyway?"))
        return d;

    // Grouped as the ticks are counted: "Sehore" and "SEHORE " are one district.
    struct Group {
        // The key decides which group a tick joins; shown keeps the spelling of the first RFP met,
        // for the message.
        std::string key, shown;
        int n = 0;
    };
    std::vector<Group> groups;
    for (const ReviewedRfp& r : d.ticked) {
        const std::string key = district_group_key(r.record);
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const Group& g) { return g.key == key; });
        if (it == groups.end())
            groups.push_back({key, r.record.district, 1});
        else
            ++it->n;
    }
    std::vector<std::string> crowded;
    for (const Group& g : groups)
        if (g.n > 3)
            crowded.push_back(g.shown);
    if (!crowded.empty())
        return refuse("More than 3 LSKs selected in: " + join(crowded, ", "));

    // The profile key of the current firm goes in with the signature, so the answer depends on
    // both. An empty result means there is no objection.
    if (auto refusal = signatures::generate_refusal(state.signature, profiles::profile_key(state.firm)))
        return refuse(std::move(*refusal));

    if (const auto missing = profiles::missing_profile_field_labels(state.firm);
        !missing.empty() &&
        asked_no("These fields are blank:\n- " + join(missing, "\n- ") +
                 "\n\nGenerate DRAFT anyway?"))
        return d;

    // Blank districts are left out of the count, so an RFP whose district was not read does not by
    // itself make a second district. This comes after the crowding rule: four ticks in one
    // district and one in another are refused for the four, not for the mix.
    std::set<std::string> districts;
    for (const ReviewedRfp& r : d.ticked)
        if (std::string key = upper(norm(r.record.district)); !key.empty())
            districts.insert(std::move(key));
    if (districts.size() > 1)
        return refuse("For multiple LSK applications, select Tender RFPs from one district at a "
                      "time.");

    // Only the answer "yes", in any letter case, makes the names matter; with another answer both
    // checks are skipped, even if names were typed. After a yes, one to three names are accepted.
    if (lower_trimmed(state.sla_answer) == "yes") {
        const auto names = existing_sla_names(state.sla_names);
        if (names.empty())
            return refuse("You selected Yes for an already signed SLA. Enter at least one existing "
                          "awarded LSK name, separated by commas if more than one.");
        if (names.size() > 3)
            return refuse("Maximum 3 existing awarded LSK names can be entered.");
    }

    // Built in the order of d.ticked, because receipts.receipts[i] is read below, and again in the
    // run, as belonging to ticked RFP i.
    std::vector<RfpRecord> selected;
    for (const ReviewedRfp& r : d.ticked)
        selected.push_back(r.record);
    d.receipts = assign_payment_receipts(selected, items);
    std::vector<std::string> unmapped;
    for (std::size_t i = 0; i < d.ticked.size(); ++i)
        if (d.receipts.receipts[i].empty() && !d.ticked[i].receipt)
            unmapped.push_back("- " + (d.ticked[i].record.lsk.empty()
                                           ? base_name(d.ticked[i].record.path)
                                           : d.ticked[i].record.lsk));
    if (!unmapped.empty()) {
        std::string question = "Payment receipt could not be mapped to these selected LSK(s):\n" +
                               join(unmapped, "\n");
        // Unresolved payment PDFs are mentioned only when some LSK lacks a receipt. If all are
        // covered no question is put, and the leftover PDFs are reported by finish_messages.
        if (!d.receipts.unresolved.empty())
            question += "\n\n" + std::to_string(d.receipts.unresolved.size()) +
                        " payment PDF(s) could not be matched safely.";
        question += "\n\nGenerate DRAFT anyway?";
        if (asked_no(question))
            return d;
    }
    return d;
}

RunSnapshot take_snapshot(const ReviewState& state, const StartDecision& start,
                          const fs::path& output_folder, const fs::path& model_rfp) {
    // The ticks and receipts come from the decision, not from the state again, so the run makes
    // exactly what was checked and the two lists stay parallel.
    RunSnapshot s;
    s.ticked = start.ticked;
    s.receipts = start.receipts;
    s.output_folder = output_folder;
    s.firm = state.firm;
    s.options = state.options;
    s.sla_answer = state.sla_answer;
    s.sla_names = state.sla_names;
    s.items = state.items();
    // Without a signature s.sig keeps its default value; signature_for_run is asked only when
    // there is one to prepare.
    if (!state.signature.sig.empty())
        s.sig = signatures::signature_for_run(state.signature);
    s.model_rfp = model_rfp;
    // Read once for the whole run, so bids made on either side of midnight carry the same date.
    s.prep_date = profiles::current_date();
    s.draft = start.draft;
    return s;
}

// ---- Run ----

RunSteps default_run_steps() {
    // steps.bid is left at its defaults; only the size and check steps are filled in here. A
    // caller may put in its own functions, or leave check empty to skip the bid check.
    RunSteps steps;
    steps.flatten = [](const fs::path& source, const fs::path& output) {
        return flatten_pdf_to_image_pdf(source, output);
    };
    steps.compress = [](const fs::path& path) { return compress_pdf_to_target(path); };
    // An empty pages path means that no separate assembled file is left to compare with, so the
    // final file is checked by itself.
    steps.check = [](const fs::path& final_file, const fs::path& pages) {
        return pages.empty() ? check_bid(final_file) : check_bid_made_from(final_file, pages);
    };
    return steps;
}

namespace {

// Also used by distinct_name to cut the ending off again, so a name and its suffix must be made
// with the same draft value.
std::string bid_file_suffix(bool draft) {
    return draft ? "_DRAFT_TECHNICAL_BID.pdf" : "_FINAL_TECHNICAL_BID.pdf";
}

}  // namespace

// With both parts the label reads "Sehore - Ashta"; with one part it is that part alone, without
// the dash. The last argument serves when both are blank, and callers here pass the RFP's file
// name.
std::string bid_label(std::string_view district, std::string_view lsk, std::string_view otherwise) {
    const std::string d = norm(district), l = norm(lsk);
    if (d.empty() && l.empty())
        return std::string(otherwise);
    return d.empty() ? l : l.empty() ? d : d + " - " + l;
}

std::string bid_file_name(const RfpRecord& rfp, bool draft) {
    const std::string district = rfp.district.empty() ? "DISTRICT" : rfp.district;
    const std::string lsk = rfp.lsk.empty() ? "LSK" : rfp.lsk;
    return profiles::clean_filename(district + "_" + lsk) + bid_file_suffix(draft);
}

namespace {

// Two ticked RFPs may give one name; the later one gets a number.
std::string distinct_name(const std::string& name, const std::string& suffix,
                          std::set<std::string>& used) {
    std::string candidate = name;
    // The name must end in the suffix, or the length taken off would cut into the stem. The number
    // goes before the suffix: a second "Sehore_Ashta_FINAL_TECHNICAL_BID.pdf" becomes
    // "Sehore_Ashta_2_FINAL_TECHNICAL_BID.pdf".
    const std::string stem = name.substr(0, name.size() - suffix.size());
    // Names are compared in upper case, since on Windows two names differing only in case are one
    // file. The insert both tests and reserves, so the loop ends with the chosen name already
    // taken.
    for (int n = 2; !used.insert(upper(candidate)).second; ++n)
        candidate = stem + "_" + std::to_string(n) + suffix;
    return candidate;
}

// What one bid is given. The positional names are those of receipts also present in items, kept
// apart so that the operator can be told to verify them.
struct BidDocuments {
    std::vector<DocumentItem> items;
    std::vector<std::string> positional;
};

BidDocuments bid_documents(const RunSnapshot& s, std::size_t index) {
    BidDocuments out;
    // Payment items are held back here and added below for this RFP alone; otherwise each bid
    // would carry the receipts of the other LSKs too.
    for (const DocumentItem& i : s.items)
        if (i.type != analysis::TYPE_PAYMENT)
            out.items.push_back(i);
    const ReviewedRfp& rfp = s.ticked[index];
    std::error_code ec;
    // A receipt attached by hand wins over the assigned ones. If its PDF is no longer a file on
    // disk, the assigned receipts are used instead; the error code keeps a failed lookup from
    // throwing.
    if (rfp.receipt && fs::is_regular_file(rfp.receipt->pdf, ec)) {
        DocumentItem manual;
        manual.path = rfp.receipt->pdf.string();
        manual.type = analysis::TYPE_PAYMENT;
        // The text is the name of the file the operator chose, while the path points to the PDF
        // that goes into the bid.
        manual.text = base_name(rfp.receipt->src);
        manual.source = analysis::SOURCE_MANUAL_RECEIPT;
        out.items.push_back(std::move(manual));
    } else if (index < s.receipts.receipts.size()) {
        for (const AssignedReceipt& r : s.receipts.receipts[index]) {
            out.items.push_back(r.item);
            if (r.by_position)
                out.positional.push_back(base_name(r.item.path));
        }
    }
    return out;
}

}  // namespace

RunResult run_generation(const RunSnapshot& s, const RunSteps& steps, const ProgressFn& progress) {
    RunResult result;
    result.flattened = s.options.flatten_output;
    result.output_folder = s.output_folder;
    result.unresolved_receipts = static_cast<int>(s.receipts.unresolved.size());
    result.draft = s.draft;

    // Gathered from all ticks before the first bid is made, so that an early bid also knows the
    // RFPs of its district that come later. The list given to a bid includes its own RFP.
    std::map<std::string, std::vector<RfpRecord>> by_district;
    for (const ReviewedRfp& r : s.ticked)
        by_district[district_group_key(r.record)].push_back(r.record);

    // Bids that could not be written are not worth assembling.
    const std::string folder_problem = output_folder_problem(s.output_folder);
    // Working files and folders of runs that were killed part way.
    if (folder_problem.empty())
        remove_stale_leftovers(s.output_folder, is_program_leftover, STALE_LEFTOVER_AGE);
    std::set<std::string> used_names;
    const int n = static_cast<int>(s.ticked.size());
    for (int idx = 1; idx <= n; ++idx) {
        const RfpRecord& rfp = s.ticked[static_cast<std::size_t>(idx - 1)].record;
        const std::string label = bid_label(rfp.district, rfp.lsk, base_name(rfp.path));
        // Spreads the starts over 10 to 85 in whole numbers: four RFPs start at 10, 28, 47 and 66.
        progress(10 + 75 * (idx - 1) / n,
                 "Generating " + std::to_string(idx) + "/" + std::to_string(n) + ": " + label);
        // Added before anything can fail, so result.rfps has one entry per ticked RFP, in order,
        // failed ones included.
        result.rfps.push_back({rfp.path, {}});
        if (!folder_problem.empty()) {
            // The folder's problem is recorded against each RFP, so the operator sees that none of
            // them was made.
            result.failures.push_back(base_name(rfp.path) + ": " + folder_problem);
            continue;
        }

        const fs::path output =
            s.output_folder /
            distinct_name(bid_file_name(rfp, s.draft), bid_file_suffix(s.draft), used_names);
        const fs::path source = with_suffix(output, ".source.tmp.pdf");
        const fs::path hybrid = with_suffix(source, ".baserfp_fallback.tmp.pdf");
        // Declared inside the loop, so the working files go at the end of each pass, after the
        // check that still reads source. The list must follow the names the steps write to.
        const TemporaryFiles temporary({source, hybrid, with_suffix(source, ".letterhead.tmp.pdf"),
                                        with_suffix(source, ".justify.tmp.pdf")});
        const BidDocuments docs = bid_documents(s, static_cast<std::size_t>(idx - 1));

        BidInputs in;
        in.base_rfp = rfp.path;
        // Assembly writes to the working name; the final name is touched only by the size step.
        in.out_path = source;
        in.firm = s.firm;
        in.rfp = rfp;
        in.same_district_rfps = by_district[district_group_key(rfp)];
        in.sig = s.sig;
        in.items = docs.items;
        in.prep_date = s.prep_date;
        in.existing_slas = existing_sla_text_from_values(s.sla_answer, s.sla_names, rfp.district);
        in.letterhead_required = s.options.annexure_letterhead;
        in.annex1_final_signs = s.options.annex1_final_signs;

        // Points into result.rfps, which must not grow again during this pass, or the reference
        // would dangle.
        RfpOutcome& outcome = result.rfps.back();
        try {
            MadeBid made;
            auto started = std::chrono::steady_clock::now();
            try {
                made.report = generate_exact(in, steps.bid);
                outcome.assembly_seconds = seconds_since(started);
            } catch (const OutputWriteError&) {
                throw;  // the folder or disk failed, not the RFP
            } catch (const std::runtime_error& first) {
                outcome.assembly_seconds = seconds_since(started);
                started = std::chrono::steady_clock::now();
                const std::string first_failure = first.what();
                try {
                    // The second try builds a substitute RFP from this RFP and the model one, then
                    // assembles again with the same inputs except base_rfp. Firm, district values
                    // and receipts therefore stay those of the bid.
                    const FallbackResult h =
                        build_base_rfp_fallback_source(rfp.path, hybrid, s.model_rfp);
                    BidInputs again = in;
                    again.base_rfp = hybrid;
                    made.report = generate_exact(again, steps.bid);
                    made.fallback =
                        FallbackUse{rfp.district, rfp.lsk,        first_failure,
                                    h.ix_source,  h.cover_source, base_name(rfp.path)};
                } catch (const OutputWriteError&) {
                    throw;
                } catch (const std::runtime_error& second) {
                    outcome.fallback_seconds = seconds_since(started);
                    // The district's own failure is what the operator can act on;
                    // the fallback's alone would hide it.
                    const std::string text = second.what();
                    // When both tries failed for the same reason it is given once; otherwise the
                    // second reason comes first and the RFP's own follows.
                    throw BidError(text == first_failure
                                       ? text
                                       : text + " The RFP itself could not be used: " + first_failure);
                }
                outcome.fallback_seconds = seconds_since(started);
            }
            outcome.removed_blank_pages = made.report.removed_blank_pages;
            started = std::chrono::steady_clock::now();

            // The final file is read back against the assembled one before it counts.
            pdf::OutputExpectation expected;
            // Counted before the size step, because in the selectable case source is renamed to
            // output and can no longer be opened afterwards.
            expected.pages = pdf::Document::open(source).page_count();
            SizeResult size;
            if (s.options.flatten_output) {
                progress(82, "Flattening every page to image: " + label);
                size = steps.flatten(source, output);
                // The flattened file is written straight to its final name, and source stays in
                // place for the page comparison in the check.
                if (size.ok)
                    sync_to_disk(output);
            } else {
                progress(82, "Preserving selectable PDF: " + label);
                // Compressed under its working name, so that an earlier bid of
                // the same name is replaced only by a finished file.
                size = steps.compress(source);
                if (size.ok) {
                    // The contents are flushed before the rename, so that a power cut cannot leave
                    // the final name on a file whose data never reached the disk.
                    sync_to_disk(source);
                    fs::rename(source, output);
                }
            }
            outcome.size_seconds = seconds_since(started);
            if (!size.ok) {
                // A full disk shows here as a failed candidate write.
                throw_if_output_fault(output, size.message);
                throw BidError(size.message.empty() ? "Final PDF could not be created below 28 MB."
                                                    : size.message);
            }
            if (const std::string problem = pdf::written_pdf_problem(output, expected);
                !problem.empty()) {
                std::error_code removed;
                // A file that failed the reading back is deleted, so it cannot be taken for a
                // finished bid. The error code keeps a failed delete from hiding the real problem.
                fs::remove(output, removed);
                throw BidError(problem);
            }

            std::error_code ec;
            made.path = output;
            made.size = static_cast<long long>(fs::file_size(output, ec));
            made.district = rfp.district;
            made.lsk = rfp.lsk;
            made.category = norm(rfp.lsk_category);
            made.positional_receipts = docs.positional;
            if (steps.check) {
                started = std::chrono::steady_clock::now();
                // The assembled pages are passed only after flattening; otherwise source has
                // become the output, and the empty path tells the step so. Findings are stored
                // with the bid and do not make it a failure.
                made.check = steps.check(output, s.options.flatten_output ? source : fs::path());
                outcome.check_seconds = seconds_since(started);
            }
            // Recorded only here, so a fallback whose bid failed later is not listed. It must come
            // before the move of made on the next statement.
            if (made.fallback)
                result.fallbacks.push_back(*made.fallback);
            result.made.push_back(std::move(made));
        } catch (const std::runtime_error& e) {
            result.failures.push_back(base_name(rfp.path) + ": " + e.what());
        }
    }
    return result;
}

// ---- Finish ----

FinishMessages finish_messages(const RunResult& r) {
    FinishMessages m;
    if (!r.failures.empty()) {
        // At most eight failures are shown; the bound by size keeps the end iterator inside a
        // shorter list.
        const std::vector<std::string> first(
            r.failures.begin(), r.failures.begin() + static_cast<long>(std::min<std::size_t>(8, r.failures.size())));
        m.errors = "Some files failed:\n\n" + join(first, "\n");
    }
    if (!r.fallbacks.empty()) {
        // Each list stops at 12 entries to keep the message readable, while the count in the text
        // is of all fallbacks.
        std::vector<std::string> lines, blank_ix;
        for (const FallbackUse& f : r.fallbacks) {
            // Why the bid's own RFP gave way, so that the operator can judge
            // whether to fix the RFP and run again.
            if (lines.size() < 12)
                lines.push_back("- " + bid_label(f.district, f.lsk, f.rfp_file) +
                                (f.first_failure.empty() ? std::string()
                                                         : "\n  Own RFP: " + f.first_failure));
            // Any source other than "target" means that Annexure IX was not taken from the bid's
            // own RFP, so it is listed for filling in by hand.
            if (f.ix_source != "target" && blank_ix.size() < 12)
                blank_ix.push_back("- " + bid_label(f.district, f.lsk, f.rfp_file));
        }
        std::string text = "The Bhopal base RFP was used as a fallback template for " +
                           std::to_string(r.fallbacks.size()) +
                           " tender(s) whose own RFP could not be processed directly:\n\n" +
                           join(lines, "\n");
        if (!blank_ix.empty())
            text += "\n\nIMPORTANT: For the following, this district's own Annexure IX "
                    "(Jurisdiction of Lok Seva Kendra / village-ward list) could not be found "
                    "either, so it was left BLANK (the Bhopal base RFP has no real village/ward "
                    "data to borrow - filling it in would be guessing). Please fill Annexure IX by "
                    "hand in the generated PDF(s) before submission:\n\n" +
                    join(blank_ix, "\n");
        m.fallback = text;
    }
    // The failure and fallback texts are set before this return, so a run that made nothing still
    // tells why.
    if (r.made.empty()) {
        m.progress = 0;
        m.status = "No final PDF was generated";
        return m;
    }
    m.progress = 100;
    m.status = "Completed successfully";
    std::vector<std::string> sizes;
    for (const MadeBid& b : r.made) {
        std::string line = base_name(b.path) + "  (" + mb(static_cast<double>(b.size)) + " MB)";
        if (!b.category.empty())
            line += "  |  Category " + upper(b.category);
        sizes.push_back(line);
    }
    std::string text = std::string(ORVANE_APP_NAME) + " generated " + std::to_string(r.made.size()) +
                       (r.draft ? " DRAFT" : " final") + " Technical Bid PDF(s) saved to:\n" + r.output_folder.string() +
                       "\n\nFinal PDF: " +
                       (r.flattened ? "image-flattened and verified" : "kept selectable and compressed") +
                       ", below 28 MB per file.\n" + join(sizes, "\n") +
                       "\n\nBidder data has been remembered machine-wide for next time. Annexure "
                       "VII filling is unchanged and only the selected signature/seal is added "
                       "there.";
    // Goes through r.rfps, not r.made, so pages removed from an RFP whose bid failed later are
    // named as well.
    std::vector<std::string> blank;
    for (const RfpOutcome& o : r.rfps) {
        if (o.removed_blank_pages.empty())
            continue;
        std::vector<std::string> pages;
        for (int p : o.removed_blank_pages)
            pages.push_back(std::to_string(p));
        blank.push_back(base_name(o.rfp_path) + " page " + join(pages, ","));
    }
    if (!blank.empty())
        text += "\n\nALERT: Accidental blank RFP page(s) removed before finalisation: " +
                join(blank, "; ") + ".";
    std::vector<std::string> left_out, positional;
    for (const MadeBid& b : r.made) {
        // An entry reads like "bid.pdf: scan.pdf (role, only its first 2 page(s): reason)"; the
        // page part appears only if some pages were kept, and the reason only if one is given.
        for (const LeftOutFile& f : b.report.left_out)
            left_out.push_back(base_name(b.path) + ": " + base_name(f.path) + " (" + f.role +
                               (f.pages_kept > 0 ? ", only its first " + std::to_string(f.pages_kept) +
                                                       " page(s)"
                                                 : "") +
                               (f.reason.empty() ? "" : ": " + f.reason) + ")");
        for (const std::string& f : b.positional_receipts)
            positional.push_back(base_name(b.path) + ": " + f);
    }
    std::vector<std::string> unprinted;
    for (const MadeBid& b : r.made)
        if (b.report.reference_unprinted)
            unprinted.push_back(base_name(b.path));
    if (!unprinted.empty())
        text += "\n\nCHECK: The RFP reference could not be printed on Annexure VIII/X of these "
                "bid(s) - write it in by hand before submission: " +
                join(unprinted, "; ") + ".";
    if (!left_out.empty())
        text += "\n\nCHECK: These file(s) could not be read and are missing from the bid: " +
                join(left_out, "; ") + ".";
    if (!positional.empty())
        text += "\n\nCHECK: These payment receipt(s) were given to an LSK by their order, not by "
                "their content - verify them before submission: " +
                join(positional, "; ") + ".";
    if (r.unresolved_receipts > 0)
        text += "\n\nCHECK: " + std::to_string(r.unresolved_receipts) +
                " payment PDF(s) could not be matched safely and are in no bid.";
    std::vector<std::string> faulty;
    std::string report;
    for (const MadeBid& b : r.made) {
        // A bid without a check result is passed over. If no bid was checked, report stays empty
        // and the text says nothing of a check, rather than claiming a pass.
        if (!b.check)
            continue;
        report += (report.empty() ? "" : "\n") + check_report(*b.check);
        if (!b.check->passed()) {
            // Only the first finding is quoted: three findings give the first and "(and 2 more)".
            // The full list is left to the check report.
            const std::size_t n = b.check->findings.size();
            faulty.push_back("- " + base_name(b.path) + ": " + b.check->findings.front() +
                             (n > 1 ? " (and " + std::to_string(n - 1) + " more)" : ""));
        }
    }
    if (!report.empty()) {
        m.check_report = report;
        text += faulty.empty()
                    ? "\n\nBid check: every file passes (size, opening, page order, signatures, "
                      "values)."
                    : "\n\nCHECK: The bid check found faults a tender committee would find - read "
                      "the Check report before uploading:\n" +
                          join(faulty, "\n");
    }
    if (r.draft)
        text += "\n\nDRAFT: These bids were made after a DRAFT question was answered Yes and are "
                "named _DRAFT_. Complete what was missing and generate again before uploading.";
    m.done = text;
    return m;
}

}  // namespace ovn::assembly
