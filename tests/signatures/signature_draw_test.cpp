/*
 * Checks how a signature is sized, embedded and drawn on a page. signature_size fits the picture
 * into a fixed box; add_signature then stores the image and its mask in the document and appends a
 * content stream that draws it. The tests read the resulting objects and streams through MuPDF,
 * count image objects to prove that pages share one pair, and compare renderings for turned pages.
 * Most of them work on a SignedPdf, whose session must belong to the document being drawn on.
 */
#include "app/signatures/signature_draw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/pdf/handles.h"
#include "app/pdfedit/text_util.h"
#include "app/signatures/png_decode.h"
#include "fixture_doc.h"
#include "signature_files.h"
#include "signed_pdf.h"

namespace ovn::signatures {
namespace {

using pdfedit::fixed;
using testing::SignedPdf;
using testing::test_signature;

TEST(SignatureSize, FillsTheMasterBoxOnOneSide) {
    struct Case {
        double w, h;
        double want_w, want_h;
    };
    const double nan = std::nan("");
    // The box is 135 by 64.8 points and the smaller of the two scales wins. For 300 by 150 these
    // are 0.45 and 0.432, so the result is 129.6 by 64.8. For 2000 by 200 the width decides:
    // 0.0675 gives 135 by 13.5. The last row gives the same as no size at all, so one unusable
    // side discards the other as well.
    const Case cases[] = {
        {1000, 1000, 64.8, 64.8},
        {2000, 200, 135.0, 13.5},
        {300, 150, 129.6, 64.8},
        {10, 5, 129.6, 64.8},  // small pictures are enlarged
        {0, 0, 135.0, 63.79},  // no size: the defaults
        {nan, 63.315033, 135.0, 63.79},
        {-5, 10, 135.0, 63.79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const SignatureSize s = signature_size(SignatureAsset{"png", "x.png", c.w, c.h});
        EXPECT_NEAR(s.width, c.want_w, 0.005);
        EXPECT_NEAR(s.height, c.want_h, 0.005);
    }
}

// Looks only at the page's own Resources, not at inherited ones. The result is borrowed from the
// document and must not be dropped; it is null when either dictionary is missing.
pdf_obj* xobjects(const pdfedit::PdfPage& page) {
    fz_context* ctx = pdf::context();
    return pdf_dict_get(ctx, pdf_dict_get(ctx, page.obj, PDF_NAME(Resources)), PDF_NAME(XObject));
}

// Returns the stream's data after its filters are undone, so compressed samples can be compared
// with raw ones.
std::string stream_text(pdf_obj* stream) {
    fz_context* ctx = pdf::context();
    auto buf = pdf::own<pdf::BufferPtr>(
        ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_stream(c, stream); }));
    return pdf::buffer_to_string(ctx, buf.get());
}

TEST(SignatureDraw, ContentStreamAndEmbeddedPairAreAsSpecified) {
    SignedPdf pdf("signatures/pages/blank.pdf");
    const SignatureAsset& sig = test_signature();
    const SignatureSize size = signature_size(sig);
    ASSERT_TRUE(add_signature(pdf.session(), pdf.page(), &sig, 258.49, 16.66));
    const auto s = pdf.streams();
    // The page's own content is enclosed in q and Q so that a transformation it leaves behind
    // cannot move or scale the signature.
    ASSERT_EQ(s.size(), 4u);  // q, the page's own, Q, the signature
    EXPECT_EQ(s[0], "q\n");
    EXPECT_EQ(s[2], "Q\n");
    // An image is drawn into a unit square, so the matrix holds the wanted width and height
    // followed by the lower-left corner.
    EXPECT_EQ(s[3], "q " + fixed(size.width, 2) + " 0 0 " + fixed(size.height, 2) +
                        " 258.49 16.66 cm /OVNIMG1 Do Q\n");

    fz_context* ctx = pdf::context();
    pdf_obj* img = pdf_dict_gets(ctx, xobjects(pdf.page()), "OVNIMG1");
    // The image must be an object of its own, because only a reference lets several pages share
    // it.
    ASSERT_TRUE(pdf_is_indirect(ctx, img));
    const DecodedImage want = png_decode(sig.path);
    EXPECT_EQ(pdf_dict_get_int(ctx, img, PDF_NAME(Width)), want.width);
    EXPECT_EQ(pdf_dict_get_int(ctx, img, PDF_NAME(Height)), want.height);
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, img, PDF_NAME(ColorSpace)), PDF_NAME(DeviceRGB)));
    EXPECT_EQ(pdf_dict_get_int(ctx, img, PDF_NAME(BitsPerComponent)), 8);
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, img, PDF_NAME(Filter)), PDF_NAME(FlateDecode)));
    // A PDF image has no alpha channel of its own; the alpha plane is stored as a second, grey
    // image that this one refers to.
    pdf_obj* mask = pdf_dict_get(ctx, img, PDF_NAME(SMask));
    ASSERT_TRUE(pdf_is_indirect(ctx, mask));
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, mask, PDF_NAME(ColorSpace)), PDF_NAME(DeviceGray)));
    EXPECT_TRUE(pdf_name_eq(ctx, pdf_dict_get(ctx, mask, PDF_NAME(Filter)), PDF_NAME(FlateDecode)));
    // The samples are the decoder's, knock-out included.
    const std::string rgb = stream_text(img), alpha = stream_text(mask);
    EXPECT_EQ(rgb, std::string(want.rgb.begin(), want.rgb.end()));
    EXPECT_EQ(alpha, std::string(want.alpha.begin(), want.alpha.end()));
}

// Counts image objects across the whole document. The soft mask is an image too, so one signature
// adds 2. Object 0 is skipped because it heads the free list, and each loaded object is dropped
// again because loading gives the caller a reference.
int image_objects(pdf_document* doc) {
    fz_context* ctx = pdf::context();
    int n = 0;
    for (int i = 1; i < pdf_xref_len(ctx, doc); ++i) {
        pdf_obj* o = pdf_load_object(ctx, doc, i);
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, o, PDF_NAME(Subtype)), PDF_NAME(Image)))
            ++n;
        pdf_drop_obj(ctx, o);
    }
    return n;
}

std::string many_pages(int n) {
    fixtures::FixtureDoc doc;
    auto& f = doc.standard_font(fixtures::StandardFont::Helvetica);
    for (int i = 0; i < n; ++i) {
        fixtures::Content c;
        c.text(f, 11, 72, 760, "Page " + std::to_string(i + 1));
        doc.add_page(c);
    }
    return doc.bytes();
}

TEST(SignatureDraw, OneImagePairPerOutputDocument) {
    const SignatureAsset& sig = test_signature();
    // The second round starts with a new document. An image reference remembered from the first
    // one would point to a wrong object there.
    for (int round = 0; round < 2; ++round) {
        // Each output document gets its own pair, however many pages it signs.
        SignedPdf pdf(many_pages(12), true);
        const int before = image_objects(pdf.doc());
        for (int i = 0; i < pdf.page_count(); ++i)
            add_signature(pdf.session(), pdf.page(i), &sig, 100, 100);
        // A page signed twice names the same picture twice.
        add_signature_with_width(pdf.session(), pdf.page(3), &sig, 300, 300, 60);
        EXPECT_EQ(image_objects(pdf.doc()), before + 2);
        fz_context* ctx = pdf::context();
        pdf_obj* xo = xobjects(pdf.page(3));
        // The name's number follows the entries already present. In the shared dictionary the
        // fourth page finds three, so its picture is OVNIMG4.
        const int first = pdf_to_num(ctx, pdf_dict_gets(ctx, xo, "OVNIMG4"));
        int named = 0;
        for (int k = 0; k < pdf_dict_len(ctx, xo); ++k)
            named += pdf_to_num(ctx, pdf_dict_get_val(ctx, xo, k)) == first ? 1 : 0;
        // Twelve pages add one name each and the second signature on page 4 adds another, all
        // leading to the same object number.
        EXPECT_EQ(named, 13) << "twelve pages share one resource dictionary; page 4 twice";
        // And the written file holds exactly that one pair.
        pdf::Document written = pdf::Document::open_memory(pdf.bytes());
        EXPECT_EQ(image_objects(written.pdf()), before + 2);
    }
}

TEST(SignatureDraw, ImageNameSkipsNamesThePageAlreadyUses) {
    const SignatureAsset& sig = test_signature();
    fz_context* ctx = pdf::context();
    struct Case {
        std::vector<const char*> existing;
        const char* want;
    };
    // The search starts at the number of entries plus one and goes up while the name is taken.
    // With only OVNIMG2 present it starts at 2, finds that used and settles on 3.
    const Case cases[] = {
        {{"Im1", "Im2"}, "OVNIMG3"},      // two entries: number three
        {{"Im1", "OVNIMG3"}, "OVNIMG4"},  // three is the page's own picture
        {{"OVNIMG2"}, "OVNIMG3"},
        {{}, "OVNIMG1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        SignedPdf pdf("signatures/pages/blank.pdf");
        const pdfedit::PdfPage page = pdf.page();
        pdf_obj* own = pdf_add_new_dict(ctx, pdf.doc(), 1);
        // Puts a new dictionary in place of the page's resources, so the number of entries is
        // exactly that of the case.
        pdf_obj* res = pdf_dict_put_dict(ctx, page.obj, PDF_NAME(Resources), 2);
        pdf_obj* xo = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 2);
        for (const char* name : c.existing)
            pdf_dict_puts(ctx, xo, name, own);
        add_signature(pdf.session(), page, &sig, 10, 10);
        EXPECT_NE(pdf.streams().back().find(std::string("/") + c.want + " Do"), std::string::npos)
            << pdf.streams().back();
        // Reusing a taken name would make the page show the signature where its own picture
        // belongs.
        for (const char* name : c.existing)
            EXPECT_EQ(pdf_to_num(ctx, pdf_dict_gets(ctx, xo, name)), pdf_to_num(ctx, own)) << name;
        pdf_drop_obj(ctx, own);
    }
}

TEST(SignatureDraw, APictureThatCannotBeDrawnStopsTheBid) {
    SignedPdf pdf("signatures/pages/blank.pdf");
    const auto dir = testing::temp_dir("draw_bad");
    const SignatureAsset broken{"png", testing::write_file(dir, "s.png", "%PDF-1.4 no picture"), 100, 50};
    const SignatureAsset missing{"png", dir / "gone.png", 100, 50};
    const SignatureAsset jpeg{"png", testing::write_file(dir, "s.jpg", std::string("\xFF\xD8\xFF\xE0", 4)), 100, 50};
    // All three records claim to be PNG and have a usable size, so the failure can only come from
    // reading the file.
    for (const SignatureAsset* a : {&broken, &missing, &jpeg}) {
        SCOPED_TRACE(a->path.filename().string());
        try {
            add_signature(pdf.session(), pdf.page(), a, 10, 10);
            ADD_FAILURE() << "drawn";
        } catch (const SignatureError& e) {
            EXPECT_NE(std::string(e.what()).find("cannot be signed"), std::string::npos) << e.what();
        }
    }
    // Nothing to draw, by the caller's choice: no record, another kind, no width.
    const SignatureAsset other{"svg", test_signature().path, 1, 1};
    EXPECT_FALSE(add_signature(pdf.session(), pdf.page(), nullptr, 10, 10));
    EXPECT_FALSE(add_signature(pdf.session(), pdf.page(), &other, 10, 10));
    EXPECT_FALSE(add_signature_with_width(pdf.session(), pdf.page(), &test_signature(), 10, 10, 0));
    // Still the one original stream: neither the failed calls nor the declined ones may leave even
    // the enclosing q and Q behind.
    EXPECT_EQ(pdf.streams().size(), 1u);
}

TEST(SignatureDraw, TurnedPagesGetTheSignatureUpright) {
    SignedPdf pdf("signatures/pages/rotated.pdf");
    const SignatureAsset& sig = test_signature();
    const SignatureSize size = signature_size(sig);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const auto before = pdf.render(i, 0.5);
        // The shown lower-left corner, taken back to user space by hand.
        const double W = 595.276, H = 841.89;
        const double sx = 300, sy = 100;
        double ux = sx, uy = sy;
        // Only the corner is converted here; turning the picture is left to add_signature. For the
        // first page the shown point (300, 100) becomes (495.276, 300), for the second (295.276,
        // 741.89) and for the third (100, 541.89).
        if (i == 0) { ux = W - sy; uy = sx; }        // /Rotate 90
        else if (i == 1) { ux = W - sx; uy = H - sy; }  // /Rotate 180
        else { ux = sy; uy = H - sx; }               // /Rotate 270
        add_signature(pdf.session(), pdf.page(i), &sig, ux, uy);
        const auto after = pdf.render(i, 0.5);
        // The new ink lies in the shown box (300, 100) + size, wider than high.
        const double shown_h = i == 1 ? H : W;
        // Starts as an inverted box, so an x1 still at -1 means that no pixel changed.
        int x0 = after.w, y0 = after.h, x1 = -1, y1 = -1;
        for (int r = 0; r < after.h; ++r)
            for (int c = 0; c < after.w; ++c)
                if (after.px[size_t(r * after.w + c)] + 40 < before.px[size_t(r * after.w + c)]) {
                    x0 = std::min(x0, c); x1 = std::max(x1, c);
                    y0 = std::min(y0, r); y1 = std::max(y1, r);
                }
        ASSERT_GE(x1, 0) << "nothing drawn";
        // At zoom 0.5 a pixel covers two points, so the allowance of 2 is one pixel.
        EXPECT_GE(x0 / 0.5, sx - 2);
        EXPECT_LE(x1 / 0.5, sx + size.width + 2);
        // Rows count downwards from the top, so the largest row gives the lower edge and is
        // subtracted from the shown height.
        EXPECT_GE(shown_h - y1 / 0.5, sy - 2);
        EXPECT_LE(shown_h - y0 / 0.5, sy + size.height + 2);
        EXPECT_GT(x1 - x0, 1.5 * (y1 - y0)) << "upright: as wide as the signature, not as high";
    }
    pdf.save_if_asked("rotated_signed.pdf");
}

}  // namespace
}  // namespace ovn::signatures
