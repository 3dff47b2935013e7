/*
 * Checks the rewriting of PDF images as smaller JPEGs, together with the JPEG encoder, the picture
 * page builder and the ordered job runner. The rewrite tests measure the resolution at which each
 * image is drawn, pass that map to the planner or the rewriter, then save, reopen and compare with
 * the source document. Helpers find an image by the page that draws it and read its dictionary and
 * raw stream, so the checks cover stored bytes as well as the rendered look. Files go under one
 * scratch folder per process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/pdf/document.h"
#include "app/pdf/image_pages.h"
#include "app/pdf/image_rewrite.h"
#include "app/pdf/jpeg.h"
#include "app/pdf/ordered_workers.h"
#include "app/pdf/render.h"
#include "app/pdf/save.h"
#include "app/pdf/text.h"
#include "fixture_doc.h"
#include "scan_fixtures.h"

namespace ovn::pdf {
namespace {

namespace fs = std::filesystem;
using namespace ovn::fixtures;

fs::path scratch_root() {
    return fs::temp_directory_path() / ("ovn-rewrite-test-" + std::to_string(::getpid()));
}

// The destructor of this namespace-scope object runs at normal program exit, after the tests. The
// error_code overload is used so that a failed removal does not throw out of a destructor.
struct RemoveScratch {
    ~RemoveScratch() {
        std::error_code ec;
        fs::remove_all(scratch_root(), ec);
    }
} remove_scratch;

// Wipes the folder before handing it out, so a second call with the same name destroys the first
// caller's files. Each test therefore uses a name of its own.
fs::path scratch(const std::string& name) {
    const fs::path d = scratch_root() / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

fs::path write(const fs::path& path, const std::string& bytes) {
    save_file(path, bytes);
    return path;
}

// The XObject a page's content draws with its first "Do" (the fixtures
// share one resource dictionary, so the name is read from the content).
int drawn_xobject(const Document& doc, int page) {
    fz_context* ctx = doc.ctx();
    // pdf_load_stream returns a buffer the caller must drop, hence the owner, whereas the page
    // object is only borrowed from the document and must not be dropped.
    auto buf = own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  pdf_obj* p = pdf_lookup_page_obj(c, doc.pdf(), page);
                                  return pdf_load_stream(c, pdf_dict_get(c, p, PDF_NAME(Contents)));
                              }));
    const std::string ops = buffer_to_string(ctx, buf.get());
    // Searches backwards from the first " Do" for the slash that starts its operand. In "/Im3 Do"
    // the slash is at 0 and the next space at 4, so 4 - 0 - 1 = 3 characters give "Im3". The
    // content must contain a Do with a space before it.
    const size_t slash = ops.rfind('/', ops.find(" Do"));
    const std::string name = ops.substr(slash + 1, ops.find(' ', slash) - slash - 1);
    return call(ctx, [&](fz_context* c) {
        pdf_obj* p = pdf_lookup_page_obj(c, doc.pdf(), page);
        // Resources may sit on a parent node of the page tree, so the lookup has to follow
        // inheritance.
        pdf_obj* xo = pdf_dict_get(c, pdf_dict_get_inheritable(c, p, PDF_NAME(Resources)),
                                   PDF_NAME(XObject));
        return pdf_to_num(c, pdf_dict_gets(c, xo, name.c_str()));
    });
}

// The image a page shows: the XObject it draws, or for the form page the
// image inside the form.
int drawn_image(const Document& doc, int page) {
    const int x = drawn_xobject(doc, page);
    if (page != KIND_RGB_IN_FORM)
        return x;
    fz_context* ctx = doc.ctx();
    return call(ctx, [&](fz_context* c) {
        pdf_obj* form = pdf_new_indirect(c, doc.pdf(), x, 0);
        pdf_obj* img = pdf_dict_getp(c, form, "Resources/XObject/Img");
        // The image entry is borrowed through the form reference, so its number is read before
        // that reference is dropped.
        const int n = pdf_to_num(c, img);
        pdf_drop_obj(c, form);
        return n;
    });
}

// What an image object holds in the file. smask is the object number of the soft mask, 0 when
// there is none, and raw is the stream still in its encoded form.
struct Stored {
    int width = 0, height = 0, bpc = 0, smask = 0, components = 0;
    std::string filter, colorspace, raw;
};

// Reads the dictionary entries without decoding the image, so two equal raw values mean that the
// same bytes are stored. This also works for images whose data is damaged.
Stored stored(const Document& doc, int object) {
    fz_context* ctx = doc.ctx();
    Stored s;
    auto ref = own<ObjPtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_new_indirect(c, doc.pdf(), object, 0); }));
    pdf_obj* o = ref.get();
    pdf_obj* cs = call(ctx, [&](fz_context* c) {
        s.width = pdf_dict_get_int(c, o, PDF_NAME(Width));
        s.height = pdf_dict_get_int(c, o, PDF_NAME(Height));
        s.bpc = pdf_dict_get_int(c, o, PDF_NAME(BitsPerComponent));
        s.smask = pdf_to_num(c, pdf_dict_get(c, o, PDF_NAME(SMask)));
        pdf_obj* f = pdf_dict_get(c, o, PDF_NAME(Filter));
        // Filter may be one name or an array of names. Only the first is kept, so a chain of
        // FlateDecode and DCTDecode reports FlateDecode.
        if (pdf_is_array(c, f))
            f = pdf_array_get(c, f, 0);
        s.filter = pdf_is_name(c, f) ? pdf_to_name(c, f) : "";
        pdf_obj* v = pdf_dict_get(c, o, PDF_NAME(ColorSpace));
        // A colour space with parameters is an array whose first entry names its family, for
        // example Indexed followed by its base and palette.
        pdf_obj* first = pdf_is_array(c, v) ? pdf_array_get(c, v, 0) : v;
        s.colorspace = pdf_is_name(c, first) ? pdf_to_name(c, first) : "";
        return v;
    });
    // An image mask has no ColorSpace entry. It skips the load and keeps components at 0.
    if (cs) {
        auto loaded = own<ColorspacePtr>(
            ctx, call(ctx, [&](fz_context* c) { return pdf_load_colorspace(c, cs); }));
        s.components = fz_colorspace_n(ctx, loaded.get());
    }
    auto raw = own<BufferPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return pdf_load_raw_stream_number(c, doc.pdf(), object);
                              }));
    s.raw = buffer_to_string(ctx, raw.get());
    return s;
}

// Average absolute difference per sample byte between two renderings of the same page, from 0 for
// identical to 255. Pages of different pixel size return 255 at once, which fails any limit used
// here and keeps the loop from reading past the smaller pixmap.
double mean_difference(const Document& a, const Document& b, int page, float zoom) {
    PixmapPtr pa = render_page(a, page, zoom);
    PixmapPtr pb = render_page(b, page, zoom);
    fz_context* ctx = a.ctx();
    const int w = fz_pixmap_width(ctx, pa.get()), h = fz_pixmap_height(ctx, pa.get());
    if (w != fz_pixmap_width(ctx, pb.get()) || h != fz_pixmap_height(ctx, pb.get()))
        return 255;
    const unsigned char* sa = fz_pixmap_samples(ctx, pa.get());
    const unsigned char* sb = fz_pixmap_samples(ctx, pb.get());
    // The first pixmap's stride is used for both buffers, so both renderings must have the same
    // number of components per pixel.
    const size_t n = static_cast<size_t>(fz_pixmap_stride(ctx, pa.get())) * static_cast<size_t>(h);
    double sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += std::abs(static_cast<int>(sa[i]) - static_cast<int>(sb[i]));
    return sum / static_cast<double>(n);
}

// Decodes JPEG bytes as a PDF reader does: a DCTDecode image XObject.
std::pair<int, std::vector<unsigned char>> decode(const std::string& jpeg, int w, int h, int n) {
    fz_context* ctx = context();
    auto doc = own<PdfDocumentPtr>(ctx, call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
    BufferPtr buf = buffer_from_bytes(ctx, jpeg);
    auto dict = own<ObjPtr>(ctx, call(ctx, [&](fz_context* c) { return pdf_new_dict(c, doc.get(), 8); }));
    set_jpeg_image_entries(ctx, dict.get(), {jpeg, w, h, n});
    // The final 1 says the buffer is already encoded as the dictionary describes, so the JPEG
    // bytes are stored as they are.
    auto ref = own<ObjPtr>(ctx, call(ctx, [&](fz_context* c) {
                               return pdf_add_stream(c, doc.get(), buf.get(), dict.get(), 1);
                           }));
    auto image = own<ImagePtr>(
        ctx, call(ctx, [&](fz_context* c) { return pdf_load_image(c, doc.get(), ref.get()); }));
    auto pix = own<PixmapPtr>(ctx, call(ctx, [&](fz_context* c) {
                                  return fz_get_pixmap_from_image(c, image.get(), nullptr, nullptr,
                                                                  nullptr, nullptr);
                              }));
    const unsigned char* s = fz_pixmap_samples(ctx, pix.get());
    const size_t size = static_cast<size_t>(fz_pixmap_stride(ctx, pix.get())) *
                        static_cast<size_t>(fz_pixmap_height(ctx, pix.get()));
    // Copies the samples out, because the pixmap that owns them is freed on return. The component
    // count comes from the decoded pixmap, not from the argument, so the caller can check it.
    return {fz_pixmap_components(ctx, pix.get()), std::vector<unsigned char>(s, s + size)};
}

TEST(Jpeg, KeepsComponentsAndValuesOfGreyColourAndCmyk) {
    for (int components : {1, 3, 4}) {
        SCOPED_TRACE(components);
        const std::string samples = scan_samples(96, 64, components, 3, ScanLook::Photo);
        JpegSamples s;
        s.data = reinterpret_cast<const unsigned char*>(samples.data());
        s.width = 96;
        s.height = 64;
        s.components = components;
        s.stride = 96 * components;
        const std::string jpeg = encode_jpeg(s, 95);
        // FF D8 opens every JPEG stream. The FF EE searched for next is the marker that carries
        // the Adobe segment; compressed scan data cannot contain it by chance, since a data byte
        // FF is followed there by 00.
        ASSERT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
        // No Adobe marker: readers would take its CMYK as the inverted kind.
        EXPECT_EQ(jpeg.find("\xFF\xEE"), std::string::npos);
        const auto [n, back] = decode(jpeg, 96, 64, components);
        ASSERT_EQ(n, components);
        // Equal sizes also show that the decoded rows carry no padding, so the two buffers can be
        // compared index by index. For three components both hold 96 * 64 * 3 = 18,432 bytes.
        ASSERT_EQ(back.size(), samples.size());
        double diff = 0;
        // The source bytes are plain char, so they pass through unsigned char first; otherwise
        // values above 127 could turn negative and inflate the difference.
        for (size_t i = 0; i < back.size(); ++i)
            diff += std::abs(static_cast<int>(back[i]) - static_cast<unsigned char>(samples[i]));
        // CMYK must not come back inverted (that would be a difference near 128).
        EXPECT_LT(diff / static_cast<double>(back.size()), 6.0);
    }
}

TEST(Jpeg, QualityChangesTheSizeAndBadInputIsRefused) {
    const std::string samples = scan_samples(200, 200, 3, 4, ScanLook::Photo);
    // The struct only points into samples, so the string must outlive it and its copies. Each copy
    // below breaks a single field, which ties the exception to that field.
    JpegSamples s{reinterpret_cast<const unsigned char*>(samples.data()), 200, 200, 3, 600};
    EXPECT_GT(encode_jpeg(s, 95).size(), encode_jpeg(s, 60).size());
    JpegSamples two = s;
    two.components = 2;
    EXPECT_THROW(encode_jpeg(two, 90), PdfError);
    JpegSamples empty = s;
    empty.width = 0;
    EXPECT_THROW(encode_jpeg(empty, 90), PdfError);
    JpegSamples none = s;
    none.data = nullptr;
    EXPECT_THROW(encode_jpeg(none, 90), PdfError);
    JpegSamples short_rows = s;
    // A row of 200 pixels with three components needs 600 bytes, so a stride of 100 would make the
    // rows overlap.
    short_rows.stride = 100;
    EXPECT_THROW(encode_jpeg(short_rows, 90), PdfError);
}

TEST(ImagePages, PictureFillsAPageOfTheGivenSize) {
    const std::string samples = scan_samples(120, 80, 3, 5, ScanLook::Document);
    JpegSamples s{reinterpret_cast<const unsigned char*>(samples.data()), 120, 80, 3, 360};
    const std::string jpeg = encode_jpeg(s, 90);
    fz_context* ctx = context();
    auto doc = own<PdfDocumentPtr>(ctx, call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
    // The fractional size shows that the page box is not rounded to whole points.
    append_picture_page(ctx, doc.get(), {jpeg, 120, 80, 3}, 300.5f, 200.25f);
    // This page is 2:1 while the picture is 3:2, so covering it to the edges means stretching the
    // picture.
    append_picture_page(ctx, doc.get(), {jpeg, 120, 80, 3}, 100, 50);
    const fs::path out = scratch("pages") / "p.pdf";
    save_pdf(ctx, doc.get(), out, {4, true, true, true, true});
    Document back = Document::open(out);
    ASSERT_EQ(back.page_count(), 2);
    const fz_rect b = back.load_page(0).bounds();
    EXPECT_FLOAT_EQ(b.x1 - b.x0, 300.5f);
    EXPECT_FLOAT_EQ(b.y1 - b.y0, 200.25f);
    // The stream is the JPEG as given, not re-encoded.
    const Stored img = stored(back, drawn_image(back, 0));
    EXPECT_EQ(img.filter, "DCTDecode");
    EXPECT_EQ(img.raw, jpeg);
    EXPECT_EQ(img.width, 120);
    EXPECT_EQ(back.page_text(0), "");
    // The picture covers the page edge to edge: corners are not white paper.
    PixmapPtr pix = render_page(back, 1, 1.0f);
    const unsigned char* px = fz_pixmap_samples(ctx, pix.get());
    // Adds the first three samples of the top left pixel. Pure white would give 765, above the
    // limit of 750.
    EXPECT_LT(px[0] + px[1] + px[2], 3 * 250);
}

TEST(ImageRewrite, ResolutionsFollowTheContentFormMatricesAndLargestUse) {
    Document doc = Document::open_memory(image_kinds_document());
    const auto res = image_resolutions(doc);
    // Takes the lower of the two axes, and returns -1 for an image with no measured use, so a
    // missing entry fails the comparison instead of throwing.
    auto dpi_of = [&](int page) {
        const auto it = res.find(drawn_image(doc, page));
        return it == res.end() ? -1.0 : std::min(it->second.dpi_x, it->second.dpi_y);
    };
    EXPECT_NEAR(dpi_of(KIND_RGB_FLATE), 320, 0.01);  // 480 px over 1.5 in
    EXPECT_NEAR(dpi_of(KIND_LOW_RES), 150, 0.01);
    EXPECT_NEAR(dpi_of(KIND_JBIG2), 64 / 1.5, 0.01);
    // The form draws its image 3 in wide in its own space, halved by /Matrix.
    EXPECT_NEAR(dpi_of(KIND_RGB_IN_FORM), 320, 0.01);
    EXPECT_EQ(res.at(drawn_image(doc, KIND_RGB_FLATE)).uses, 2);  // also under the text page

    // An image drawn 1.5 in wide on two pages and 6 in wide on the third
    // has the resolution of its largest use.
    Document shared = Document::open_memory(shared_image_document(3, 6.0));
    const auto r2 = image_resolutions(shared);
    ASSERT_EQ(r2.size(), 1u);
    EXPECT_EQ(r2.begin()->second.uses, 3);
    // The widest use decides: 480 pixels over 6 inches is 80 dpi, although the other two pages
    // show the image at 320.
    EXPECT_NEAR(r2.begin()->second.dpi_x, 80, 0.01);
}

TEST(ImageRewrite, PlanTakesColourGreyAndLossyAndLeavesBitonalMasksAndLowResolution) {
    Document doc = Document::open_memory(image_kinds_document());
    // The first setting is the resolution an image has to exceed and the second is the one it is
    // brought down to. Images at 320 dpi pass 280, while the last check raises the threshold to
    // exactly 320 and gets no jobs.
    const auto jobs = plan_image_rewrite(doc, image_resolutions(doc), {280, 240, 92});
    std::set<int> planned;
    for (const ImageJob& j : jobs) {
        planned.insert(j.object);
        // 480 * 240 / 320 = 360. Only images at 320 dpi get past the threshold in this document,
        // so all jobs share one size.
        EXPECT_EQ(j.width, 360);  // 480 px at 320 dpi to 240 dpi
        EXPECT_EQ(j.height, 360);
    }
    // The damaged image is planned like the others. Its failure shows only in the rewrite, which
    // replaces eight of these nine.
    for (int page : {KIND_RGB_FLATE, KIND_GREY_FLATE, KIND_CMYK_FLATE, KIND_RGB_16BIT,
                     KIND_INDEXED, KIND_RGB_SMASK, KIND_RGB_JPEG, KIND_RGB_IN_FORM, KIND_DAMAGED}) {
        EXPECT_TRUE(planned.count(drawn_image(doc, page))) << "page " << page;
    }
    for (int page : {KIND_RGB_COLOR_KEY, KIND_BITONAL_FLATE, KIND_CCITT, KIND_JBIG2,
                     KIND_IMAGE_MASK, KIND_LOW_RES}) {
        EXPECT_FALSE(planned.count(drawn_image(doc, page))) << "page " << page;
    }
    // A threshold above the resolution takes nothing.
    EXPECT_TRUE(plan_image_rewrite(doc, image_resolutions(doc), {320, 240, 92}).empty());
}

// One rewrite of the kinds document, saved and reopened.
struct Rewritten {
    fs::path path;
    int replaced = 0;
};

// Runs the whole path: measure, rewrite, save and report how many images were replaced. The name
// picks the scratch folder, so runs whose outputs are compared need different names.
Rewritten rewrite_kinds(const std::string& name, int workers) {
    const fs::path dir = scratch(name);
    // The source has to exist as a file, because the rewriter takes its path as well as the open
    // document. The result is saved under another name, which leaves the input as it was.
    const fs::path in = write(dir / "in.pdf", image_kinds_document());
    Document doc = Document::open(in);
    const auto res = image_resolutions(doc);
    Rewritten r;
    r.replaced = rewrite_images(doc, in, res, {280, 240, 92}, {workers, 0, false});
    r.path = dir / "out.pdf";
    save_pdf(doc.ctx(), doc.pdf(), r.path, {4, true, true, true, true});
    return r;
}

TEST(ImageRewrite, RewrittenImagesKeepColourMasksTextAndLook) {
    const Rewritten r = rewrite_kinds("kinds", 1);
    // The source document is built again in memory for comparison, as the one that was opened for
    // the rewrite has been changed.
    Document before = Document::open_memory(image_kinds_document());
    Document after = Document::open(r.path);
    ASSERT_EQ(after.page_count(), KIND_COUNT);
    // Everything planned was smaller as JPEG except the damaged image.
    EXPECT_EQ(r.replaced, 8);

    struct Expect {
        int page;
        int components;
        std::string colorspace;
    };
    // The 16-bit image comes out with 8 bits per component, and the indexed one as plain RGB,
    // because baseline JPEG has neither 16-bit samples nor a palette.
    for (const Expect& e : {Expect{KIND_RGB_FLATE, 3, "DeviceRGB"}, Expect{KIND_GREY_FLATE, 1, "DeviceGray"},
                            Expect{KIND_CMYK_FLATE, 4, "DeviceCMYK"}, Expect{KIND_RGB_16BIT, 3, "DeviceRGB"},
                            Expect{KIND_INDEXED, 3, "DeviceRGB"}, Expect{KIND_RGB_SMASK, 3, "DeviceRGB"},
                            Expect{KIND_RGB_JPEG, 3, "DeviceRGB"}, Expect{KIND_RGB_IN_FORM, 3, "DeviceRGB"}}) {
        SCOPED_TRACE(e.page);
        const Stored s = stored(after, drawn_image(after, e.page));
        EXPECT_EQ(s.filter, "DCTDecode");
        EXPECT_EQ(s.width, 360);
        EXPECT_EQ(s.height, 360);
        EXPECT_EQ(s.bpc, 8);
        EXPECT_EQ(s.components, e.components);
        EXPECT_EQ(s.colorspace, e.colorspace);
        // A JPEG is worth storing only if it is smaller than the data it replaces.
        EXPECT_LT(s.raw.size(), stored(before, drawn_image(before, e.page)).raw.size());
    }
    // The soft mask is still the same mask image, untouched.
    const Stored masked_before = stored(before, drawn_image(before, KIND_RGB_SMASK));
    // Image and mask are looked up separately in each document, so the check does not depend on
    // object numbers surviving the save.
    const Stored masked_after = stored(after, drawn_image(after, KIND_RGB_SMASK));
    // A mask number of 0 would mean that the link was lost, and the stream read after it would
    // have no object to load.
    ASSERT_NE(masked_after.smask, 0);
    EXPECT_EQ(stored(after, masked_after.smask).raw, stored(before, masked_before.smask).raw);
    // Bitonal, masks, colour keys, low resolution and the damaged image: byte for byte.
    for (int page : {KIND_RGB_COLOR_KEY, KIND_BITONAL_FLATE, KIND_CCITT, KIND_JBIG2,
                     KIND_IMAGE_MASK, KIND_LOW_RES, KIND_DAMAGED}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(stored(after, drawn_image(after, page)).raw,
                  stored(before, drawn_image(before, page)).raw);
    }
    EXPECT_EQ(after.page_text(KIND_RGB_WITH_TEXT), KIND_TEXT_LINE);
    // Every page looks as before: colour not lost, CMYK not inverted, the
    // mask still cuts, the form's image in place.
    for (int page = 0; page < KIND_COUNT; ++page) {
        SCOPED_TRACE(page);
        // The limit is a mean over the whole page of 6 out of 255, which leaves room for JPEG and
        // resampling loss but not for a missing image or inverted colours.
        EXPECT_LT(mean_difference(before, after, page, 1.5f), 6.0);
    }
}

TEST(ImageRewrite, OneOrTwoWorkersWriteTheSameBytes) {
    const Rewritten one = rewrite_kinds("one", 1);
    const Rewritten two = rewrite_kinds("two", 2);
    EXPECT_EQ(one.replaced, two.replaced);
    Document a = Document::open(one.path);
    Document b = Document::open(two.path);
    // Object numbers taken from the first file are used in the second, so this also requires both
    // runs to number their objects alike, whichever worker finished first.
    for (const auto& [num, info] : image_resolutions(a))
        EXPECT_EQ(stored(a, num).raw, stored(b, num).raw) << num;
}

TEST(ImageRewrite, AnImageOnAHundredPagesIsRewrittenOnceAndStaysShared) {
    const fs::path dir = scratch("shared");
    const fs::path in = write(dir / "in.pdf", shared_image_document(100));
    Document doc = Document::open(in);
    const auto res = image_resolutions(doc);
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res.begin()->second.uses, 100);
    // The return value counts image objects, not uses: a hundred pages drawing one image give 1.
    EXPECT_EQ(rewrite_images(doc, in, res, {280, 240, 92}, {2, 0, true}), 1);
    save_pdf(doc.ctx(), doc.pdf(), dir / "out.pdf", {4, true, true, true, true});
    Document out = Document::open(dir / "out.pdf");
    // All pages must still point at one object. Separate copies would look the same when rendered
    // but would lose the saving in size checked at the end.
    const int first = drawn_xobject(out, 0);
    EXPECT_EQ(stored(out, first).filter, "DCTDecode");
    for (int p = 1; p < 100; ++p)
        ASSERT_EQ(drawn_xobject(out, p), first);
    EXPECT_LT(fs::file_size(dir / "out.pdf"), fs::file_size(in) / 4);
}

TEST(ImageRewrite, AnImageLargerThanTheMemoryBudgetIsNotDecoded) {
    const fs::path dir = scratch("budget");
    const fs::path in = write(dir / "in.pdf", shared_image_document(2));
    Document doc = Document::open(in);
    const auto res = image_resolutions(doc);
    // 480 x 480 pixels take 921,600 bytes at four per pixel.
    EXPECT_EQ(rewrite_images(doc, in, res, {280, 240, 92}, {2, 900'000, false}), 0);
    // The refused attempt above left the document unchanged, so the same document and resolution
    // map serve again. This budget exceeds the 921,600 bytes needed, and the image is rewritten.
    EXPECT_EQ(rewrite_images(doc, in, res, {280, 240, 92}, {2, 1'000'000, false}), 1);
}

TEST(ImageRewrite, DamagedDocumentsAreReadAsFarAsTheyGo) {
    const fs::path corpus = OVN_CORPUS_DIR;
    // The corpus is optional: without the folder the test is reported as skipped, not as failed.
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no damaged-PDF corpus";
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        try {
            Document doc = Document::open(e.path());
            const auto res = image_resolutions(doc);
            // A threshold of 10 dpi takes in almost any image that is drawn, so as many damaged
            // streams as possible reach the decoder.
            rewrite_images(doc, e.path(), res, {10, 5, 50}, {2, 0, false});
        } catch (const PdfError&) {
            // Refusing the file is allowed; crashing or another exception is not.
        }
    }
}

TEST(OrderedWorkers, ResultsComeInJobOrderWhateverTheTiming) {
    for (int workers : {1, 2, 4}) {
        // A plain vector without a lock, so the test relies on the consumer never being called
        // from two threads at once. The counter is atomic because the factory may run on the
        // worker threads.
        std::vector<int> taken;
        std::atomic<int> opened{0};
        run_jobs_in_order<int>(
            20, workers,
            [&]() -> std::function<int(int)> {
                ++opened;
                return [](int i) {
                    // The delays make later jobs finish before earlier ones: job 2 sleeps 4 ms and
                    // job 3 only 1 ms. Results passed on as they finish would then arrive out of
                    // order.
                    std::this_thread::sleep_for(std::chrono::milliseconds((i * 7) % 5));
                    return i * i;
                };
            },
            [&](int i, int& r) {
                EXPECT_EQ(r, i * i);
                taken.push_back(i);
                return true;
            });
        ASSERT_EQ(taken.size(), 20u);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(taken[static_cast<size_t>(i)], i);
        // The factory runs once per worker, not once per job, so costly state such as an open
        // document can be set up there and reused.
        EXPECT_EQ(opened.load(), std::max(1, workers));
    }
}

TEST(OrderedWorkers, AFailureSurfacesAtItsTurnAndStoppingEndsEarly) {
    for (int workers : {1, 2}) {
        std::vector<int> taken;
        // Jobs after 5 may already have run when it fails, but the consumer must see exactly 0 to
        // 4 before the exception reaches the caller.
        auto fails_at_5 = [&]() -> std::function<int(int)> {
            return [](int i) {
                if (i == 5)
                    throw std::runtime_error("job 5");
                return i;
            };
        };
        try {
            run_jobs_in_order<int>(10, workers, fails_at_5, [&](int i, int&) {
                taken.push_back(i);
                return true;
            });
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "job 5");
        }
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));

        std::atomic<int> ran{0};
        taken.clear();
        run_jobs_in_order<int>(
            100, workers,
            [&]() -> std::function<int(int)> {
                return [&](int i) {
                    ++ran;
                    return i;
                };
            },
            [&](int i, int&) {
                taken.push_back(i);
                // Returning false stops the run after the current result, so job 3 itself is still
                // recorded.
                return i < 3;
            });
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3}));
        // Four results are consumed, and up to two further jobs per worker may have started by
        // then: at most 6 runs with one worker and 8 with two, out of 100.
        EXPECT_LE(ran.load(), 4 + 2 * workers);  // the look-ahead is bounded
    }
}

// The arguments are the wanted workers, the cost of one and the budget, where 0 means no limit.
// With 250 to spend at 100 each, four workers become two. The result does not drop below one, even
// if a single job exceeds the budget or no workers are asked for.
TEST(OrderedWorkers, BudgetLimitsTheWorkers) {
    EXPECT_EQ(workers_within_budget(2, 100, 0), 2);
    EXPECT_EQ(workers_within_budget(2, 100, 250), 2);
    EXPECT_EQ(workers_within_budget(4, 100, 250), 2);
    EXPECT_EQ(workers_within_budget(2, 300, 250), 1);
    EXPECT_EQ(workers_within_budget(0, 1, 0), 1);
}

}  // namespace
}  // namespace ovn::pdf
