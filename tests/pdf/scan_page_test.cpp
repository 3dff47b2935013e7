/*
 * Tests the quick way to get an image of a scanned page, from the smallest step up. First come the
 * JPEG decoder, which can decode at eighths of the full size, and the reducers that bring samples
 * down to an exact size. Then ScannedPage and render_scanned_page are held against fresh decodes
 * and against the page as render_page draws it. Pages that are more than a plain scan, or that
 * would need enlarging, must give no value, which leaves them to the ordinary renderer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/pdf/document.h"
#include "app/pdf/jpeg.h"
#include "app/pdf/render.h"
#include "app/pdf/resample.h"
#include "app/pdf/scan_page.h"
#include "fixture_doc.h"
#include "scan_fixtures.h"

namespace ovn::pdf {
namespace {

using namespace ovn::fixtures;

// Encodes generated samples of n components per pixel. The view handed to the encoder points into
// s, so s has to live until the call returns; its rows are w * n bytes with no padding.
std::string jpeg_of(int w, int h, int n, unsigned seed, int quality = 90) {
    const std::string s = scan_samples(w, h, n, seed, ScanLook::Document);
    return encode_jpeg({reinterpret_cast<const unsigned char*>(s.data()), w, h, n,
                        static_cast<std::ptrdiff_t>(w) * n},
                       quality);
}

TEST(JpegDecode, PicksTheSmallestEighthThatCoversTheSize) {
    const std::string jpeg = jpeg_of(800, 600, 3, 1);
    struct Case {
        int min_w, min_h, w, h;
    };
    // One eighth of 800 x 600 is 100 x 75. A request for 300 x 200 needs three eighths, 300 x 225,
    // since two give only 200 x 150; one more pixel of width moves it to four. For 700 x 10 the
    // width decides, giving seven eighths. A request beyond the full size gets the full size,
    // never an enlargement.
    for (const Case& c : {Case{300, 200, 300, 225}, Case{301, 200, 400, 300}, Case{100, 75, 100, 75},
                          Case{800, 600, 800, 600}, Case{700, 10, 700, 525},
                          Case{2000, 2000, 800, 600}}) {
        const auto d = decode_jpeg_scaled(jpeg, c.min_w, c.min_h);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->width, c.w) << c.min_w << "x" << c.min_h;
        EXPECT_EQ(d->height, c.h);
        EXPECT_EQ(d->components, 3);
        EXPECT_EQ(d->samples.size(), static_cast<size_t>(c.w) * c.h * 3);
    }
    const auto grey = decode_jpeg_scaled(jpeg_of(80, 60, 1, 2), 80, 60);
    ASSERT_TRUE(grey.has_value());
    EXPECT_EQ(grey->components, 1);
}

TEST(JpegDecode, DamagedCmykAndNonJpegDataGiveNothing) {
    std::string jpeg = jpeg_of(200, 150, 3, 3);
    EXPECT_FALSE(decode_jpeg_scaled(jpeg.substr(0, jpeg.size() / 2), 200, 150).has_value());
    // Four components are refused even though the data is intact, so callers only have to handle
    // grey and RGB.
    EXPECT_FALSE(decode_jpeg_scaled(jpeg_of(40, 30, 4, 4), 40, 30).has_value());
    EXPECT_FALSE(decode_jpeg_scaled("not a jpeg", 1, 1).has_value());
    EXPECT_FALSE(decode_jpeg_scaled("", 1, 1).has_value());
    // Starts well past the beginning of the data so that the headers are likely to survive and the
    // decoder gets as far as the picture data. The JPEG must be at least 900 bytes long for these
    // writes.
    for (size_t i = 700; i < 900; ++i)
        jpeg[i] = static_cast<char>(jpeg[i] ^ 0x55);
    // Corrupt entropy data is either refused or decoded; it never crashes.
    (void)decode_jpeg_scaled(jpeg, 200, 150);
}

TEST(AreaAverage, WeightsEachSourcePixelByTheShareItCovers) {
    const unsigned char row[] = {0, 90, 180};
    // Each target pixel covers one and a half source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 +
    // 180) / 1.5 = 150.
    EXPECT_EQ(area_average(row, 3, 1, 3, 1, 2, 1), (SampleBuffer{30, 150}));
    const unsigned char square[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};  // 2x2 RGB
    // Channels are averaged apart from each other: the first is (10 + 40 + 70 + 100) / 4 = 55.
    EXPECT_EQ(area_average(square, 2, 2, 6, 3, 1, 1), (SampleBuffer{55, 65, 75}));
    // 97 x 61 does not divide evenly into 40 x 25, so the shares are fractions; if they did not
    // add up to one after rounding, a flat area would change its value.
    std::vector<unsigned char> flat(97 * 61 * 3, 123);
    for (unsigned char v : area_average(flat.data(), 97, 61, 97 * 3, 3, 40, 25))
        ASSERT_EQ(v, 123);
    // Same size: a copy; rows may be padded.
    const unsigned char padded[] = {1, 2, 0xFF, 3, 4, 0xFF};
    // The stride is 3 while a row uses 2 bytes; a 255 in the result would mean that padding was
    // read.
    EXPECT_EQ(area_average(padded, 2, 2, 3, 1, 2, 2), (SampleBuffer{1, 2, 3, 4}));
}

TEST(ReduceImage, EveryFilterKeepsFlatAreasAndTheMeanAndDoesNotShift) {
    for (ReduceFilter f : {ReduceFilter::Box, ReduceFilter::Triangle, ReduceFilter::Mitchell}) {
        SCOPED_TRACE(static_cast<int>(f));
        std::vector<unsigned char> flat(97 * 61 * 3, 200);
        for (unsigned char v : reduce_image(flat.data(), 97, 61, 97 * 3, 3, 40, 25, f))
            ASSERT_EQ(v, 200);
        // A vertical edge in the middle stays in the middle, symmetric.
        std::vector<unsigned char> edge(100 * 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 100; ++x)
                edge[static_cast<size_t>(y * 100 + x)] = x < 50 ? 0 : 255;
        // Pixels x and 29 - x mirror each other about the edge, so their values must add up to
        // 255. A shift by part of a pixel would make both lighter or both darker and break the
        // sum.
        const auto out = reduce_image(edge.data(), 100, 10, 100, 1, 30, 3, f);
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(out[static_cast<size_t>(x)] + out[static_cast<size_t>(29 - x)], 255) << x;
        // The outermost pixels lie far from the edge, so the filter must leave them pure black and
        // white, without ringing.
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[29], 255);
    }
}

// Gives the mean absolute difference per byte, from 0 to 255. The byte count comes from a alone,
// so b must have the same size and layout; the caller asserts equal width and height first.
double mean_difference(fz_context* ctx, fz_pixmap* a, fz_pixmap* b) {
    const size_t n = static_cast<size_t>(fz_pixmap_stride(ctx, a)) *
                     static_cast<size_t>(fz_pixmap_height(ctx, a));
    const unsigned char* sa = fz_pixmap_samples(ctx, a);
    const unsigned char* sb = fz_pixmap_samples(ctx, b);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(static_cast<int>(sa[i]) - static_cast<int>(sb[i]));
    return sum / static_cast<double>(n);
}

TEST(ReduceImage, VectorAndPlainLoopsGiveTheSameBytes) {
    // Noise, to reach every rounding; sizes odd and even, ratios near 1 and
    // far, rows padded.
    struct Case {
        int sw, sh, dw, dh, n;
    };
    // The fixed seed makes the noise the same on each run. It is not reset between cases, so they
    // get different noise; the unsigned product wraps, which is well defined.
    unsigned v = 12345;
    for (const Case& c : {Case{2170, 40, 2067, 37, 3}, Case{333, 217, 332, 216, 3}, Case{97, 61, 40, 25, 3},
                          Case{801, 33, 17, 5, 3}, Case{64, 64, 63, 1, 3}, Case{5, 5, 1, 1, 3},
                          Case{611, 47, 500, 39, 1}, Case{90, 40, 31, 13, 4}, Case{7, 9, 7, 9, 3}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + "->" + std::to_string(c.dw) +
                     "x" + std::to_string(c.dh) + "/" + std::to_string(c.n));
        // Five extra bytes per row. They are filled with noise as well, so a vector loop that read
        // past the end of a row would give other bytes than the plain one.
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(c.sw) * c.n + 5;
        std::vector<unsigned char> src(static_cast<size_t>(stride) * static_cast<size_t>(c.sh));
        for (unsigned char& b : src) {
            v = v * 1103515245u + 12345u;
            // Takes bits 23 to 30, because the low bits of such a generator repeat after a short
            // period.
            b = static_cast<unsigned char>(v >> 23);
        }
        for (ReduceFilter f : {ReduceFilter::Mitchell, ReduceFilter::Triangle, ReduceFilter::Box}) {
            detail::reduce_may_use_simd = true;
            const SampleBuffer fast = reduce_image(src.data(), c.sw, c.sh, stride, c.n, c.dw, c.dh, f);
            detail::reduce_may_use_simd = false;
            const SampleBuffer plain = reduce_image(src.data(), c.sw, c.sh, stride, c.n, c.dw, c.dh, f);
            // The switch is global. It goes back on before the assertion, since a failed ASSERT
            // leaves the test at once and would otherwise keep it off for later tests.
            detail::reduce_may_use_simd = true;
            ASSERT_EQ(fast, plain) << static_cast<int>(f);
        }
    }
}

TEST(ScannedPage, EveryZoomOfOnePageGivesTheBytesOfItsOwnDecode) {
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        ScanLayout s;
        s.pages = 1;
        // 144 points at 300 dpi make a picture of 600 x 600 pixels, so one eighth is 75. At 250,
        // 240 and 230 dpi the page needs 500, 480 and 460 pixels, which seven eighths (525) cover;
        // 220 dpi needs 440 and gets by with six (450).
        s.page_width = 144;
        s.page_height = 144;
        s.dpi = 300;
        s.components = components;
        Document doc = Document::open_memory(scanned_document(s));
        Page page = doc.load_page(0);
        // The ladder's order and others: shared eighths, back and forth, the
        // full size (no reduction) and one the picture cannot give.
        const std::vector<float> dpis = {250, 240, 230, 220, 160, 250, 300, 180, 96, 301};
        std::vector<std::optional<std::string>> fresh;
        for (float dpi : dpis) {
            // A new scratch for each zoom, so no result can lean on an earlier decode. The encoded
            // bytes are kept rather than the samples because the scratch ends with this turn of
            // the loop.
            ScanScratch scratch;
            const auto one = scanned_page_samples(page, dpi / 72.0f, scratch);
            fresh.push_back(one ? std::optional(encode_jpeg(*one, 90)) : std::nullopt);
        }
        ASSERT_FALSE(fresh.back().has_value());  // 301 dpi would need enlarging
        // Now one scratch and one ScannedPage serve the whole list. The scratch is declared first
        // and so outlives the scan that was given it.
        ScanScratch scratch;
        std::optional<ScannedPage> scan = ScannedPage::find(page, scratch);
        ASSERT_TRUE(scan.has_value());
        for (size_t i = 0; i < dpis.size(); ++i) {
            const auto again = scan->samples(dpis[i] / 72.0f);
            // Refusals must agree as well: 301 dpi gives nothing here too, even after the full
            // size was decoded.
            ASSERT_EQ(again.has_value(), fresh[i].has_value()) << dpis[i];
            if (again) {
                EXPECT_EQ(encode_jpeg(*again, 90), *fresh[i]) << dpis[i];
            }
        }
    }
}

TEST(ScannedPage, RenderedFromItsJpegLikeTheDrawnPage) {
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        ScanLayout s;
        s.pages = 2;
        s.page_width = 200;
        s.page_height = 300;
        s.dpi = 300;
        s.components = components;
        s.photo_every = 2;
        s.text_layer = true;  // invisible OCR text does not count as a mark
        Document doc = Document::open_memory(scanned_document(s));
        for (int page = 0; page < 2; ++page) {
            // 299 is just below the scan's own 300 dpi, the smallest of these reductions, and 97
            // the largest.
            for (float dpi : {250.0f, 160.0f, 97.0f, 299.0f}) {
                Page p = doc.load_page(page);
                auto fast = render_scanned_page(p, dpi / 72.0f);
                ASSERT_TRUE(fast.has_value()) << dpi;
                PixmapPtr drawn = render_page(p, dpi / 72.0f);
                fz_context* ctx = doc.ctx();
                ASSERT_EQ(fz_pixmap_width(ctx, fast->get()), fz_pixmap_width(ctx, drawn.get()));
                ASSERT_EQ(fz_pixmap_height(ctx, fast->get()), fz_pixmap_height(ctx, drawn.get()));
                // Grey scans must come out with three components too, so that the bytes line up
                // with those of the drawn page.
                EXPECT_EQ(fz_pixmap_components(ctx, fast->get()), 3);
                // Two good filters differ on the grain of a photo, not more:
                // a shifted or flipped picture would differ by tens.
                EXPECT_LT(mean_difference(ctx, fast->get(), drawn.get()), 5.0) << dpi;
            }
        }
    }
}

TEST(ScannedPage, OtherPagesAreLeftToTheRenderer) {
    // Text, a logo, a rotated page, an A3 page, an annotation.
    Document mixed = Document::open_memory(mixed_pages_document());
    // Page 1 is left out because it is the plain scan, which is tested below.
    for (int page : {0, 2, 3, 4})
        EXPECT_FALSE(render_scanned_page(mixed.load_page(page), 1.0f).has_value()) << page;
    // The 100 dpi scan of page 2 drawn at 250 dpi would need enlarging.
    EXPECT_FALSE(render_scanned_page(mixed.load_page(1), 250 / 72.0f).has_value());
    // 90 dpi is below the scan's 100, so the picture only has to shrink.
    EXPECT_TRUE(render_scanned_page(mixed.load_page(1), 90 / 72.0f).has_value());
    // A scan with visible text over it, and a scan not covering its page.
    FixtureDoc doc;
    Font& helv = doc.standard_font(StandardFont::Helvetica);
    // At the zoom of 0.3 used below, an A4 page is about 179 x 253 pixels, fewer than the
    // picture's 300 x 300. A refusal therefore cannot come from a need to enlarge, only from what
    // the page holds.
    const std::string img = doc.jpeg_image(300, 300, 3, scan_samples(300, 300, 3, 9, ScanLook::Photo), 85);
    doc.add_page(Content().image(img, 0, 0, 595.276, 841.89).text(helv, 10, 50, 50, "Stamp"));
    doc.add_page(Content().image(img, 10, 10, 500, 800));
    // The picture is placed as on the first page, but the clip lets only a 100 x 100 corner of it
    // show.
    doc.add_page(Content().raw("q 0 0 100 100 re W n").image(img, 0, 0, 595.276, 841.89).raw("Q"));
    Document other = Document::open_memory(doc.bytes());
    for (int page = 0; page < 3; ++page)
        EXPECT_FALSE(render_scanned_page(other.load_page(page), 0.3f).has_value()) << page;
}

}  // namespace
}  // namespace ovn::pdf
