/*
 * Checks the flattening of a PDF into a PDF of page images against sources that are built by
 * fixtures or read from disk. A test writes its source into a temporary folder, runs
 * flatten_pdf_to_image_pdf, and then inspects the returned SizeResult, the output file and the
 * working files left behind; a Recorder, where used, collects the candidate reports made on the
 * way. For the early-stopping logic, plain_ladder builds each profile in full with no shortcuts
 * and expected_for picks the answer from those files, so the real run can be compared in numbers
 * and in bytes. The other tests cover fixed profile choices, worker counts, pixel caps,
 * unrenderable pages and failures of the disk or the input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <thread>

#include "app/assembly/size_control.h"
#include "app/assembly/size_control_p.h"
#include "app/common/atomic_file.h"
#include "app/pdf/image_pages.h"
#include "app/pdf/save.h"
#include "app/pdf/text.h"
#include "fixture_doc.h"
#include "scan_fixtures.h"
#include "size_fixtures.h"

namespace ovn::assembly {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Candidates an operation reported, in order.
struct Recorder {
    // Holds one entry per report, so a profile that is given up and later taken up again appears
    // more than once.
    std::vector<CandidateReport> seen;
    // The callback keeps a pointer to this Recorder, so the Recorder must stay in place and
    // outlive every call made with the returned options.
    SizeOptions options(bool low_ram = true, int workers = 0) {
        SizeOptions o;
        o.low_ram = low_ram;
        o.workers = workers;
        o.on_candidate = [this](const CandidateReport& r) { seen.push_back(r); };
        return o;
    }
    std::vector<std::string> tags() const {
        std::vector<std::string> t;
        for (const auto& r : seen)
            t.push_back(r.tag);
        return t;
    }
};

// Small scanned pages (2 x 2 in at 300 dpi) so the whole ladder renders fast.
std::string small_scans(int pages) {
    // 144 points are 2 inches, so each scan is 600 x 600 pixels at 300 dpi.
    fixtures::ScanLayout s;
    s.pages = pages;
    s.page_width = 144;
    s.page_height = 144;
    s.dpi = 300;
    s.quality = 80;
    s.photo_every = 2;
    return fixtures::scanned_document(s);
}

// Built from flatten_profiles so that the expected order follows the profile table; the text
// format must match the tags that the flattening reports.
std::vector<std::string> low_ram_tags() {
    std::vector<std::string> t;
    for (const FlattenProfile& p : flatten_profiles(true))
        t.push_back("flat_" + std::to_string(p.dpi) + "_" + std::to_string(p.quality));
    return t;
}

TEST(Flatten, MissingAndEmptySources) {
    const fs::path dir = temp_dir("flat-missing");
    SizeResult r = flatten_pdf_to_image_pdf(dir / "absent.pdf", dir / "out.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, "missing");
    EXPECT_EQ(r.message, "Generated source PDF was not found.");
    EXPECT_EQ(r.size, 0);

    r = flatten_pdf_to_image_pdf(write_fixture(dir / "empty.pdf", "scan/EMPTY.pdf"), dir / "out.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, "empty");
    EXPECT_EQ(r.message, "Generated source PDF has no pages.");
    // Checked after both calls, which share this output path, so it covers the missing source as
    // well as the empty one.
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Flatten, MixedPagesBecomeVerifiedImagesOfTheSameSizeAndLook) {
    const fs::path dir = temp_dir("flat-mixed");
    const fs::path src = write_fixture(dir / "src.pdf", "scan/MIXED_PAGES.pdf");
    const fs::path out = dir / "sub" / "out.pdf";  // the folder is made
    Recorder rec;
    const SizeResult r = flatten_pdf_to_image_pdf(src, out, FINAL_PDF_TARGET_BYTES, rec.options());
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.stage, "image_flattened");
    // With so generous a target the first low-memory profile, 250 dpi at quality 96, already fits;
    // the single tag checked below shows that nothing after it was tried.
    EXPECT_EQ(r.dpi, 250);
    EXPECT_EQ(r.quality, 96);
    EXPECT_EQ(r.pages, 5);
    EXPECT_FALSE(r.changed.has_value());
    EXPECT_EQ(r.size, static_cast<long long>(fs::file_size(out)));
    EXPECT_EQ(r.message, "Image-flattened at 250 DPI / JPEG 96; " + mb(static_cast<double>(r.size)) + " MB.");
    EXPECT_EQ(rec.tags(), std::vector<std::string>{"flat_250_96"});
    EXPECT_TRUE(fs::exists(src));
    EXPECT_TRUE(working_files(dir).empty());
    EXPECT_TRUE(working_files(dir / "sub").empty());

    pdf::Document before = pdf::Document::open(src);
    pdf::Document after = pdf::Document::open(out);
    ASSERT_EQ(after.page_count(), 5);
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        const fz_rect a = before.load_page(p).bounds(), b = after.load_page(p).bounds();
        EXPECT_NEAR(b.x1 - b.x0, a.x1 - a.x0, 0.01);  // the turned page is landscape
        EXPECT_NEAR(b.y1 - b.y0, a.y1 - a.y0, 0.01);
        // The text has become pixels, so no page may still yield extractable text.
        EXPECT_EQ(after.page_text(p), "");
        const ImageInfo img = image_info(after, page_image_object(after, p));
        EXPECT_EQ(img.filter, "DCTDecode");
        EXPECT_EQ(img.components, 3);
        // Points become pixels by dpi / 72: a page 595 points wide gives 595 * 250 / 72, about
        // 2066 pixels. One pixel of slack allows for rounding.
        EXPECT_NEAR(img.width, (a.x1 - a.x0) * 250 / 72, 1.0);
        // What the page showed is what the image shows.
        EXPECT_LT(mean_difference(render(before, p, 50), render(after, p, 50)), 4.0);
        save_if_asked(after, p, 60, "flattened-mixed-" + std::to_string(p + 1) + ".png");
    }
    // The annotation's red border was rendered into the page.
    const Render annot = render(after, 4, 72);
    // At 72 dpi one pixel is one point. PDF heights count up from the bottom while rows count down
    // from the top, so y = 597 in a render 842 pixels high is row 842 - 1 - 597 = 244. The pixel
    // at x = 200 then starts at three bytes per pixel.
    const size_t at = (static_cast<size_t>(annot.height - 1 - 597) * static_cast<size_t>(annot.width) + 200) * 3;
    // A high red value alone would also match white paper, so the green value has to be low as
    // well.
    EXPECT_GT(annot.rgb[at], 200);
    EXPECT_LT(annot.rgb[at + 1], 80);
}

// The ladder as the Part writes it: every profile rendered in full, in
// order, each candidate saved and verified.
struct PlainCandidate {
    // Names the profile that was asked for, whereas dpi and quality below hold what the pages were
    // really rendered with.
    std::string tag;
    long long size = 0;
    // The lowest dpi of all pages, which is less than the profile's when a page had to be rendered
    // smaller.
    int dpi = 0;
    int quality = 0;
    fs::path file{};  // the candidate as saved
};

// Never looks at a target and never stops early, which makes it the slow but simple reference for
// the tests below. The source needs at least one page, or dpi and quality would keep their
// starting value of 1000.
std::vector<PlainCandidate> plain_ladder(const fs::path& src, const SizeOptions& options) {
    std::vector<PlainCandidate> out;
    pdf::Document doc = pdf::Document::open(src);
    const int pages = doc.page_count();
    const fs::path dir = temp_dir("plain-ladder");
    for (const FlattenProfile& p : flatten_profiles(options.low_ram)) {
        fz_context* ctx = doc.ctx();
        // A fresh MuPDF document per profile, made with the source document's context. It goes out
        // of scope at the end of each round, before doc and that context are released.
        auto cand = pdf::own<pdf::PdfDocumentPtr>(
            ctx, pdf::call(ctx, [](fz_context* c) { return pdf_create_document(c); }));
        // 1000 lies above any profile's dpi and quality, so std::min takes the first page's values
        // and then keeps the lowest. Pages rendered at 250, 250 and 90 dpi give 90.
        PlainCandidate c{"flat_" + std::to_string(p.dpi) + "_" + std::to_string(p.quality), 0,
                         1000, 1000};
        for (int i = 0; i < pages; ++i) {
            // The profile's dpi and quality are only a request: the pixel cap in options can bring
            // them down, so the values used are read back from j.
            const detail::PageJpeg j =
                detail::render_page_jpeg_memory_safe(doc.load_page(i), p.dpi, p.quality, options);
            // The picture is placed at the page size in points, so the page keeps its dimensions
            // whatever dpi it was rendered at.
            pdf::append_picture_page(ctx, cand.get(), {j.jpeg, j.width, j.height, 3}, j.page_width,
                                     j.page_height);
            c.dpi = std::min(c.dpi, j.dpi);
            c.quality = std::min(c.quality, j.quality);
        }
        const fs::path file = dir / (c.tag + ".pdf");
        // These save options shape the bytes of the file. The byte comparison in
        // ChosenFileIsByteForByteThePlainLaddersFile holds only while they agree with what the
        // flattening itself writes.
        pdf::save_pdf(ctx, cand.get(), file, {4, true, true, true, false});
        // A failed check here is counted against the calling test, but the ladder is still built
        // to its end.
        EXPECT_TRUE(detail::validate_image_only_pdf(file, pages).first);
        c.size = static_cast<long long>(fs::file_size(file));
        // The file must stay on disk after the return, because a caller reads it back to compare
        // bytes.
        c.file = file;
        out.push_back(c);
    }
    return out;
}

// What the Part's ladder answers for `target`: the first candidate at or
// below it, else the smallest (the first of equals).
SizeResult expected_for(const std::vector<PlainCandidate>& ladder, long long target) {
    SizeResult r;
    // Points into the caller's ladder, which must not be empty: it is dereferenced when no
    // candidate fits.
    const PlainCandidate* best = nullptr;
    // With sizes 900, 650 and 500 and a target of 700, the answer is 650, since the search ends at
    // the first fit even though 500 is smaller. With a target of 400 nothing fits, and 500 is
    // reported as the best size under the stage flatten_over_target.
    for (const PlainCandidate& c : ladder) {
        if (!best || c.size < best->size)
            best = &c;
        if (c.size <= target) {
            r.ok = true;
            r.stage = "image_flattened";
            r.size = c.size;
            r.dpi = c.dpi;
            r.quality = c.quality;
            return r;
        }
    }
    r.stage = "flatten_over_target";
    r.size = best->size;
    r.dpi = best->dpi;
    r.quality = best->quality;
    return r;
}

// Runs the same source against many targets and expects the reference answer each time, so that
// giving up on a profile early can change the work done but not the result.
TEST(Flatten, GivingUpEarlyGivesThePlainLaddersResultForEveryTarget) {
    const fs::path dir = temp_dir("flat-exact");
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(3));
    SizeOptions plain;
    plain.low_ram = true;
    const std::vector<PlainCandidate> ladder = plain_ladder(src, plain);
    // The indices 3, 6 and 9 used below rely on there being exactly ten low-memory profiles.
    ASSERT_EQ(ladder.size(), 10u);
    // Targets at, just under and between the candidates, far above and far below.
    std::vector<long long> targets = {FINAL_PDF_TARGET_BYTES, 1, ladder[0].size, ladder[0].size - 1};
    // A target equal to a candidate's size lets that candidate fit exactly; one byte less rules it
    // out and sends the search on, to a later candidate that fits or to the smallest.
    for (size_t k : {size_t{3}, size_t{6}, size_t{9}}) {
        targets.push_back(ladder[k].size);
        targets.push_back(ladder[k].size - 1);
    }
    for (long long target : targets) {
        SCOPED_TRACE(target);
        const SizeResult want = expected_for(ladder, target);
        Recorder rec;
        const fs::path out = dir / "out.pdf";
        // Removes the file of the previous target, so that the existence check below speaks for
        // this run alone.
        fs::remove(out);
        const SizeResult got = flatten_pdf_to_image_pdf(src, out, target, rec.options());
        EXPECT_EQ(got.stage, want.stage);
        EXPECT_EQ(got.ok, want.ok);
        EXPECT_EQ(got.size, want.size);
        EXPECT_EQ(got.dpi, want.dpi);
        EXPECT_EQ(got.quality, want.quality);
        // The output file may exist only on success; an over-target run reports sizes but
        // publishes nothing.
        EXPECT_EQ(fs::exists(out), want.ok);
        if (want.ok) {
            EXPECT_EQ(got.pages, 3);
            EXPECT_EQ(static_cast<long long>(fs::file_size(out)), want.size);
            EXPECT_EQ(got.message, "Image-flattened at " + std::to_string(*want.dpi) + " DPI / JPEG " +
                                       std::to_string(*want.quality) + "; " +
                                       mb(static_cast<double>(want.size)) + " MB.");
        }
        // Profiles are first tried in the ladder's order.
        std::vector<std::string> first_tries;
        // A profile stopped early can be reported again when it is taken up once more, so only the
        // first appearance of each tag is kept.
        for (const auto& c : rec.seen)
            if (std::find(first_tries.begin(), first_tries.end(), c.tag) == first_tries.end())
                first_tries.push_back(c.tag);
        const auto all = low_ram_tags();
        // The search ends at the first fit, so fewer tags than profiles are normal. This check
        // must come before std::equal, which reads as many elements from all as first_tries holds.
        ASSERT_LE(first_tries.size(), all.size());
        EXPECT_TRUE(std::equal(first_tries.begin(), first_tries.end(), all.begin()));
        EXPECT_TRUE(working_files(dir).empty());
    }
}

// Colour and grey scans (decoded at several eighths along the ladder), a
// photo, and a drawn page of text, 1.5 x 1.5 inches each.
std::string mixed_small_bid() {
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    fixtures::PageOptions o;
    o.width = 108;
    o.height = 108;
    // Page index 1 is a grey scan with one component and index 2 a colour photo, while 0 and 3 are
    // colour documents. Each is 450 pixels across 1.5 inches, which is 300 dpi.
    for (int i = 0; i < 4; ++i) {
        const int n = i == 1 ? 1 : 3;
        const auto look = i == 2 ? fixtures::ScanLook::Photo : fixtures::ScanLook::Document;
        const std::string img =
            doc.jpeg_image(450, 450, n, fixtures::scan_samples(450, 450, n, 40 + i, look), 80);
        doc.add_page(fixtures::Content().image(img, 0, 0, 108, 108), o);
    }
    doc.add_page(fixtures::Content().text(helv, 11, 10, 80, "Annexure II").text(helv, 8, 10, 60, "LSK details"), o);
    return doc.bytes();
}

// Light pages first and heavy ones last: what the first pages promise,
// the last ones break, and profiles stopped early are taken up again.
std::string light_then_heavy_bid() {
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    fixtures::PageOptions o;
    o.width = 108;
    o.height = 108;
    // Pages with a single short line of text compress to very little, so the total after four of
    // them says almost nothing about the finished file.
    for (int i = 0; i < 4; ++i)
        doc.add_page(fixtures::Content().text(helv, 9, 10, 80, "Page " + std::to_string(i + 1)), o);
    for (int i = 0; i < 2; ++i) {
        const std::string img = doc.jpeg_image(
            450, 450, 3, fixtures::scan_samples(450, 450, 3, 90 + i, fixtures::ScanLook::Photo), 90);
        doc.add_page(fixtures::Content().image(img, 0, 0, 108, 108), o);
    }
    return doc.bytes();
}

// Goes further than comparing sizes: the published file must equal the reference file in every
// byte, for different sources, ladders and worker counts.
TEST(Flatten, ChosenFileIsByteForByteThePlainLaddersFile) {
    const fs::path dir = temp_dir("flat-bytes");
    // The elements of a braced list are evaluated in order, so the second case can reuse the
    // mixed.pdf that the first one has just written.
    for (const auto& [src, low_ram] :
         {std::pair{write_bytes(dir / "mixed.pdf", mixed_small_bid()), true},
          std::pair{dir / "mixed.pdf", false},
          std::pair{write_bytes(dir / "light_heavy.pdf", light_then_heavy_bid()), true}}) {
        SCOPED_TRACE(src.filename().string() + (low_ram ? " low-memory" : ""));
        SizeOptions plain;
        plain.low_ram = low_ram;
        const std::vector<PlainCandidate> ladder = plain_ladder(src, plain);
        // The first profile, one in the middle and the last; one worker and
        // two (each with its own store).
        for (size_t k : {size_t{0}, ladder.size() / 2, ladder.size() - 1}) {
            // For the ten low-memory profiles the positions are 0, 5 and 9.
            SCOPED_TRACE(ladder[k].tag);
            // A list of one value: the first profile runs with one worker, the other two positions
            // with two.
            for (int workers : {k == 0 ? 1 : 2}) {
                const fs::path out = dir / "out.pdf";
                fs::remove(out);
                Recorder rec;
                // The target is this candidate's own size, so at least one candidate fits.
                const SizeResult r = flatten_pdf_to_image_pdf(src, out, ladder[k].size,
                                                              rec.options(low_ram, workers));
                // An earlier candidate may be small enough too and would then win, so the expected
                // answer comes from expected_for and not straight from ladder[k].
                const SizeResult want = expected_for(ladder, ladder[k].size);
                ASSERT_TRUE(r.ok) << r.message;
                EXPECT_EQ(r.dpi, want.dpi);
                EXPECT_EQ(r.quality, want.quality);
                // SizeResult does not carry a position in the ladder, so the candidate is found
                // again by its values. One is sure to match, because want was copied from an entry
                // of this ladder.
                const PlainCandidate& chosen = *std::find_if(ladder.begin(), ladder.end(), [&](const auto& c) {
                    return c.dpi == *want.dpi && c.quality == *want.quality && c.size == want.size;
                });
                EXPECT_EQ(read_whole_file(out), read_whole_file(chosen.file));
            }
        }
        // Nothing fits: the smallest, exactly, and nothing written.
        long long smallest = LLONG_MAX;
        for (const PlainCandidate& c : ladder)
            smallest = std::min(smallest, c.size);
        // One byte below the smallest candidate is the highest target that none of them can meet.
        const SizeResult want = expected_for(ladder, smallest - 1);
        // The temporary Recorder lives until the end of this whole statement, so the pointer held
        // by its callback stays valid throughout the call.
        const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "none.pdf", smallest - 1,
                                                      Recorder().options(low_ram, 2));
        EXPECT_EQ(r.stage, "flatten_over_target");
        EXPECT_EQ(r.size, want.size);
        EXPECT_EQ(r.dpi, want.dpi);
        EXPECT_EQ(r.quality, want.quality);
        EXPECT_FALSE(fs::exists(dir / "none.pdf"));
    }
}

TEST(Flatten, FirstProfileThatFitsIsPublishedEvenIfALaterOneIsSmaller) {
    const fs::path dir = temp_dir("flat-ladder");
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(3));
    Recorder first;
    const SizeResult top = flatten_pdf_to_image_pdf(src, dir / "a.pdf", FINAL_PDF_TARGET_BYTES, first.options());
    ASSERT_TRUE(top.ok) << top.message;
    ASSERT_EQ(first.tags(), std::vector<std::string>{"flat_250_96"});

    // One byte less than the 250/96 candidate: 240/95 is tried next and kept.
    Recorder second;
    // The finished file of the first run sets the limit, so 250/96 misses it by a single byte and
    // can be ruled out only by its exact size.
    const SizeResult next = flatten_pdf_to_image_pdf(src, dir / "b.pdf", top.size - 1, second.options());
    ASSERT_TRUE(next.ok) << next.message;
    EXPECT_EQ(second.tags(), (std::vector<std::string>{"flat_250_96", "flat_240_95"}));
    // Building the same candidate twice must give the same size, or a target derived from an
    // earlier run would mean nothing.
    EXPECT_EQ(second.seen[0].size, top.size);
    EXPECT_FALSE(second.seen[0].abandoned);  // its pages alone fitted; the file did not
    EXPECT_EQ(next.dpi, 240);
    EXPECT_EQ(next.quality, 95);
    EXPECT_LE(next.size, top.size - 1);
}

TEST(Flatten, EveryProfileOverTheTargetWritesNothingAndNamesTheSmallest) {
    const fs::path dir = temp_dir("flat-over");
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(2));
    // An existing file at the output path, used below to show that a failed run leaves it as it
    // was.
    const fs::path out = write_bytes(dir / "out.pdf", "an earlier output");
    Recorder rec;
    // No PDF fits into 1 byte, so the whole ladder is gone through.
    const SizeResult r = flatten_pdf_to_image_pdf(src, out, 1, rec.options());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, "flatten_over_target");
    // Every profile is given up after its first page, then the smallest is
    // found from the last profile back.
    ASSERT_GE(rec.seen.size(), 11u);
    // The first ten reports are the ten low-memory profiles in order, one each. The size check
    // above makes sure that indices 0 to 10 can be read.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(rec.seen[i].tag, low_ram_tags()[i]);
        EXPECT_TRUE(rec.seen[i].abandoned);
    }
    // The eleventh report is the last profile again, this time rendered to the end, because an
    // abandoned candidate gives no final size to compare.
    EXPECT_EQ(rec.seen[10].tag, "flat_160_84");
    EXPECT_FALSE(rec.seen[10].abandoned);
    // An abandoned report does not describe a finished file, so it counts as LLONG_MAX and ranks
    // behind every finished one. Report 10 is finished, so the minimum is a real file size.
    const auto smallest = std::min_element(rec.seen.begin(), rec.seen.end(), [](const auto& a, const auto& b) {
        return (a.abandoned ? LLONG_MAX : a.size) < (b.abandoned ? LLONG_MAX : b.size);
    });
    EXPECT_EQ(r.size, smallest->size);
    // Small pages are rendered at the profile's own dpi and quality, so the result's numbers spell
    // the winning tag again.
    EXPECT_EQ("flat_" + std::to_string(*r.dpi) + "_" + std::to_string(*r.quality), smallest->tag);
    EXPECT_EQ(r.message, "Best image-flattened PDF is " + mb(static_cast<double>(r.size)) +
                             " MB. It cannot be kept below 28 MB without going below the configured "
                             "quality floor.");
    // The page count is left unset because no file was published.
    EXPECT_FALSE(r.pages.has_value());
    EXPECT_EQ(read_whole_file(out), "an earlier output");
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Flatten, FullLadderStartsAt300WithoutLowMemoryMode) {
    const fs::path dir = temp_dir("flat-full");
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(1));
    Recorder rec;
    // The target of 1 byte keeps any profile from fitting, which forces the run to try them all;
    // false selects the full ladder.
    const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "out.pdf", 1, rec.options(false));
    EXPECT_EQ(r.stage, "flatten_over_target");
    std::vector<std::string> expected = {"flat_300_97", "flat_280_96", "flat_260_96"};
    for (const auto& t : low_ram_tags())
        expected.push_back(t);
    // Profiles are first tried in the Part's order.
    ASSERT_GE(rec.tags().size(), expected.size());
    // Only the leading reports are compared, since those after them come from the search for the
    // smallest file.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rec.tags().begin()));
    Recorder top;
    const SizeResult ok = flatten_pdf_to_image_pdf(src, dir / "out.pdf", FINAL_PDF_TARGET_BYTES, top.options(false));
    EXPECT_EQ(ok.dpi, 300);
    EXPECT_EQ(ok.quality, 97);
}

TEST(Flatten, TwoWorkersGiveTheSerialResultByteForByte) {
    const fs::path dir = temp_dir("flat-workers");
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(5));
    Recorder probe;
    // This run only measures the first candidate, so that the target below can be set just under
    // it.
    const SizeResult first = flatten_pdf_to_image_pdf(src, dir / "probe.pdf", FINAL_PDF_TARGET_BYTES, probe.options(true, 1));
    ASSERT_TRUE(first.ok);
    const long long target = first.size - 1;  // makes both stop at the second profile
    Recorder serial, parallel;
    const SizeResult a = flatten_pdf_to_image_pdf(src, dir / "serial.pdf", target, serial.options(true, 1));
    const SizeResult b = flatten_pdf_to_image_pdf(src, dir / "parallel.pdf", target, parallel.options(true, 2));
    // Both files are opened further down, so going on without a published result would make no
    // sense.
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.stage, b.stage);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.dpi, b.dpi);
    EXPECT_EQ(a.quality, b.quality);
    // The candidates must also be reported in the same order, however the pages were shared out
    // between the workers.
    EXPECT_EQ(serial.tags(), parallel.tags());
    pdf::Document da = pdf::Document::open(dir / "serial.pdf");
    pdf::Document db = pdf::Document::open(dir / "parallel.pdf");
    // Compares the stored image data page by page, which would show a page that had landed in the
    // wrong place as well as a different encoding.
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(image_info(da, page_image_object(da, p)).raw, image_info(db, page_image_object(db, p)).raw);
}

// Flattenings at once, each with many workers, in low-memory mode where
// every worker empties its store after each page: pages of text in two
// standard fonts from one shared resource dictionary (workers sharing one
// store crashed on these within a few runs), and scans with an OCR line.
TEST(Flatten, FlatteningsAtOnceWithManyWorkersNeverShareAStore) {
    const fs::path dir = temp_dir("flat-race");
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    fixtures::Font& bold = doc.standard_font(fixtures::StandardFont::HelveticaBold);
    fixtures::PageOptions po;
    po.width = 144;
    po.height = 144;
    const char* words[] = {"bidder", "Lok", "Seva", "Kendra", "district", "tender"};
    for (int i = 0; i < 48; ++i) {
        fixtures::Content c;
        // Pages 6, 12 and so on up to 48 are scans, eight in all; the other forty are text in both
        // fonts.
        if (i % 6 == 5) {
            const std::string img = doc.jpeg_image(
                150, 150, 3, fixtures::scan_samples(150, 150, 3, 70 + static_cast<unsigned>(i), fixtures::ScanLook::Document), 70);
            c.image(img, 0, 0, 144, 144);
            // Text rendering mode 3 draws nothing, so the line is present as text but cannot be
            // seen, like the text layer of a scanned page.
            c.raw("BT 3 Tr /" + helv.resource() + " 6 Tf 5 40 Td (Scanned page) Tj ET");
        } else {
            c.text(bold, 9, 10, 130, "ANNEXURE " + std::to_string(i + 1));
            for (int line = 0; line < 14; ++line) {
                // The starting word shifts with page and line. On the first page, line index 1
                // starts at (0 * 7 + 1 * 3 + 0) % 6 = 3 and reads "Kendra district tender bidder
                // Lok Seva Kendra district".
                std::string text;
                for (int w = 0; w < 8; ++w)
                    text += std::string(w ? " " : "") + words[(i * 7 + line * 3 + w) % 6];
                // The fourteen lines step down by 8 points from y = 120 to 120 - 8 * 13 = 16,
                // which keeps them under the heading at 130 and on the 144-point page.
                c.text(helv, 5, 10, 120 - 8 * line, text);
            }
        }
        doc.add_page(c, po);
    }
    const fs::path src = write_bytes(dir / "src.pdf", doc.bytes());
    SizeOptions one;
    one.workers = 1;
    // With a target of 1 byte the result must be the smallest candidate, so the single-worker
    // size, dpi and quality can serve as the yardstick for the runs below.
    const SizeResult serial = flatten_pdf_to_image_pdf(src, dir / "serial.pdf", 1, one);
    ASSERT_EQ(serial.stage, "flatten_over_target") << serial.message;
    // Clashes between threads depend on timing, so the pair of runs is repeated to give them more
    // chances to show.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::thread> runs;
        // Sized before the threads start, so each writes to its own element and the vector never
        // moves under them.
        std::vector<SizeResult> got(2);
        for (int i = 0; i < 2; ++i) {
            // The index is captured by value because the loop variable changes while the threads
            // run. The rest is captured by reference, which holds because the threads are joined
            // in the same round.
            runs.emplace_back([&, i] {
                SizeOptions o;
                o.low_ram = true;
                o.workers = 8;
                got[static_cast<size_t>(i)] = flatten_pdf_to_image_pdf(
                    src, dir / ("run" + std::to_string(i) + ".pdf"), 1, o);
            });
        }
        // Joining must come before got is read, and before runs is destroyed, since destroying a
        // thread that is still joinable ends the program.
        for (auto& t : runs)
            t.join();
        for (const SizeResult& r : got) {
            EXPECT_EQ(r.stage, serial.stage) << r.message;
            EXPECT_EQ(r.size, serial.size);
            EXPECT_EQ(r.dpi, serial.dpi);
            EXPECT_EQ(r.quality, serial.quality);
        }
    }
}

// Page 2 draws an image MuPDF refuses to load ("image width is zero").
std::string bid_with_an_unrenderable_page() {
    fixtures::FixtureDoc doc;
    fixtures::Font& helv = doc.standard_font(fixtures::StandardFont::Helvetica);
    // A width of 0 breaks the image only when it is loaded, so the document itself still opens and
    // the other pages still render.
    const std::string broken = doc.xobject(
        "/Type /XObject /Subtype /Image /Width 0 /Height 10 /ColorSpace /DeviceGray "
        "/BitsPerComponent 8",
        std::string(10, '\x80'), false);
    fixtures::PageOptions o;
    o.width = 300;
    o.height = 300;
    doc.add_page(fixtures::Content().text(helv, 20, 30, 200, "Page one"), o);
    doc.add_page(fixtures::Content().text(helv, 20, 30, 200, "Page two").image(broken, 50, 50, 100, 100), o);
    doc.add_page(fixtures::Content().text(helv, 20, 30, 200, "Page three"), o);
    return doc.bytes();
}

// One bad page must not cost the whole file: it is carried over unchanged and named in the
// message, while its neighbours become images.
TEST(Flatten, APageThatCannotBeRenderedIsKeptAndNamedAndTheRestFlattened) {
    const fs::path dir = temp_dir("flat-unrenderable");
    const fs::path src = write_bytes(dir / "src.pdf", bid_with_an_unrenderable_page());
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        // The message below names this output file and not src.pdf, so the name matters to the
        // expected text.
        const fs::path out = dir / "Technical_Bid.pdf";
        fs::remove(out);
        const SizeResult r = flatten_pdf_to_image_pdf(src, out, FINAL_PDF_TARGET_BYTES, Recorder().options(true, workers));
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.stage, "image_flattened");
        // The kept page is counted along with the two flattened ones.
        EXPECT_EQ(r.pages, 3);
        // The kept page was not rendered at any dpi and does not pull the reported value down.
        EXPECT_EQ(r.dpi, 250);
        EXPECT_EQ(r.message, "Image-flattened at 250 DPI / JPEG 96; " + mb(static_cast<double>(r.size)) +
                                 " MB. Page 2 of Technical_Bid.pdf could not be rendered and was kept "
                                 "as it is: image width is zero (or less).");
        pdf::Document after = pdf::Document::open(out);
        ASSERT_EQ(after.page_count(), 3);
        // Only page indices 0 and 2 are expected to lose their text; index 1 is the source's own
        // page.
        EXPECT_EQ(after.page_text(0), "");
        EXPECT_EQ(after.page_text(2), "");
        EXPECT_EQ(image_info(after, page_image_object(after, 0)).filter, "DCTDecode");
        // Page 2 is the source's own page, its broken image included.
        EXPECT_EQ(image_info(after, page_image_object(after, 1)).width, 0);
        // The flattened pages show what the source pages showed.
        pdf::Document before = pdf::Document::open(src);
        // Only the flattened pages are compared by look, because the page between them cannot be
        // rendered.
        EXPECT_LT(mean_difference(render(before, 0, 50), render(after, 0, 50)), 4.0);
        EXPECT_LT(mean_difference(render(before, 2, 50), render(after, 2, 50)), 4.0);
        save_if_asked(after, 0, 60, "flattened-kept-1.png");
        EXPECT_TRUE(working_files(dir).empty());
    }
    // A file of nothing but such pages cannot be flattened.
    fixtures::FixtureDoc doc;
    const std::string broken = doc.xobject(
        "/Type /XObject /Subtype /Image /Width 0 /Height 10 /ColorSpace /DeviceGray /BitsPerComponent 8",
        std::string(10, '\x80'), false);
    doc.add_page(fixtures::Content().image(broken, 50, 50, 100, 100));
    const fs::path all = write_bytes(dir / "all.pdf", doc.bytes());
    // With no page left to flatten, a plain copy of the source would not count as success, so the
    // run fails and writes nothing.
    const SizeResult r = flatten_pdf_to_image_pdf(all, dir / "all_out.pdf");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.stage, "flatten_failed");
    EXPECT_FALSE(fs::exists(dir / "all_out.pdf"));
}

TEST(Flatten, PosterSizePageRendersBelow96DpiWithinThePixelCap) {
    const fs::path dir = temp_dir("flat-poster");
    const fs::path src = write_fixture(dir / "src.pdf", "scan/GIANT_POSTER_SCAN.pdf");
    for (long long cap : {11'500'000LL, 22'000'000LL}) {
        SCOPED_TRACE(cap);
        SizeOptions o;
        o.max_render_pixels = cap;
        const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "out.pdf", FINAL_PDF_TARGET_BYTES, o);
        ASSERT_TRUE(r.ok) << r.message;
        // The pixel cap overrides the profile: this page is so large that even 96 dpi would give
        // too many pixels.
        EXPECT_LT(*r.dpi, 96);
        EXPECT_GE(*r.quality, 86);  // below the requested dpi the quality is clamped to [86, 94]
        EXPECT_LE(*r.quality, 94);
        pdf::Document out = pdf::Document::open(dir / "out.pdf");
        const ImageInfo img = image_info(out, page_image_object(out, 0));
        // The width is widened before the multiplication, so the product is computed in 64 bits.
        EXPECT_LE(static_cast<long long>(img.width) * img.height, cap);
        const fz_rect b = out.load_page(0).bounds();
        // The page is 5000 mm wide, and 5000 / 25.4 * 72 is about 14173.2 points. The cap lowers
        // the resolution of the picture but not the size of the page.
        EXPECT_NEAR(b.x1 - b.x0, 5000 / 25.4 * 72, 0.1);
        save_if_asked(out, 0, 2, "flattened-poster.png");
    }
}

TEST(Flatten, A3AtThe32BitCapRendersAt243WithQuality94) {
    const fs::path dir = temp_dir("flat-a3");
    fixtures::ScanLayout s;
    s.pages = 1;
    s.page_width = 841.89;
    s.page_height = 1190.55;
    // The coarse scan keeps the source small. The render dpi expected below follows from the page
    // size and the cap, not from this value.
    s.dpi = 30;
    const fs::path src = write_bytes(dir / "src.pdf", fixtures::scanned_document(s));
    SizeOptions o;
    // Selects the ladder that starts at 300 dpi and quality 97, the request which the cap then
    // cuts down.
    o.low_ram = false;
    o.max_render_pixels = 11'500'000;
    const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "out.pdf", FINAL_PDF_TARGET_BYTES, o);
    ASSERT_TRUE(r.ok) << r.message;
    // The page is 841.89 / 72 by 1190.55 / 72 inches, about 193.35 square inches. At 300 dpi that
    // is some 17.4 million pixels, over the cap; the square root of 11,500,000 / 193.35 is about
    // 243.9, which is cut to 243.
    EXPECT_EQ(r.dpi, 243);
    // The dpi fell below the one requested, so the profile's quality of 97 is clamped to the upper
    // limit of 94.
    EXPECT_EQ(r.quality, 94);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the size in the message open.
    EXPECT_EQ(r.message.rfind("Image-flattened at 243 DPI / JPEG 94; ", 0), 0u);
}

TEST(Flatten, OcrTextOverScansIsGone) {
    const fs::path dir = temp_dir("flat-ocr");
    fixtures::ScanLayout s;
    s.pages = 2;
    s.dpi = 40;
    s.text_layer = true;
    const fs::path src = write_bytes(dir / "src.pdf", fixtures::scanned_document(s));
    // Makes sure there is text to lose; without it the last check would also pass on a source that
    // never had any.
    ASSERT_NE(pdf::Document::open(src).page_text(0), "");
    const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "out.pdf");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(pdf::Document::open(dir / "out.pdf").page_text(1), "");
}

TEST(Flatten, AFullDiskFailsCleanly) {
    const fs::path dir = temp_dir("flat-full-disk");
    // The source has to be written before the limit below applies, or the test would fail on its
    // own setup.
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(3));
    SizeResult r;
    {
        // The limit is held by this object and spans just the flattening call; the inner braces
        // end it before the checks.
        FileSizeLimit limit(20'000);  // a candidate cannot be written
        r = flatten_pdf_to_image_pdf(src, dir / "out.pdf");
    }
    EXPECT_FALSE(r.ok);
    // The write error must come back as a stage and a message; an exception that escaped the call
    // would fail the test.
    EXPECT_EQ(r.stage, "flatten_exception");
    EXPECT_EQ(r.message.rfind("Image flattening failed: ", 0), 0u) << r.message;
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Flatten, AReadOnlyOutputFolderFailsCleanly) {
    const fs::path dir = temp_dir("flat-read-only");
    // Written while the folder still accepts files; only the lambda below runs with it read-only.
    const fs::path src = write_bytes(dir / "src.pdf", small_scans(1));
    const auto got = with_read_only_folder(dir, [&] {
        const SizeResult r = flatten_pdf_to_image_pdf(src, dir / "out.pdf");
        // Stage and message are joined into one string so that a single return value carries both
        // out of the lambda.
        return r.stage + "|" + r.message;
    });
    // An empty result means the read-only folder could not be set up, so there is nothing to judge
    // and the test is skipped.
    if (!got)
        GTEST_SKIP() << "no read-only bind mount here";
    EXPECT_EQ(got->rfind("flatten_exception|Image flattening failed: ", 0), 0u) << *got;
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    EXPECT_TRUE(working_files(dir).empty());
}

TEST(Flatten, DamagedAndEncryptedFilesNeverCrashNorLeaveFiles) {
    const fs::path corpus = OVN_CORPUS_DIR;
    if (!fs::is_directory(corpus))
        GTEST_SKIP() << "no damaged-PDF corpus";
    // The outcomes a damaged file may end in. The stage "missing" is left out because each path
    // comes from the directory listing.
    const std::set<std::string> stages = {"image_flattened", "flatten_exception", "empty",
                                          "flatten_failed", "flatten_over_target"};
    for (const auto& e : fs::directory_iterator(corpus)) {
        if (e.path().extension() != ".pdf")
            continue;
        const std::string name = e.path().filename().string();
        SCOPED_TRACE(name);
        const fs::path dir = temp_dir("flat-corpus");
        const SizeResult r = flatten_pdf_to_image_pdf(e.path(), dir / "out.pdf");
        EXPECT_TRUE(stages.count(r.stage)) << r.stage;
        // Holds in both directions: success must leave a file, and failure must leave none.
        EXPECT_EQ(fs::exists(dir / "out.pdf"), r.ok);
        EXPECT_TRUE(working_files(dir).empty());
        if (name == "pypdf-samples__libreoffice-writer-password.pdf") {
            EXPECT_EQ(r.message, "Image flattening failed: The PDF is password protected");
        }
        // The page count is read only after success, since a failed run can leave it unset.
        if (r.ok) {
            // Opening the output again shows that a result reported as good is a readable PDF with
            // the promised number of pages.
            pdf::Document out = pdf::Document::open(dir / "out.pdf");
            EXPECT_EQ(out.page_count(), *r.pages);
        }
    }
}

}  // namespace
}  // namespace ovn::assembly
