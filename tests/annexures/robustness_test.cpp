// Damaged and unreadable RFP pages: every fill ends with the operator's
// message or a library failure, never a crash and never text at a guess.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "annexure_rfp.h"
#include "app/pdf/document.h"
#include "tests/common/corpus.h"

namespace ovn::annexures {
namespace {

using testing::AnnexureRfp;

// Runs every fill on the first pages of the document, as if they were the
// annexure pages. Only the failures the fills name may come out.
void fill_all(pdfedit::EditSession& session, const PageList& pages) {
    const auto firm = testing::proprietor();
    const auto rfp = testing::sehore_rfp();
    const auto* sig = &testing::signature();
    // The caller passes at least one page, so this is 0 or more. The page numbers below are capped
    // by it: a one-page file gets 0 where a longer one gets 1 or 2.
    const int last = static_cast<int>(pages.size()) - 1;
    // Each fill is wrapped by itself, so a failure in one does not keep the next from running. An
    // exception of any other type passes through and fails the test.
    auto expected = [](const std::function<void()>& fill) {
        try {
            fill();
        } catch (const pdfedit::LayoutError&) {
        } catch (const pdf::PdfError&) {
        } catch (const signatures::SignatureError&) {
        }
    };
    expected([&] { fill_annexure_i(session, pages, 0, std::min(2, last), firm, rfp, sig, "21/03/2026"); });
    expected([&] { fill_annexure_ii(session, pages, std::min(1, last), firm, rfp, sig); });
    expected([&] { fill_annexure_iii(session, pages, 0, firm, sig); });
    expected([&] { fill_annexure_iv(session, pages, 0, sig); });
    expected([&] { fill_annexure_v(session, pages, 0, firm, sig); });
    expected([&] { fill_annexure_vi(session, pages, 0, std::min(2, last), rfp, sig); });
    expected([&] { fill_annexure_ix(session, pages, 0, std::min(2, last), firm, rfp, sig); });
}

TEST(Robustness, ScannedAndBrokenAnnexIIStopsAtItsRow) {
    for (const char* name : {"annexures/scanned_annexures.pdf", "annexures/broken_annexures.pdf"}) {
        AnnexureRfp rfp(name);
        // Stays empty when the fill finishes, so the scanned case would then fail on the
        // comparison below.
        std::string message;
        try {
            fill_annexure_ii(rfp.session(), rfp.pages(), 2, testing::proprietor(),
                             testing::sehore_rfp(), &testing::signature());
        } catch (const pdfedit::LayoutError& e) {
            message = e.what();
        }
        // Only the scan has a fixed outcome: the row cannot be found, and the empty overlay shows
        // that nothing was drawn before the fill stopped.
        if (std::string(name).find("scanned") != std::string::npos) {
            EXPECT_EQ(message,
                      "ANNEXURE-II \"Entity Registration Certificate\" row not found; the lower "
                      "part was not redrawn. Manual review required.");
            EXPECT_TRUE(rfp.overlay(2).empty());
        }
        // The broken page still shows its first lines: whatever is drawn sits on them.
        const std::string file = name;
        // Drops the folder from the fixture's name, as a slash would point the picture into
        // another folder: "annexures/scanned_annexures.pdf" gives
        // "annexure_ii_scanned_annexures.pdf".
        rfp.render(2, "annexure_ii_" + file.substr(file.find('/') + 1));
    }
}

TEST(Robustness, DamagedCorpus) {
    const std::vector<std::filesystem::path> corpus = ovn::testing::corpus_pdfs();
    if (corpus.empty())
        GTEST_SKIP() << "no damaged-PDF corpus";
    int opened = 0;
    for (const std::filesystem::path& path : corpus) {
        SCOPED_TRACE(path.filename().string());
        // The file is opened twice: out is drawn on, while src stays untouched for measuring. They
        // are optional because opening may throw and has to happen inside the try.
        std::optional<pdf::Document> out, src;
        int count = 0;
        try {
            out.emplace(pdf::Document::open(path));
            src.emplace(pdf::Document::open(path));
            // Files that are no PDF or need a password cannot be filled and are left out of the
            // count.
            if (!out->pdf() || out->needs_password())
                continue;
            // Three pages are enough for the page ranges fill_all uses.
            count = std::min(out->page_count(), 3);
        } catch (const pdf::PdfError&) {
            continue;
        }
        ++opened;
        pdfedit::EditSession session(out->pdf());
        PageList pages;
        for (int i = 0; i < count; ++i) {
            try {
                pages.emplace_back(pdfedit::pdf_page_at(out->pdf(), i));
                session.measure_page(*pages.back(), src->get(), i);
            } catch (const pdf::PdfError&) {
                pages.emplace_back(std::nullopt);
            }
        }
        // With no pages the last index would be -1, which fill_all does not expect.
        if (!pages.empty())
            fill_all(session, pages);
    }
    // Without this the test would pass even if not one file of the corpus could be opened.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace ovn::annexures
