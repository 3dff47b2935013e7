// Page editing engine: reading a dense annexure page and the engine calls
// an annexure fill makes on one page.
#include <benchmark/benchmark.h>

#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/measured_page.h"
#include "app/pdf/document.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/text_geometry.h"
#include "app/pdfedit/text_walker.h"
#include "fixture_registry.h"

namespace {

using namespace ovn::pdfedit;

const std::string& dense_bytes() {
    static const std::string bytes =
        ovn::fixtures::fixture_table().at("engine/dense_annexure.pdf")();
    return bytes;
}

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
        for (const char* l : labels)
            smart_fill_slot_after_phrase(
                s, p.page, l, "SHREE GUPTA TRADERS",
                {.fallback_width = 210, .font_size = 8.7, .bold = true, .required = false});
        smart_fill_slot_after_phrase(s, p.page, "Date:", "12/03/2026", {.fallback_width = 115});
        smart_fill_slot_after_phrase(
            s, p.page, "Place:", "BHOPAL",
            {.fallback_width = 210, .font_size = 9.2, .bold = true, .max_width = 205.0});
        semantic_phrase_span(s, p.page, "ANNEXURE I LETTER COMPRISING THE TECHNICAL BID");
        region_has_real_value(s, p.page, 55, 600, 400, 700);
        text_positions(s, p.page);
        add_multiline(s, p.page, 100, 200, "House 12, Arera Colony\nBhopal 462016", 7.8, true, 9);
        benchmark::DoNotOptimize(s.document());
    }
}
BENCHMARK(BM_one_page_fill)->Unit(benchmark::kMillisecond);

}  // namespace
