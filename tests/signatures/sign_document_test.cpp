/*
 * Signs whole PDF files with sign_pdf_file and then reopens the output to see what really got into
 * it. The report it returns has one entry for each signed page, with the page number counted from
 * 1 and the chosen spot, while the document functions count pages from 0. Two helpers look at the
 * result independently of the report: one counts the content streams that draw a signature, the
 * other measures ink in the rendered spot. Failures arrive as exceptions whose type tells a bad
 * picture, a bad PDF and a bad page list apart, and no output file may remain after one.
 */
#include "app/signatures/sign_document.h"

#include <gtest/gtest.h>

#include "app/pdf/document.h"
#include "app/pdf/handles.h"
#include "app/pdf/render.h"
#include "pdf_writer.h"
#include "signature_files.h"
#include "signed_pdf.h"

namespace ovn::signatures {
namespace {

namespace fs = std::filesystem;
using testing::temp_dir;
using testing::write_file;

TEST(SignDocument, PageLists) {
    // The list keeps the order in which it was typed, as "4 , 1" shows, and drops repeats after
    // the first: in "1,1-2,2" the range adds just 2 and the last part nothing.
    EXPECT_EQ(parse_page_list("1,3,5-7", 7), (std::vector<int>{1, 3, 5, 6, 7}));
    EXPECT_EQ(parse_page_list(" 4 , 1", 7), (std::vector<int>{4, 1}));
    EXPECT_EQ(parse_page_list("1,1-2,2", 7), (std::vector<int>{1, 2}));
    EXPECT_EQ(parse_page_list("2-2", 2), (std::vector<int>{2}));
    // With 7 pages, 0 and 8 lie just outside the range. The others are a backward range, empty
    // parts, open ranges and letters. One bad part rejects the whole list.
    for (const char* bad : {"0", "8", "3-1", "a", "", "1,,2", "1-", "2-x", "-3"})
        EXPECT_THROW(parse_page_list(bad, 7), std::invalid_argument) << bad;
}

// Counts the content streams of a page, numbered from 0, that mention a signature image. Two
// drawings inside one stream would count once. A page whose Contents is a single stream instead of
// an array gives 0, because MuPDF reports length 0 for anything that isn't an array.
int signed_streams(const pdf::Document& d, int page) {
    fz_context* ctx = pdf::context();
    pdf_obj* p = pdf_lookup_page_obj(ctx, d.pdf(), page);
    pdf_obj* contents = pdf_dict_get(ctx, p, PDF_NAME(Contents));
    int n = 0;
    for (int i = 0; i < pdf_array_len(ctx, contents); ++i) {
        // pdf_load_stream hands over a new reference, so the buffer needs an owner. The page and
        // Contents objects above are borrowed and must not be dropped.
        auto buf = pdf::own<pdf::BufferPtr>(ctx, pdf_load_stream(ctx, pdf_array_get(ctx, contents, i)));
        n += pdf::buffer_to_string(ctx, buf.get()).find("/OVNIMG") != std::string::npos ? 1 : 0;
    }
    return n;
}

TEST(SignDocument, EveryPageOfEveryKindIsSignedOnceInFreeSpace) {
    const auto dir = temp_dir("sign_all");
    const fs::path in = write_file(dir, "all.pdf", testing::fixture_bytes("signatures/pages/all_kinds.pdf"));
    const fs::path img = write_file(dir, "photo.jpg", testing::fixture_bytes("signatures/phone_photo.jpg"));
    const fs::path out = dir / "signed.pdf";
    // Both rounds write to the same output path, so the second also shows that an existing signed
    // file is replaced: a signature left from the first round would be noticed in the count.
    for (bool initial : {false, true}) {
        SCOPED_TRACE(initial ? "initial" : "published");
        SignOptions o;
        o.initial = initial;
        const SignReport r = sign_pdf_file(in, img, out, o);
        EXPECT_TRUE(r.normalized.paper_level_estimated);
        pdf::Document d = pdf::Document::open(out);
        ASSERT_EQ(d.page_count(), r.page_count);
        // No page list was set in the options, which means every page is signed.
        ASSERT_EQ(int(r.pages.size()), r.page_count);
        for (const SignedPage& p : r.pages) {
            SCOPED_TRACE("page " + std::to_string(p.number));
            EXPECT_EQ(signed_streams(d, p.number - 1), 1);
            // Page 4 is printed all over; every other kind has room.
            EXPECT_EQ(p.spot.free, p.number != 4);
        }
        EXPECT_FALSE(fs::exists(fs::path(out.string() + ".tmp")));
    }
}

TEST(SignDocument, OnlyTheListedPagesAreSigned) {
    const auto dir = temp_dir("sign_some");
    const fs::path in = write_file(dir, "all.pdf", testing::fixture_bytes("signatures/pages/all_kinds.pdf"));
    const fs::path img = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    SignOptions o;
    // Pages count from 1 here and from 0 in signed_streams, so page 2 is checked at index 1 and
    // page 5 at index 4.
    o.pages = {2, 5};
    const SignReport r = sign_pdf_file(in, img, dir / "out.pdf", o);
    ASSERT_EQ(r.pages.size(), 2u);
    pdf::Document d = pdf::Document::open(dir / "out.pdf");
    EXPECT_EQ(signed_streams(d, 0), 0);
    EXPECT_EQ(signed_streams(d, 1), 1);
    EXPECT_EQ(signed_streams(d, 4), 1);
    // A page number beyond the end is an error and isn't skipped, and it is raised without leaving
    // a file behind.
    o.pages = {99};
    EXPECT_THROW(sign_pdf_file(in, img, dir / "out2.pdf", o), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "out2.pdf"));
}

TEST(SignDocument, BadInputLeavesNoOutput) {
    const auto dir = temp_dir("sign_bad");
    const fs::path in = write_file(dir, "in.pdf", testing::fixture_bytes("signatures/pages/blank.pdf"));
    const fs::path good = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    const fs::path out = dir / "out.pdf";
    // Three kinds of bad picture: a PDF with a .png name, an empty file and a path that doesn't
    // exist. All of them must raise the same exception type, so callers need one handler.
    for (const fs::path& img : {write_file(dir, "renamed.png", testing::fixture_bytes("signatures/pages/blank.pdf")),
                                write_file(dir, "empty.png", ""), dir / "missing.png"}) {
        SCOPED_TRACE(img.filename().string());
        EXPECT_THROW(sign_pdf_file(in, img, out, {}), SignatureError);
        EXPECT_FALSE(fs::exists(out));
    }
    // From here on the picture is good, so the exception can only be about the PDF. Unreadable
    // content and a missing file give the same type.
    const fs::path text = write_file(dir, "text.pdf", "this is not a PDF");
    EXPECT_THROW(sign_pdf_file(text, good, out, {}), pdf::PdfError);
    EXPECT_THROW(sign_pdf_file(dir / "nothing.pdf", good, out, {}), pdf::PdfError);
    EXPECT_FALSE(fs::exists(out));
}

// A one-page PDF whose content is `content`, with a Helvetica /F1.
std::string one_page_pdf(const std::string& content, const std::string& page_extra = {},
                         const std::string& box = "0 0 595 842") {
    fixtures::PdfWriter w;
    const int font = w.add_object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int stream = w.add_stream("", content, false);
    // The page names its parent and the page tree names its page, so the tree's number is reserved
    // first and its body is filled in once the page has a number.
    const int pages = w.reserve();
    const int page = w.add_object("<< /Type /Page /Parent " + fixtures::ref(pages) + " /MediaBox [" + box +
                                  "] /Resources << /Font << /F1 " + fixtures::ref(font) +
                                  " >> >> /Contents " + fixtures::ref(stream) + page_extra + " >>");
    w.set_object(pages, "<< /Type /Pages /Kids [" + fixtures::ref(page) + "] /Count 1 >>");
    const int root = w.add_object("<< /Type /Catalog /Pages " + fixtures::ref(pages) + " >>");
    return w.finish(root);
}

// Share of the spot's pixels that are not white on page 1 as MuPDF shows it.
double ink_in_spot(const fs::path& file, const SignatureSpot& spot) {
    const pdf::Document d = pdf::Document::open(file);
    const pdf::Page page = d.load_page(0);
    // Rendered at scale 1, one pixel is one point. Spots are measured from the bottom and pixel
    // rows from the top, so y is turned round: with height 842, shown_y 16.66 and height 63.79 the
    // rows run from 761 to 825.
    const fz_rect b = page.bounds();
    const auto pix = pdf::render_page(page, 1.0f);
    const int x0 = static_cast<int>(spot.shown_x), x1 = static_cast<int>(spot.shown_x + spot.width);
    const int y0 = static_cast<int>(b.y1 - spot.shown_y - spot.height), y1 = static_cast<int>(b.y1 - spot.shown_y);
    int dark = 0, all = 0;
    // The loops are clamped to the picture, because a spot that reaches beyond the page would
    // otherwise read outside the sample buffer.
    for (int y = std::max(0, y0); y < std::min(pix->h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(pix->w, x1); ++x) {
            const unsigned char* p = pix->samples + y * pix->stride + x * pix->n;
            // The three channels add up to 765 for white. Below 600 means an average under 200, so
            // very light grey isn't counted as ink.
            dark += p[0] + p[1] + p[2] < 600 ? 1 : 0;
            ++all;
        }
    // A spot entirely off the page has no pixels and yields 0, which fails the visibility check
    // instead of dividing by zero.
    return all == 0 ? 0 : static_cast<double>(dark) / all;
}

// Pages whose own content would swallow or displace what is drawn after it,
// and a page measured in units of 72 points.
TEST(SignDocument, DamagedContentAndUserUnitPagesShowTheSignature) {
    const auto dir = temp_dir("sign_hostile_content");
    const fs::path img = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    const std::string text = "BT /F1 24 Tf 72 760 Td (Potato) Tj ET\n";
    struct Case {
        const char* name;
        std::string pdf;
    };
    // A scale of 4 left in force would move a signature from x 258 to about 1034, far outside a
    // page 595 wide. The open array, dictionary and string could swallow the operators that follow
    // them. In the last case the box is 8.2639 x 11.6944 units, and 72 points per unit make it 595
    // x 842.
    const Case cases[] = {
        {"unclosed_array", one_page_pdf(text + "[ 1 2 3")},
        {"unclosed_dict", one_page_pdf(text + "<< /A 1")},
        {"unclosed_string", one_page_pdf(text + "(never closed")},
        {"unmatched_Q", one_page_pdf("Q Q 4 0 0 4 0 0 cm\n" + text)},
        {"save_never_restored", one_page_pdf(text + "q 4 0 0 4 900 900 cm\n")},
        {"text_never_ended", one_page_pdf("BT /F1 24 Tf 72 760 Td (Potato) Tj\n")},
        {"user_unit", one_page_pdf("BT /F1 0.33 Tf 1 10.5 Td (Potato) Tj ET\n", " /UserUnit 72",
                                   "0 0 8.2639 11.6944")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = write_file(dir, std::string(c.name) + ".pdf", c.pdf);
        const fs::path out = dir / (std::string(c.name) + "_signed.pdf");
        const SignReport r = sign_pdf_file(in, img, out, {});
        ASSERT_EQ(r.pages.size(), 1u);
        const SignatureSpot& spot = r.pages[0].spot;
        const pdf::Document d = pdf::Document::open(out);
        const fz_rect box = d.load_page(0).bounds();
        // The bounds come out in points even for the page with a user unit, so one pair of numbers
        // serves every case. The spot's width is in points too: 135, not 135 units of 72.
        EXPECT_NEAR(box.x1 - box.x0, 595, 1);
        EXPECT_NEAR(box.y1 - box.y0, 842, 1);
        EXPECT_NEAR(spot.width, 135.0, 0.01);
        // Strokes fill little of their box, so one percent of dark pixels is enough to show that
        // the signature appears.
        EXPECT_GT(ink_in_spot(out, spot), 0.01) << "the signature is visible where it was placed";
        EXPECT_NE(d.page_text(0).find("Potato"), std::string::npos) << "the page's own text stays";
    }
}

TEST(SignDocument, DamagedCorpusIsSignedOrRefusedWithAMessage) {
    const fs::path corpus = OVN_CORPUS_DIR;
    // The corpus is optional: without its folder the test is skipped and doesn't fail.
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no damaged-PDF corpus";
    const auto dir = temp_dir("sign_corpus");
    const fs::path img = write_file(dir, "s.png", testing::fixture_bytes("signatures/clean_scan.png"));
    int signed_files = 0;
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        const fs::path out = dir / e.path().filename();
        try {
            // Either outcome is accepted for a damaged file, success or a PdfError. Any other
            // exception type escapes the handler and fails the test.
            const SignReport r = sign_pdf_file(e.path(), img, out, {});
            pdf::Document d = pdf::Document::open(out);
            EXPECT_EQ(d.page_count(), r.page_count);
            ++signed_files;
        } catch (const pdf::PdfError& err) {
            // Named, never MuPDF's bare text.
            EXPECT_NE(std::string(err.what()).find(e.path().filename().string()), std::string::npos)
                << err.what();
            // Opening the output above can throw a PdfError as well. In that case the file exists,
            // so this check keeps an unreadable result from passing as a refusal.
            EXPECT_FALSE(fs::exists(out));
        }
    }
    // Without this the test would also pass on a folder with no PDFs, or if every file were
    // refused.
    EXPECT_GT(signed_files, 0);
}

}  // namespace
}  // namespace ovn::signatures
