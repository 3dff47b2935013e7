#include <gtest/gtest.h>

#include <filesystem>

#include "analysis_fixtures.h"
#include "app/analysis/annexure_headings.h"
#include "app/common/atomic_file.h"
#include "tender_fixtures.h"

namespace ovn::analysis {
namespace {

namespace fs = std::filesystem;
using ovn::fixtures::RfpLayout;
using ovn::fixtures::RfpOptions;

fs::path write_rfp(const std::string& name, const RfpOptions& o, RfpLayout* layout) {
    const fs::path p = testing::temp_dir("headings") / name;
    write_file_atomically(p, ovn::fixtures::build_rfp(o, layout));
    return p;
}

RfpOptions basic(int general_pages) {
    RfpOptions o;
    o.cover = ovn::fixtures::cover_lines({"REQUEST FOR PROPOSAL", "LOK SEVA KENDRA", "AT - X"});
    o.general_pages = general_pages;
    return o;
}

// Every title maps to its own page, never to the contents page (index 1).
void expect_titles_at(PageTextReader& r, const RfpLayout& layout) {
    const auto pages = find_headings(r, ANNEXURE_TITLES);
    ASSERT_EQ(pages.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pages.at(ANNEXURE_TITLES[static_cast<size_t>(i)]),
                  layout.title_page[static_cast<size_t>(i)])
            << ANNEXURE_TITLES[static_cast<size_t>(i)];
}

TEST(AnnexureHeadings, ContentsPageNeverStandsInForTheAnnexure) {
    RfpLayout layout;
    const fs::path p = write_rfp("contents.pdf", basic(17), &layout);
    ASSERT_EQ(layout.title_page[0], 19);  // annexures from page 20 (index 19) on
    PageTextReader r = PageTextReader::open(p);
    expect_titles_at(r, layout);
}

TEST(AnnexureHeadings, SplitRunsAliasesSquashedTitlesAndFootTitle) {
    RfpLayout layout;
    PageTextReader r = PageTextReader::open(testing::fixture("tender/RFP_HARDA_HANDIA.pdf"));
    ovn::fixtures::rfp_pages(
        [] {
            RfpOptions o;
            o.alias_titles = o.squashed_titles = o.title_at_foot = true;
            return o;
        }(),
        &layout);
    expect_titles_at(r, layout);
    // II's title stands at the foot of a page; its form (LSK Name) is on the next.
    const int ii = layout.title_page[1];
    EXPECT_EQ(resolve_body_page(r, ii, ANNEXURE_BODY_ANCHORS.at(ANNEXURE_TITLES[1])), ii + 1);
    EXPECT_EQ(layout.body_page[1], ii + 1);
}

TEST(AnnexureHeadings, ResolveBodyPage) {
    RfpLayout layout;
    const fs::path p = write_rfp("body.pdf", basic(3), &layout);
    PageTextReader r = PageTextReader::open(p);
    const int iii = layout.title_page[2];
    const auto& net = ANNEXURE_BODY_ANCHORS.at(ANNEXURE_TITLES[2]);
    EXPECT_EQ(resolve_body_page(r, iii, net), iii);  // the title page holds the body
    // Anchors two pages on are found, three pages on are not.
    const int v = layout.title_page[4];
    const std::vector<std::string> know = {"KNOW ALL MEN"};
    EXPECT_EQ(resolve_body_page(r, v - 2, know), v);
    EXPECT_EQ(resolve_body_page(r, v - 3, know), v - 3);
    EXPECT_EQ(resolve_body_page(r, v - 1, know, 0), v - 1);
    EXPECT_EQ(resolve_body_page(r, -1, know), -1);
    EXPECT_EQ(resolve_body_page(r, iii, {}), iii);
    // Past the end of the file: the heading page stays.
    EXPECT_EQ(resolve_body_page(r, r.page_count() - 1, know), r.page_count() - 1);
}

TEST(AnnexureHeadings, TailPagesAfterAnnexureX) {
    RfpOptions o = basic(22);
    o.tail_pages = {ovn::fixtures::text_page({"NIT"}), ovn::fixtures::text_page({"NIT 2"}),
                    ovn::fixtures::text_page({"Corrigendum"}),
                    ovn::fixtures::text_page({"Schedule"})};
    RfpLayout layout;
    const fs::path p = write_rfp("combined40.pdf", o, &layout);
    ASSERT_EQ(layout.page_count, 40);
    ASSERT_EQ(layout.title_page[9], 35);
    EXPECT_EQ(combined_rfp_tail_pages(p), 4);
    // The same file without the Annexure X title has none.
    o.omit_annexure_x = true;
    o.contents_page = false;
    const fs::path no_x = write_rfp("no_x.pdf", o, nullptr);
    EXPECT_EQ(combined_rfp_tail_pages(no_x), 0);
    // A corrigendum after X that repeats its title: that later page wins.
    PageTextReader rep = PageTextReader::open(testing::fixture("tender/COMBINED_REPEATED_X.pdf"));
    EXPECT_EQ(find_headings(rep, {ANNEXURE_TITLES[9]}).at(ANNEXURE_TITLES[9]),
              rep.page_count() - 1);
    EXPECT_EQ(combined_rfp_tail_pages(rep), 0);
    EXPECT_EQ(combined_rfp_tail_pages(testing::fixture("tender/COMBINED_TENDER_60P.pdf")), 5);
}

TEST(AnnexureHeadings, LocateAnnexureRange) {
    RfpLayout layout;
    const fs::path p = write_rfp("range.pdf", basic(3), &layout);
    PageTextReader r = PageTextReader::open(p);
    const auto& ix_anchors = ANNEXURE_BODY_ANCHORS.at(ANNEXURE_TITLES[8]);
    auto ix = locate_annexure_range(r, ANNEXURE_TITLES[8], ANNEXURE_TITLES[9], ix_anchors);
    ASSERT_TRUE(ix);
    EXPECT_EQ(*ix, std::make_pair(layout.title_page[8], layout.title_page[9] - 1));
    // VI runs over two pages up to VII's title.
    auto vi = locate_annexure_range(r, ANNEXURE_TITLES[5], ANNEXURE_TITLES[6]);
    ASSERT_TRUE(vi);
    EXPECT_EQ(vi->second - vi->first, 1);
    // Without the next title found: a one-page range.
    RfpOptions o = basic(3);
    o.omit_annexure_x = true;
    o.contents_page = false;
    RfpLayout l2;
    PageTextReader r2 = PageTextReader::open(write_rfp("no_x_range.pdf", o, &l2));
    auto only = locate_annexure_range(r2, ANNEXURE_TITLES[8], ANNEXURE_TITLES[9], ix_anchors);
    ASSERT_TRUE(only);
    EXPECT_EQ(*only, std::make_pair(l2.title_page[8], l2.title_page[8]));
    // A title that is not there; a file that cannot be read.
    EXPECT_FALSE(locate_annexure_range(r2, ANNEXURE_TITLES[9]));
    PageTextReader bad = PageTextReader::open(testing::temp_dir("nofile") / "none.pdf");
    EXPECT_FALSE(locate_annexure_range(bad, ANNEXURE_TITLES[0]));
    EXPECT_EQ(find_headings(bad, ANNEXURE_TITLES).at(ANNEXURE_TITLES[0]), -1);
}

TEST(AnnexureHeadings, SquashedFormsMatchEitherWay) {
    // Titles whose spaces the extraction lost, and hyphenated numbering.
    const fs::path p = testing::temp_dir("squash") / "s.pdf";
    write_file_atomically(
        p, ovn::fixtures::build_pdf(
               {ovn::fixtures::text_page({"ANNEXUREIII:FINANCIALCAPACITYOFTHEBIDDER"}),
                ovn::fixtures::text_page({"ANNEXURE-IV : FINANCIAL BIDFORMAT"}),
                ovn::fixtures::text_page({"Annexure II: Details of LSK Bidder"})}));
    PageTextReader r = PageTextReader::open(p);
    const auto pages = find_headings(r, ANNEXURE_TITLES);
    EXPECT_EQ(pages.at(ANNEXURE_TITLES[2]), 0);
    EXPECT_EQ(pages.at(ANNEXURE_TITLES[3]), 1);
    EXPECT_EQ(pages.at(ANNEXURE_TITLES[1]), 2);
    EXPECT_EQ(pages.at(ANNEXURE_TITLES[0]), -1);
}

}  // namespace
}  // namespace ovn::analysis
