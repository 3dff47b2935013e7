// The model RFP shipped in assets/: built from its source, read as a blank
// model by the cover parser, all ten annexures in order on their own pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "annexure_rfp.h"
#include "app/analysis/annexure_headings.h"
#include "app/analysis/pdf_text.h"
#include "app/analysis/rfp_record.h"
#include "app/common/regex.h"
#include "app/pdfedit/lsk_table.h"
#include "app/pdfedit/slots.h"
#include "model_rfp.h"

namespace ovn::annexures {
namespace {

std::string committed_model() {
    std::ifstream in(OVN_MODEL_RFP_PDF, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ModelRfp, CommittedFileIsTheBuildOfItsSource) {
    const std::string committed = committed_model();
    ASSERT_FALSE(committed.empty()) << "assets/BASE_RFP_MODEL_2026.pdf is missing";
    EXPECT_TRUE(committed == fixtures::build_model_rfp(fixtures::model_rfp_source()))
        << "rebuild it: ovn-build-model-rfp assets/model_rfp/BASE_RFP_MODEL_2026.txt "
           "assets/BASE_RFP_MODEL_2026.pdf";
}

TEST(ModelRfp, CoverReadsAsABlankModel) {
    auto reader = analysis::PageTextReader::open(OVN_MODEL_RFP_PDF);
    ASSERT_TRUE(reader.ok());
    const analysis::RfpRecord r = analysis::parse_rfp(analysis::pdf_text(reader), "model.pdf");
    EXPECT_EQ(r.ref_no, "");
    EXPECT_EQ(r.nit_no, "");
    EXPECT_EQ(r.rfp_date, "");
    EXPECT_EQ(r.district, "");
    EXPECT_EQ(r.lsk, "");
    EXPECT_EQ(r.lsk_category, "");
    EXPECT_TRUE(r.is_template);
}

TEST(ModelRfp, TenAnnexuresInTheOrderTheAssemblyChecks) {
    testing::AnnexureRfp model = testing::AnnexureRfp::model();
    std::vector<int> p(11);
    for (int i = 1; i <= 10; ++i) {
        p[static_cast<size_t>(i)] = model.annexure(i);
        ASSERT_GE(p[static_cast<size_t>(i)], 0) << "annexure " << i;
    }
    EXPECT_GT(p[1], 0);  // the cover comes first
    EXPECT_LT(p[1], p[2]);
    EXPECT_LE(p[2], p[3]);
    EXPECT_LE(p[3], p[4]);
    EXPECT_LE(p[4], p[5]);
    EXPECT_LE(p[5], p[6]);
    EXPECT_LE(p[6], p[7]);
    EXPECT_LT(p[7], p[8]);
    EXPECT_LE(p[8], p[9]);
    EXPECT_LT(p[9], p[10]);
    EXPECT_LT(p[10], model.page_count());
    // Annexure I runs over two pages, VI over three; the contents page never
    // stands in for an annexure.
    EXPECT_EQ(p[2] - p[1], 2);
    EXPECT_EQ(p[7] - p[6], 3);
    EXPECT_GT(p[1], 2);
}

TEST(ModelRfp, NoPageOfTheAnnexureBlockIsBlank) {
    auto reader = analysis::PageTextReader::open(OVN_MODEL_RFP_PDF);
    static const Regex word("[A-Za-z]{3,}", Regex::CaseSensitive);
    for (int n = 0; n < reader.page_count(); ++n) {
        EXPECT_TRUE(word.found_in(reader.page_text_or_empty(n))) << "page " << n + 1;
    }
}

}  // namespace
}  // namespace ovn::annexures

namespace ovn::annexures {
namespace {

// The undertakings carry what their fill and the declaration reflow read:
// the declaration's blanks between their labels, the LSK table's header and
// cells, the contact block's labels, the paragraph's first and last words.
TEST(ModelRfp, UndertakingsHoldTheLabelsTheirFillsRead) {
    testing::AnnexureRfp model = testing::AnnexureRfp::model();
    auto reader = analysis::PageTextReader::open(OVN_MODEL_RFP_PDF);
    for (int number : {8, 10}) {
        SCOPED_TRACE(number);
        const int n = model.annexure(number);
        pdfedit::EditSession& s = model.session();
        const pdfedit::PdfPage page = model.page(n);
        const std::pair<const char*, const char*> slots[] = {
            {"RFP Ref. No.", "dated"},
            {"dated", "as"},
            {"Owner/Partner/Director/ Proprietor of", "I/We"},
            {number == 8 ? "signed SLA(s) for" : "have applied for",
             number == 8 ? "number" : "number of"},
        };
        for (const auto& [start, stop] : slots) {
            const auto slot = pdfedit::measured_slot_between(s, page, start, std::string(stop));
            ASSERT_TRUE(slot) << start;
            EXPECT_GT(slot->x1 - slot->x0, 40) << start;
        }
        const pdfedit::LskTableGeometry table = pdfedit::lsk_table_geometry(s, page);
        EXPECT_EQ(table.table_cells.size(), 3u);
        EXPECT_EQ(table.existing_row_bands.size(), 3u);
        EXPECT_NEAR(table.row_step, 18, 0.5);
        for (const char* label :
             {"Signature of Bidder", "Name & Complete Address", "E-Mail Address", "Telephone No",
              "Mobile No"})
            EXPECT_NO_THROW(pdfedit::require_anchor_span(s, page, {label}, label)) << label;

        // The declaration paragraph as the reflow reads it from the plain text.
        const std::string text = reader.page_text_or_empty(n);
        static const Regex start("In\\s+response\\s+to\\s+the\\s+RFP");
        static const Regex end("I\\s*/\\s*We\\s+understand\\s+that");
        const auto a = start.search(text);
        ASSERT_TRUE(a);
        const auto b = end.search(text, a->end());
        ASSERT_TRUE(b);
        const std::string paragraph = text.substr(a->start(), b->start() - a->start());
        const std::string blank = "(?:[_.\\x{2026}\\x{00B7}-]{3,})";
        for (const std::string label :
             {"RFP\\s+Ref\\.\\s*No\\.\\s*", "\\bdated\\s*",
              "Owner\\s*/\\s*Partner\\s*/\\s*Director\\s*/\\s*Proprietor\\s+of\\s*"}) {
            EXPECT_TRUE(Regex("(" + label + ")" + blank).found_in(paragraph)) << label;
        }
    }
}

}  // namespace
}  // namespace ovn::annexures
