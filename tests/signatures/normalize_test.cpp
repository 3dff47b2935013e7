/*
 * Tests how normalize_signature_image turns a signature picture into a cropped PNG with a
 * transparent background. The tests write a generated or stored picture to a temporary folder,
 * normalise it, then compare the returned size, path and paper level, and often the output's
 * pixels, with values worked out from the source or from the known drawing. box_where finds the
 * extent of the ink and share measures how much of a picture meets a condition. Results are kept
 * on disk under names tied to the source, so the order of writing, normalising and changing a
 * source matters in the tests that look at paths.
 */
#include "app/signatures/normalize.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <thread>

#include "app/common/atomic_file.h"
#include "app/common/work_folder.h"
#include "app/pdf/image.h"
#include "app/signatures/png_decode.h"
#include "raster_writer.h"
#include "signature_files.h"
#include "signature_fixtures.h"

namespace ovn::signatures {
namespace {

namespace fs = std::filesystem;
using fixtures::PngOptions;
using fixtures::Raster;
using testing::temp_dir;
using testing::write_file;

// Uses the loader that also reads the sources, so expected and actual pixels come through the same
// path and can be compared byte by byte.
pdf::RgbaImage read_back(const fs::path& p) {
    return pdf::load_image(p);
}

// Both corners are inclusive, so the width is x1 - x0 + 1. The defaults describe an empty box: -1
// - 0 + 1 = 0.
struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Smallest box around the pixels for which f holds. f receives a pointer to the four RGBA bytes of
// one pixel.
Box box_where(const pdf::RgbaImage& img, const std::function<bool(const std::uint8_t*)>& f) {
    // Starts inside out, so the first match sets all four sides. Without a match x1 stays -1,
    // below x0, which marks the box as empty.
    Box b{img.width, img.height, -1, -1};
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (f(&img.rgba[size_t(y * img.width + x) * 4])) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

// White picture with a black square.
Raster square_on_white(int w, int h, int x, int y, int side) {
    Raster r(w, h);
    // There is no clipping here: the caller must keep x + side within w and y + side within h.
    for (int j = y; j < y + side; ++j)
        for (int i = x; i < x + side; ++i) {
            std::uint8_t* p = r.at(i, j);
            p[0] = p[1] = p[2] = 0;
        }
    return r;
}

TEST(Normalize, JpegOnWhitePaperLosesItsBackgroundAndIsCroppedToTheInk) {
    const auto dir = temp_dir("jpeg_white");
    const fs::path src =
        write_file(dir, "sig.jpg", fixtures::jpeg_file(fixtures::clean_scan_raster(600, 300), 92));
    const NormalizedSignature n = normalize_signature_image(src);
    EXPECT_FALSE(n.paper_level_estimated);
    EXPECT_EQ(n.path.parent_path(), private_work_folder());
    EXPECT_TRUE(std::regex_match(n.path.filename().string(), std::regex("OVN_SIG_[0-9a-f]{16}\\.png")))
        << n.path;
    // The expected result, from the decoded source: knock-out at 245, crop
    // to alpha > 8 widened by round(300 * 1 %) = 3.
    const pdf::RgbaImage source = pdf::load_image(src);
    // A pixel counts as ink as soon as one channel is below 245, so a light but coloured pixel
    // such as 255, 255, 200 stays.
    auto ink = [](const std::uint8_t* p) { return p[0] < 245 || p[1] < 245 || p[2] < 245; };
    const Box b = box_where(source, ink);
    // The margin is clamped to the picture, whose last column is 599 and last row 299. Ink from 40
    // to 500 would give 37 to 503, a width of 467.
    const int x0 = std::max(0, b.x0 - 3), y0 = std::max(0, b.y0 - 3);
    const int x1 = std::min(599, b.x1 + 3), y1 = std::min(299, b.y1 + 3);
    ASSERT_EQ(n.width, x1 - x0 + 1);
    ASSERT_EQ(n.height, y1 - y0 + 1);
    EXPECT_LT(n.width, 600);
    const std::string bytes = read_whole_file(n.path);
    // In a PNG the 8-byte signature, the chunk's length and type (4 + 4) and the width and height
    // (4 + 4) come first, so offset 24 holds the bit depth and 25 the colour type.
    EXPECT_EQ(bytes[24], 8);  // 8-bit
    EXPECT_EQ(bytes[25], 6);  // RGBA
    const pdf::RgbaImage out = read_back(n.path);
    ASSERT_EQ(out.width, n.width);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Shifts the output pixel by the crop's origin to find its source pixel; 600 is the
            // source's row length, not the output's.
            const std::uint8_t* s = &source.rgba[size_t((y + y0) * 600 + (x + x0)) * 4];
            // At the fixed level alpha is all or nothing, so an exact comparison works even on
            // JPEG noise: both sides start from the same decoded pixels.
            ASSERT_EQ(out.rgba[size_t(y * out.width + x) * 4 + 3], ink(s) ? 255 : 0) << x << "," << y;
        }
}

TEST(Normalize, CropPadRoundsHalvesToEven) {
    struct Case {
        int w, h;
        int pad;
    };
    // min(w, h) x 1 %: 2.5 -> 2, 3.5 -> 4, 1.5 -> 2, 0.5 -> 0 then at least 1.
    const Case cases[] = {{250, 400, 2}, {350, 400, 4}, {150, 400, 2}, {50, 60, 1}};
    const auto dir = temp_dir("pad");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const fs::path src = write_file(dir, "sq" + std::to_string(c.w) + ".png",
                                        fixtures::png_file(square_on_white(c.w, c.h, 20, 25, 10), {2, 8, false, -1}));
        const NormalizedSignature n = normalize_signature_image(src);
        // The square lies at least 20 pixels from each edge, so the margin is never clamped and
        // shows in full on both sides: 250 x 400 gives 10 + 2 * 2 = 14.
        EXPECT_EQ(n.width, 10 + 2 * c.pad);
        EXPECT_EQ(n.height, 10 + 2 * c.pad);
    }
}

TEST(Normalize, OwnTransparencyIsKeptAndOpaqueWhiteStays) {
    const auto dir = temp_dir("alpha");
    const fs::path seal = write_file(dir, "seal.png", testing::fixture_bytes("signatures/seal_rgba.png"));
    const NormalizedSignature n = normalize_signature_image(seal);
    // The ring spans 10..290 (radius 140 round 150); pad round(3) = 3.
    EXPECT_NEAR(n.width, 287, 2);
    EXPECT_NEAR(n.height, 287, 2);
    const pdf::RgbaImage src = pdf::load_image(seal), out = read_back(n.path);
    // One offset serves both axes because the ring is centred in a square picture. With the ring
    // starting at 10 it is 10 - 3 = 7. The alpha > 8 test matches the crop's own threshold.
    const int off = box_where(src, [](const std::uint8_t* p) { return p[3] > 8; }).x0 - 3;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            ASSERT_EQ(out.rgba[size_t(y * out.width + x) * 4 + 3],
                      src.rgba[size_t((y + off) * 300 + x + off) * 4 + 3]);

    // An alpha channel with every pixel opaque (BMP and GIF readers always
    // give one, some apps write one) shows no transparency of its own: the
    // white around the ink goes as in a picture without alpha.
    Raster r = square_on_white(60, 40, 10, 10, 8);
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"opaque.png", fixtures::png_file(r)},
                                      {"opaque.bmp", fixtures::bmp_file(r)},
                                      {"opaque.gif", fixtures::gif_file({r})}}) {
        SCOPED_TRACE(name);
        const NormalizedSignature o = normalize_signature_image(write_file(dir, name, bytes));
        // 1 % of the shorter side, 40, is 0.4, which rounds to 0 and is raised to 1: one pixel on
        // each side of the 8-pixel square.
        EXPECT_EQ(o.width, 8 + 2);
        EXPECT_EQ(o.height, 8 + 2);
        // The first pixel belongs to the margin, so it was white paper and must now be clear.
        EXPECT_EQ(read_back(o.path).rgba[3], 0);
    }
}

TEST(Normalize, TinyInkIsNotCroppedAndAllWhiteGoesTransparent) {
    const auto dir = temp_dir("tiny");
    const NormalizedSignature dot = normalize_signature_image(
        write_file(dir, "dot.png", fixtures::png_file(square_on_white(100, 80, 50, 40, 3), {2})));
    // Nine ink pixels are too few to crop to, so the full 100 x 80 is kept; the background is
    // still removed.
    EXPECT_EQ(dot.width, 100);
    EXPECT_EQ(dot.height, 80);
    const pdf::RgbaImage d = read_back(dot.path);
    // Column 51, row 41 is the centre of the 3 x 3 dot that starts at 50, 40.
    EXPECT_EQ(d.rgba[size_t(41 * 100 + 51) * 4 + 3], 255);
    EXPECT_EQ(d.rgba[3], 0);
    EXPECT_NE(dot.path.extension(), ".jpg");

    const NormalizedSignature white = normalize_signature_image(
        write_file(dir, "white.jpg", fixtures::jpeg_file(Raster(70, 30), 90)));
    // With no ink there is no box to crop to, so the size stays as it was and each pixel's alpha
    // is 0.
    EXPECT_EQ(white.width, 70);
    const pdf::RgbaImage w = read_back(white.path);
    for (size_t i = 3; i < w.rgba.size(); i += 4)
        ASSERT_EQ(w.rgba[i], 0);
}

TEST(Normalize, RewritesWhatTheOwnDecoderCannotRead) {
    const auto dir = temp_dir("rewrite");
    const Raster sig = fixtures::clean_scan_raster(240, 110);
    // If this frame were used, every pixel would be ink and the width would stay 240, which the
    // limit of 230 below catches.
    Raster second(240, 110, 0, 0, 0);  // an animation's second frame: all black
    Raster few(60, 30);                // palette-friendly: two colours
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 50; ++x)
            few.at(x, y)[0] = few.at(x, y)[1] = few.at(x, y)[2] = 0;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The first three PNG options are colour type, bit depth and interlacing, so each PNG here
    // differs from plain 8-bit RGB in at least one of them.
    const Case cases[] = {
        {"sixteen.png", fixtures::png_file(sig, {2, 16, false, -1})},
        {"grey16alpha.png", fixtures::png_file(sig, {4, 16, false, 2})},
        {"palette.png", fixtures::png_file(few, {3, 8, false, 1})},
        {"interlaced.png", fixtures::png_file(sig, {6, 8, true, -1})},
        {"cmyk.jpg", fixtures::jpeg_file(sig, 90, true)},
        {"scan.bmp", fixtures::bmp_file(sig)},
        {"scan.tif", fixtures::tiff_file(sig)},
        {"animated.gif", fixtures::gif_file({sig, second})},
        {"scan.webp", fixtures::webp_file(sig)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path src = write_file(dir, c.name, c.bytes);
        const NormalizedSignature n = normalize_signature_image(src);
        // A path equal to the source would mean the fallback was taken and nothing was converted.
        ASSERT_NE(n.path, src);
        ASSERT_GT(n.width, 0);
        // Whatever the input format, the result must be readable by png_decode, and its size must
        // agree with the one reported.
        const DecodedImage d = png_decode(n.path);
        EXPECT_EQ(d.width, n.width);
        EXPECT_EQ(d.height, n.height);
        // Cropped to the ink: the first frame's signature, not the black frame.
        EXPECT_LT(n.width, c.bytes == cases[2].bytes ? 50 : 230);
    }
}

// The fallback is the source path itself with width and height 0; callers can tell it from a
// result by the zero width.
TEST(Normalize, FilesThatCannotBeConvertedFallBack) {
    const auto dir = temp_dir("fallback");
    const fs::path pdf = write_file(dir, "scan.png", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
    const fs::path junk = write_file(dir, "junk.jpg", std::string(500, 'x'));
    const fs::path empty = write_file(dir, "empty.png", "");
    // Only a header that claims 100000 x 100000 pixels. At four bytes each that would be 40 GB, so
    // the size has to be turned down before any such buffer is filled.
    const fs::path huge = write_file(dir, "huge.png", fixtures::png_header_only(100000, 100000));
    for (const fs::path& p : {pdf, junk, empty, huge}) {
        SCOPED_TRACE(p.filename().string());
        const auto start = std::chrono::steady_clock::now();
        const NormalizedSignature n = normalize_signature_image(p);
        EXPECT_EQ(n.path, p);
        EXPECT_EQ(n.width, 0);
        EXPECT_EQ(n.height, 0);
        // The steady clock is not moved by changes to the system time, so the one-second limit
        // measures real elapsed time.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    const NormalizedSignature missing = normalize_signature_image(dir / "missing.png");
    EXPECT_EQ(missing.path, dir / "missing.png");
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(normalize_signature_image("").width, 0);
    // A truncated PNG is read as far as it goes or falls back; never a crash.
    const std::string full = fixtures::png_file(fixtures::clean_scan_raster(200, 90), {2});
    const fs::path cut = write_file(dir, "cut.png", full.substr(0, full.size() * 2 / 3));
    const NormalizedSignature c = normalize_signature_image(cut);
    // Both outcomes are allowed, but each must be consistent: a size comes with a readable PNG,
    // and no size comes with the source path.
    if (c.width > 0) {
        EXPECT_NO_THROW(png_decode(c.path));
    } else {
        EXPECT_EQ(c.path, cut);
    }
}

TEST(Normalize, ResultsAreKeptPerSourceTimeAndLevel) {
    const auto dir = temp_dir("cache");
    const fs::path src =
        write_file(dir, "हस्ताक्षर.png", fixtures::png_file(square_on_white(80, 60, 10, 10, 20), {2}));
    const NormalizedSignature a = normalize_signature_image(src);
    ASSERT_NE(a.path, src);
    // Kept so that the second call can be shown to reuse the file: an equal path alone would also
    // fit a rewrite.
    const auto written = fs::last_write_time(a.path);
    const NormalizedSignature b = normalize_signature_image(src);
    EXPECT_EQ(b.path, a.path);
    EXPECT_EQ(fs::last_write_time(b.path), written) << "a hit does not rewrite the file";

    // The file went away: a miss, written again under the same name.
    fs::remove(a.path);
    const NormalizedSignature c = normalize_signature_image(src);
    EXPECT_EQ(c.path, a.path);
    EXPECT_TRUE(fs::exists(c.path));

    // Another level has a file of its own.
    const NormalizedSignature d = normalize_signature_image(src, true, 200);
    EXPECT_NE(d.path, a.path);
    // normalized_signature_path must agree with the name the conversion really uses for the same
    // arguments; the planted-files test relies on that too.
    EXPECT_EQ(normalized_signature_path(src, true, 200), d.path);

    // The source changed: a new modification time, a new name.
    fs::last_write_time(src, fs::last_write_time(src) + std::chrono::seconds(5));
    write_file(dir, "हस्ताक्षर.png", fixtures::png_file(square_on_white(80, 60, 10, 10, 30), {2}));
    // Writing sets the time to now, which a coarse file clock could make equal to the first one.
    // Seven seconds after the first result was written is certain to differ from the time the
    // source had then.
    fs::last_write_time(src, written + std::chrono::seconds(7));
    const NormalizedSignature e = normalize_signature_image(src);
    EXPECT_NE(e.path, a.path);
    // The new square's size shows that the new content was read: 1 % of 60 is 0.6, rounded to 1,
    // so 30 + 2 = 32 instead of 22.
    EXPECT_EQ(e.width, 30 + 2 * 1);
}

// Share of pixels of `img` for which `f` holds.
double share(const pdf::RgbaImage& img, const std::function<bool(const std::uint8_t*)>& f) {
    size_t n = 0;
    for (size_t i = 0; i < img.rgba.size(); i += 4)
        n += f(&img.rgba[i]) ? 1 : 0;
    return static_cast<double>(n) / static_cast<double>(img.rgba.size() / 4);
}

// Another user of the machine plants, under the names the normalised file
// would have in the shared temporary folder, a link to a file of the
// victim's and a read-only file: neither is touched nor stops the work.
TEST(Normalize, PlantedFilesInTheSharedTemporaryFolderAreNeverUsed) {
    const auto dir = temp_dir("planted_shared_tmp");
    const fs::path src = write_file(dir, "seal.png", fixtures::png_file(square_on_white(60, 40, 5, 5, 20), {2}));
    const fs::path victim = write_file(dir, "victim.txt", "private notes");
    // Asks for the name before anything is converted. The source must not change after this, since
    // its modification time is part of what decides the name.
    const std::string name = normalized_signature_path(src).filename().string();
    const fs::path shared = fs::temp_directory_path();
    std::error_code ec;
    // Clears what an interrupted run may have left, as create_symlink fails on an existing name.
    // The error code keeps a missing file from throwing, and removing a link leaves its target
    // alone.
    fs::remove(shared / (name + ".tmp"), ec);
    fs::remove(shared / name, ec);
    fs::create_symlink(victim, shared / (name + ".tmp"));
    write_file(shared, name, "read-only leftover");
    fs::permissions(shared / name, fs::perms::owner_read);

    const NormalizedSignature n = normalize_signature_image(src);
    // Writing through the planted link would have replaced this text.
    EXPECT_EQ(read_whole_file(victim), "private notes");
    EXPECT_EQ(read_whole_file(shared / name), "read-only leftover");
    // The conversion still has to succeed, not fall back: 1 % of 40 is raised to 1, so 20 + 2 =
    // 22.
    EXPECT_EQ(n.width, 20 + 2 * 1);
    EXPECT_NE(n.path.parent_path(), shared);
    const auto perms = fs::status(n.path.parent_path()).permissions();
    // Masks out the owner's bits; what is left must be empty, so neither group nor others can
    // list, enter or write the folder.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // The checks above are EXPECT, which carry on after a failure, so a failed check does not keep
    // this cleanup from running.
    fs::remove(shared / (name + ".tmp"), ec);
    fs::remove(shared / name, ec);
}

TEST(Normalize, PhonePhotoPaperIsReadFromThePictureAndKnockedOut) {
    const auto dir = temp_dir("photo");
    const int W = 1200, H = 600;
    const fs::path src = write_file(dir, "photo.jpg", fixtures::jpeg_file(fixtures::phone_photo_raster(W, H), 90));
    const pdf::RgbaImage source = pdf::load_image(src);
    // The premise: the fixed level leaves most of this picture opaque.
    EXPECT_LT(share(source, [](const std::uint8_t* p) { return p[0] >= 245 && p[1] >= 245 && p[2] >= 245; }), 0.5);

    const NormalizedSignature n = normalize_signature_image(src);
    // The level is only worth comparing once it is known to come from the picture, hence ASSERT
    // here and EXPECT for its range.
    ASSERT_TRUE(n.paper_level_estimated);
    EXPECT_GE(n.paper_level, 200);
    EXPECT_LE(n.paper_level, 235);

    // The same strokes on white paper show where the ink is.
    pdf::RgbaImage clean{W, H, fixtures::clean_scan_raster(W, H).rgba, false};
    const Box ink = box_where(clean, [](const std::uint8_t* p) { return p[0] < 245; });
    // 1 % of the shorter side: 600 * 0.01 = 6.
    const int pad = 6;
    EXPECT_NEAR(n.width, ink.x1 - ink.x0 + 1 + 2 * pad, 6) << "the crop hugs the ink";
    EXPECT_NEAR(n.height, ink.y1 - ink.y0 + 1 + 2 * pad, 6);

    const pdf::RgbaImage out = read_back(n.path);
    // Cut to the ink box so that its shares are comparable with the output's; over the whole
    // picture the paper's share would be far larger. The output also has the margin, which adds a
    // little more clear area.
    pdf::RgbaImage clean_crop;
    clean_crop.width = ink.x1 - ink.x0 + 1;
    clean_crop.height = ink.y1 - ink.y0 + 1;
    for (int y = ink.y0; y <= ink.y1; ++y)
        for (int x = ink.x0; x <= ink.x1; ++x)
            clean_crop.rgba.insert(clean_crop.rgba.end(), &clean.rgba[size_t(y * W + x) * 4],
                                   &clean.rgba[size_t(y * W + x) * 4] + 4);
    const double paper = share(clean_crop, [](const std::uint8_t* p) { return p[0] == 255; });
    const double core = share(clean_crop, [](const std::uint8_t* p) { return p[0] < 40; });
    const double clear = share(out, [](const std::uint8_t* p) { return p[3] == 0; });
    const double solid = share(out, [](const std::uint8_t* p) { return p[3] >= 230; });
    const double edge = share(out, [](const std::uint8_t* p) { return p[3] > 0 && p[3] < 230; });
    // If 90 % of the clean crop is paper, more than 87 % of the output must be fully clear.
    EXPECT_GT(clear, paper - 0.03) << "no grey box left under the signature";
    // The core counts only very dark strokes, below 40, so blurred edges do not raise the demand:
    // a core of 8 % asks for more than 7.2 % solid pixels.
    EXPECT_GT(solid, core * 0.9) << "the ink stays solid";
    EXPECT_GT(edge, 0.002) << "the ink's edges fade instead of being cut";
    // Solid ink keeps its dark colour, not the paper's grey.
    size_t dark = 0, solid_n = 0;
    for (size_t i = 0; i < out.rgba.size(); i += 4)
        if (out.rgba[i + 3] >= 230) {
            ++solid_n;
            // Offset 2 is the blue channel. Only nearly opaque pixels are judged, since half-clear
            // edges may hold mixed colours.
            dark += out.rgba[i + 2] < 140 ? 1 : 0;
        }
    EXPECT_GT(static_cast<double>(dark) / static_cast<double>(solid_n), 0.95);
}

TEST(Normalize, CleanScanKeepsTheFixedLevelsResult) {
    const auto dir = temp_dir("clean");
    const fs::path src = write_file(dir, "clean.png", testing::fixture_bytes("signatures/clean_scan.png"));
    const NormalizedSignature n = normalize_signature_image(src);
    EXPECT_FALSE(n.paper_level_estimated);
    const pdf::RgbaImage out = read_back(n.path);
    // Partial alpha, as the photo's faded edges have, would show that the estimated level had been
    // applied to a clean scan.
    for (size_t i = 3; i < out.rgba.size(); i += 4)
        ASSERT_TRUE(out.rgba[i] == 0 || out.rgba[i] == 255);
}

}  // namespace
}  // namespace ovn::signatures
