/*
 * Builds small PDFs in temp folders, or takes fixture files, and compares what pdf_text and
 * PageTextReader give with exact strings. Two levels of reading are set against each other:
 * pdf_text gives the whole document or, once a page fails, an empty string, while the reader still
 * hands out the pages that can be read. Classification, heading search and analyse_document are
 * run on the same files, because they must cope with that empty text. Bad input is expected to
 * show as empty strings, empty optionals or zero counts, not as exceptions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "analysis_fixtures.h"
#include "app/analysis/analyse_document.h"
#include "app/analysis/annexure_headings.h"
#include "app/analysis/classify.h"
#include "app/analysis/pdf_text.h"
#include "app/common/atomic_file.h"
#include "app/common/text.h"
#include "app/pdf/document.h"
#include "hostile_pdfs.h"
#include "page_layout.h"
#include "pdf_writer.h"

namespace ovn::analysis {
namespace {

namespace fs = std::filesystem;
using ovn::fixtures::PageKind;
using ovn::fixtures::PageSpec;
using ovn::fixtures::RunStyle;
using ovn::fixtures::text_page;

fs::path write_pdf(const std::string& name, const std::vector<PageSpec>& pages) {
    const fs::path p = testing::temp_dir("pdf_text") / name;
    write_file_atomically(p, ovn::fixtures::build_pdf(pages));
    return p;
}

TEST(PdfText, LinesAndPagesJoinedByOneBreak) {
    const fs::path p =
        write_pdf("two.pdf", {text_page({"First line", "Second line"}), text_page({"Page two"})});
    // A page break looks just like a line break in the result, so code that needs page positions
    // has to go through PageTextReader.
    EXPECT_EQ(pdf_text(p), "First line\nSecond line\nPage two");
}

TEST(PdfText, PageWithoutTextContributesEmpty) {
    PageSpec scan;
    scan.kind = PageKind::Scanned;
    const fs::path p = write_pdf("scan.pdf", {text_page({"A"}), scan, text_page({"B"})});
    // The page without text adds no characters but keeps its separator: "A", break, nothing,
    // break, "B". A page that fails to read would instead empty the whole result.
    EXPECT_EQ(pdf_text(p), "A\n\nB");
}

TEST(PdfText, RunSplittingProducersReadAlike) {
    // However a producer splits the words into runs, the squashed text is the same.
    for (RunStyle s : {RunStyle::Plain, RunStyle::Words, RunStyle::Letters, RunStyle::Spaced,
                       RunStyle::Embedded}) {
        const fs::path p =
            write_pdf("style.pdf", {text_page({"LOK SEVA KENDRA", "Request for Proposal"}, s)});
        const std::string text = pdf_text(p);
        // Squashing removes the spaces and the line break and raises the case, so the two lines
        // run together with nothing between them.
        EXPECT_EQ(squash(text), "LOKSEVAKENDRAREQUESTFORPROPOSAL")
            << static_cast<int>(s) << ": " << text;
    }
    // Plain, word and letter runs keep the words and their spaces.
    for (RunStyle s : {RunStyle::Plain, RunStyle::Words, RunStyle::Letters, RunStyle::Embedded}) {
        // Spaced is left out of this loop, so for that style only the squashed text is pinned.
        const fs::path p = write_pdf("words.pdf", {text_page({"AT - TEHSIL OFFICE, HANDIA"}, s)});
        EXPECT_EQ(pdf_text(p), "AT - TEHSIL OFFICE, HANDIA") << static_cast<int>(s);
    }
}

TEST(PdfText, FlippedScaledPageReadsUpright) {
    PageSpec p = text_page({"REQUEST FOR PROPOSAL", "second line"});
    p.kind = PageKind::FlipScaled;
    // Page coordinates run the other way under the flip, so an order taken from raw positions
    // would put the second line first.
    EXPECT_EQ(pdf_text(write_pdf("flip.pdf", {p})), "REQUEST FOR PROPOSAL\nsecond line");
}

TEST(PdfText, EmbeddedFontReadsThroughItsUnicodeMap) {
    const std::string text = pdf_text(testing::fixture("tender/RFP_GWALIOR_MORAR.pdf"));
    // The expected characters lie outside ASCII and are written as UTF-8 bytes; they match only if
    // the glyph codes go through the font's own map.
    EXPECT_NE(text.find("REF NUMBER: \xC4\xA4\xC4\x90\xC5\x92\xC4\x80/1384/2026"),
              std::string::npos);
}

TEST(PdfText, OneBrokenPageEmptiesTheWholeText) {
    const fs::path p = testing::fixture("quirks/broken_second_page.pdf");
    EXPECT_EQ(pdf_text(p), "");
    // The first page on its own still reads, and headings treat the bad page as empty.
    PageTextReader r = PageTextReader::open(p);
    ASSERT_EQ(r.page_count(), 2);
    EXPECT_EQ(r.page_text_or_empty(0), "NOTICE INVITING TENDER\nFirst page reads fine.");
    // Pages count from 0, so 1 is the broken page, 2 is one past the end and -1 lies before the
    // start. All three give an empty optional, so a caller can't tell a bad page from a bad index.
    EXPECT_FALSE(r.page_text(1).has_value());
    EXPECT_FALSE(r.page_text(2).has_value());
    EXPECT_FALSE(r.page_text(-1).has_value());
}

TEST(PdfText, SquashedPageTextIsMadeOncePerPage) {
    PageTextReader r = PageTextReader::open(testing::fixture("quirks/broken_second_page.pdf"));
    // Held as a reference so that its address can be compared with that of the next call.
    // Squashing also drops the full stop at the end of the page.
    const std::string& first = r.page_squashed(0);
    EXPECT_EQ(first, "NOTICEINVITINGTENDERFIRSTPAGEREADSFINE");
    EXPECT_EQ(&r.page_squashed(0), &first);  // kept, not made again
    EXPECT_EQ(r.page_squashed(1), "");       // the broken page
    EXPECT_EQ(r.page_squashed(5), "");       // out of range
}

TEST(PdfText, PageOverItsWorkBudgetFailsLikeAnUnreadablePage) {
    // Page 2 draws eight levels of forms, each drawing the next ten times.
    const fs::path p = testing::temp_dir("budget") / "nested.pdf";
    // Ten draws per level multiply to at least ten million from a tiny file, so only a limit on
    // work, not on file size, stops this page.
    write_file_atomically(p, ovn::fixtures::nested_forms_pdf(8));
    PageTextReader r = PageTextReader::open(p);
    ASSERT_EQ(r.page_count(), 2);
    EXPECT_EQ(r.page_text_or_empty(0), "FIRST PAGE READS FINE");
    EXPECT_FALSE(r.page_text(1).has_value());
    EXPECT_EQ(pdf_text(r), "");  // one failed page empties the whole text
    const AnalysedDocument d = analyse_document(p, SOURCE_TENDER);
    // The analysis still returns a record: with no text to go by and a file name that says
    // nothing, the type falls to TYPE_OTHER.
    EXPECT_EQ(d.item.text, "");
    EXPECT_EQ(d.item.type, TYPE_OTHER);
}

TEST(PdfText, ReaderOverADocumentInMemory) {
    const std::string bytes = read_whole_file(testing::fixture("quirks/broken_second_page.pdf"));
    // The bytes are declared before the reader and so outlive it; the test holds whether or not
    // the document copies them.
    PageTextReader r = PageTextReader::adopt(pdf::Document::open_memory(bytes));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.page_count(), 2);
    EXPECT_EQ(r.page_text_or_empty(0), "NOTICE INVITING TENDER\nFirst page reads fine.");
    EXPECT_EQ(pdf_text(r), "");
}

TEST(PdfText, BadFilesGiveEmptyTextAndNameOnlyType) {
    const fs::path dir = testing::temp_dir("bad");
    const std::string good =
        ovn::fixtures::build_pdf({text_page({"UDYAM REGISTRATION CERTIFICATE"})});
    struct Case {
        const char* name;
        std::string bytes;
        const char* type;
    };
    // Without text the type can come only from the file name: the MSME_ names keep TYPE_MSME
    // however broken the bytes are, while the other two get TYPE_OTHER.
    const Case cases[] = {
        {"MSME_empty.pdf", "", TYPE_MSME},
        {"MSME_notpdf.pdf", "This is a text file, not a PDF.\n", TYPE_MSME},
        {"MSME_truncated.pdf", good.substr(0, good.size() / 3), TYPE_MSME},
        {"gst_garbage.pdf", std::string(4096, '\x01'), TYPE_OTHER},
        {"header_only.pdf", "%PDF-1.7\n", TYPE_OTHER},
    };
    for (const Case& c : cases) {
        const fs::path p = dir / c.name;
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before pdf_text opens it.
        std::ofstream(p, std::ios::binary) << c.bytes;
        EXPECT_EQ(pdf_text(p), "") << c.name;
        EXPECT_EQ(classify(p.string(), pdf_text(p)), c.type) << c.name;
        EXPECT_EQ(combined_rfp_tail_pages(p), 0) << c.name;
        const AnalysedDocument d = analyse_document(p, SOURCE_TENDER);
        EXPECT_EQ(d.item.text, "");
        EXPECT_FALSE(d.rfp.has_value());
    }
    EXPECT_EQ(pdf_text(dir / "missing.pdf"), "");
    EXPECT_EQ(pdf_text(dir), "");  // a folder
}

TEST(PdfText, DamagedCorpusNeverCrashes) {
    const fs::path corpus = OVN_CORPUS_DIR;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no damaged-PDF corpus";
    int files = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        ++files;
        // Most results below are thrown away, since returning at all is what counts for a damaged
        // file. The text is kept to compare with the one analyse_document extracts by itself.
        const std::string text = pdf_text(e.path());
        (void)classify(e.path().string(), text);
        PageTextReader r = PageTextReader::open(e.path());
        (void)find_headings(r, ANNEXURE_TITLES);
        (void)locate_annexure_range(r, annexure_title(9), annexure_title(10), {"NAME OF VILLAGES"});
        (void)combined_rfp_tail_pages(e.path());
        const AnalysedDocument d = analyse_document(e.path(), SOURCE_TENDER);
        EXPECT_EQ(d.item.text, text) << e.path();
    }
    // A corpus folder without PDFs would otherwise pass with nothing read.
    EXPECT_GT(files, 0);
}

// A page tree whose /Count claims far more pages than the file holds.
std::string lying_page_count_pdf() {
    ovn::fixtures::PdfWriter w;
    // The numbers are reserved first because the page tree and the page refer to each other.
    const int catalog = w.reserve(), pages = w.reserve(), page = w.reserve();
    const int content =
        w.add_stream("", "BT /F1 12 Tf 20 100 Td (ANNEXURE X: UNDERTAKING BY BIDDER) Tj ET", false);
    w.set_object(catalog, "<< /Type /Catalog /Pages " + ovn::fixtures::ref(pages) + " >>");
    w.set_object(pages,
                 "<< /Type /Pages /Kids [" + ovn::fixtures::ref(page) + "] /Count 50000000 >>");
    w.set_object(page, "<< /Type /Page /Parent " + ovn::fixtures::ref(pages) +
                           " /MediaBox [0 0 200 200] /Contents " + ovn::fixtures::ref(content) +
                           " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 "
                           "/BaseFont /Helvetica >> >> >> >>");
    return w.finish(catalog);
}

TEST(PdfText, LyingPageCountStaysCheap) {
    // Regression: the claimed count was trusted, and the reader set aside
    // room for fifty million pages (gigabytes, half a minute) before reading.
    const fs::path p = testing::temp_dir("count") / "count.pdf";
    write_file_atomically(p, lying_page_count_pdf());
    PageTextReader r = PageTextReader::open(p);
    ASSERT_TRUE(r.ok());
    // An upper bound, not an exact count: the reader may settle on a few pages more than the
    // single one in /Kids.
    EXPECT_LE(r.page_count(), 5);
    EXPECT_EQ(r.page_text_or_empty(0), "ANNEXURE X: UNDERTAKING BY BIDDER");
    EXPECT_EQ(pdf_text(r), "");  // the missing pages fail
    const std::string& x = annexure_title(10);
    // Headings are searched page by page, so page 0 is found although the text of the whole
    // document is empty.
    EXPECT_EQ(find_headings(r, {x}).at(x), 0);
    // The heading stands on page 0 and the tail is what follows it: a count of 5 gives 4.
    EXPECT_EQ(combined_rfp_tail_pages(p), r.page_count() - 1);
}

TEST(PdfText, EncryptedFileReadsAsEmpty) {
    const fs::path corpus = OVN_CORPUS_DIR;
    const fs::path locked = corpus / "pypdf-samples__libreoffice-writer-password.pdf";
    if (!fs::exists(locked))
        GTEST_SKIP() << "no encrypted sample";
    EXPECT_EQ(pdf_text(locked), "");
    // Opening a locked file doesn't throw; it yields a reader without pages.
    EXPECT_EQ(PageTextReader::open(locked).page_count(), 0);
}

TEST(PdfText, ThreadsReadAtTheSameTime) {
    const fs::path p = testing::fixture("tender/RFP_SATNA_RAMPUR_BAGHELAN.pdf");
    const std::string expected = pdf_text(p);
    // An empty expected text would make the comparison pass for threads whose reads all failed.
    ASSERT_FALSE(expected.empty());
    std::vector<std::thread> threads;
    // One slot per thread, so the counters need no lock; they are read after the joins.
    std::vector<int> same(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The index t is captured by value because the loop goes on changing it while the
            // threads run.
            for (int i = 0; i < 3; ++i)
                same[static_cast<size_t>(t)] += pdf_text(p) == expected;
        });
    for (auto& th : threads)
        th.join();
    for (int s : same)
        EXPECT_EQ(s, 3);
}

}  // namespace
}  // namespace ovn::analysis
