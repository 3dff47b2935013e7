/*
 * Exercises the C++ layer over MuPDF: opening documents, page geometry, text and search,
 * rendering, clipping, and the turning of library errors into PdfError. Apart from the corpus run,
 * the tests open a small PDF made by one_page() and check the text, boxes or pixels that come
 * back. Files they write go under one folder per process, which a static object removes at exit.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "app/common/atomic_file.h"
#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdf/text.h"
#include "fixture_doc.h"

namespace ovn::pdf {
namespace {

namespace fs = std::filesystem;
using ovn::fixtures::Content;
using ovn::fixtures::FixtureDoc;
using ovn::fixtures::PageOptions;
using ovn::fixtures::StandardFont;

fs::path run_root() {
    // The process id keeps test binaries running at the same time out of each other's files.
    // Cleanup and temp_dir() both build on this path, so they have to agree on it.
    return fs::temp_directory_path() / ("ovn-pdf-test-" + std::to_string(::getpid()));
}

// Its destructor runs after main returns. The error_code overload matters there: a folder that
// cannot be removed must not throw out of a destructor, which would terminate the process.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(run_root(), ec);
    }
} cleanup;

// A fresh empty folder for one test.
fs::path temp_dir(const std::string& name) {
    const fs::path d = run_root() / name;
    // Removing first gives an empty folder even when a test is repeated in the same process. It
    // also means that a second call with the same name deletes what the first caller wrote.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string one_page(double w, double h, double x0 = 0) {
    FixtureDoc doc;
    Content c;
    // The text moves with the left edge of the box, so it stays 50 from that edge: with x0 = 10 it
    // is drawn at 60 in a box from 10 to 410. The 100 is measured from the bottom, as PDF does.
    c.text(doc.standard_font(StandardFont::Helvetica), 20, x0 + 50, 100, "Hello LSK hello");
    PageOptions o;
    o.width = w;
    o.height = h;
    o.x0 = x0;
    doc.add_page(c, o);
    return doc.bytes();
}

TEST(MupdfLayer, OpenFromMemoryMediaBoxTextAndChars) {
    Document d = Document::open_memory(one_page(400, 300, 10));
    ASSERT_NE(d.pdf(), nullptr);
    EXPECT_EQ(d.page_count(), 1);
    const fz_rect mb = d.media_box(0);
    EXPECT_FLOAT_EQ(mb.x0, 10);
    EXPECT_FLOAT_EQ(mb.x1, 410);
    EXPECT_FLOAT_EQ(mb.y1, 300);
    Page p = d.load_page(0);
    EXPECT_FLOAT_EQ(p.bounds().x1 - p.bounds().x0, 400);
    TextPage t = p.text();
    EXPECT_EQ(t.errors(), 0);
    EXPECT_EQ(t.plain_text(), "Hello LSK hello");
    const auto blocks = t.blocks();
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    const TextLine& line = blocks[0].lines[0];
    EXPECT_EQ(line.text(), "Hello LSK hello");
    const TextChar& h = line.chars.front();
    EXPECT_EQ(h.c, U'H');
    EXPECT_EQ(h.font, "Helvetica");
    EXPECT_FLOAT_EQ(h.size, 20);
    // Top-left origin: baseline at 300 - 100 from the top, x shifted by the box origin.
    EXPECT_NEAR(h.origin.x, 50, 0.01);
    EXPECT_NEAR(h.origin.y, 200, 0.01);
    // With y growing downwards, the top of the glyph has a smaller y than its baseline.
    EXPECT_LT(h.bbox.y0, h.origin.y);
    // Search is case-insensitive and gives one quad per hit.
    EXPECT_EQ(t.search("hello").size(), 2u);
    EXPECT_EQ(t.search("absent").size(), 0u);
}

TEST(MupdfLayer, ErrorsBecomePdfError) {
    EXPECT_THROW(Document::open("/nonexistent/x.pdf"), PdfError);
    EXPECT_THROW(Document::open_memory("not a pdf at all"), PdfError);
    Document d = Document::open_memory(one_page(200, 200));
    EXPECT_THROW(d.load_page(1), PdfError);
    EXPECT_THROW(d.load_page(-1), PdfError);
    try {
        d.load_page(5);
        FAIL();
    } catch (const PdfError& e) {
        // Page indices start at 0 but the message counts from 1, so index 5 is reported as page 6.
        EXPECT_STREQ(e.what(), "Page 6 does not exist");
    }
    // The C API through the same helper.
    fz_context* ctx = context();
    // fz_throw leaves by longjmp, not by a C++ exception, so call() has to catch it on the C side
    // and raise PdfError itself.
    EXPECT_THROW(call(ctx, [&](fz_context* c) { fz_throw(c, FZ_ERROR_GENERIC, "boom %d", 7); }),
                 PdfError);
    try {
        // This runs on the context that has just failed: an error must leave it usable, and a
        // function that does not fail must return normally through call().
        call(ctx, [&](fz_context* c) { return pdf_count_pages(c, d.pdf()) + 1; });
    } catch (...) {
        FAIL();
    }
}

TEST(MupdfLayer, RenderAndPng) {
    Document d = Document::open_memory(one_page(200, 100));
    PixmapPtr pix = render_page(d, 0, 2.0f, ColorMode::Grey);
    // Scale 2 turns 200 x 100 points into 400 x 200 pixels. MuPDF counts alpha among the
    // components, so a count of 1 also shows that there is no alpha plane.
    EXPECT_EQ(fz_pixmap_width(d.ctx(), pix.get()), 400);
    EXPECT_EQ(fz_pixmap_height(d.ctx(), pix.get()), 200);
    EXPECT_EQ(fz_pixmap_components(d.ctx(), pix.get()), 1);
    const fs::path out = temp_dir("png") / "p.png";
    write_png(d.ctx(), pix.get(), out);
    const std::string png = read_whole_file(out);
    ASSERT_GT(png.size(), 8u);
    // The first byte of a PNG signature is not a letter; the name follows from byte 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // The PNG reads back as an image of the same size.
    Document img = Document::open_memory(png, "image/png");
    EXPECT_EQ(img.page_count(), 1);
}

// The darkest sample of a grey pixmap.
int darkest(fz_context* ctx, fz_pixmap* pix) {
    // Rows are stepped by the stride, which may be wider than the picture. One byte per pixel is
    // assumed, so a colour pixmap would be read only in part.
    const unsigned char* s = fz_pixmap_samples(ctx, pix);
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const auto stride = static_cast<size_t>(fz_pixmap_stride(ctx, pix));
    int min = 255;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            min = std::min<int>(min, s[static_cast<size_t>(y) * stride + static_cast<size_t>(x)]);
    return min;
}

TEST(MupdfLayer, RenderClip) {
    Document d = Document::open_memory(one_page(400, 300));
    Page p = d.load_page(0);
    // The text's baseline is 200 pt from the top, from x = 50.
    PixmapPtr text = render_page_clip(p, 2.0f, fz_make_rect(40, 170, 260, 210), ColorMode::Grey);
    // The clip is given in page points and scaled by 2: x from 40 to 260 becomes 80 to 520, and y
    // from 170 to 210 becomes 340 to 420. The pixmap keeps that position as its origin.
    EXPECT_EQ(fz_pixmap_width(d.ctx(), text.get()), 440);
    EXPECT_EQ(fz_pixmap_height(d.ctx(), text.get()), 80);
    EXPECT_EQ(fz_pixmap_x(d.ctx(), text.get()), 80);
    EXPECT_EQ(fz_pixmap_y(d.ctx(), text.get()), 340);
    EXPECT_LT(darkest(d.ctx(), text.get()), 100);
    PixmapPtr empty = render_page_clip(p, 1.0f, fz_make_rect(0, 0, 100, 100), ColorMode::Grey);
    // This clip lies well above the text line, so any sample below white would mean that drawing
    // had leaked into it.
    EXPECT_EQ(darkest(d.ctx(), empty.get()), 255);
    // A clip partly off the page is cut to the page; one wholly off it is an error.
    PixmapPtr edge = render_page_clip(p, 1.0f, fz_make_rect(350, 250, 500, 400), ColorMode::Grey);
    // The clip's 350 to 500 ends at the page edge, 400, which leaves 50 pixels at scale 1.
    EXPECT_EQ(fz_pixmap_width(d.ctx(), edge.get()), 50);
    EXPECT_THROW(render_page_clip(p, 1.0f, fz_make_rect(500, 500, 600, 600)), PdfError);
}

TEST(MupdfLayer, DamagedCorpusFailsOnlyWithPdfError) {
    const fs::path corpus = OVN_CORPUS_DIR;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no damaged-PDF corpus";
    int opened = 0, failed = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        // Every step may refuse the file, but only with PdfError.
        try {
            Document d = Document::open(e.path());
            ++opened;
            const int n = std::min(d.page_count(), 3);
            for (int i = 0; i < n; ++i) {
                // The inner try keeps one bad page from hiding the others; the outer one takes
                // files that fail on opening or on counting pages. Any other exception escapes and
                // fails the test.
                try {
                    Page p = d.load_page(i);
                    (void)p.media_box();
                    TextPage t = p.text();
                    (void)t.blocks();
                    (void)t.search("the");
                    (void)render_page(p, 0.25f, ColorMode::Grey);
                } catch (const PdfError&) {
                    ++failed;
                }
            }
        } catch (const PdfError&) {
            ++failed;
        }
    }
    // Without this, a corpus in which no file opens would pass with no page tried.
    EXPECT_GT(opened, 0);
    RecordProperty("failures", failed);
}

TEST(MupdfLayer, EachThreadHasItsOwnContext) {
    const std::string bytes = one_page(200, 200);
    fz_context* main_ctx = context();
    fz_context* other = nullptr;
    std::string text;
    // The document is opened, read and dropped inside the thread, so it does not outlive the
    // thread whose context it was opened in.
    std::thread t([&] {
        other = context();
        text = Document::open_memory(bytes).page_text(0);
    });
    // Joining orders the thread's writes to other and text before the reads below, so no lock is
    // needed.
    t.join();
    EXPECT_NE(other, main_ctx);
    EXPECT_EQ(text, "Hello LSK hello");
}

}  // namespace
}  // namespace ovn::pdf
