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

constexpr const char* USAGE =
    "usage: orvane-cli generate [TENDER_PATH [BIDDER_PATH]] [--tender PATH]... [--bidder PATH]...\n"
    "         (--profile KEY | --profile-file NOTE) --signature IMAGE (--out | -o) DIR\n"
    "         [--select RFP]... [--receipt RFP=FILE]... [--flatten] [--letterhead]\n"
    "         [--annex1-signs 2|3] [--existing-sla NAMES] [--draft] [--data-dir DIR] [--json]\n"
    "         [--timings]\n"
    "  RFP is an RFP's file path, file name or LSK name (--lsk is the same as --select).\n"
    "  --draft answers Yes to the questions that end in \"Generate DRAFT anyway?\".\n"
    "  --timings prints the seconds each step took to standard error.\n"
    "Exit status: 0 every chosen bid made, 1 a bid failed or the run was refused, 2 usage.\n";

struct Options {
    std::vector<fs::path> tender, bidder;
    std::string profile_key;
    fs::path profile_file;
    fs::path signature;
    fs::path out;
    std::vector<std::string> select;
    std::vector<std::pair<std::string, fs::path>> receipts;
    bool flatten = false, letterhead = false, draft = false, json = false, timings = false;
    int annex1_signs = annexures::DEFAULT_FINAL_PAGE_SIGNS;
    std::optional<std::string> existing_sla;
    fs::path data_dir;
};

int usage(const std::string& problem = {}) {
    if (!problem.empty())
        std::cerr << "orvane-cli generate: " << problem << "\n";
    std::cerr << USAGE;
    return 2;
}

// Parses the arguments; nothing when they are wrong (the reason printed).
std::optional<Options> parse(const std::vector<std::string>& args) {
    Options o;
    std::vector<std::string> positional;
    bool bad = false;
    auto value = [&](std::size_t& i, const std::string& name) -> std::string {
        if (i + 1 >= args.size()) {
            usage(name + " needs a value");
            bad = true;
            return {};
        }
        return args[++i];
    };
    for (std::size_t i = 0; i < args.size() && !bad; ++i) {
        const std::string& a = args[i];
        if (a == "--tender")
            o.tender.emplace_back(value(i, a));
        else if (a == "--bidder")
            o.bidder.emplace_back(value(i, a));
        else if (a == "--profile")
            o.profile_key = value(i, a);
        else if (a == "--profile-file")
            o.profile_file = value(i, a);
        else if (a == "--signature")
            o.signature = value(i, a);
        else if (a == "--out" || a == "-o")
            o.out = value(i, a);
        else if (a == "--select" || a == "--lsk")
            o.select.push_back(value(i, a));
        else if (a == "--receipt") {
            const std::string v = value(i, a);
            const auto eq = v.rfind('=');
            if (!bad && (eq == std::string::npos || eq == 0 || eq + 1 == v.size())) {
                usage("--receipt takes RFP=FILE");
                bad = true;
            } else if (!bad) {
                o.receipts.emplace_back(v.substr(0, eq), v.substr(eq + 1));
            }
        } else if (a == "--flatten")
            o.flatten = true;
        else if (a == "--letterhead")
            o.letterhead = true;
        else if (a == "--draft")
            o.draft = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--timings")
            o.timings = true;
        else if (a == "--annex1-signs") {
            const std::string v = value(i, a);
            if (!bad && v != "2" && v != "3") {
                usage("--annex1-signs takes 2 or 3");
                bad = true;
            }
            o.annex1_signs = v == "2" ? 2 : 3;
        } else if (a == "--existing-sla")
            o.existing_sla = value(i, a);
        else if (a == "--data-dir")
            o.data_dir = value(i, a);
        else if (a.starts_with("-")) {
            usage("unknown option " + a);
            bad = true;
        } else
            positional.push_back(a);
    }
    if (bad)
        return std::nullopt;
    if (positional.size() > 2) {
        usage("at most a tender path and a bidder path come without an option");
        return std::nullopt;
    }
    if (!positional.empty())
        o.tender.insert(o.tender.begin(), positional[0]);
    if (positional.size() > 1)
        o.bidder.insert(o.bidder.begin(), positional[1]);
    if (o.tender.empty() || o.out.empty() || o.signature.empty() ||
        o.profile_key.empty() == o.profile_file.empty()) {
        usage("a tender path, --out, --signature and one of --profile or --profile-file are needed");
        return std::nullopt;
    }
    return o;
}

// The RFP rows a choice names: its path, its file name or its LSK name.
std::vector<ReviewedRfp*> matching(std::vector<ReviewedRfp>& rfps, const std::string& choice) {
    std::vector<ReviewedRfp*> out;
    std::error_code ec;
    const std::string as_path = fs::absolute(choice, ec).string();
    for (ReviewedRfp& r : rfps) {
        const fs::path p(r.record.path);
        if (p.string() == as_path || p.filename().string() == choice ||
            upper(norm(r.record.lsk)) == upper(norm(choice)))
            out.push_back(&r);
    }
    return out;
}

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
        if (b.fallback)
            f["fallback"] = {{"first_failure", b.fallback->first_failure},
                             {"ix_source", b.fallback->ix_source},
                             {"cover_source", b.fallback->cover_source}};
        else
            f["fallback"] = nullptr;
        f["removed_blank_pages"] = b.report.removed_blank_pages;
        nlohmann::ordered_json warnings = nlohmann::ordered_json::array();
        for (const LeftOutFile& l : b.report.left_out)
            warnings.push_back("Left out (could not be read): " + l.path + " (" + l.role + ")");
        for (const std::string& p : b.positional_receipts)
            warnings.push_back("Payment receipt matched by position, verify it: " + p);
        if (b.report.reference_unprinted)
            warnings.push_back(
                "RFP reference not printed on Annexure VIII/X, write it in by hand");
        f["warnings"] = std::move(warnings);
        j["files"].push_back(std::move(f));
    }
    j["failures"] = r.failures;
    if (stopped)
        j["stopped"] = *stopped;
    return j;
}

int run_generate(const std::vector<std::string>& args) {
    const std::optional<Options> parsed = parse(args);
    if (!parsed)
        return 2;
    const Options& o = *parsed;
    std::ostream& report = o.json ? std::cerr : std::cout;
    const ProgressFn progress = [&](int percent, const std::string& text) {
        std::cerr << "[" << percent << "%] " << text << "\n";
    };

    for (const auto& list : {o.tender, o.bidder})
        for (const fs::path& p : list)
            if (std::error_code ec; !fs::exists(p, ec))
                return usage("no such file or folder: " + p.string());

    ReviewState state;
    state.options = {o.flatten, o.letterhead, o.annex1_signs};
    profiles::ProfileStore store(o.data_dir.empty() ? ovn::data_root() : o.data_dir);
    if (!o.profile_key.empty()) {
        const profiles::ProfileDb db = store.load_profile_db();
        const auto* record = db.find(o.profile_key);
        if (!record || !record->is_object())
            return usage("no saved profile under \"" + o.profile_key + "\"");
        state.firm = *record;
        state.active_profile_key = o.profile_key;
    } else {
        const auto text = try_read_whole_file(o.profile_file);
        if (!text)
            return usage("cannot read " + o.profile_file.string());
        state.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(*text));
    }
    if (o.existing_sla) {
        state.sla_answer = "Yes";
        state.sla_names = *o.existing_sla;
    }

    auto started = std::chrono::steady_clock::now();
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

    if (!o.select.empty()) {
        for (ReviewedRfp& r : state.rfps)
            r.ticked = false;
        for (const std::string& choice : o.select) {
            const auto rows = matching(state.rfps, choice);
            if (rows.empty())
                return usage("no detected RFP matches \"" + choice + "\"");
            for (ReviewedRfp* r : rows)
                r->ticked = true;
        }
    }
    for (const auto& [choice, file] : o.receipts) {
        const auto rows = matching(state.rfps, choice);
        if (rows.empty())
            return usage("no detected RFP matches \"" + choice + "\"");
        for (ReviewedRfp* r : rows) {
            try {
                // A photo becomes a PDF in the temporary folder, one per RFP.
                const fs::path pdf = receipt_pdf_for(
                    file, r->record.path, private_work_subfolder("OVN_Orvane_Receipts"));
                r->receipt = ManualReceipt{pdf, fs::absolute(file)};
            } catch (const std::runtime_error& e) {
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

    for (const ReadinessLine& line : readiness_lines(state))
        report << line.text << "\n";
    report << "\n";

    progress(2, "Validating manual bidder data and selected RFPs...");
    const StartDecision start = check_run_start(state, [&](const std::string& q) {
        report << q << "\n" << (o.draft ? "(--draft: Yes)" : "(No: give --draft to go on)") << "\n\n";
        return o.draft;
    });
    if (!start.go()) {
        const std::string why = start.refusal ? *start.refusal : *start.declined;
        if (start.refusal)
            std::cerr << "ERROR: " << why << "\n";
        if (o.json)
            std::cout << result_json({}, why).dump(2) << "\n";
        return 1;
    }
    std::error_code ec;
    if (!fs::is_directory(o.out, ec) && !fs::create_directories(o.out, ec)) {
        std::cerr << "ERROR: the output folder cannot be made: " << o.out.string() << "\n";
        return 1;
    }
    // Remembered for next time, as the window does; a failure stays silent.
    try {
        store.save_bidder_profile(state.firm, state.active_profile_key);
    } catch (const profiles::ProfileStoreError&) {
    }

    const fs::path model = base_rfp_template_path(ovn::asset_dir(ovn::shell::program_folder()));
    const RunSnapshot snapshot = take_snapshot(state, start, fs::absolute(o.out), model);
    lap("start checks");
    const RunResult result = run_generation(snapshot, default_run_steps(), progress);
    if (o.timings)
        for (const RfpOutcome& r : result.rfps)
            std::cerr << "time " << fs::path(r.rfp_path).filename().string()
                      << ": assembly " << r.assembly_seconds << " s, fallback " << r.fallback_seconds
                      << " s, size " << r.size_seconds << " s\n";
    lap("run");
    const FinishMessages finish = finish_messages(result);
    progress(finish.progress, finish.status);
    if (finish.errors)
        report << "\n" << *finish.errors << "\n";
    if (finish.fallback)
        report << "\n" << *finish.fallback << "\n";
    if (finish.done)
        report << "\n" << *finish.done << "\n";
    if (o.json)
        std::cout << result_json(result, std::nullopt)
                         .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    return result.failures.empty() && !result.made.empty() ? 0 : 1;
}

const CommandRegistrar generate_command(
    "generate", "final Technical Bid PDFs from tender and bidder files or folders", USAGE,
    run_generate);

}  // namespace
}  // namespace ovn::cli
