// Signatures: signing every page of a 300-page file (one picture pair added,
// each page searched for free space) and normalising a 12-megapixel phone
// photograph of a signature.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/signatures/normalize.h"
#include "app/signatures/sign_document.h"
#include "fixture_doc.h"
#include "raster_writer.h"
#include "signature_fixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace ovn;

// Safe to call repeatedly: the process id gives the same path throughout a run, and
// create_directories accepts a directory that exists.
fs::path bench_dir() {
    fs::path p = fs::temp_directory_path() / ("ovn-signatures-bench-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// The one global instance removes the directory when the program exits. The error_code overload is
// used because an exception leaving a destructor would end the program.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(bench_dir(), ec);
    }
} cleanup;

// Writes the 300-page file once per run. On each page the 45 text lines step down by 14.5 from
// 780, so the last is at 780 - 44 * 14.5 = 142. The rule at 46 and the page number at 30 lie
// below, which leaves a gap between text and footer.
const fs::path& tender_file() {
    static const fs::path p = [] {
        fixtures::FixtureDoc doc;
        auto& f = doc.standard_font(fixtures::StandardFont::Helvetica);
        for (int i = 0; i < 300; ++i) {
            fixtures::Content c;
            for (int l = 0; l < 45; ++l)
                c.text(f, 10, 56, 780 - l * 14.5,
                       "Clause " + std::to_string(i + 1) + "." + std::to_string(l + 1) +
                           ": the operator shall keep the Lok Seva Kendra open on working days.");
            c.raw("q 0.6 w 56 46 m 539 46 l S Q");
            c.text(f, 9, 280, 30, "Page " + std::to_string(i + 1) + " of 300");
            doc.add_page(c);
        }
        const fs::path out = bench_dir() / "tender.pdf";
        fixtures::save_file(out, doc.bytes());
        return out;
    }();
    return p;
}

const fs::path& signature_png() {
    static const fs::path p = [] {
        const fs::path out = bench_dir() / "sig.png";
        fixtures::save_file(out, fixtures::png_file(fixtures::clean_scan_raster(900, 420), {2, 8, false, -1}));
        return out;
    }();
    return p;
}

void BM_sign_300_pages(benchmark::State& state) {
    const fs::path in = tender_file(), sig = signature_png(), out = bench_dir() / "signed.pdf";
    // Done once before the loop, so the picture has already been normalised when timing starts;
    // the benchmark below measures that step by itself.
    signatures::normalize_signature_image(sig);
    for (auto _ : state)
        benchmark::DoNotOptimize(signatures::sign_pdf_file(in, sig, out, {}));
}
BENCHMARK(BM_sign_300_pages)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 4000 by 3000 photograph is encoded and saved once. Inside the loop only its modification
// time changes, by an offset that grows by a second each turn, so the times differ even between
// quick iterations.
void BM_normalize_12mp_photo(benchmark::State& state) {
    const fs::path photo = bench_dir() / "photo.jpg";
    fixtures::save_file(photo, fixtures::jpeg_file(fixtures::phone_photo_raster(4000, 3000), 90));
    int turn = 0;
    for (auto _ : state) {
        // A new modification time each turn: no cache hit.
        fs::last_write_time(photo, fs::file_time_type::clock::now() + std::chrono::seconds(++turn));
        benchmark::DoNotOptimize(signatures::normalize_signature_image(photo));
    }
}
BENCHMARK(BM_normalize_12mp_photo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
