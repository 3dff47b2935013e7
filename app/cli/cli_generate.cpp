// orvane-cli generate: the whole generation run without a window.
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/assembly/generation_run.h"
#include "app/assembly/model_rfp_fallback.h"
#include "app/assembly/readiness.h"
#include "app/assembly/review_inputs.h"
#include "app/assembly/review_session.h"
#include "app/cli/command_registry.h"
#include "app/common/app_folders.h"
#include "app/common/atomic_file.h"
#include "app/common/text.h"
#include "app/common/work_folder.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/formatting.h"
#include "app/profiles/profile_store.h"
#include "app/shell/startup.h"
#include "app/signatures/selection.h"

namespace ovn::cli {
namespace {

namespace fs = std::filesystem;
using namespace ovn::assembly;

// The call's options in typed form, filled by options_of and not changed afterwards. Relative
// paths are kept as typed; run_generate makes the signature, receipt and output paths absolute
// where it uses them.
struct Options {
    std::vector<fs::path> tender, bidder;
    // Exactly one of profile_key and profile_file is non-empty once options_of has returned.
    std::string profile_key;
    fs::path profile_file;
    fs::path signature;
    fs::path out;
    std::vector<std::string> select;
    // Pairs of an RFP choice, resolved later by matching, and the receipt file for it.
    std::vector<std::pair<std::string, fs::path>> receipts;
    bool flatten = false, letterhead = false, draft = false, json = false, timings = false;
    int annex1_signs = annexures::DEFAULT_FINAL_PAGE_SIGNS;
    // Unset and empty differ: an empty string still makes run_generate answer "Yes" to the SLA
    // question, with no names.
    std::optional<std::string> existing_sla;
    fs::path data_dir;
};

// The braces pick the vector's iterator-range constructor, which makes one path from each string
// and keeps the order.
std::vector<fs::path> paths(const std::vector<std::string>& values) {
    return {values.begin(), values.end()};
}

// The options of a call; throws UsageError when they do not make a run.
Options options_of(const ParsedArgs& args) {
    // Only the form of the call is judged here; whether the paths exist and the profile is known
    // is checked in run_generate.
    Options o;
    const std::vector<std::string>& positional = args.positional();
    o.tender = paths(args.values("--tender"));
    o.bidder = paths(args.values("--bidder"));
    // A positional path goes in front of those given by option: "A --tender B" reads A, then B.
    if (!positional.empty())
        o.tender.insert(o.tender.begin(), positional[0]);
    if (positional.size() > 1)
        o.bidder.insert(o.bidder.begin(), positional[1]);
    o.profile_key = args.value("--profile").value_or("");
    o.profile_file = args.value("--profile-file").value_or("");
    o.signature = args.value("--signature").value_or("");
    o.out = args.value("--out").value_or("");
    o.select = args.values("--select");
    for (const std::string& v : args.values("--receipt")) {
        // Split at the last "=", so the RFP part may itself contain one: "a=b.pdf=r.jpg" gives
        // "a=b.pdf" and "r.jpg". The file part therefore cannot contain "=". An empty part on
        // either side is refused.
        const auto eq = v.rfind('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
            throw UsageError("--receipt takes RFP=FILE");
        o.receipts.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    }
    o.flatten = args.has("--flatten");
    o.letterhead = args.has("--letterhead");
    o.draft = args.has("--draft");
    o.json = args.has("--json");
    o.timings = args.has("--timings");
    // Without the option the field keeps its initial value, annexures::DEFAULT_FINAL_PAGE_SIGNS.
    if (const auto signs = args.value("--annex1-signs"))
        o.annex1_signs = std::stoi(*signs);
    o.existing_sla = args.value("--existing-sla");
    o.data_dir = args.value("--data-dir").value_or("");
    // Comparing the two empty() results refuses both wrong cases at once: neither profile source
    // given (true == true) and both given (false == false).
    if (o.tender.empty() || o.out.empty() || o.signature.empty() ||
        o.profile_key.empty() == o.profile_file.empty())
        throw UsageError(
            "a tender path, --out, --signature and one of --profile or --profile-file are needed");
    return o;
}

// The RFP rows a choice names: its path, its file name or its LSK name.
std::vector<ReviewedRfp*> matching(std::vector<ReviewedRfp>& rfps, const std::string& choice) {
    // The pointers lead into the caller's vector, so they hold only while no row is added to or
    // removed from it. One choice may match several rows, and an empty result is left to the
    // caller to report.
    std::vector<ReviewedRfp*> out;
    std::error_code ec;
    // A relative choice is resolved against the current folder, because it is compared with the
    // record's path as plain text.
    const std::string as_path = fs::absolute(choice, ec).string();
    for (ReviewedRfp& r : rfps) {
        const fs::path p(r.record.path);
        // Paths and file names must match exactly, including case. LSK names are compared after
        // norm and upper on both sides, so "abc" finds "ABC".
        if (p.string() == as_path || p.filename().string() == choice ||
            upper(norm(r.record.lsk)) == upper(norm(choice)))
            out.push_back(&r);
    }
    return out;
}

// Serves both endings of a run: the finished one passes its result and no reason, the refused one
// an empty result and the reason, which gives empty lists plus "stopped".
nlohmann::ordered_json result_json(const RunResult& r, const std::optional<std::string>& stopped) {
    nlohmann::ordered_json j;
    j["files"] = nlohmann::ordered_json::array();
    for (const MadeBid& b : r.made) {
        nlohmann::ordered_json f;
        f["path"] = b.path.string();
        f["size"] = b.size;
        f["district"] = b.district;
        f["lsk"] = b.lsk;
        f["category"] = b.category;
        // The key is present in either case, as an object or as null, so a reader of the JSON need
        // not test for it.
        if (b.fallback)
            f["fallback"] = {{"first_failure", b.fallback->first_failure},
                             {"ix_source", b.fallback->ix_source},
                             {"cover_source", b.fallback->cover_source}};
        else
            f["fallback"] = nullptr;
        f["removed_blank_pages"] = b.report.removed_blank_pages;
        // Gathers what a person should look at from three places: unreadable files, receipts
        // matched by position and an unprinted reference. A left-out file reads "Left out (could
        // not be read): x.pdf (role: reason)", or just "(role)" when no reason is known.
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const LeftOutFile& l : b.report.left_out)
            warnings.push_back("Left out (could not be read): " + l.path + " (" + l.role +
                               (l.reason.empty() ? "" : ": " + l.reason) + ")");
        for (const std::string& p : b.positional_receipts)
            warnings.push_back("Payment receipt matched by position, verify it: " + p);
        if (b.report.reference_unprinted)
            warnings.push_back(
                "RFP reference not printed on Annexure VIII/X, write it in by hand");
        f["warnings"] = std::move(warnings);
        // A default-constructed JSON value is null, which marks a bid that has no check result.
        f["check"] = b.check ? to_json(*b.check) : nlohmann::ordered_json();
        j["files"].push_back(std::move(f));
    }
    j["failures"] = r.failures;
    if (stopped)
        j["stopped"] = *stopped;
    return j;
}

// Runs in a fixed order: read the options, load the firm, review the tender and bidder files,
// apply --select and --receipt to the reviewed rows, take the signature, pass the start checks,
// then generate from a snapshot. Later steps use what earlier ones put into state, so the order
// matters.
int run_generate(const ParsedArgs& args) {
    const Options o = options_of(args);
    // With --json, standard output is kept for the JSON object alone and the readable report moves
    // to standard error, next to the progress lines.
    std::ostream& report = o.json ? std::cerr : std::cout;
    const ProgressFn progress = [&](int percent, const std::string& text) {
        std::cerr << "[" << percent << "%] " << text << "\n";
    };

    // All paths are tested before any file is read, so a mistyped one fails at once and not after
    // a long review.
    for (const auto& list : {o.tender, o.bidder})
        for (const fs::path& p : list)
            if (std::error_code ec; !fs::exists(p, ec))
                throw UsageError("no such file or folder: " + p.string());

    ReviewState state;
    // Positional initialisation: the values must stay in the order of the fields, flatten,
    // letterhead, then signature count.
    state.options = {o.flatten, o.letterhead, o.annex1_signs};
    profiles::ProfileStore store(o.data_dir.empty() ? ovn::data_root() : o.data_dir);
    if (!o.profile_key.empty()) {
        const profiles::ProfileDb db = store.load_profile_db();
        const auto* record = db.find(o.profile_key);
        if (!record || !record->is_object())
            throw UsageError("no saved profile under \"" + o.profile_key + "\"");
        // Copied, because db ends with this block while the firm is needed until the end of the
        // run.
        state.firm = *record;
        state.active_profile_key = o.profile_key;
    } else {
        // A note file has no saved key, so active_profile_key keeps its initial value on this
        // branch.
        const auto text = try_read_whole_file(o.profile_file);
        if (!text)
            throw UsageError("cannot read " + o.profile_file.string());
        state.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(*text));
    }
    if (o.existing_sla) {
        state.sla_answer = "Yes";
        state.sla_names = *o.existing_sla;
    }

    auto started = std::chrono::steady_clock::now();
    // Reports the time since the previous lap and restarts the clock, so each figure covers one
    // step and not the whole run so far. The clock restarts even when nothing is printed.
    auto lap = [&](const char* step) {
        const auto now = std::chrono::steady_clock::now();
        if (o.timings)
            std::cerr << "time " << step << ": "
                      << std::chrono::duration<double>(now - started).count() << " s\n";
        started = now;
    };
    review_tender(state, o.tender, progress);
    lap("tender review");
    review_bidder(state, o.bidder, progress);
    lap("bidder review");

    // With --select, every tick set so far is cleared and only the named RFPs are ticked again.
    // Without it the ticks stand as the review left them.
    if (!o.select.empty()) {
        for (ReviewedRfp& r : state.rfps)
            r.ticked = false;
        for (const std::string& choice : o.select) {
            const auto rows = matching(state.rfps, choice);
            // A choice that matches nothing stops the call, so a misspelt name cannot silently
            // drop a bid.
            if (rows.empty())
                throw UsageError("no detected RFP matches \"" + choice + "\"");
            for (ReviewedRfp* r : rows)
                r->ticked = true;
        }
    }
    for (const auto& [choice, file] : o.receipts) {
        // Looks through all rows, ticked or not, so a receipt may name an RFP that --select left
        // out.
        const auto rows = matching(state.rfps, choice);
        if (rows.empty())
            throw UsageError("no detected RFP matches \"" + choice + "\"");
        for (ReviewedRfp* r : rows) {
            try {
                // A photo becomes a PDF in the temporary folder, one per RFP.
                const fs::path pdf = receipt_pdf_for(
                    file, r->record.path, private_work_subfolder("OVN_Orvane_Receipts"));
                // Keeps both the PDF to attach and the absolute path of the file the user gave.
                r->receipt = ManualReceipt{pdf, fs::absolute(file)};
            } catch (const std::runtime_error& e) {
                // A receipt that was asked for but cannot be attached ends the run with status 1,
                // before any bid is made.
                std::cerr << "Could not attach this receipt:\n" << e.what() << "\n";
                return 1;
            }
        }
    }

    // Normalised once, as selecting it in the window does; a picture that
    // cannot be read is refused by the start checks below.
    signatures::select_signature(state.signature, fs::absolute(o.signature),
                                 profiles::profile_key(state.firm));

    lap("signature");

    // Printed before the start checks, so a refused run shows its readiness lines too.
    for (const ReadinessLine& line : readiness_lines(state))
        report << line.text << "\n";
    report << "\n";

    progress(2, "Validating manual bidder data and selected RFPs...");
    // Nothing is read from the keyboard: each question is printed and answered by --draft, Yes
    // when it is given and No otherwise.
    const StartDecision start = check_run_start(state, [&](const std::string& q) {
        report << q << "\n" << (o.draft ? "(--draft: Yes)" : "(No: give --draft to go on)") << "\n\n";
        return o.draft;
    });
    if (!start.go()) {
        // A refusal takes precedence. Reading declined without a test relies on a stopped start
        // holding one of the two.
        const std::string why = start.refusal ? *start.refusal : *start.declined;
        // Only a refusal is printed here; a declined question was already shown, with its answer,
        // by the callback above.
        if (start.refusal)
            std::cerr << "ERROR: " << why << "\n";
        if (o.json)
            std::cout << result_json({}, why).dump(2) << "\n";
        return 1;
    }
    std::error_code ec;
    // The folder test has to come first: create_directories returns false when it created nothing,
    // which would make an existing folder look like a failure.
    if (!fs::is_directory(o.out, ec) && !fs::create_directories(o.out, ec)) {
        std::cerr << "ERROR: the output folder cannot be made: " << o.out.string() << "\n";
        return 1;
    }
    // Remembered for next time, as the window does; a failure stays silent.
    try {
        // Comes after the start checks and the output folder, so a run stopped by either saves no
        // profile. Only ProfileStoreError is swallowed.
        store.save_bidder_profile(state.firm, state.active_profile_key);
    } catch (const profiles::ProfileStoreError&) {
    }

    const fs::path model = base_rfp_template_path(ovn::asset_dir(ovn::shell::program_folder()));
    // Generation works from this snapshot and not from state, so every choice has to be in state
    // before this line.
    const RunSnapshot snapshot = take_snapshot(state, start, fs::absolute(o.out), model);
    lap("start checks");
    const RunResult result = run_generation(snapshot, default_run_steps(), progress);
    // These times come from result.rfps, one entry per RFP outcome, whereas the "run" lap below
    // covers the generation as a whole.
    if (o.timings)
        for (const RfpOutcome& r : result.rfps)
            std::cerr << "time " << fs::path(r.rfp_path).filename().string()
                      << ": assembly " << r.assembly_seconds << " s, fallback " << r.fallback_seconds
                      << " s, size " << r.size_seconds << " s, check " << r.check_seconds << " s\n";
    lap("run");
    // Each message part is optional and only those present are printed: errors, fallback, done,
    // then the check report.
    const FinishMessages finish = finish_messages(result);
    progress(finish.progress, finish.status);
    if (finish.errors)
        report << "\n" << *finish.errors << "\n";
    if (finish.fallback)
        report << "\n" << *finish.fallback << "\n";
    if (finish.done)
        report << "\n" << *finish.done << "\n";
    if (finish.check_report)
        report << "\nCheck report:\n" << *finish.check_report;
    // File names and messages may hold invalid UTF-8; the replace handler keeps dump from throwing
    // once the bids are already written.
    if (o.json)
        std::cout << result_json(result, std::nullopt)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    // Success needs both conditions: a run with no failures that also made no bid returns 1.
    return result.failures.empty() && !result.made.empty() ? 0 : 1;
}

// options_of asks for values by the long name in the first column, so "--lsk" and "-o" have to
// arrive as "--select" and "--out". Renaming an option here means changing it there as well.
const CommandRegistrar generate_command(
    {.name = "generate",
     .summary = "final Technical Bid PDFs from tender and bidder files or folders",
     .synopsis =
         "[TENDER_PATH [BIDDER_PATH]] [--tender PATH]... [--bidder PATH]...\n"
         "         (--profile KEY | --profile-file NOTE) --signature IMAGE (--out | -o) DIR\n"
         "         [--select RFP]... [--receipt RFP=FILE]... [--flatten] [--letterhead]\n"
         "         [--annex1-signs 2|3] [--existing-sla NAMES] [--draft] [--data-dir DIR] [--json]\n"
         "         [--timings]",
     .arguments = {{"TENDER_PATH", "", false}, {"BIDDER_PATH", "", false}},
     .options =
         {{"--tender", "", "PATH", "a tender file or folder (more than one may be given)"},
          {"--bidder", "", "PATH", "a bidder file or folder (more than one may be given)"},
          {"--profile", "", "KEY", "the saved bidder profile"},
          {"--profile-file", "", "NOTE", "the bidder from a bidder text file instead"},
          {"--signature", "", "IMAGE", "the signature / seal picture"},
          {"--out", "-o", "DIR", "the folder the bids are written to"},
          {"--select", "--lsk", "RFP", "make the bid of this RFP only (may be repeated)"},
          {"--receipt", "", "RFP=FILE", "attach a payment receipt (PDF or photo) to an RFP"},
          {"--flatten", "", "", "flatten the final PDFs to page images"},
          {"--letterhead", "", "", "add the letterhead on Annexures VIII and X"},
          {"--annex1-signs", "", "2|3",
           "signatures on Annexure I's last page, default " +
               std::to_string(annexures::DEFAULT_FINAL_PAGE_SIGNS),
           {"2", "3"}},
          {"--existing-sla", "", "NAMES", "LSKs already held in the district, comma separated"},
          {"--draft", "", "",
           "answers Yes to the questions that end in \"Generate DRAFT anyway?\""},
          {"--data-dir", "", "DIR", "folder of the profile store, default the data folder"},
          {"--json", "", "", "print the result as one JSON object"},
          {"--timings", "", "", "print the seconds each step took to standard error"}},
     .notes = "RFP is an RFP's file path, file name or LSK name.\n"
              "Exit status: 0 every chosen bid made, 1 a bid failed or the run was refused, "
              "2 usage.\n"},
    run_generate);

}  // namespace
}  // namespace ovn::cli
