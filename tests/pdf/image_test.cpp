/*
 * Paints rasters in memory, wraps them in picture files and checks that decoding gives back the
 * known pixels, exactly or within a tolerance. Similar rasters serve for encoding and for turning
 * a picture into a one-page PDF. Further cases patch the size fields of small valid files so that
 * the headers claim enormous pictures; these must be refused with PdfError, quickly and without
 * leaving a receipt behind. The pixel comparison shared by many of the checks is expect_same.
 */
#include "app/pdf/image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/pdf/document.h"
#include "app/pdf/image_pdf.h"
#include "raster_writer.h"
#include "tests/common/temp_folders.h"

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
            // Runs from 0 in the first column to 255 in the last, so w and h must be at least 2 or
            // the division is by zero.
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            // The alternation of 200 and 30 shows up a shifted pixel but suffers in a lossy
            // format, so smooth replaces it with a slow ramp.
            p[2] = smooth ? static_cast<std::uint8_t>(90 + x) : static_cast<std::uint8_t>((x + y) % 2 ? 200 : 30);
        }
    return r;
}

// Few colours, some partly transparent: fits a palette.
Raster few_colours(int w = 20, int h = 12) {
    Raster r(w, h);
    const std::uint8_t pal[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 128}, {0, 0, 0, 0}, {20, 200, 40, 255}};
    // Blocks of 3 x 2 pixels step through the palette: at x = 4, y = 2 the index is 4 / 3 + 2 / 2
    // = 2, the fully transparent entry.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::copy(pal[(x / 3 + y / 2) % 4], pal[(x / 3 + y / 2) % 4] + 4, r.at(x, y));
    return r;
}

void expect_same(const RgbaImage& got, const Raster& want, int tolerance, bool compare_alpha) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int worst = 0;
    for (size_t i = 0; i < want.rgba.size(); ++i) {
        // Index 3 of each group of four is alpha. For a colour byte, i - i % 4 + 3 finds the alpha
        // of its own pixel: i = 10 gives 11.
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
    // Row 16, column 24 of a 48 x 32 picture: its middle, at byte (16 * 48 + 24) * 4 = 3168.
    const std::uint8_t* mid = &cmyk.rgba[(16 * 48 + 24) * 4];
    EXPECT_GT(mid[0], mid[1] + 80) << "red stays red";
    EXPECT_FALSE(cmyk.had_alpha);
}

TEST(PictureDecode, LargePicturesMayComeOutReducedByAPowerOfTwo) {
    const Raster wide(3500, 90, 10, 200, 30);
    for (const std::string& bytes : {fixtures::png_file(wide, {2}), fixtures::jpeg_file(wide, 90)}) {
        EXPECT_EQ(decode_image(bytes).width, 3500);
        // One halving gives 1750, still at least 1600; a second would give 875, so it stops there.
        // With 1800 asked for, even 1750 is too small and the picture stays at 3500.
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
    // Blue first, red second: returning the last frame instead would fail both colour checks.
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
    EXPECT_THROW(decode_image(png.substr(0, png.size() / 2)), PdfError);
    // A header claiming ten billion pixels is refused before any sample is made.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(decode_image(fixtures::png_header_only(100000, 100000)), PdfError);
    try {
        // A JPEG whose frame header says 7000 x 7000.
        std::string jpeg = fixtures::jpeg_file(Raster(8, 8), 90);
        // FF C0 opens the frame header. Two bytes of marker, two of length and one of precision
        // come before height and width, hence sof + 5; 1B 58 is 7000.
        const size_t sof = jpeg.find("\xFF\xC0");
        ASSERT_NE(sof, std::string::npos);
        jpeg.replace(sof + 5, 4, "\x1b\x58\x1b\x58", 4);
        decode_image(jpeg);
        FAIL();
    } catch (const PdfError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
    // The clock started before the first oversized header, so both claims together must be turned
    // away within one second.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(PictureEncode, PngKeepsColourUnderTransparencyAndJpegReadsBack) {
    Raster r = sample(40, 30, true);
    for (size_t i = 3; i < r.rgba.size(); i += 16)
        r.rgba[i] = 0;  // every fourth pixel transparent, colour kept
    RgbaImage img{r.width, r.height, r.rgba, true};
    const std::string png = png_bytes_rgba(img);
    // Our own reading of the bytes: IHDR says 8-bit RGBA.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // 8 bytes of signature, 4 of chunk length, 4 of name, 4 of width and 4 of height put the bit
    // depth at 24 and the colour type, 6 for RGBA, at 25.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    const RgbaImage back = decode_image(png);
    EXPECT_EQ(back.rgba[3], 0);
    expect_same(back, r, 1, true);

    // JPEG has no alpha, so colour is compared for the transparent pixels too: it must come
    // through as stored, not blended with a background.
    const RgbaImage j = decode_image(jpeg_bytes(img, 95));
    expect_same(j, r, 24, false);
    EXPECT_THROW(png_bytes_rgba(RgbaImage{3, 3, {}, false}), PdfError);
}

// ---- Pictures whose headers promise far more than they hold ----

void put_u16le(std::string& s, size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// A small TIFF whose strip tables claim a billion entries.
std::string tiff_with_billion_strips() {
    const Raster r(4, 4);
    std::string t = fixtures::tiff_file(r);
    // The 8-byte header and 4 x 4 x 3 = 48 bytes of samples put the directory at 56. The loop
    // variable is the position of an entry there, not a TIFF tag number: past the 2-byte entry
    // count, entries take 12 bytes and hold their value count at byte 4, so entry 5 has it at 122.
    const size_t ifd = 8 + 4 * 4 * 3;
    for (int tag : {5, 8}) {  // StripOffsets, StripByteCounts
        const size_t count = ifd + 2 + static_cast<size_t>(tag) * 12 + 4;
        t.replace(count, 4, "\xFF\xFF\xFF\x3F", 4);
    }
    return t;
}

// A GIF with a small screen and a first frame of `w` x `h`.
std::string gif_with_frame(unsigned w, unsigned h) {
    std::string g = fixtures::gif_file({Raster(8, 8)});
    const size_t at = g.find(std::string("\x21\xF9\x04", 3));
    // The control block is 8 bytes long, so the search starts behind it and cannot mistake one of
    // its bytes for the 2C that opens the frame descriptor. Width and height follow at 5 and 7,
    // after left and top.
    const size_t desc = g.find('\x2C', at + 8);
    put_u16le(g, desc + 5, w);
    put_u16le(g, desc + 7, h);
    return g;
}

std::string jpeg_claiming(unsigned w, unsigned h) {
    std::string jpeg = fixtures::jpeg_file(Raster(8, 8), 90);
    const size_t sof = jpeg.find("\xFF\xC0");
    // JPEG stores the height first and the high byte first, so 65500 becomes FF DC.
    const char size[4] = {static_cast<char>(h >> 8), static_cast<char>(h), static_cast<char>(w >> 8),
                          static_cast<char>(w)};
    jpeg.replace(sof + 5, 4, size, 4);
    return jpeg;
}

std::filesystem::path bomb_file(const std::string& name, const std::string& bytes) {
    const auto p = testing::fresh_temp_folder("pdf", "bombs_" + name) / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

TEST(PictureBombs, AreRefusedQuicklyAsSignaturesAndAsReceipts) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"strips.tif", tiff_with_billion_strips()},
        {"frame_over_cap.gif", gif_with_frame(60000, 60000)},
        {"frame_past_screen.gif", gif_with_frame(4000, 4000)},
        {"huge.jpg", jpeg_claiming(65500, 65500)},
    };
    for (const Case& c : cases) {
        EXPECT_LT(c.bytes.size(), 2000u) << c.name;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(decode_image(c.bytes), PdfError) << c.name;
        const auto file = bomb_file(c.name, c.bytes);
        EXPECT_THROW(image_to_pdf(file, file.parent_path() / "receipt.pdf"), PdfError) << c.name;
        EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "receipt.pdf")) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
    }
}

TEST(ReceiptPicture, PageFitsAnA4SheetTurnedThePicturesWay) {
    struct Case {
        const char* name;
        Raster raster;
        bool wide;
    };
    const Case cases[] = {
        {"tall_strip.png", Raster(2, 200000), false},  // 200,000 pt tall at 72 dpi
        {"wide_scan.png", Raster(3000, 1000), true},
        {"small.png", Raster(300, 200), true},
    };
    for (const Case& c : cases) {
        const auto file = bomb_file(c.name, fixtures::png_file(c.raster, {0, 8, false, 0}));
        const auto out = image_to_pdf(file, file.parent_path() / "receipt.pdf");
        const Document doc = Document::open(out);
        ASSERT_EQ(doc.page_count(), 1) << c.name;
        const fz_rect box = doc.media_box(0);
        const float w = box.x1 - box.x0, h = box.y1 - box.y0;
        EXPECT_LE(w, c.wide ? 841.9f : 595.3f) << c.name;
        EXPECT_LE(h, c.wide ? 595.3f : 841.9f) << c.name;
        // The tolerance is 1 percent of the ratio itself, since the tall strip has a ratio of
        // 0.00001 and a fixed margin would accept nearly anything.
        EXPECT_NEAR(w / h, static_cast<float>(c.raster.width) / static_cast<float>(c.raster.height),
                    0.01f * w / h)
            << c.name;
        // 300 pixels at 96 dpi are 300 * 72 / 96 = 225 points.
        if (c.raster.width == 300) {  // at the reader's default of 96 dpi
            EXPECT_NEAR(w, 225.0f, 0.01f) << "a picture smaller than A4 keeps its size";
        }
    }
}

}  // namespace
}  // namespace ovn::pdf
