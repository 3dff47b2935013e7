// Every entry point of the engine on damaged and unusual PDFs: no crash,
// results degrade to empty or partial.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/page_report.h"
#include "app/pdfedit/slots.h"
#include "app/pdfedit/slots_p.h"
#include "app/pdfedit/text_geometry.h"
#include "engine_fixture.h"
#include "tests/common/corpus.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// Runs the readers first and the writers after them, and discards the results, since only a crash
// or an unexpected exception matters here. LayoutError is absorbed where a missing label or table
// is a normal answer; a PdfError passes through to the caller.
void exercise(EditSession& session, const PdfPage& page) {
    (void)text_positions(session, page);
    (void)semantic_lines(session, page);
    (void)anchor_span(session, page, "Date:");
    (void)semantic_phrase_span(session, page, "Date");
    (void)phrase_rects(session, page, "Date");
    (void)slot_after_phrase(session, page, "Date:");
    (void)slot_has_prefilled_value(session, page, "Date:");
    (void)detail::region_original_text(session, page, 0, 0, 600, 800);
    (void)horizontal_rules(session, page);
    (void)table_grid(session, page, 600);
    try {
        (void)lsk_table_geometry(session, page);
    } catch (const LayoutError&) {
    }
    // If the required anchor is missing, the throw also skips the fill in the same block.
    try {
        (void)require_anchor_span(session, page, {"Date:"}, "Date");
        (void)smart_fill_slot_after_phrase(session, page, "Date:", "01/01/2026",
                                           {.required = false});
    } catch (const LayoutError&) {
    }
    (void)replace_blank_placeholder_all(session, page, "Date", "X");
    // Not tied to any label, so a page without text or table is written to as well.
    add_text(session, page, 72, 72, "VALUE");
}

TEST(Robustness, QuirkPagesDegradeAsDescribed) {
    EnginePdf pdf("engine/quirks.pdf");
    for (int i = 0; i < pdf.page_count(); ++i) {
        SCOPED_TRACE(i);
        pdf.measure(i);
        exercise(pdf.session(), pdf.page(i));
    }
    // Composite font, rotated page, shifted media box, inline image, broken
    // array: the label is read at its printed place.
    const struct {
        // Pages 4 and 6 have no row here because they yield no text; they are checked after the
        // loop.
        int page;
        double x, y;
    } labels[] = {{0, 72, 700}, {1, 72, 500}, {2, 100, 300},
                  {3, 72, 700}, {5, 72, 700}, {7, 72, 700}};
    // A new copy is needed because exercise() has drawn values into the first one.
    EnginePdf fresh("engine/quirks.pdf");
    for (const auto& l : labels) {
        SCOPED_TRACE(l.page);
        const TextSpan a = anchor_span(fresh.session(), fresh.page(l.page), "Date:");
        ASSERT_TRUE(a.found());
        EXPECT_NEAR(a.x0, l.x, 0.01);
        EXPECT_NEAR(a.y, l.y, 0.01);
        // The label is read from the content stream before this call and looked up again after
        // measuring. The second lookup gets a wider tolerance, half a point instead of a
        // hundredth.
        fresh.measure(l.page);
        auto m = semantic_phrase_span(fresh.session(), fresh.page(l.page), "Date:");
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->x0, l.x, 0.5);
        EXPECT_NEAR(m->y, l.y, 0.5);
    }
    // A broken stream gives no text and no failure; the page without
    // contents neither.
    EXPECT_TRUE(semantic_lines(fresh.session(), fresh.page(4)).empty());
    EXPECT_TRUE(text_positions(fresh.session(), fresh.page(6)).empty());
    // The optional lookups return empty results on a page without text, but a required anchor must
    // still raise LayoutError.
    EXPECT_THROW(require_anchor_span(fresh.session(), fresh.page(6), {"Date:"}, "Date"), LayoutError);
}

TEST(Robustness, DamagedCorpus) {
    const std::vector<std::filesystem::path> corpus = ovn::testing::corpus_pdfs();
    if (corpus.empty())
        GTEST_SKIP() << "no damaged-PDF corpus";
    // Counts the files that got as far as being exercised, so a corpus in which nothing opens
    // cannot pass unnoticed.
    int opened = 0;
    for (const std::filesystem::path& path : corpus) {
        SCOPED_TRACE(path.filename().string());
        std::optional<pdf::Document> out, src;
        // The file is opened twice: one handle is edited through the session, the other serves
        // only as the source for measuring, so overlays never reach it. Calling page_count()
        // inside this block lets a damaged page tree fail here, where the file is simply skipped.
        try {
            out.emplace(pdf::Document::open(path));
            src.emplace(pdf::Document::open(path));
            if (!out->pdf() || out->needs_password())
                continue;
            (void)out->page_count();
        } catch (const pdf::PdfError&) {
            continue;
        }
        ++opened;
        EditSession session(out->pdf());
        // At most three pages of each file are tried, which bounds the run time on long documents.
        const int pages = std::min(out->page_count(), 3);
        for (int i = 0; i < pages; ++i) {
            PdfPage page;
            // One unreadable page does not end the file; the loop goes on with the next.
            try {
                page = pdf_page_at(out->pdf(), i);
            } catch (const pdf::PdfError&) {
                continue;
            }
            // This call stands outside both try blocks, so an exception from measuring a damaged
            // page fails the test.
            session.measure_page(page, src->get(), i);
            try {
                exercise(session, page);
            } catch (const pdf::PdfError&) {
                // a write into a broken document may fail; it must not crash
            }
        }
    }
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace ovn::pdfedit

namespace ovn::pdfedit {
namespace {

// The inspect report with a phrase and a picture: the phrase report measures the
// page anew, and the picture must come from that live measurement.
TEST(Inspect, PhraseAndPictureOnAFlippedPage_UseAfterRegisterRegression) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("ovn-inspect-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto pdf = dir / "flipped_letter.pdf";
    {
        // The inner scope closes the stream, so the bytes are on disk before the report opens the
        // file.
        std::ofstream f(pdf, std::ios::binary);
        f << testing::fixture_bytes("engine/flipped_letter.pdf");
    }
    InspectOptions options;
    options.phrase = "Name";
    options.png = dir / "page.png";
    options.zoom = 0.5f;
    const std::string report = inspect_page(pdf, options);
    EXPECT_NE(report.find("walker lines"), std::string::npos) << report;
    EXPECT_NE(report.find("phrase \"Name\""), std::string::npos) << report;
    EXPECT_NE(report.find("picture "), std::string::npos) << report;
    std::ifstream png(*options.png, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    // A PNG file starts with a non-ASCII byte followed by the letters PNG, hence the comparison
    // from index 1.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");

    // A page number the document does not have must raise an error and not return an empty report.
    options.page_number = 2;
    EXPECT_THROW(inspect_page(pdf, options), pdf::PdfError);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ovn::pdfedit
