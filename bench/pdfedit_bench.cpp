// Page editing engine: reading a dense annexure page, the engine calls an
// annexure fill makes on one page, and the annexure fills of a whole RFP.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/analysis/annexure_headings.h"
#include "app/analysis/pdf_text.h"
#include "app/annexures/annexures.h"
#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_walker.h"
#include "app/profiles/bidder_record.h"
#include "fixture_registry.h"

namespace {

using namespace ovn::pdfedit;

const std::string& dense_bytes() {
    // Built on the first call and kept until exit, so documents can be opened on the same bytes
    // again and again without making the fixture anew.
    static const std::string bytes =
        ovn::fixtures::fixture_table().at("engine/dense_annexure.pdf")();
    return bytes;
}

// Two documents from the same bytes: out is the one edited, src the untouched source to measure
// from. Members are built in declaration order, so out must stand before page and session, which
// are made from it, and it is destroyed after them.
struct Pages {
    ovn::pdf::Document out = ovn::pdf::Document::open_memory(dense_bytes());
    ovn::pdf::Document src = ovn::pdf::Document::open_memory(dense_bytes());
    PdfPage page = pdf_page_at(out.pdf(), 0);
    EditSession session{out.pdf()};
    explicit Pages(bool measured) {
        if (measured)
            session.measure_page(page, src.get(), 0);
    }
};

// One session serves all iterations, so whatever it keeps from the first reading is there for the
// later ones; the fresh variant below shows the cost without that.
void BM_semantic_lines_walker(benchmark::State& state) {
    Pages p(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(semantic_lines(p.session, p.page));
}
BENCHMARK(BM_semantic_lines_walker)->Unit(benchmark::kMillisecond);

// The same in a new session each time: the cost of one content walk.
void BM_semantic_lines_walker_fresh(benchmark::State& state) {
    Pages p(false);
    for (auto _ : state) {
        EditSession fresh(p.out.pdf());
        benchmark::DoNotOptimize(semantic_lines(fresh, p.page));
    }
}
BENCHMARK(BM_semantic_lines_walker_fresh)->Unit(benchmark::kMillisecond);

// The page is measured in the constructor, so the figure leaves that cost out and covers the
// reading only.
void BM_semantic_lines_measured(benchmark::State& state) {
    Pages p(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(semantic_lines(p.session, p.page));
}
BENCHMARK(BM_semantic_lines_measured)->Unit(benchmark::kMillisecond);

void BM_require_anchor_span(benchmark::State& state) {
    Pages p(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(require_anchor_span(p.session, p.page, {"Date:", "Dated:"}, "Date"));
}
BENCHMARK(BM_require_anchor_span)->Unit(benchmark::kMillisecond);

// The calls an annexure fill makes on one page, on a fresh document each
// time (measuring the source page included).
void BM_one_page_fill(benchmark::State& state) {
    for (auto _ : state) {
        // Opening the two documents is left out of the time. They have to be new on each pass,
        // since the fills write to the page and a second pass would meet blanks already filled.
        // Their closing at the end of the body is timed.
        state.PauseTiming();
        Pages p(false);
        state.ResumeTiming();
        EditSession& s = p.session;
        s.measure_page(p.page, p.src.get(), 0);
        require_anchor_span(s, p.page, {"Date:"}, "Date");
        require_anchor_span(s, p.page, {"Place:"}, "Place");
        smart_fill_preferred_blank(s, p.page, "RFP Ref. No.", "1234/DeGS/2026",
                                   std::string("dated"));
        smart_fill_preferred_blank(s, p.page, "dated", "12/03/2026", std::nullopt,
                                   {.fallback_width = 90});
        const char* labels[] = {"Name of Entity/ Bidder:",
                                "E-mail Address",
                                "Telephone no.",
                                "Mobile no.",
                                "Fax no.",
                                "LSK Name:",
                                "LSK District:"};
        // These labels are marked as not required; Date and Place below leave that option at its
        // default.
        for (const char* l : labels)
            smart_fill_slot_after_phrase(
                s, p.page, l, "SHREE GUPTA TRADERS",
                {.fallback_width = 210, .font_size = 8.7, .bold = true, .required = false});
        smart_fill_slot_after_phrase(s, p.page, "Date:", "12/03/2026", {.fallback_width = 115});
        smart_fill_slot_after_phrase(
            s, p.page, "Place:", "BHOPAL",
            {.fallback_width = 210, .font_size = 9.2, .bold = true, .max_width = 205.0});
        // These three lookups run on the page as the fills left it; their results are dropped, as
        // only their cost counts.
        semantic_phrase_span(s, p.page, "ANNEXURE I LETTER COMPRISING THE TECHNICAL BID");
        region_has_real_value(s, p.page, 55, 600, 400, 700);
        text_positions(s, p.page);
        add_multiline(s, p.page, 100, 200, "House 12, Arera Colony\nBhopal 462016", {.size = 7.8},
                      {.leading = 9});
        benchmark::DoNotOptimize(s.document());
    }
}
BENCHMARK(BM_one_page_fill)->Unit(benchmark::kMillisecond);

}  // namespace

// Annexures I to VI and IX of a 30-page RFP filled and signed, measuring
// the pages from the source included, as one bid assembly does it. The
// argument says whether a signature is drawn.

namespace {

const std::string& rfp_30_bytes() {
    static const std::string bytes =
        ovn::fixtures::fixture_table().at("annexures/rfp_30_pages.pdf")();
    return bytes;
}

const ovn::signatures::SignatureAsset& bench_signature() {
    static const ovn::signatures::SignatureAsset asset = [] {
        fz_context* ctx = ovn::pdf::context();
        auto pix = ovn::pdf::own<ovn::pdf::PixmapPtr>(
            ctx, ovn::pdf::call(ctx, [](fz_context* c) {
                return fz_new_pixmap(c, fz_device_rgb(c), 400, 160, nullptr, 0);
            }));
        // Three bytes a pixel and no alpha, so rows of 1200 bytes follow without padding and one
        // running index reaches every sample.
        unsigned char* px = fz_pixmap_samples(ctx, pix.get());
        for (int i = 0; i < 400 * 160; ++i) {
            // i / 400 is the row: the first 6 of every 40 are dark blue, the rest white. Pixel
            // 2399 is in row 5 and inked, pixel 2400 in row 6 and white; 160 rows make four
            // stripes.
            const bool ink = (i / 400) % 40 < 6;
            px[3 * i] = px[3 * i + 1] = ink ? 30 : 255;
            px[3 * i + 2] = ink ? 120 : 255;
        }
        ovn::signatures::SignatureAsset a;
        a.path = std::filesystem::temp_directory_path() /
                 ("ovn_bench_signature_" + std::to_string(::getpid()) + ".png");
        ovn::pdf::write_png(ctx, pix.get(), a.path);
        // The size must match the pixmap, as the master width is worked out from the record: 400 x
        // 160 is drawn 135 x 54 points.
        a.width = 400;
        a.height = 160;
        return a;
    }();
    return asset;
}

ovn::profiles::BidderRecord bench_bidder() {
    auto f = ovn::profiles::empty_bidder_record();
    f["constitution"] = "Proprietorship";
    f["firm_name"] = "SHREE GANESH COMPUTERS";
    f["proprietor_name"] = "RAMESH KUMAR SHARMA";
    f["address"] = "12, Station Road, Ashta, District Sehore (M.P.)";
    f["email"] = "ganesh@example.org";
    f["mobile"] = "9826012345";
    f["net_worth"] = 1500000.5;
    f["place"] = "Ashta";
    f["entity_regs"] = "UDYAM-MP-36-0012345 dated 02/05/2021";
    return f;
}

void BM_fill_annexures_30_pages(benchmark::State& state) {
    const bool signed_bid = state.range(0) != 0;
    auto reader = ovn::analysis::PageTextReader::adopt(ovn::pdf::Document::open_memory(rfp_30_bytes()));
    const auto found = ovn::analysis::find_headings(reader, ovn::analysis::ANNEXURE_TITLES);
    // Indexed by annexure number, so slot 0 goes unused and p[1] to p[10] hold 0-based page
    // numbers.
    std::vector<int> p(11);
    for (int i = 1; i <= 10; ++i) {
        const std::string& t = ovn::analysis::annexure_title(i);
        // Annexures 1, 6 and 7 take the heading's page as found; the others take the page that
        // resolve_body_page gives for their body anchors. at() throws when a heading was not
        // found, which ends the run before timing starts.
        p[static_cast<size_t>(i)] = i == 1 || i == 6 || i == 7
                                        ? found.at(t)
                                        : ovn::analysis::resolve_body_page(
                                              reader, found.at(t),
                                              ovn::analysis::ANNEXURE_BODY_ANCHORS.at(t));
    }
    ovn::analysis::RfpRecord rfp;
    rfp.district = "SEHORE";
    rfp.lsk = "ASHTA";
    rfp.rfp_date = "12.03.2026";
    const auto firm = bench_bidder();
    const ovn::signatures::SignatureAsset* sig = signed_bid ? &bench_signature() : nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        ovn::pdf::Document out = ovn::pdf::Document::open_memory(rfp_30_bytes());
        ovn::pdf::Document src = ovn::pdf::Document::open_memory(rfp_30_bytes());
        state.ResumeTiming();
        // A new session holds no embedded picture, so the signed case decodes and embeds the PNG
        // again on each pass.
        EditSession session(out.pdf());
        // One slot for each page of the document, but only those from annexure 1 to 10 are filled;
        // the others stay empty and must not be dereferenced.
        ovn::annexures::PageList pages(static_cast<size_t>(out.page_count()));
        // The whole range is measured before the first fill, because a fill may reach past its own
        // annexure's page: I, VI and IX are also given the page of the next one.
        for (int n = p[1]; n <= p[10]; ++n) {
            pages[static_cast<size_t>(n)] = session.page(n);
            session.measure_page(*pages[static_cast<size_t>(n)], src.get(), n);
        }
        ovn::annexures::fill_annexure_i(session, pages, p[1], p[2], firm, rfp, sig, "21/03/2026");
        ovn::annexures::fill_annexure_ii(session, pages, p[2], firm, rfp, sig);
        ovn::annexures::fill_annexure_iii(session, pages, p[3], firm, sig);
        ovn::annexures::fill_annexure_iv(session, pages, p[4], sig);
        ovn::annexures::fill_annexure_v(session, pages, p[5], firm, sig);
        ovn::annexures::fill_annexure_vi(session, pages, p[6], p[7], rfp, sig);
        ovn::annexures::fill_annexure_ix(session, pages, p[9], p[10], firm, rfp, sig);
        benchmark::DoNotOptimize(session.document());
    }
}
BENCHMARK(BM_fill_annexures_30_pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
