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
