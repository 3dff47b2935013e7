/*
 * Checks how a PDF is brought under a byte limit: a lossless pass first, then rungs that resample
 * images at falling resolutions until one candidate fits. The tests build documents whose weight
 * is known in advance, run compress_pdf_to_target on a file in a temporary folder, and compare the
 * result, the file on disk and the candidates collected by Recorder. When no candidate fits, the
 * smallest one replaces the file, or the file stays as it was if none is smaller. Failures must
 * leave the original bytes and no working files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "app/assembly/size_control.h"
#include "app/common/atomic_file.h"
#include "app/pdf/image_rewrite.h"
#include "app/pdf/save.h"
#include "fixture_doc.h"
#include "scan_fixtures.h"
#include "size_fixtures.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Collects the candidates in the order they are reported, which shows which rungs ran and not just
// which one won.
struct Recorder {
    std::vector<CandidateReport> seen;
    SizeOptions options(int workers = 0) {
        SizeOptions o;
        o.workers = workers;
        // The callback holds this, so the Recorder must stay alive and in place while the options
        // are in use.
        o.on_candidate = [this](const CandidateReport& r) { seen.push_back(r); };
        return o;
    }
    std::vector<std::string> tags() const {
        std::vector<std::string> t;
        for (const auto& r : seen)
            t.push_back(r.tag);
        return t;
    }
    // Returns -1 for a tag that was not reported, a value no real file size can have.
    long long size_of(const std::string& tag) const {
        for (const auto& r : seen)
            if (r.tag == tag)
                return r.size;
        return -1;
    }
};

constexpr const char* TEXT = "Net worth certificate of the bidder";

// A bid page whose weight is mostly what no rung may touch: a 100 dpi
// picture of random pixels (3 MB that deflate cannot shrink), beside a
// 320 dpi photo the rungs resample, and a line of text.
std::string mostly_untouchable() {
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    std::string noise(1000 * 1000 * 3, '\0');
    // A fixed seed makes the noise the same on each run. Deflate finds no repeats in it, so the
    // picture keeps its 3,000,000 bytes and the size ratios in the tests stay predictable.
    uint64_t s = 88172645463325252ULL;
    for (char& c : noise) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        c = static_cast<char>(s);
    }
    const std::string big = doc.xobject(
        "/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        noise, true);
    const std::string photo = doc.xobject(
        "/Type /XObject /Subtype /Image /Width 480 /Height 480 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        fixtures::scan_samples(480, 480, 3, 77, fixtures::ScanLook::Photo), true);
    fixtures::Content c;
    // Resolution comes from the drawn size: 1000 pixels over 720 points (10 inches) give 100 dpi,
    // and 480 pixels over 108 points (1.5 inches) give 320 dpi. Changing a box here changes which
    // rungs touch the image.
    c.image(big, 0, 0, 720, 720);
    c.image(photo, 20, 740, 108, 108);
    c.text(helv, 12, 150, 800, TEXT);
    fixtures::PageOptions o;
    o.width = 720;
    o.height = 870;
    doc.add_page(c, o);
    return doc.bytes();
}

// The same file as MuPDF's lossless pass writes it, so that pass cannot
// make it smaller.
fs::path already_lossless(const fs::path& dir) {
    // The raw file is just a step on the way; it is removed so that the folder holds the saved
    // version alone.
    const fs::path raw = write_bytes(dir / "raw.pdf", mostly_untouchable());
    pdf::Document doc = pdf::Document::open(raw);
    const fs::path out = dir / "bid.pdf";
    pdf::save_pdf(doc.ctx(), doc.pdf(), out, {4, true, true, true, true});
    fs::remove(raw);
    return out;
}

// The photo of mostly_untouchable(): the image that is not 1000 pixels wide.
int photo_of(const pdf::Document& doc) {
    // Width is a usable mark because the big picture is not resampled and stays at 1000 pixels,
    // while the photo's width changes with the rung. Zero means not found, since object 0 is never
    // a real PDF object.
    for (const auto& [num, info] : pdf::image_resolutions(doc))
        if (info.width != 1000)
            return num;
    return 0;
}

long long size_of(const fs::path& p) {
    return static_cast<long long>(fs::file_size(p));
}

TEST(Compress, MissingFileAndFilesAlreadyUnderTheTarget) {
    const fs::path dir = temp_dir("cmp-missing");
    // A missing file is reported in the result, not thrown.
    SizeResult r = compress_pdf_to_target(dir / "absent.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, "missing");
    EXPECT_EQ(r.message, "Output PDF was not found.");
    EXPECT_EQ(r.changed, false);

    // Exactly at the target counts as under it.
    const fs::path kinds = write_fixture(dir / "kinds.pdf", "scan/IMAGE_KINDS.pdf");
    const std::string bytes = read_whole_file(kinds);
    r = compress_pdf_to_target(kinds, size_of(kinds));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.stage, "already_under_target");
    EXPECT_EQ(r.changed, false);
    EXPECT_EQ(r.size, static_cast<long long>(bytes.size()));
    EXPECT_EQ(r.message, "PDF size " + mb(static_cast<double>(bytes.size())) + " MB - no compression needed.");
    EXPECT_EQ(read_whole_file(kinds), bytes);
    // One byte less is enough to start the work. This comes after the byte comparison because the
    // call may rewrite the file.
    EXPECT_NE(compress_pdf_to_target(kinds, size_of(kinds) - 1).stage, "already_under_target");

    // A 20 MB selectable output is left alone.
    const fs::path twenty = write_bytes(dir / "twenty.pdf", fixtures::padded_document(20'000'000));
    // No target is passed, so the default applies. The message counts a megabyte as 1,000,000
    // bytes; with 1,048,576 it would read 19.07.
    r = compress_pdf_to_target(twenty);
    EXPECT_EQ(r.stage, "already_under_target");
    EXPECT_EQ(r.message, "PDF size 20.00 MB - no compression needed.");
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Compress, LosslessPassFirstAndItsWordsWhenItFits) {
    const fs::path dir = temp_dir("cmp-lossless");
    // 3 MB of which most is an unreferenced stream: the lossless pass drops it.
    const fs::path p = write_bytes(dir / "bid.pdf", fixtures::padded_document(3'000'000));
    Recorder rec;
    const SizeResult r = compress_pdf_to_target(p, 1'000'000, rec.options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stage, "lossless");
    EXPECT_EQ(r.changed, true);
    // One candidate fits, so no image rung may run after it.
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"lossless"});
    // The reported size must be that of the file now on disk, not of a candidate thrown away.
    EXPECT_EQ(r.size, size_of(p));
    EXPECT_EQ(r.message, "Compressed losslessly to " + mb(static_cast<double>(r.size)) + " MB.");
    // Lossless: the photo is still deflated, not JPEG.
    pdf::Document doc = pdf::Document::open(p);
    EXPECT_EQ(image_info(doc, page_image_object(doc, 0)).filter, "FlateDecode");
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Compress, OverEightyMillionBytesSkipsTheLosslessPass) {
    const fs::path dir = temp_dir("cmp-100mb");
    const fs::path p = write_bytes(dir / "bid.pdf", fixtures::padded_document(100'000'000));
    Recorder rec;
    const SizeResult r = compress_pdf_to_target(p, FINAL_PDF_TARGET_BYTES, rec.options());
    ASSERT_TRUE(r.ok) << r.message;
    // The lossless tag is missing because the pass was skipped, and the file is so far over the
    // target that the rungs start at hq150, not at hq240.
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"hq150"});
    EXPECT_EQ(r.stage, "hq150");
    EXPECT_EQ(r.message, "Compressed to " + mb(static_cast<double>(r.size)) +
                             " MB using high-quality adaptive image optimization.");
    pdf::Document doc = pdf::Document::open(p);
    const ImageInfo img = image_info(doc, page_image_object(doc, 0));
    EXPECT_EQ(img.filter, "DCTDecode");
    // 480 x 150 / 320 = 225.
    EXPECT_EQ(img.width, 225);  // 480 px at 320 dpi to 150 dpi
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Compress, RungsAreTriedInOrderAndTheFirstThatFitsIsKept) {
    const fs::path dir = temp_dir("cmp-rungs");
    const fs::path original = already_lossless(dir);
    const std::string bytes = read_whole_file(original);
    const long long incoming = static_cast<long long>(bytes.size());
    // Compression replaces its input in place, so each scenario needs its own copy of the same
    // bytes.
    auto fresh = [&](const std::string& name) { return write_bytes(dir / name, bytes); };

    // Ratio 1.1: the resampled photo brings it under at once.
    Recorder a;
    fs::path p = fresh("a.pdf");
    // A target of 10/11 of the size gives the ratio 1.1, which starts the rungs at hq240. The
    // lossless pass gains nothing on this file, so it is tried and passed over.
    SizeResult r = compress_pdf_to_target(p, incoming * 10 / 11, a.options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(a.tags(), (std::vector<std::string>{"lossless", "hq240"}));
    EXPECT_EQ(r.stage, "hq240");
    EXPECT_EQ(r.changed, true);
    EXPECT_EQ(pdf::Document::open(p).page_text(0), TEXT);

    // One byte under the hq240 candidate (ratio still <= 1.2): hq220.
    Recorder b;
    p = fresh("b.pdf");
    // The target comes from the size measured in the first run, which places it just below what
    // hq240 can reach and forces one more step.
    const long long below_hq240 = a.size_of("hq240") - 1;
    // Guards the setup: past a ratio of 1.2 the rungs may start elsewhere, and the expected tags
    // below would no longer hold.
    ASSERT_LE(static_cast<double>(incoming) / static_cast<double>(below_hq240), 1.2);
    r = compress_pdf_to_target(p, below_hq240, b.options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(b.tags(), (std::vector<std::string>{"lossless", "hq240", "hq220"}));
    EXPECT_EQ(r.stage, "hq220");
    EXPECT_EQ(r.size, size_of(p));

    // Each rung starts again from the incoming file: hq220's photo is what
    // one hq220 rewrite of the original gives, not hq240's output re-encoded.
    {
        const fs::path direct = fresh("direct.pdf");
        pdf::Document doc = pdf::Document::open(direct);
        // Repeats the hq220 rewrite by hand on an untouched copy, then saves with the same options
        // that prepared the original.
        pdf::rewrite_images(doc, direct, pdf::image_resolutions(doc), {250, 220, 91}, {1, 0, false});
        pdf::save_pdf(doc.ctx(), doc.pdf(), dir / "direct-out.pdf", {4, true, true, true, true});
        pdf::Document want = pdf::Document::open(dir / "direct-out.pdf");
        pdf::Document got = pdf::Document::open(p);
        const ImageInfo got_photo = image_info(got, photo_of(got));
        EXPECT_EQ(got_photo.filter, "DCTDecode");
        EXPECT_EQ(got_photo.width, 330);  // 480 px at 320 dpi to 220 dpi
        // Compares the encoded JPEG bytes. A photo that had first gone through hq240 could have
        // the same 330 pixels, but a second encoding would leave different bytes.
        EXPECT_EQ(got_photo.raw, image_info(want, photo_of(want)).raw);
    }

    // Ratio 1.3 and nothing fits: lossless, hq220, hq200, hq180, hq120; the
    // smallest replaces the file.
    Recorder c;
    p = fresh("c.pdf");
    // This target cannot be met: the noise alone is 3,000,000 bytes, while the photo holds at most
    // 480 x 480 x 3 = 691,200. Even a file of about 3.7 million bytes gives a target near 2.84
    // million.
    r = compress_pdf_to_target(p, incoming * 10 / 13, c.options());
    EXPECT_FALSE(r.ok);
    // The rungs start at hq220 for this ratio, go down two more steps and then jump to hq120 as
    // the last resort. The ratio 1.1 follows the same pattern from hq240, as the next test shows.
    EXPECT_EQ(c.tags(), (std::vector<std::string>{"lossless", "hq220", "hq200", "hq180", "hq120"}));
    // Works out the expected winner from the recorded sizes. The comparison is strict, so the
    // original wins a tie with a candidate and the earlier of two equal candidates is kept.
    long long smallest = incoming;
    std::string smallest_tag = "original";
    for (const auto& s : c.seen) {
        if (s.size < smallest) {
            smallest = s.size;
            smallest_tag = s.tag;
        }
    }
    EXPECT_EQ(r.stage, smallest_tag);
    EXPECT_EQ(r.size, smallest);
    EXPECT_EQ(size_of(p), smallest);
    EXPECT_EQ(r.changed, smallest < incoming);
    EXPECT_EQ(r.message, "Best safe compression is " + mb(static_cast<double>(smallest)) +
                             " MB; source images prevent a <28 MB result without excessive quality loss.");
    // The text must survive even when the target is missed, since the file has still been replaced
    // by a candidate.
    EXPECT_EQ(pdf::Document::open(p).page_text(0), TEXT);
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Compress, NothingSmallerLeavesTheFileAsItWas) {
    const fs::path dir = temp_dir("cmp-original");
    // Only the untouchable picture: no rung finds an image to resample.
    fixtures::FixtureDoc doc;
    // 1,080,000 bytes of noise, drawn below at 600 pixels over 600 points, which is 72 dpi. That
    // is under the lowest rung, so resampling has nothing to do.
    std::string noise(600 * 600 * 3, '\0');
    uint64_t s = 2463534242ULL;
    for (char& ch : noise) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        ch = static_cast<char>(s);
    }
    const std::string img = doc.xobject(
        "/Type /XObject /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8",
        noise, true);
    fixtures::Content c;
    c.image(img, 0, 0, 600, 600);
    fixtures::PageOptions o;
    o.width = o.height = 600;
    doc.add_page(c, o);
    const fs::path raw = write_bytes(dir / "raw.pdf", doc.bytes());
    pdf::Document d = pdf::Document::open(raw);
    const fs::path p = dir / "bid.pdf";
    // Saved losslessly before the test begins; otherwise the first pass might shrink the file and
    // the outcome would not be "original".
    pdf::save_pdf(d.ctx(), d.pdf(), p, {4, true, true, true, true});
    const std::string bytes = read_whole_file(p);
    Recorder rec;
    const SizeResult r = compress_pdf_to_target(p, static_cast<long long>(bytes.size()) * 10 / 11, rec.options());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(rec.tags(), (std::vector<std::string>{"lossless", "hq240", "hq220", "hq200", "hq120"}));
    // A re-save differs from the file only in its drawn identifier.
    for (const auto& cand : rec.seen)
        EXPECT_GE(cand.size + 40, static_cast<long long>(bytes.size())) << cand.tag;
    EXPECT_EQ(r.stage, "original");
    EXPECT_EQ(r.changed, false);
    // The bytes are compared, not just the size, because a re-saved copy could be equally long and
    // still be a different file.
    EXPECT_EQ(read_whole_file(p), bytes);
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Compress, TwoWorkersGiveTheSerialResult) {
    const fs::path dir = temp_dir("cmp-workers");
    const std::string bytes = fixtures::image_kinds_document();
    const fs::path a = write_bytes(dir / "a.pdf", bytes);
    const fs::path b = write_bytes(dir / "b.pdf", bytes);
    Recorder ra, rb;
    // A target of one byte cannot be reached, so both runs go through their rungs to the end and
    // there are as many candidates as possible to compare.
    const SizeResult x = compress_pdf_to_target(a, 1, ra.options(1));
    const SizeResult y = compress_pdf_to_target(b, 1, rb.options(2));
    // Each save draws a new second file identifier, written in a few bytes
    // more or less; everything else in the file is the same.
    constexpr long long ID_SLACK = 40;
    EXPECT_EQ(x.stage, y.stage);
    EXPECT_LE(std::llabs(x.size - y.size), ID_SLACK);
    // Has to stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(ra.seen.size(), rb.seen.size());
    for (size_t i = 0; i < ra.seen.size(); ++i) {
        EXPECT_EQ(ra.seen[i].tag, rb.seen[i].tag);
        EXPECT_LE(std::llabs(ra.seen[i].size - rb.seen[i].size), ID_SLACK) << ra.seen[i].tag;
    }
    pdf::Document da = pdf::Document::open(a);
    pdf::Document db = pdf::Document::open(b);
    // The images get no slack: the same object number in both files must hold identical encoded
    // bytes, whichever worker count was used.
    for (const auto& [num, info] : pdf::image_resolutions(da))
        EXPECT_EQ(image_info(da, num).raw, image_info(db, num).raw);
}

TEST(Compress, FullDiskReadOnlyFolderAndEncryptionFailWithTheFileIntact) {
    const fs::path dir = temp_dir("cmp-fail");
    const std::string bytes = fixtures::image_kinds_document();
    const fs::path p = write_bytes(dir / "bid.pdf", bytes);
    {
        SizeResult r;
        {
            // Caps the size of written files at 50,000 bytes to stand in for a full disk. The
            // inner block ends the limit before the checks and the later cases, which need to
            // write normally.
            FileSizeLimit limit(50'000);
            r = compress_pdf_to_target(p, 1'000'000);
        }
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.stage, "error");
        // rfind with position 0 tests for a prefix, so the rest of the message is free to vary
        // with the cause.
        EXPECT_EQ(r.message.rfind("PDF compression error: ", 0), 0u) << r.message;
        EXPECT_EQ(r.size, static_cast<long long>(bytes.size()));
        EXPECT_EQ(r.changed, false);
        EXPECT_EQ(read_whole_file(p), bytes);
        EXPECT_TRUE(working_files(dir).empty());
    }
    {
        const auto got = with_read_only_folder(dir, [&] {
            const SizeResult r = compress_pdf_to_target(p, 1'000'000);
            return r.stage + "|" + r.message;
        });
        // The helper may return nothing, and the checks are then skipped instead of failing.
        if (got) {
            EXPECT_EQ(got->rfind("error|PDF compression error: ", 0), 0u) << *got;
            EXPECT_EQ(read_whole_file(p), bytes);
            EXPECT_TRUE(working_files(dir).empty());
        }
    }
    {
        // At 5000 bytes the junk is over the target of 1000; a smaller file would be accepted by
        // size before anyone tried to open it.
        const fs::path junk = write_bytes(dir / "junk.pdf", std::string(5000, 'x'));
        const SizeResult r = compress_pdf_to_target(junk, 1000);
        EXPECT_EQ(r.stage, "error");
        EXPECT_EQ(read_whole_file(junk), std::string(5000, 'x'));
    }
    const fs::path corpus = OVN_CORPUS_DIR;
    if (!fs::is_directory(corpus))
        return;
    // The outcome of a damaged file is not fixed, but it must be one of these names. "missing" is
    // left out because each copy exists when the call is made.
    const std::set<std::string> stages = {"already_under_target", "lossless", "hq240", "hq220",
                                          "hq200", "hq180", "hq170", "hq160", "hq150", "hq140",
                                          "hq130", "hq120", "original", "error"};
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        // Works on a copy, so the corpus stays unchanged and can serve as the reference for the
        // comparison below.
        const fs::path copy = dir / name;
        fs::copy_file(e.path(), copy, fs::copy_options::overwrite_existing);
        // 100 bytes is below what a normal PDF needs, so files that open are pushed through the
        // rungs.
        const SizeResult r = compress_pdf_to_target(copy, 100);
        EXPECT_TRUE(stages.count(r.stage)) << r.stage;
        EXPECT_TRUE(fs::exists(copy));
        // An unchanged result is a promise about content: the copy must still match its corpus
        // file byte for byte, whether the run failed or just found nothing smaller.
        if (r.changed == false) {
            EXPECT_EQ(read_whole_file(copy), read_whole_file(e.path()));
        }
        if (name == "pypdf-samples__libreoffice-writer-password.pdf") {
            EXPECT_EQ(r.message, "PDF compression error: The PDF is password protected");
        }
        // Checked after each file, so a leftover is reported under the name that SCOPED_TRACE
        // adds.
        EXPECT_TRUE(working_files(dir).empty());
    }
}

}  // namespace
}  // namespace ovn::assembly
