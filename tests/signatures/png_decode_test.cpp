/*
 * Builds small pictures in memory, has the fixture writer turn them into PNG bytes, and checks
 * what png_decode_bytes makes of them. The accepted files must give back width, height, packed RGB
 * and a separate alpha plane; the refused ones must throw PngError, some with an exact text. The
 * last test goes through png_decode, which takes a path instead of bytes. Near-white pixels lose
 * their alpha in the decoder, so the round-trip test uses colours that stay clear of that rule.
 */
#include "app/signatures/png_decode.h"

#include <gtest/gtest.h>

#include <chrono>

#include "raster_writer.h"
#include "signature_files.h"

namespace ovn::signatures {
namespace {

using fixtures::PngOptions;
using fixtures::Raster;

// Colours far from white in every channel, so no pixel is knocked out.
Raster inked(int w = 29, int h = 17) {
    Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = r.at(x, y);
            // The remainder keeps each colour channel at 199 or less. Alpha runs from 40 to 84 at
            // the default size and so is never 255, which makes a decoder that ignores alpha show
            // up.
            p[0] = static_cast<std::uint8_t>((x * 37 + y * 11) % 200);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 53) % 200);
            p[2] = static_cast<std::uint8_t>((x * y) % 200);
            p[3] = static_cast<std::uint8_t>(40 + (x + y) % 200);
        }
    return r;
}

std::uint8_t grey(const std::uint8_t* p) {
    // The weights add up to 1000 and the added 500 rounds to the nearest whole number. For (37, 5,
    // 0) the sum is 13998, and 14498 / 1000 gives 14.
    return static_cast<std::uint8_t>((p[0] * 299 + p[1] * 587 + p[2] * 114 + 500) / 1000);
}

TEST(PngDecode, EveryFilterAndColourTypeGivesThePixels) {
    const Raster r = inked();
    for (int color : {0, 2, 4, 6}) {
        for (int filter : {0, 1, 2, 3, 4, -1}) {
            SCOPED_TRACE("colour type " + std::to_string(color) + " filter " +
                         std::to_string(filter));
            const DecodedImage d = png_decode_bytes(fixtures::png_file(r, {color, 8, false, filter}));
            // The sizes are asserted before the pixel loop because a short plane would otherwise
            // be read past its end.
            ASSERT_EQ(d.width, r.width);
            ASSERT_EQ(d.height, r.height);
            ASSERT_EQ(d.rgb.size(), size_t(r.width * r.height * 3));
            ASSERT_EQ(d.alpha.size(), size_t(r.width * r.height));
            for (int y = 0; y < r.height; ++y) {
                for (int x = 0; x < r.width; ++x) {
                    const std::uint8_t* p = r.at(x, y);
                    const size_t k = size_t(y * r.width + x);
                    // PNG types 2 and 6 carry RGB, types 4 and 6 carry alpha. Pixel (1, 0) is (37,
                    // 5, 0, 41), so type 4 must give red 14 and alpha 41, while type 2 must give
                    // red 37 and alpha 255.
                    const bool colour = color == 2 || color == 6;
                    const std::uint8_t want_r = colour ? p[0] : grey(p);
                    const std::uint8_t want_b = colour ? p[2] : grey(p);
                    const std::uint8_t want_a = (color == 4 || color == 6) ? p[3] : 255;
                    ASSERT_EQ(d.rgb[k * 3], want_r) << x << "," << y;
                    ASSERT_EQ(d.rgb[k * 3 + 2], want_b) << x << "," << y;
                    ASSERT_EQ(d.alpha[k], want_a) << x << "," << y;
                }
            }
        }
    }
}

TEST(PngDecode, NearWhiteBecomesTransparentWhateverItsAlpha) {
    struct Case {
        std::uint8_t r, g, b, a;
        std::uint8_t want_alpha;
    };
    const Case cases[] = {
        {250, 250, 250, 255, 0},  // all three at or above 248
        {248, 255, 249, 90, 0},
        {242, 243, 241, 255, 0},  // light and nearly grey
        {240, 245, 243, 255, 0},  // spread of exactly 5
        {240, 246, 243, 255, 255},  // spread of 6
        {236, 240, 250, 255, 255},  // smallest channel under 240
        {247, 255, 255, 200, 200},  // 247 is under 248 and the spread is 8
        {0, 0, 0, 255, 255},
    };
    // One pixel per case in a single row, so the case number is also the pixel number in the
    // decoded planes.
    Raster r(static_cast<int>(std::size(cases)), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::uint8_t* p = r.at(static_cast<int>(i), 0);
        p[0] = cases[i].r;
        p[1] = cases[i].g;
        p[2] = cases[i].b;
        p[3] = cases[i].a;
    }
    // The case that keeps alpha 200 needs the writer's default options to store alpha.
    const DecodedImage d = png_decode_bytes(fixtures::png_file(r));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.alpha[i], cases[i].want_alpha);
        // The colour is kept as it was.
        EXPECT_EQ(d.rgb[i * 3], cases[i].r);
        EXPECT_EQ(d.rgb[i * 3 + 1], cases[i].g);
    }
}

TEST(PngDecode, FilesItDoesNotReadFailWithTheirTexts) {
    const Raster r = inked(8, 8);
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;  // null: any PngError
    };
    const Case cases[] = {
        {"a PDF renamed", "%PDF-1.7\n%\xe2\xe3\n1 0 obj\n<< >>\nendobj\n", "Signature image must be PNG"},
        {"a JPEG", fixtures::jpeg_file(r), "Signature image must be PNG"},
        {"empty", "", "Signature image must be PNG"},
        {"16-bit", fixtures::png_file(r, {6, 16, false, 0}), "PNG must be 8-bit RGB/RGBA/Gray"},
        {"palette", fixtures::png_file(Raster(4, 4, 0, 0, 0), {3, 8, false, 0}),
         "PNG must be 8-bit RGB/RGBA/Gray"},
        {"interlaced", fixtures::png_file(r, {6, 8, true, 0}), "Interlaced PNG not supported"},
        {"truncated", fixtures::png_file(r).substr(0, 60), nullptr},
        {"no header", std::string("\x89PNG\r\n\x1a\n", 8), nullptr},
        {"zero width", fixtures::png_header_only(0, 10), nullptr},
        {"ten billion pixels", fixtures::png_header_only(100000, 100000), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The time limit catches a decoder that starts work on a size it should refuse: 100000 by
        // 100000 pixels would need 40 GB for colour and alpha together.
        const auto start = std::chrono::steady_clock::now();
        try {
            // Only PngError is caught. Another exception, such as a failed allocation, leaves the
            // loop and fails the test.
            png_decode_bytes(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const PngError& e) {
            if (c.text) {
                EXPECT_STREQ(e.what(), c.text);
            }
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

TEST(PngDecode, FilterByteAboveFourIsRefused) {
    // The writer puts the given byte in front of every row.
    const Raster r(3, 2, 10, 10, 10);
    try {
        // PNG defines filters 0 to 4, so 5 is the first value outside the range.
        png_decode_bytes(fixtures::png_file(r, {0, 8, false, 5}));
        FAIL();
    } catch (const PngError& e) {
        EXPECT_STREQ(e.what(), "Unsupported PNG filter");
    }
}

TEST(PngDecode, ReadsFromAFileWithNonAsciiName) {
    const auto dir = testing::temp_dir("decode_path");
    const auto p = testing::write_file(dir, "हस्ताक्षर é.png", fixtures::png_file(inked(5, 4)));
    EXPECT_EQ(png_decode(p).width, 5);
    // A file that is not there is reported as a system error, unlike bad contents, which give
    // PngError.
    EXPECT_THROW(png_decode(dir / "missing.png"), std::system_error);
}

}  // namespace
}  // namespace ovn::signatures
