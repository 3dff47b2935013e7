/*
 * Checks collect_pdfs() on a small tree: the extension and the skipped folder name match in any
 * letter case, nested folders are searched, and a missing folder gives an empty list.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "analysis_fixtures.h"
#include "app/analysis/collect_pdfs.h"

namespace ovn::analysis {
namespace {

namespace fs = std::filesystem;

TEST(CollectPdfs, RecursiveSortedSkippingFinalOutput) {
    const fs::path d = testing::temp_dir("collect");
    for (const char* f :
         {"b.pdf", "A.PDF", "sub/c.Pdf", "sub/deeper/d.pdf", "notes.txt", "x.pdf.bak",
          "final_output/out.pdf", "sub/Final_Output/old.pdf", "FINAL_OUTPUTS/kept.pdf"}) {
        fs::create_directories((d / f).parent_path());
        std::ofstream(d / f) << "x";
    }
    // Upper-case letters sort before lower-case ones, so FINAL_OUTPUTS precedes b.pdf. It is kept
    // because the skipped name must match whole.
    const std::vector<fs::path> expected = {d / "A.PDF", d / "FINAL_OUTPUTS/kept.pdf", d / "b.pdf",
                                            d / "sub/c.Pdf", d / "sub/deeper/d.pdf"};
    EXPECT_EQ(collect_pdfs(d), expected);
    EXPECT_TRUE(collect_pdfs(d / "missing").empty());
}

}  // namespace
}  // namespace ovn::analysis
