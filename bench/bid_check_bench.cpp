// The check of a finished 50-page bid: one LSK of the sample tender made
// with the real steps from the sample bidder's papers plus a 20-page
// supporting document and four scanned pages, then checked as a committee
// would (file checks, page map, signature ink, values).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/assembly/bid_check.h"
#include "app/assembly/generation_run.h"
#include "app/assembly/review_inputs.h"
#include "app/profiles/bidder_text.h"
#include "app/profiles/profile_store.h"
#include "bid_fixtures.h"
#include "fixture_doc.h"
#include "fixture_registry.h"
#include "page_layout.h"

namespace {

namespace fs = std::filesystem;
using namespace ovn;

// The process id keeps parallel runs apart. Repeated calls give the same path, and
// create_directories accepts a directory that already exists.
fs::path bench_dir() {
    fs::path p = fs::temp_directory_path() / ("ovn-bid-check-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// A namespace-scope object, so its destructor runs at process exit, after the benchmark has read
// the bid; the error code keeps a failed removal from throwing there.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(bench_dir(), ec);
    }
} cleanup;

fs::path fifty_page_bid() {
    const fs::path dir = bench_dir();
    fixtures::write_fixtures(dir, "demo/");
    fixtures::write_fixtures(dir, "bid/model/");
    std::vector<fixtures::PageSpec> report;
    for (int i = 1; i <= 20; ++i)
        report.push_back(fixtures::text_page(
            {"ANNUAL REPORT 2024-25", "Section " + std::to_string(i),
             "The operator served the applicants of the district through the year and kept",
             "its records as the Society asked. Figures of the services delivered follow."}));
    fixtures::save_file(dir / "demo/bidder/Annual_Report.pdf", fixtures::build_pdf(report));
    for (int i = 1; i <= 3; ++i)
        fixtures::save_file(dir / ("demo/bidder/Scan_" + std::to_string(i) + ".pdf"),
                            fixtures::giant_scan(1240, 1754));

    assembly::ReviewState s;
    s.firm = profiles::bidder_record_from_text(profiles::parse_bidder_text_blob(fixtures::bidder_note()));
    const auto quiet = [](int, const std::string&) {};
    assembly::review_tender(s, {dir / "demo/tender"}, quiet);
    assembly::review_bidder(s, {dir / "demo/bidder"}, quiet);
    s.options.annexure_letterhead = true;
    // Only the RFP of this LSK is ticked, so the run is asked for its bid alone. The tender review
    // must come first, as it leaves the RFPs this loop walks.
    for (assembly::ReviewedRfp& r : s.rfps)
        r.ticked = r.record.lsk == "RAMPUR BAGHELAN";
    signatures::select_signature(s.signature, dir / "demo/inputs/signature.png",
                                 profiles::profile_key(s.firm));
    // The callback returns true whatever text it gets, so the start never waits for an answer.
    const assembly::StartDecision start = assembly::check_run_start(s, [](const std::string&) { return true; });
    assembly::RunSteps steps = assembly::default_run_steps();
    // The run's own check step is emptied; the benchmark calls check_bid itself.
    steps.check = nullptr;
    const assembly::RunResult r = assembly::run_generation(
        assembly::take_snapshot(s, start, dir / "out", dir / "bid/model/BASE_RFP_MODEL_2026.pdf"), steps,
        quiet);
    // An empty path stands for a run that made no bid, which the benchmark reports as an error.
    return r.made.empty() ? fs::path() : r.made.front().path;
}

void BM_CheckFinishedBid(benchmark::State& state) {
    // Static, because the library may call this function several times with growing iteration
    // counts: the bid is made once, before the timed loop.
    static const fs::path bid = fifty_page_bid();
    if (bid.empty()) {
        state.SkipWithError("the sample bid could not be made");
        return;
    }
    int pages = 0;
    bool passed = false;
    for (auto _ : state) {
        const assembly::BidCheck c = assembly::check_bid(bid);
        pages = c.page_count;
        passed = c.passed();
        benchmark::DoNotOptimize(c);
    }
    // Set after the loop from the last check, so a figure gained on a short or failing bid shows
    // as such beside the time.
    state.counters["pages"] = pages;
    state.counters["passed"] = passed ? 1 : 0;
}
BENCHMARK(BM_CheckFinishedBid)->Unit(benchmark::kMillisecond);

}  // namespace
