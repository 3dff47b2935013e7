// The post-steps on a written 80-page bid: the reflow of both undertakings'
// declarations, the reference stamp from the cover and the letterhead
// built from the profile, together, on a fresh copy of the file each time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/annexures/annexures.h"
#include "app/annexures/post_steps.h"
#include "app/pdf/document.h"
#include "app/pdf/page_copy.h"
#include "app/pdf/save.h"
#include "app/pdfedit/edit_session.h"
#include "app/profiles/bidder_record.h"

namespace {

namespace fs = std::filesystem;
using namespace ovn;

// Found from this source file's path at compile time: two levels up, then into assets. The source
// tree must still be in place when the bench runs.
const fs::path MODEL =
    fs::path(__FILE__).parent_path().parent_path() / "assets" / "BASE_RFP_MODEL_2026.pdf";

// The process id keeps runs side by side apart, while every call within one run gives the same
// directory.
fs::path bench_dir() {
    fs::path p = fs::temp_directory_path() / ("ovn-annexures-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

struct Cleanup {
    ~Cleanup() {
        // With an error code, a failed removal is ignored instead of throwing from a destructor at
        // exit.
        std::error_code ec;
        fs::remove_all(bench_dir(), ec);
    }
} cleanup;

profiles::BidderRecord firm() {
    profiles::BidderRecord f = profiles::empty_bidder_record();
    f["constitution"] = "Partnership Firm";
    f["firm_name"] = "SHREE GANESH COMPUTERS";
    f["proprietor_name"] = "RAMESH KUMAR SHARMA";
    f["pan"] = "ABCPS1234K";
    f["gstin"] = "23ABCPS1234K1Z5";
    f["email"] = "ganesh.computers@example.org";
    f["mobile"] = "9826012345";
    f["address"] = "12, Station Road, Near Bus Stand, Ashta, District Sehore (M.P.)";
    return f;
}

analysis::RfpRecord rfp() {
    analysis::RfpRecord r;
    r.ref_no = "1384/\u0921\u0940/2026";  // stamped from the cover
    r.rfp_date = "12.03.2026";
    r.district = "SEHORE";
    r.lsk = "ASHTA";
    return r;
}

// Each hit overwrites the one before, so the last page wins. Indexes are 0-based, and -1 means
// that no page has the title.
int last_page_with(const pdf::Document& doc, const std::string& title) {
    int found = -1;
    for (int n = 0; n < doc.page_count(); ++n)
        if (doc.page_text(n).find(title) != std::string::npos)
            found = n;
    return found;
}

// The model RFP with its undertakings filled, then its pages again up to 80.
struct Bid {
    fs::path file = bench_dir() / "bid.pdf";
    int p8 = -1, p10 = -1;
    Bid() {
        pdf::Document out = pdf::Document::open(MODEL);
        const pdf::Document src = pdf::Document::open(MODEL);
        // The colon after the numeral keeps the search for annexure X from matching a title such
        // as "ANNEXURE XI". Indexes found in src hold for out too, since both come from the same
        // file and new pages are added at the end.
        p8 = last_page_with(src, "ANNEXURE VIII: UNDERTAKING BY BIDDER");
        p10 = last_page_with(src, "ANNEXURE X: UNDERTAKING BY BIDDER");
        {
            pdfedit::EditSession session(out.pdf());
            annexures::PageList pages;
            for (int n = 0; n < out.page_count(); ++n) {
                pages.emplace_back(pdfedit::pdf_page_at(out.pdf(), n));
                // src stays unedited, so it serves both for measuring here and for the copies
                // below.
                session.measure_page(*pages.back(), src.get(), n);
            }
            const analysis::RfpRecord r = rfp();
            annexures::fill_annexure_viii(session, pages, p8, firm(), r, nullptr, "Nil/None");
            annexures::fill_annexure_x(session, pages, p10, firm(), r, {r}, nullptr);
        }
        pdf::PageCopier copier(out.ctx(), out.pdf(), src.pdf());
        // Appends unfilled model pages in order, starting over after the last: a 30-page model
        // would add pages 0 to 29, then 0 to 19. A model of 80 pages or more adds none.
        for (int n = 0; out.page_count() < 80; n = (n + 1) % src.page_count())
            copier.append(n);
        pdf::save_pdf(out.ctx(), out.pdf(), file, {});
    }
};

void BM_PostStepsOn80PageBid(benchmark::State& state) {
    // Static, because the library may call this function several times with different iteration
    // counts, and the bid needs building only once.
    static const Bid bid;
    const fs::path work = bench_dir() / "work.pdf";
    const profiles::BidderRecord f = firm();
    const analysis::RfpRecord r = rfp();
    for (auto _ : state) {
        // The steps change the work file, so each iteration starts from a new copy, made outside
        // the timing.
        state.PauseTiming();
        fs::copy_file(bid.file, work, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        const int viii =
            annexures::apply_annexure_justified_body(work, bid.p8, "VIII", f, r, 0, MODEL, bid.p8);
        const int x =
            annexures::apply_annexure_justified_body(work, bid.p10, "X", f, r, 1, MODEL, bid.p10);
        const int stamped = annexures::stamp_unicode_reference(work, MODEL);
        const int lettered =
            annexures::apply_annexure_letterhead(work, {bid.p8, bid.p10}, f, {}).pages;
        // The bid repeats the model's pages up to 80, so the stamp finds
        // more undertakings than the two that were filled.
        if (viii != 1 || x != 1 || stamped < 2 || lettered != 2) {
            const std::string why = "a post-step did not apply: reflow VIII " +
                                    std::to_string(viii) + ", reflow X " + std::to_string(x) +
                                    ", stamped " + std::to_string(stamped) + ", letterhead " +
                                    std::to_string(lettered);
            // SkipWithError marks the run as failed but does not leave the loop; the break does.
            state.SkipWithError(why.c_str());
            break;
        }
        benchmark::DoNotOptimize(stamped);
    }
}
BENCHMARK(BM_PostStepsOn80PageBid)->Unit(benchmark::kMillisecond);

}  // namespace
