/*
 * Checks the picture decoder and the PNG and JPEG encoders against rasters built in memory. A test
 * fills a Raster, has a writer from fixtures turn it into file bytes, decodes those and compares
 * the RgbaImage with the raster it started from: exactly for BMP, TIFF and WebP, within a
 * tolerance for PNG and JPEG. Bad input has to end in PdfError, and headers claiming huge sizes
 * have to do so quickly.
 */
#include "app/pdf/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "raster_writer.h"

namespace ovn::pdf {
namespace {

using fixtures::PngOptions;
using fixtures::Raster;

// A picture with colour in every channel, a few flat areas and a gradient.
Raster sample(int w = 37, int h = 23, bool smooth = false) {
    Raster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = r.at(x, y);
            // Red rises from left to right and green from top to bottom, so a mirrored or shifted
            // decode gives large differences. Both sides must be at least 2, because w - 1 and h -
            // 1 are divisors.
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            // The checkerboard changes at every pixel, which suits lossless formats but would be
            // smeared by JPEG. The smooth ramp is for lossy tests; at 64 pixels wide it runs from
            // 90 to 153.
            p[2] = smooth ? static_cast<std::uint8_t>(90 + x) : static_cast<std::uint8_t>((x + y) % 2 ? 200 : 30);
        }
    return r;
}

// Few colours, some partly transparent: fits a palette.
Raster few_colours(int w = 20, int h = 12) {
    Raster r(w, h);
    // Alpha takes the values 255, 128 and 0, so opaque, half and fully transparent pixels all
    // occur. The index below makes blocks 3 wide and 2 high: x = 7, y = 5 gives 2 + 2 = 4, which
    // wraps to entry 0.
    const std::uint8_t pal[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 128}, {0, 0, 0, 0}, {20, 200, 40, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy(pal[(x / 3 + y / 2) % 4], pal[(x / 3 + y / 2) % 4] + 4, r.at(x, y));
    return r;
}

void expect_same(const RgbaImage& got, const Raster& want, int tolerance, bool compare_alpha) {
    // A size mismatch leaves this helper before the loop indexes both buffers by the same
    // position. It does not end the calling test, since ASSERT returns only from the function it
    // stands in.
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int worst = 0;
    for (size_t i = 0; i < want.rgba.size(); ++i) {
        if (i % 4 == 3 && !compare_alpha)
            continue;
        // Colour under a transparent pixel carries no meaning.
        if (i % 4 != 3 && compare_alpha && want.rgba[i - i % 4 + 3] == 0)
            continue;
        worst = std::max(worst, std::abs(int{got.rgba[i]} - int{want.rgba[i]}));
    }
    EXPECT_LE(worst, tolerance);
}

TEST(PictureDecode, PngOfEveryKindMupdfReads) {
    struct Case {
        const char* what;
        PngOptions options;
        bool alpha;
    };
    // The first two options are PNG's colour type (2 is RGB, 6 is RGBA, 3 below is a palette) and
    // the bit depth.
    const Case cases[] = {
        {"RGBA 8-bit", {6, 8, false, -1}, true},
        {"RGB 8-bit", {2, 8, false, -1}, false},
        {"RGBA 16-bit", {6, 16, false, -1}, true},
        {"RGB interlaced", {2, 8, true, -1}, false},
        {"RGBA 16-bit interlaced", {6, 16, true, 4}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raster r = c.alpha ? few_colours() : sample();
        const RgbaImage img = decode_image(fixtures::png_file(r, c.options));
        EXPECT_EQ(img.had_alpha, c.alpha);
        expect_same(img, r, 1, c.alpha);
    }
    // Palette with transparency entries.
    const Raster pal = few_colours();
    const RgbaImage img = decode_image(fixtures::png_file(pal, {3, 8, false, 0}));
    EXPECT_TRUE(img.had_alpha);
    expect_same(img, pal, 1, true);
}

TEST(PictureDecode, OtherFormatsGiveTheirPixels) {
    const Raster r = sample(64, 40);
    expect_same(decode_image(fixtures::bmp_file(r)), r, 0, false);
    expect_same(decode_image(fixtures::tiff_file(r)), r, 0, false);
    expect_same(decode_image(fixtures::webp_file(r)), r, 0, false);
    // Lossy: close, not equal.
    const Raster smooth = sample(64, 40, true);
    expect_same(decode_image(fixtures::jpeg_file(smooth, 95)), smooth, 24, false);
    // CMYK JPEG comes back as RGB.
    Raster flat(48, 32, 200, 40, 40);
    const RgbaImage cmyk = decode_image(fixtures::jpeg_file(flat, 95, true));
    ASSERT_EQ(cmyk.width, 48);
    // Row 16, column 24 is the centre, byte (16 * 48 + 24) * 4 = 3168. Conversion from CMYK does
    // not return exact values, so only the gap is tested: red led green by 160 and must still lead
    // by more than 80.
    const std::uint8_t* mid = &cmyk.rgba[(16 * 48 + 24) * 4];
    EXPECT_GT(mid[0], mid[1] + 80) << "red stays red";
    EXPECT_FALSE(cmyk.had_alpha);
}

TEST(PictureDecode, LargePicturesMayComeOutReducedByAPowerOfTwo) {
    const Raster wide(3500, 90, 10, 200, 30);
    for (const std::string& bytes : {fixtures::png_file(wide, {2}), fixtures::jpeg_file(wide, 90)}) {
        EXPECT_EQ(decode_image(bytes).width, 3500);
        // The second argument is the least long side wanted. Half of 3500 is 1750, which still
        // covers 1600, while a quarter, 875, would not. Asking for 1800 rules out even the half.
        const RgbaImage half = decode_image(bytes, 1600);
        EXPECT_EQ(half.width, 1750);
        EXPECT_EQ(half.height, 45);
        const std::uint8_t* p = &half.rgba[(20 * 1750 + 900) * 4];
        EXPECT_NEAR(p[1], 200, 6);
        // Never below the side asked for.
        EXPECT_EQ(decode_image(bytes, 1800).width, 3500);
    }
}

TEST(PictureDecode, AnimatedGifGivesItsFirstFrame) {
    // Blue comes first and red second, so a decoder that returned the last frame or a blend would
    // fail at the centre pixel.
    Raster a(30, 20, 0, 0, 255), b(30, 20, 255, 0, 0);
    const RgbaImage img = decode_image(fixtures::gif_file({a, b}));
    ASSERT_EQ(img.width, 30);
    const std::uint8_t* p = &img.rgba[(10 * 30 + 15) * 4];
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 255);
}

TEST(PictureDecode, BadDataIsRefusedWithPdfError) {
    EXPECT_THROW(decode_image(""), PdfError);
    EXPECT_THROW(decode_image("%PDF-1.7\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF"), PdfError);
    EXPECT_THROW(decode_image("RIFF\x10\0\0\0WEBPVP8 garbage"), PdfError);
    std::string png = fixtures::png_file(sample());
    // Half a PNG still has its signature and header, so the refusal has to come from the pixel
    // data ending early.
    EXPECT_THROW(decode_image(png.substr(0, png.size() / 2)), PdfError);
    // A header claiming ten billion pixels is refused before any sample is made.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(decode_image(fixtures::png_header_only(100000, 100000)), PdfError);
    try {
        // A JPEG whose frame header says 7000 x 7000.
        std::string jpeg = fixtures::jpeg_file(Raster(8, 8), 90);
        // FF C0 marks the frame header. Two marker bytes, two length bytes and one precision byte
        // precede height and width, hence sof + 5; 0x1b58 is 7000.
        const size_t sof = jpeg.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        jpeg.replace(sof + 5, 4, "\x1b\x58\x1b\x58", 4);
        decode_image(jpeg);
        FAIL();
    } catch (const PdfError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(PictureEncode, PngKeepsColourUnderTransparencyAndJpegReadsBack) {
    Raster r = sample(40, 30, true);
    // Byte 3 is the alpha of pixel 0, and 16 bytes are four pixels, so pixels 0, 4, 8 and so on
    // are cleared.
    for (size_t i = 3; i < r.rgba.size(); i += 16)
        r.rgba[i] = 0;  // every fourth pixel transparent, colour kept
    RgbaImage img{r.width, r.height, r.rgba, true};
    const std::string png = png_bytes_rgba(img);
    // Our own reading of the bytes: IHDR says 8-bit RGBA.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // IHDR's data starts at byte 16, after the 8-byte signature, the length and the type. Two
    // 4-byte sides follow, which puts the bit depth at 24 and the colour type at 25.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const RgbaImage back = decode_image(png);
    EXPECT_EQ(back.rgba[3], 0);
    expect_same(back, r, 1, true);

    const RgbaImage j = decode_image(jpeg_bytes(img, 95));
    // Alpha is not compared here, so the transparent pixels count too: jpeg_bytes has to write
    // their stored colour, not blend it with white.
    expect_same(j, r, 24, false);
    // A 3 x 3 picture needs 36 bytes of samples; an empty buffer must be refused, not read past
    // its end.
    EXPECT_THROW(png_bytes_rgba(RgbaImage{3, 3, {}, false}), PdfError);
}

}  // namespace
}  // namespace ovn::pdf
