/*
 * Checks the steps that keep a finished bid PDF under its size limit: choosing a resolution,
 * rendering pages to JPEG, choosing compression stages and verifying the flattened file. The
 * resolution rules are plain arithmetic on page size and a pixel cap, and the rendering test then
 * shows the same numbers on a real page. Compression is tested only as a choice of stages from the
 * incoming size and the target. Verification is run on small PDFs built for one defect each, and
 * the exact message is compared because it tells the user which page failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/assembly/size_control.h"
#include "app/assembly/size_control_p.h"
#include "app/pdf/image_pages.h"
#include "app/pdf/jpeg.h"
#include "app/common/atomic_file.h"
#include "app/pdf/save.h"
#include "fixture_doc.h"
#include "scan_fixtures.h"
#include "size_fixtures.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace detail;

// Page sizes in points, 72 to the inch.
constexpr double A4W = 595.276, A4H = 841.89, A3W = 841.89, A3H = 1190.55;
// A sheet of 5000 by 3500 mm, about 14173 by 9921 points.
constexpr double POSTER_W = 5000 / 25.4 * 72, POSTER_H = 3500 / 25.4 * 72;

TEST(SizeControl, MegabytesHaveTwoDecimalsAndNonNumbersCountAsZero) {
    struct Case {
        double bytes;
        const char* text;
    };
    // A megabyte is 1,000,000 bytes here and the second decimal is rounded: 4,000 bytes give 0.00
    // and 6,000 give 0.01. One byte below the target of 27,800,000 still reads 27.80, so the text
    // cannot show which side of the limit a file is on.
    for (const Case& c : {Case{0, "0.00"}, Case{20'000'000, "20.00"}, Case{27'800'000, "27.80"},
                          Case{1'234'567, "1.23"}, Case{27'799'999, "27.80"}, Case{4'000, "0.00"},
                          Case{6'000, "0.01"}, Case{123'456'789'012, "123456.79"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "0.00"},
                          Case{std::numeric_limits<double>::infinity(), "0.00"}}) {
        EXPECT_EQ(mb(c.bytes), c.text) << c.bytes;
    }
}

TEST(SizeControl, LowMemoryModeIsOnUnlessTheVariableSaysOtherwise) {
    struct Case {
        const char* value;
        bool on;
    };
    // An unset variable means on, but one that is set to nothing means off. Otherwise only a 1
    // counts, with blanks around it ignored, so 11 and 1 1 are off.
    for (const Case& c : {Case{nullptr, true}, Case{"1", true}, Case{" 1\t", true}, Case{"0", false},
                          Case{"", false}, Case{"yes", false}, Case{"11", false}, Case{"1 1", false}}) {
        EXPECT_EQ(low_ram_mode_from(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

TEST(SizeControl, ConstantsAndLadders) {
    EXPECT_EQ(FINAL_PDF_TARGET_BYTES, 27'800'000);
    // The cap depends on the pointer size, so this holds for a 32-bit and a 64-bit build alike.
    EXPECT_EQ(MAX_RENDER_PIXELS, sizeof(void*) == 4 ? 11'500'000 : 22'000'000);
    const std::vector<FlattenProfile> low = {{250, 96}, {240, 95}, {230, 94}, {220, 93},
                                             {210, 92}, {200, 91}, {190, 90}, {180, 88},
                                             {170, 86}, {160, 84}};
    EXPECT_EQ(flatten_profiles(true), low);
    // Outside low-memory mode three finer profiles come first and the rest is the same list. Each
    // pair is a resolution and a JPEG quality, from best to smallest.
    std::vector<FlattenProfile> full = {{300, 97}, {280, 96}, {260, 96}};
    full.insert(full.end(), low.begin(), low.end());
    EXPECT_EQ(flatten_profiles(false), full);
    // The entries are read by index below, up to 9, so a shorter ladder has to stop the test here.
    ASSERT_EQ(COMPRESSION_LADDER.size(), 10u);
    EXPECT_EQ(COMPRESSION_LADDER[0].tag, "hq240");
    EXPECT_EQ(COMPRESSION_LADDER[0].threshold_dpi, 280);
    EXPECT_EQ(COMPRESSION_LADDER[5].tag, "hq160");
    EXPECT_EQ(COMPRESSION_LADDER[5].quality, 85);
    EXPECT_EQ(COMPRESSION_LADDER[9].tag, "hq120");
    EXPECT_EQ(COMPRESSION_LADDER[9].threshold_dpi, 155);
    EXPECT_EQ(COMPRESSION_LADDER[9].target_dpi, 120);
    EXPECT_EQ(COMPRESSION_LADDER[9].quality, 77);
}

TEST(SizeControl, SafeResolutionKeepsPagesUnderThePixelCap) {
    constexpr long long CAP32 = 11'500'000, CAP64 = 22'000'000;
    struct Case {
        double w, h;
        int dpi;
        long long cap;
        int expected;
    };
    // The pixels are width times height in points times (dpi / 72) squared, and the result is
    // rounded down. For A3 under the smaller cap, 72 times the root of 11,500,000 / 1,002,312 is
    // 243.9, which gives 243. A request that already fits is returned unchanged and never raised.
    for (const Case& c : {
             Case{A4W, A4H, 300, CAP32, 300},  // 8.7 million pixels
             Case{A4W, A4H, 250, CAP32, 250},
             Case{A4W, A4H, 400, CAP32, 344},  // the cap allows 344 dpi on A4
             Case{A3W, A3H, 300, CAP32, 243},  // 17.4 million pixels
             Case{A3W, A3H, 300, CAP64, 300},
             Case{A3W, A3H, 160, CAP32, 160},
             Case{0, A4H, 250, CAP32, 250},    // no area: the requested dpi
             Case{A4W, -5, 250, CAP32, 250},
         }) {
        EXPECT_EQ(page_safe_dpi(c.w, c.h, c.dpi, c.cap), c.expected) << c.w << "x" << c.h << "@" << c.dpi;
    }
    // A poster-size scan goes below 96 dpi rather than over the cap.
    for (long long cap : {CAP32, CAP64}) {
        // This gives 20 dpi for the smaller cap and 28 for the larger. The last two checks pin it
        // from both sides: d fits under the cap and d + 1 no longer does.
        const int d = page_safe_dpi(POSTER_W, POSTER_H, 250, cap);
        EXPECT_LT(d, 96);
        EXPECT_GE(d, 1);
        EXPECT_LE(POSTER_W * POSTER_H * (d / 72.0) * (d / 72.0), static_cast<double>(cap));
        EXPECT_GT(POSTER_W * POSTER_H * ((d + 1) / 72.0) * ((d + 1) / 72.0), static_cast<double>(cap));
    }
    // The arithmetic would round down to 0 here, and a page cannot be rendered at 0 dpi, so 1 is
    // the lowest answer.
    EXPECT_EQ(page_safe_dpi(1e9, 1e9, 250, CAP32), 1);
}

TEST(SizeControl, RetryResolutionsNeverExceedTheSafeStart) {
    struct Case {
        int start;
        std::vector<int> list;
    };
    // The start comes first, followed by those steps from 235 down to 100, 15 apart, that lie
    // below it. A start equal to a step is not repeated, and one of 100 or less is the only
    // attempt, so no retry ever asks for more pixels than the start.
    for (const Case& c : {
             Case{250, {250, 235, 220, 205, 190, 175, 160, 145, 130, 115, 100}},
             Case{300, {300, 235, 220, 205, 190, 175, 160, 145, 130, 115, 100}},
             Case{243, {243, 235, 220, 205, 190, 175, 160, 145, 130, 115, 100}},
             Case{235, {235, 220, 205, 190, 175, 160, 145, 130, 115, 100}},
             Case{160, {160, 145, 130, 115, 100}},
             Case{110, {110, 100}},
             Case{100, {100}},
             Case{97, {97}},
             Case{96, {96}},
             Case{28, {28}},
         }) {
        EXPECT_EQ(render_retry_dpis(c.start), c.list) << c.start;
    }
}

TEST(SizeControl, CompressionStagesStartNearTheNeededReduction) {
    constexpr long long T = 1'000'000;
    struct Case {
        long long incoming;
        std::vector<std::string> tags;
    };
    // The ratio of incoming size to target picks the first stage, two neighbours follow, and hq120
    // always closes the list as the strongest. Each limit belongs to the milder side: 1.2 times
    // the target starts at hq240, one byte more at hq220. A file of 30 MB is 1.08 times the real
    // target of 27.8 MB, and one of 100 MB about 3.6 times.
    for (const Case& c : {
             Case{1'080'000, {"hq240", "hq220", "hq200", "hq120"}},  // a 30 MB file
             Case{1'200'000, {"hq240", "hq220", "hq200", "hq120"}},
             Case{1'200'001, {"hq220", "hq200", "hq180", "hq120"}},
             Case{1'450'000, {"hq220", "hq200", "hq180", "hq120"}},
             Case{1'800'000, {"hq200", "hq180", "hq170", "hq120"}},
             Case{2'300'000, {"hq180", "hq170", "hq160", "hq120"}},
             Case{2'300'001, {"hq160", "hq150", "hq140", "hq120"}},
             Case{3'000'000, {"hq160", "hq150", "hq140", "hq120"}},
             Case{3'600'000, {"hq150", "hq140", "hq130", "hq120"}},  // a 100 MB file
         }) {
        std::vector<std::string> tags;
        for (const CompressionRung& r : compression_stages(c.incoming, T))
            tags.emplace_back(r.tag);
        EXPECT_EQ(tags, c.tags) << c.incoming;
    }
}

// An image-only PDF of `pages` pages made the way flattening makes them.
std::string image_only(int pages) {
    fz_context* ctx = pdf::context();
    auto doc = pdf::own<pdf::PdfDocumentPtr>(
        ctx, pdf::call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
    const std::string samples = fixtures::scan_samples(60, 80, 3, 1, fixtures::ScanLook::Document);
    // The fourth number is the length of a row in bytes, 60 pixels of 3 components. The view only
    // points into samples, which has to live until the encoding is done.
    const std::string jpeg = pdf::encode_jpeg(
        {reinterpret_cast<const unsigned char*>(samples.data()), 60, 80, 3, 180}, 80);
    for (int i = 0; i < pages; ++i)
        pdf::append_picture_page(ctx, doc.get(), {jpeg, 60, 80, 3}, 60, 80);
    const fs::path p = temp_dir("image-only") / "x.pdf";
    pdf::save_pdf(ctx, doc.get(), p, {4, true, true, true, false});
    // Returns the bytes and not the path, so each test can store them under its own name.
    return read_whole_file(p);
}

TEST(SizeControl, VerificationTellsWhatIsWrong) {
    const fs::path dir = temp_dir("verify");
    const fs::path three = write_bytes(dir / "three.pdf", image_only(3));
    EXPECT_EQ(validate_image_only_pdf(three, 3), std::make_pair(true, std::string()));
    // A 3-page source whose candidate came out with 2 pages.
    const fs::path two = write_bytes(dir / "two.pdf", image_only(2));
    // The message gives the count found first and the expected one second.
    EXPECT_EQ(validate_image_only_pdf(two, 3).second,
              "Page count changed during flattening (2 != 3).");
    EXPECT_EQ(validate_image_only_pdf(write_fixture(dir / "mixed.pdf", "scan/MIXED_PAGES.pdf"), 5)
                  .second,
              "Page 1 still contains selectable text after flattening.");
    // Invisible text over a scan (an OCR layer) is text too.
    fixtures::ScanLayout layout;
    layout.pages = 2;
    layout.dpi = 20;
    layout.text_layer = true;
    // The scan itself is a proper page image, so only the hidden text makes this file fail.
    EXPECT_EQ(validate_image_only_pdf(write_bytes(dir / "ocr.pdf", fixtures::scanned_document(layout)), 2)
                  .second,
              "Page 1 still contains selectable text after flattening.");
    // The expected count of 0 matches, and the file is refused all the same: an empty PDF is never
    // a valid result.
    EXPECT_EQ(validate_image_only_pdf(write_fixture(dir / "empty.pdf", "scan/EMPTY.pdf"), 0).second,
              "Flattened PDF has no pages.");
    const auto junk = validate_image_only_pdf(write_bytes(dir / "junk.pdf", "not a pdf at all"), 1);
    EXPECT_FALSE(junk.first);
    // Only the start is compared, since the reason that follows is not fixed. A file that cannot
    // be opened is reported through the result and does not throw.
    EXPECT_EQ(junk.second.rfind("Flattened PDF verification failed: ", 0), 0u) << junk.second;
    const auto missing = validate_image_only_pdf(dir / "absent.pdf", 1);
    EXPECT_EQ(missing.second.rfind("Flattened PDF verification failed: ", 0), 0u);
}

TEST(SizeControl, PagesWithoutAnImageAreNamedAfterTextIsCheckedEverywhere) {
    const fs::path dir = temp_dir("verify-image");
    {
        fixtures::FixtureDoc doc;
        doc.add_page(fixtures::Content());
        // A drawn rectangle is visible but is not an image, so page 2 would fail too. The first
        // page at fault is the one named.
        doc.add_page(fixtures::Content().fill_rect(10, 10, 20, 20, 0.5));
        EXPECT_EQ(validate_image_only_pdf(write_bytes(dir / "x.pdf", doc.bytes()), 2).second,
                  "Page 1 does not contain a rendered page image.");
    }
    {
        // Page 1 lacks an image, page 2 has text: the text is reported.
        fixtures::FixtureDoc doc;
        fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
        doc.add_page(fixtures::Content());
        doc.add_page(fixtures::Content().text(helv, 12, 50, 50, "Signed"));
        // If each page were checked for both things in turn, page 1 would be reported first for
        // its missing image.
        EXPECT_EQ(validate_image_only_pdf(write_bytes(dir / "y.pdf", doc.bytes()), 2).second,
                  "Page 2 still contains selectable text after flattening.");
    }
}

TEST(SizeControl, RenderedPageUsesTheCappedResolutionAndClampedQuality) {
    const fs::path dir = temp_dir("render");
    fixtures::ScanLayout a3;
    a3.pages = 1;
    a3.page_width = A3W;
    a3.page_height = A3H;
    a3.dpi = 30;
    pdf::Document doc = pdf::Document::open(write_bytes(dir / "a3.pdf", fixtures::scanned_document(a3)));
    SizeOptions o;
    // Set by hand so that the result is the same on every build. Under the larger cap of
    // 22,000,000 this A3 page would stay at 300 dpi.
    o.max_render_pixels = 11'500'000;
    o.low_ram = false;
    const PageJpeg p = render_page_jpeg_memory_safe(doc.load_page(0), 300, 97, o);
    // The page's size sets the limit and not the 30 dpi of the scan on it. At 243 dpi it has about
    // 2841 by 4018 pixels, 11.4 million in all; the quality asked for, 97, is held at 94.
    EXPECT_EQ(p.dpi, 243);
    EXPECT_EQ(p.quality, 94);
    EXPECT_NEAR(p.width, A3W * 243 / 72, 1.0);
    EXPECT_NEAR(p.height, A3H * 243 / 72, 1.0);
    // The size in points is passed on unchanged by the cap, so the flattened page keeps its
    // dimensions whatever the resolution.
    EXPECT_FLOAT_EQ(p.page_width, static_cast<float>(A3W));
    EXPECT_LE(static_cast<long long>(p.width) * p.height, o.max_render_pixels);

    // Uncapped: the requested resolution and quality, the same bytes in
    // low-memory mode.
    const PageJpeg full = render_page_jpeg_memory_safe(doc.load_page(0), 160, 84, o);
    EXPECT_EQ(full.dpi, 160);
    EXPECT_EQ(full.quality, 84);
    o.low_ram = true;
    // Low-memory mode may change how the page is rendered but not what comes out, so the JPEG data
    // has to be identical.
    EXPECT_EQ(render_page_jpeg_memory_safe(doc.load_page(0), 160, 84, o).jpeg, full.jpeg);
}

}  // namespace
}  // namespace ovn::assembly
