// The rework of the written undertakings: the declaration reflowed in the
// district's words, the cover's reference stamped as a picture, the
// letterhead with the matter moved under it; every failure leaves the file
// as it was and no working file beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "annexure_rfp.h"
#include "app/annexures/post_steps.h"
#include "app/annexures/post_steps_p.h"
#include "app/common/text.h"
#include "app/pdf/document.h"
#include "app/pdf/render.h"
#include "app/pdf/objects.h"
#include "app/pdf/text.h"
#include "app/pdfedit/page_ref.h"
#include "app/pdfedit/overlay.h"
#include "app/pdf/save.h"
#include "app/pdfedit/text_font.h"
#include "fixture_registry.h"
#include "page_layout.h"

namespace ovn::annexures {
namespace {

namespace fs = std::filesystem;
using testing::AnnexureRfp;

// Reads the raw bytes, so that a comparison before and after a step notices a change of a single
// byte. A file that cannot be opened reads as an empty string.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the command through the shell and gathers its standard output until fread returns 0. The
// unique_ptr closes the pipe with pclose on leaving; if popen fails the loop never starts and the
// result is empty. The exit status is not looked at.
std::string run_command(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    char buf[4096];
    size_t n = 0;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0)
        out.append(buf, n);
    return out;
}

// Counts matches that do not overlap, because the search resumes after the whole match: "aa" in
// "aaaa" gives 2. The word searched for must not be empty, since its length is what moves the
// search on.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// The test proprietor with only the constitution changed. The constitution decides whether a
// letterhead is applied at all: the last test below gets none for "Individual".
profiles::BidderRecord partnership() {
    profiles::BidderRecord f = testing::proprietor();
    f["constitution"] = "Partnership Firm";
    return f;
}

// A bid file as the assembly writes it: the RFP's undertakings filled and
// signed, then the file written beside its source.
struct WrittenBid {
    fs::path dir, source, out;
    // Page indices count from 0, so command-line readers that count from 1 are given the index
    // plus one. They stay -1 until the constructor has found the annexures.
    int p8 = -1, p10 = -1;
    profiles::BidderRecord firm;
    analysis::RfpRecord rfp;

    // An empty fixture name selects the shipped model RFP. With signed_ false the fills get a null
    // signature, which gives an unsigned bid. The record passed as r fills both forms, and the
    // later steps are given the same copy through the rfp member.
    explicit WrittenBid(const std::string& fixture, profiles::BidderRecord f = partnership(),
                        analysis::RfpRecord r = testing::sehore_rfp(), bool signed_ = true)
        : firm(std::move(f)), rfp(std::move(r)) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("ovn_post_" + std::string(t->name()) + "_" + std::to_string(::getpid()));
        // Leftovers under the same name are cleared first, as files() would list them and fail the
        // comparison with BID_AND_SOURCE.
        fs::remove_all(dir);
        fs::create_directories(dir);
        source = dir / "rfp.pdf";
        out = dir / "bid.pdf";
        AnnexureRfp a = fixture.empty() ? AnnexureRfp::model() : AnnexureRfp(fixture);
        p8 = a.annexure(8);
        p10 = a.annexure(10);
        const signatures::SignatureAsset* sig = signed_ ? &testing::signature() : nullptr;
        fill_annexure_viii(a.session(), a.pages(), p8, firm, rfp, sig, "Nil/None");
        fill_annexure_x(a.session(), a.pages(), p10, firm, rfp, {rfp}, sig);
        a.save_source(source);
        a.save_output(out);
    }
    // Setting OVN_KEEP_POST_STEPS keeps the folder, so that the PDFs can be opened after a run.
    ~WrittenBid() {
        if (!std::getenv("OVN_KEEP_POST_STEPS"))
            fs::remove_all(dir);
    }

    // The same index is passed for the bid page and for the source page, because both files are
    // saved from one document and number their pages alike. The result is 1 when the paragraph was
    // rewritten and 0 when the file was left alone.
    int reflow(int page) const {
        return apply_annexure_justified_body(out, page, page == p8 ? "VIII" : "X", firm, rfp, 1,
                                             source, page);
    }
    // Opens the file anew on each call, so the text is that of the last step written to disk and
    // not of an earlier state held in memory.
    std::string text(int page) const { return pdf::Document::open(out).page_text(page); }
    // Nothing but the output in the folder: no working file left behind.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order; sorting makes the result comparable with
        // BID_AND_SOURCE.
        std::sort(names.begin(), names.end());
        return names;
    }
    // The bid's source RFP replaced by another wording of the same form.
    void use_source(const std::string& fixture) const {
        // Only rfp.pdf is replaced. The bid has been written by then and keeps the first wording,
        // so a step that reads both files sees them disagree. The stream is a temporary and is
        // closed, with its bytes written, at the end of the statement.
        std::ofstream(source, std::ios::binary) << fixtures::fixture_table().at(fixture)();
    }
    // Draws the page for a human to look at, and only when OVN_ANNEXURES_RENDER_DIR names a
    // folder; no check depends on the picture. A scale of 1.5 on 72 points to the inch gives 108
    // dpi.
    void render(int page, const std::string& name) const {
        const char* d = std::getenv("OVN_ANNEXURES_RENDER_DIR");
        if (!d || !*d)
            return;
        auto pix = pdf::render_page(pdf::Document::open(out), page, 1.5f);
        pdf::write_png(pdf::context(), pix.get(), fs::path(d) / (name + ".png"));
    }
};

// Kept in sorted order to match files(). A test that puts an upload into the folder has to remove
// it before comparing.
const std::vector<std::string> BID_AND_SOURCE = {"bid.pdf", "rfp.pdf"};

// The guard the reflow keeps after redacting: a word outside the rewritten
// box that moved more than 2 pt, or went, is reported.
TEST(DeclarationReflow, WordsOutsideTheBoxMustStayWhereTheyWere) {
    using detail::PageWord;
    // The box spans y 100 to 180. "response", at 120 to 132, lies inside it and may vanish
    // unreported, while the two words at y 200 lie below it and are held to their places.
    const fz_rect box{70, 100, 530, 180};
    const std::vector<PageWord> before = {{"I/We", {70, 200, 90, 212}},
                                          {"understand", {92, 200, 150, 212}},
                                          {"response", {84, 120, 125, 132}}};
    struct Case {
        const char* what;
        std::vector<PageWord> after;
        std::vector<std::string> lost;
    } cases[] = {
        {"all kept, the boxed word rewritten", {before[0], before[1]}, {}},
        {"shifted within the tolerance", {{"I/We", {71.5, 201.5, 91.5, 213.5}}, before[1]}, {}},
        {"sent off the page", {{"I/We", {70, 3200, 90, 3212}}, before[1]}, {"I/We"}},
        {"gone", {before[0]}, {"understand"}},
    };
    // The second case moves "I/We" by 1.5 pt on both axes, under the 2 pt limit, and expects no
    // report. The third moves it by 3000 pt, which counts as lost even though the word is still in
    // the list.
    for (const Case& c : cases) {
        std::vector<std::string> lost;
        for (const PageWord& w : detail::words_not_kept(before, c.after, box))
            lost.push_back(w.text);
        EXPECT_EQ(lost, c.lost) << c.what;
    }
}

// Every word of the undertaking below the rewritten paragraph stays where
// the district printed it, whatever way the page's text is drawn.
TEST(DeclarationReflow, TheRestOfThePageStaysInPlace) {
    for (const char* fixture : {"", "annexures/model_words.pdf", "annexures/model_letters.pdf",
                                "annexures/model_embedded.pdf", "annexures/model_flipped.pdf"}) {
        SCOPED_TRACE(fixture);
        WrittenBid bid(fixture);
        // Takes the topmost place where the marker stands and lists every word from that height
        // down as text with rounded coordinates, such as "understand@92,200". y grows down the
        // page, so the smallest y0 is the highest line.
        auto words_below = [&](const std::string& marker) {
            const pdf::Document d = pdf::Document::open(bid.out);
            const auto words = detail::page_words(d.load_page(bid.p8).text());
            // If the marker is not on the page this start value stays, no word lies below it and
            // the list comes back empty. The ASSERT_FALSE on the first list catches that, as two
            // empty lists would otherwise compare equal.
            float from = 1e9f;
            for (const auto& w : words)
                if (w.text == marker)
                    from = std::min(from, w.box.y0);
            std::vector<std::string> out;
            // The half point of slack takes in words on the marker's own line whose boxes begin
            // slightly higher, such as the "I/We" before "understand".
            for (const auto& w : words)
                if (w.box.y0 >= from - 0.5f)
                    out.push_back(w.text + "@" + std::to_string(std::lround(w.box.x0)) + "," +
                                  std::to_string(std::lround(w.box.y0)));
            // Rewriting the paragraph may change the order in which the page's words are
            // extracted. Sorting leaves only the words and their places to compare, and a word
            // printed twice still counts twice.
            std::sort(out.begin(), out.end());
            return out;
        };
        // The list has to be taken before the reflow, which overwrites the file. "understand" is
        // the marker because the paragraph after the declaration opens with "I/We understand
        // that".
        const auto before = words_below("understand");
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(bid.reflow(bid.p8), 1);
        EXPECT_EQ(words_below("understand"), before);
    }
}

TEST(DeclarationReflow, PartnershipParagraphRewrittenOnceInTheRfpsWords) {
    WrittenBid bid("");
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    ASSERT_EQ(bid.reflow(bid.p10), 1);
    for (int page : {bid.p8, bid.p10}) {
        // The new paragraph breaks its lines wherever the width demands; with white space
        // collapsed, the expected sentence matches across those breaks.
        const std::string text = norm(bid.text(page));
        // The firm name goes through the same display function that the document's other checks
        // use, so the expectation follows the profile. The space in "Director/ Proprietor" is the
        // form's own print and must survive the rewriting.
        const std::string expected =
            "In response to the RFP Ref. No. 1384/DeGS/2026 dated 12.03.2026 as Owner/Partner/"
            "Director/ Proprietor of " + profiles::annexure_firm_display(bid.firm) +
            " I/We hereby declare that the information furnished in this bid is true and complete";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        // The printed paragraph is removed, not hidden: each word once.
        EXPECT_EQ(count_of(text, "In response to the RFP"), 1u);
        EXPECT_EQ(count_of(text, "1384/DeGS/2026"), 1u);
        EXPECT_EQ(count_of(text, "I/We understand that"), 1u);
    }
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p8, "reflow_viii_partnership");
    bid.render(bid.p10, "reflow_x_partnership");
}

TEST(DeclarationReflow, ValuesBoldAndRolesStruck) {
    WrittenBid bid("");
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    const pdf::Document doc = pdf::Document::open(bid.out);
    const pdf::TextPage text = doc.load_page(bid.p8).text();
    // Joins the bold characters of the whole page in extraction order. A value with a plain
    // character in its middle is broken up in this string and is not found, so each value has to
    // be bold from end to end.
    std::string bold;
    for (const auto& block : text.blocks())
        for (const auto& line : block.lines)
            for (const auto& c : line.chars)
                if (c.bold)
                    append_utf8(bold, c.c);
    EXPECT_NE(bold.find("1384/DeGS/2026"), std::string::npos) << bold;
    EXPECT_NE(bold.find("12.03.2026"), std::string::npos) << bold;
    EXPECT_NE(bold.find(profiles::annexure_firm_display(bid.firm)), std::string::npos) << bold;
}

// The reflow leaves this reference out of its text, and stamp_unicode_reference puts it in
// afterwards. The collapsed white space hides how wide the gap before "dated" is, so this test
// checks the order of the words and not the room left for the stamp.
TEST(DeclarationReflow, ADevanagariReferenceLeavesNoDirectlyBeforeDated) {
    analysis::RfpRecord r = testing::sehore_rfp();
    r.ref_no = "1384/\u0921\u0940\u0908/2026";
    WrittenBid bid("", partnership(), r);
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    EXPECT_NE(norm(bid.text(bid.p8)).find("RFP Ref. No. dated 12.03.2026"), std::string::npos);
}

// A Hindi firm name comes into the reflowed paragraph in MuPDF's fallback
// font, which the layout embeds whole: only the glyphs shown stay.
TEST(DeclarationReflow, AHindiFirmNameKeepsOnlyTheGlyphsItShows) {
    // The font has to be set before the bid is built, since the fills in the constructor already
    // print the Hindi name.
    pdfedit::set_unicode_font_file(testing::unicode_font_file());
    profiles::BidderRecord firm = partnership();
    // "श्री गणेश कंप्यूटर्स"
    const std::string name =
        "\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 "
        "\u0915\u0902\u092A\u094D\u092F\u0942\u091F\u0930\u094D\u0938";
    firm["firm_name"] = name;
    WrittenBid bid("", firm);
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    // The text is read back with pdftotext rather than MuPDF, so a second reader has to find the
    // name too. Its -f and -l count pages from 1.
    const std::string text =
        norm(run_command("pdftotext -f " + std::to_string(bid.p8 + 1) + " -l " +
                         std::to_string(bid.p8 + 1) + " " + bid.out.string() + " - 2>/dev/null"));
    EXPECT_GE(count_of(text, name), 2u) << text;  // the paragraph and the contact block

    const pdf::Document doc = pdf::Document::open(bid.out);
    fz_context* ctx = pdf::context();
    int truetype = 0;
    const int objects = pdf_xref_len(ctx, doc.pdf());
    // Object 0 heads the list of free objects in a PDF, so the walk begins at 1. It covers the
    // whole file, so a font left behind by an earlier step would be checked as well.
    for (int num = 1; num < objects; ++num) {
        // pdf_load_object hands over a reference that the caller must drop; the owning pointer
        // does so at the end of each round, including those cut short by continue. What
        // pdf_dict_get returns below is borrowed and must not be dropped.
        auto obj = pdf::own<pdf::ObjPtr>(
            ctx, pdf::call(ctx, [&](fz_context* c) { return pdf_load_object(c, doc.pdf(), num); }));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Type)),
                         PDF_NAME(FontDescriptor)))
            continue;
        // FontFile2 holds TrueType programs. Descriptors of fonts embedded in another format, or
        // not embedded, lack it and are passed over.
        pdf_obj* file = pdf_dict_get(ctx, obj.get(), PDF_NAME(FontFile2));
        if (!pdf_is_stream(ctx, file))
            continue;
        ++truetype;
        const std::string font_name =
            pdf_to_name(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(FontName)));
        // A subset font carries a tag of six letters and a plus sign before its name, as in
        // "ABCDEF+Name". Length1 is the size of the font program before compression, so the limit
        // of 40000 bytes does not depend on how well the stream packs.
        EXPECT_NE(font_name.find('+'), std::string::npos) << font_name;
        EXPECT_LT(pdf_dict_get_int(ctx, file, PDF_NAME(Length1)), 40000) << font_name;
    }
    EXPECT_GE(truetype, 2);  // the reflow's fallback font and the overlay's
    bid.render(bid.p8, "reflow_hindi_firm");
}

TEST(DeclarationReflow, UnsafeWordingLeavesTheFileAsWritten) {
    profiles::BidderRecord wordy = partnership();
    // Sixty times 26 characters makes a name of 1560 characters, too long for the paragraph's box
    // even at the smallest scale the reflow accepts.
    std::string long_name;
    for (int i = 0; i < 60; ++i)
        long_name += "VERY LONG ENTERPRISE NAME ";
    wordy["firm_name"] = long_name;
    struct Case {
        std::string what, source;
        profiles::BidderRecord firm;
    } cases[] = {
        {"no dated blank", "undertakings/no_dated_blank.pdf", partnership()},
        {"no opening phrase", "undertakings/no_declaration_opening.pdf", partnership()},
        {"does not fit at 80 %", "", wordy},
    };
    // A case with a source name fails on the wording of the RFP, one without on the length of the
    // firm's name. The source is swapped after the bid has been written, so the bid itself is
    // filled normally each time.
    for (const Case& c : cases) {
        WrittenBid bid("", c.firm);
        if (!c.source.empty())
            bid.use_source(c.source);
        const std::string before = read_all(bid.out);
        EXPECT_EQ(bid.reflow(bid.p8), 0) << c.what;
        EXPECT_EQ(read_all(bid.out), before) << c.what;
        EXPECT_EQ(bid.files(), BID_AND_SOURCE) << c.what;
    }
    // Pages out of range and a missing source.
    WrittenBid bid("");
    // First a bid page that does not exist with a good source page, then a good bid page with a
    // source file that does not exist. Both report 0 instead of throwing.
    EXPECT_EQ(apply_annexure_justified_body(bid.out, 999, "VIII", bid.firm, bid.rfp, 1, bid.source,
                                            bid.p8),
              0);
    EXPECT_EQ(apply_annexure_justified_body(bid.out, bid.p8, "VIII", bid.firm, bid.rfp, 1,
                                            bid.dir / "none.pdf", bid.p8),
              0);
}

analysis::RfpRecord devanagari_rfp() {
    analysis::RfpRecord r = testing::sehore_rfp();
    r.ref_no = "1384/\u0918\u091B\u091D/2026";  // as the cover extracts
    return r;
}

TEST(ReferenceStamp, TheCoversPrintCopiedIntoBothUndertakings) {
    WrittenBid bid("undertakings/devanagari_reference.pdf", partnership(), devanagari_rfp());
    // The reflow comes first: it rewrites the paragraph without the reference, and the stamp then
    // goes between the label and "dated".
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    ASSERT_EQ(bid.reflow(bid.p10), 1);
    // The result counts the pages stamped, one for each undertaking.
    EXPECT_EQ(stamp_unicode_reference(bid.out, bid.source), 2);
    const pdf::Document doc = pdf::Document::open(bid.out);
    for (int page : {bid.p8, bid.p10}) {
        const std::string text = doc.page_text(page);
        // The picture is the cover's own print: its text is the reference,
        // and only the reference (nothing else of the cover comes along).
        EXPECT_EQ(count_of(text, bid.rfp.ref_no), 1u) << text;
        EXPECT_EQ(text.find("REQUEST FOR PROPOSAL"), std::string::npos);
        const auto ref = doc.load_page(page).text().search(bid.rfp.ref_no);
        const auto no = doc.load_page(page).text().search("RFP Ref. No.");
        const auto dated = doc.load_page(page).text().search("dated");
        ASSERT_FALSE(ref.empty() || no.empty() || dated.empty());
        // The reference must begin to the right of the label's end and finish to the left of
        // "dated", so it covers neither.
        EXPECT_GT(fz_rect_from_quad(ref[0]).x0, fz_rect_from_quad(no[0]).x1);
        EXPECT_LT(fz_rect_from_quad(ref[0]).x1, fz_rect_from_quad(dated[0]).x0);
    }
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p8, "stamp_viii_devanagari");
}

TEST(ReferenceStamp, WhatPrintsAsText) {
    pdfedit::set_unicode_font_file(testing::unicode_font_file());
    // The two strings marked as the same word hold the same letters. Unicode stores the consonant
    // U+091C before its vowel sign U+093F, although the sign is drawn to its left; a string that
    // begins with the sign was read in the order of the drawing and is refused.
    const std::pair<std::string, bool> cases[] = {
        {"1384/DeGS/2026", true},
        {"12\u201314", true},
        {"1384/\u0921\u0940\u0908\u091C\u0940\u090F\u0938/2026", true},  // डीईजीएस
        {"\u091C\u093F\u0932\u093E/12", true},                           // जिला
        {"\u093F\u091C\u0932\u093E/12", false},  // the same read in visual order
        {"12/\u0BA4/2026", false},               // a script the font lacks
        {"12/\uE001/2026", false},               // a broken cover glyph
        {"  ", false},
    };
    for (const auto& [ref, text] : cases)
        EXPECT_EQ(reference_prints_as_text(ref), text) << ref;
}

TEST(ReferenceStamp, APrintableDevanagariReferenceIsWrittenAsText) {
    pdfedit::set_unicode_font_file(testing::unicode_font_file());
    analysis::RfpRecord rfp = testing::sehore_rfp();
    rfp.ref_no = "1384/\u0921\u0940\u0908\u091C\u0940\u090F\u0938/2026";
    WrittenBid bid("undertakings/devanagari_reference.pdf", partnership(), rfp);
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    ASSERT_EQ(bid.reflow(bid.p10), 1);
    // With the reference handed over and printable in the font, the stamp writes it as text. The
    // call without this argument, in the test of the cover's print above, copies the cover
    // instead.
    EXPECT_EQ(stamp_unicode_reference(bid.out, bid.source, rfp.ref_no), 2);
    const pdf::Document doc = pdf::Document::open(bid.out);
    for (int page : {bid.p8, bid.p10}) {
        const pdf::TextPage text = doc.load_page(page).text();
        const auto ref = text.search(rfp.ref_no);
        const auto no = text.search("RFP Ref. No.");
        const auto dated = text.search("dated");
        ASSERT_FALSE(ref.empty() || no.empty() || dated.empty()) << doc.page_text(page);
        EXPECT_EQ(count_of(doc.page_text(page), rfp.ref_no), 1u);
        EXPECT_GT(fz_rect_from_quad(ref[0]).x0, fz_rect_from_quad(no[0]).x1);
        EXPECT_LT(fz_rect_from_quad(ref[0]).x1, fz_rect_from_quad(dated[0]).x0);
        // On the label's line, not a picture of the cover.
        EXPECT_NEAR(fz_rect_from_quad(ref[0]).y1, fz_rect_from_quad(no[0]).y1, 2.5);
        const std::string page_text = doc.page_text(page);
        EXPECT_EQ(page_text.find("REQUEST FOR PROPOSAL"), std::string::npos);
    }
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p8, "stamp_viii_devanagari_text");
}

TEST(ReferenceStamp, NothingToCopyStampsNothing) {
    WrittenBid bid("", partnership(), devanagari_rfp());
    ASSERT_EQ(bid.reflow(bid.p8), 1);
    // Taken after the reflow, which changes the file itself; from here on the bytes must stay the
    // same through both stamps.
    const std::string before = read_all(bid.out);
    // A source without its cover's REF NUMBER, and no source at all.
    bid.use_source("engine/blanks.pdf");
    EXPECT_EQ(stamp_unicode_reference(bid.out, bid.source), 0);
    EXPECT_EQ(stamp_unicode_reference(bid.out, bid.dir / "none.pdf"), 0);
    EXPECT_EQ(read_all(bid.out), before);
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
}

TEST(LetterheadGstin, OnlyAValidGstinIsPrinted) {
    // Small letters are raised and spaces dropped, inside the number too, before the form is
    // checked. The fifth value differs from the first only in its fourteenth character, Y for Z,
    // and that is enough to print nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"23abcde1234f1z5", "23ABCDE1234F1Z5"},
        {" 23 ABCDE 1234F1Z5 ", "23ABCDE1234F1Z5"},
        {"GST EXEMPTED", ""},
        {"N/A", ""},
        {"23ABCDE1234F1Y5", ""},
        {"", ""},
    };
    for (const auto& [value, printed] : cases) {
        profiles::BidderRecord f = partnership();
        f["gstin"] = value;
        EXPECT_EQ(letterhead_gstin(f), printed) << value;
    }
}

// Returns the box of the first match on the page, counted from 0, or nothing if the text is not
// there. Callers have to test the result before reading the coordinates.
std::optional<fz_rect> hit(const fs::path& file, int page, const std::string& what) {
    const auto hits = pdf::Document::open(file).load_page(page).text().search(what);
    if (hits.empty())
        return std::nullopt;
    return fz_rect_from_quad(hits.front());
}

TEST(Letterhead, BuiltFromTheProfileWithTheMatterUnderItAndTheFooterInPlace) {
    WrittenBid bid("", partnership(), testing::sehore_rfp(), false);
    // Measured before the letterhead is applied, as the call overwrites the file. The matter moves
    // down under the band, but the footer may shift by no more than 0.05 pt.
    const auto footer = hit(bid.out, bid.p8, "Page 17");
    ASSERT_TRUE(footer);
    // Page p8 is named twice and the expected count is 2: a repeated page gets one letterhead, not
    // a second band on top of the first.
    const LetterheadOutcome done = apply_annexure_letterhead(bid.out, {bid.p8, bid.p10, bid.p8}, bid.firm, {});
    EXPECT_EQ(done.pages, 2);
    EXPECT_EQ(done.last_error, "");
    const auto moved_footer = hit(bid.out, bid.p8, "Page 17");
    ASSERT_TRUE(moved_footer);
    EXPECT_NEAR(moved_footer->y0, footer->y0, 0.05);
    EXPECT_NEAR(moved_footer->x0, footer->x0, 0.05);
    const auto name = hit(bid.out, bid.p8, "PAN No.: ABCPS1234K");
    const auto title = hit(bid.out, bid.p8, "ANNEXURE VIII: UNDERTAKING BY BIDDER");
    ASSERT_TRUE(name && title);
    // The band runs from 17.0079 to 88.0079 pt. With the slack the PAN line must end above
    // 88.5079, and the title, 12 pt below the band, may begin no higher than 97.5079.
    EXPECT_LT(name->y1, 17.0079 + 71 + 0.5);      // inside the 71 pt band
    EXPECT_GE(title->y0, 17.0079 + 71 + 12 - 2.5);  // the matter under it
    const std::string text = bid.text(bid.p8);
    EXPECT_EQ(count_of(text, "ANNEXURE VIII: UNDERTAKING BY BIDDER"), 1u) << text;
    EXPECT_EQ(count_of(text, "Page 17"), 1u);
    EXPECT_NE(text.find("GSTIN: 23ABCPS1234K1Z5"), std::string::npos);
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p8, "letterhead_built_viii");
}

TEST(Letterhead, AHindiNameAndAddressArePrintedInTheBuiltBand) {
    pdfedit::set_unicode_font_file(testing::unicode_font_file());
    profiles::BidderRecord firm = partnership();
    // "श्री गणेश कंप्यूटर्स", "ग्राम व पोस्ट खजूरी, जिला भोपाल"
    const std::string name =
        "\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 "
        "\u0915\u0902\u092A\u094D\u092F\u0942\u091F\u0930\u094D\u0938";
    const std::string address =
        "\u0917\u094D\u0930\u093E\u092E \u0935 \u092A\u094B\u0938"
        "\u094D\u091F \u0916\u091C\u0942\u0930\u0940, \u091C\u093F"
        "\u0932\u093E \u092D\u094B\u092A\u093E\u0932";
    firm["firm_name"] = name;
    firm["address"] = address;
    WrittenBid bid("", firm, testing::sehore_rfp(), false);
    const LetterheadOutcome done = apply_annexure_letterhead(bid.out, {bid.p8, bid.p10}, firm, {});
    EXPECT_EQ(done.pages, 2);
    // The band's words come back as written; the text under it stays.
    const std::string text =
        norm(run_command("pdftotext -f " + std::to_string(bid.p8 + 1) + " -l " +
                         std::to_string(bid.p8 + 1) + " " + bid.out.string() + " - 2>/dev/null"));
    EXPECT_NE(text.find(name), std::string::npos) << text;
    // The band puts "ADD: " before the address, so this match cannot come from the contact block's
    // copy alone.
    EXPECT_NE(text.find("ADD: " + address), std::string::npos) << text;
    EXPECT_EQ(text.find("???"), std::string::npos) << text;
    EXPECT_NE(text.find("ANNEXURE VIII: UNDERTAKING BY BIDDER"), std::string::npos);
    bid.render(bid.p8, "letterhead_built_hindi");
}

// Text a broken stream sends far off the page is not matter of the page:
// the letterhead lays the page out as it would without it.
TEST(Letterhead, TextOffThePageDoesNotShrinkTheMatter) {
    WrittenBid plain("", partnership(), testing::sehore_rfp(), false);
    WrittenBid broken("", partnership(), testing::sehore_rfp(), false);
    {
        pdf::Document d = pdf::Document::open(broken.out);
        pdfedit::EditSession session(d.pdf());
        pdfedit::add_text(session, pdfedit::pdf_page_at(d.pdf(), broken.p8), 90, 4200,
                          "OFFPAGE remnant of a redaction", {.size = 10});
        pdf::save_pdf(d.ctx(), d.pdf(), broken.out, {});
    }
    for (WrittenBid* b : {&plain, &broken})
        EXPECT_EQ(apply_annexure_letterhead(b->out, {b->p8}, b->firm, {}).pages, 1);
    const auto a = hit(plain.out, plain.p8, "ANNEXURE VIII: UNDERTAKING BY BIDDER");
    const auto b = hit(broken.out, broken.p8, "ANNEXURE VIII: UNDERTAKING BY BIDDER");
    ASSERT_TRUE(a && b);
    EXPECT_NEAR(b->y0, a->y0, 0.5);
    EXPECT_NEAR(b->y1 - b->y0, a->y1 - a->y0, 0.2);  // the same scale
    broken.render(broken.p8, "letterhead_off_page_text");
}

// However many strips show a signed page, the signature is embedded once.
TEST(Letterhead, TheSignatureIsEmbeddedOnce) {
    WrittenBid bid("");
    // Counts image objects over the whole file and not per page, so a second copy is noticed even
    // if no page shows it.
    auto pictures = [&] {
        const pdf::Document d = pdf::Document::open(bid.out);
        fz_context* ctx = d.ctx();
        int n = 0;
        const int count = pdf_xref_len(ctx, d.pdf());
        for (int i = 1; i < count; ++i) {
            pdf_obj* o = pdf_load_object(ctx, d.pdf(), i);
            // The picture itself, not its soft mask.
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, o, PDF_NAME(Subtype)), PDF_NAME(Image)) &&
                pdf_dict_get_int(ctx, o, PDF_NAME(Width)) == 400 &&
                pdf_dict_get(ctx, o, PDF_NAME(SMask)))
                ++n;
            // pdf_load_object returned a reference of our own; without this drop each round would
            // leak one.
            pdf_drop_obj(ctx, o);
        }
        return n;
    };
    // One picture before the letterhead shows that the two signed undertakings already share it.
    // The count has to be the same afterwards.
    ASSERT_EQ(pictures(), 1);
    ASSERT_EQ(apply_annexure_letterhead(bid.out, {bid.p8, bid.p10}, bid.firm, {}).pages, 2);
    EXPECT_EQ(pictures(), 1);
}

TEST(Letterhead, AnUploadedPdfIsShownAsVectorsKeepingItsAspect) {
    WrittenBid bid("");
    const fs::path upload = bid.dir / "letterhead.pdf";
    std::ofstream(upload, std::ios::binary) << fixtures::fixture_table().at("bid/bidder/Letter_Head.pdf")();
    // Finding the firm's name by text search, here and in the bid, is what shows that the sheet
    // was placed as vectors: a picture would have no text to find.
    const auto printed = hit(upload, 0, "SHARMA SEVA SERVICES");
    ASSERT_TRUE(printed);
    const LetterheadOutcome done = apply_annexure_letterhead(bid.out, {bid.p8, bid.p10}, bid.firm, upload);
    EXPECT_EQ(done.pages, 2) << done.last_error;
    for (int page : {bid.p8, bid.p10}) {
        const auto drawn = hit(bid.out, page, "SHARMA SEVA SERVICES");
        ASSERT_TRUE(drawn);
        // Width over height of the same words is unchanged when the sheet is scaled evenly,
        // however small it becomes. A difference of 2 % is allowed for rounding in the text boxes.
        const double ratio = (printed->x1 - printed->x0) / (printed->y1 - printed->y0);
        EXPECT_NEAR((drawn->x1 - drawn->x0) / (drawn->y1 - drawn->y0), ratio, ratio * 0.02);
        EXPECT_EQ(count_of(bid.text(page), ": UNDERTAKING BY BIDDER"), 1u);
    }
    fs::remove(upload);
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p10, "letterhead_uploaded_pdf_x");
}

TEST(Letterhead, AMultiPageUploadShowsItsFirstSheetAndALockedOneGivesWayToTheBuiltOne) {
    WrittenBid bid("");
    const fs::path upload = bid.dir / "letterhead.pdf";
    std::ofstream(upload, std::ios::binary) << fixtures::build_pdf(
        {fixtures::text_page({"SHARMA SEVA SERVICES", "14, Station Road, Rampur Baghelan"}),
         fixtures::text_page({"TERMS OF TRADE ON THE SECOND SHEET"})});
    // Only p8 is treated here, so p10 is still without a letterhead when the locked upload is
    // tried on it.
    LetterheadOutcome done = apply_annexure_letterhead(bid.out, {bid.p8}, bid.firm, upload);
    EXPECT_EQ(done.pages, 1) << done.last_error;
    EXPECT_TRUE(hit(bid.out, bid.p8, "SHARMA SEVA SERVICES"));
    EXPECT_EQ(bid.text(bid.p8).find("TERMS OF TRADE"), std::string::npos);
    EXPECT_EQ(bid.text(bid.p8).find("PAN No.: ABCPS1234K"), std::string::npos);
    fs::remove(upload);

    // A password-protected upload cannot be shown: the profile's letterhead.
    const fs::path locked = fs::path(OVN_CORPUS_DIR) / "pypdf-samples__libreoffice-writer-password.pdf";
    // Skipping ends the test at this point. The checks on the first sheet have run by then, and a
    // failure among them still counts.
    if (!fs::exists(locked))
        GTEST_SKIP() << "no password-protected sample";
    done = apply_annexure_letterhead(bid.out, {bid.p10}, bid.firm, locked);
    EXPECT_EQ(done.pages, 1) << done.last_error;
    EXPECT_TRUE(hit(bid.out, bid.p10, "PAN No.: ABCPS1234K"));
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
}

TEST(Letterhead, AnUploadedScanIsPlacedAsItsOwnPicture) {
    WrittenBid bid("");
    const fs::path upload = bid.dir / "letterhead.png";
    {
        const pdf::Document lh = pdf::Document::open_memory(
            fixtures::fixture_table().at("bid/bidder/Letter_Head.pdf")());
        auto pix = pdf::render_page(lh, 0, 200.0f / 72);  // a 200 dpi scan of the sheet
        pdf::write_png(pdf::context(), pix.get(), upload);
    }
    const LetterheadOutcome done = apply_annexure_letterhead(bid.out, {bid.p8, bid.p10}, bid.firm, upload);
    EXPECT_EQ(done.pages, 2) << done.last_error;
    const pdf::Document doc = pdf::Document::open(bid.out);
    const pdf::Page page = doc.load_page(bid.p8);
    const pdf::PageObjects objects = pdf::page_objects(page.ctx(), page.get(), fz_identity);
    bool top_picture = false;
    // A picture counts if it starts at the band's top edge, 17.0079 pt, and is at most 105.5 pt
    // high. The signature further down the page does not meet the first condition.
    for (const fz_rect& r : objects.images)
        if (std::abs(r.y0 - 17.0079) < 0.5 && r.y1 - r.y0 <= 105.5)
            top_picture = true;
    EXPECT_TRUE(top_picture);
    EXPECT_EQ(bid.text(bid.p8).find("SHARMA SEVA SERVICES"), std::string::npos);  // a picture
    fs::remove(upload);
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
    bid.render(bid.p8, "letterhead_uploaded_scan_viii");
}

TEST(Letterhead, NoLetterheadWhereNoneMayGoAndFailuresLeaveTheFile) {
    WrittenBid bid("");
    const std::string before = read_all(bid.out);
    profiles::BidderRecord individual = bid.firm;
    individual["constitution"] = "Individual";
    // Having no letterhead to print is not a failure: no page is changed and the error text stays
    // empty.
    const LetterheadOutcome none = apply_annexure_letterhead(bid.out, {bid.p8, bid.p10}, individual, {});
    EXPECT_EQ(none.pages, 0);
    EXPECT_EQ(none.last_error, "");
    EXPECT_EQ(apply_annexure_letterhead(bid.out, {-1, 999}, bid.firm, {}).pages, 0);
    // One comparison covers both calls above. It has to come before the next call, which does
    // change the bid.
    EXPECT_EQ(read_all(bid.out), before);
    // An unreadable or encrypted upload: the letterhead is built instead.
    const fs::path junk = bid.dir / "letterhead.pdf";
    std::ofstream(junk, std::ios::binary) << "not a pdf";
    EXPECT_EQ(apply_annexure_letterhead(bid.out, {bid.p8}, bid.firm, junk).pages, 1);
    EXPECT_TRUE(hit(bid.out, bid.p8, "PAN No.: ABCPS1234K"));
    fs::remove(junk);
    // A bid file that cannot be read: the failure text, no working file.
    std::ofstream(bid.out, std::ios::binary) << "damaged";
    // The damaged file comes last because nothing can be read from the bid after it. The call
    // returns its error text instead of throwing, and the damaged bytes stay as they were.
    const LetterheadOutcome failed = apply_annexure_letterhead(bid.out, {bid.p8}, bid.firm, {});
    EXPECT_EQ(failed.pages, 0);
    EXPECT_NE(failed.last_error, "");
    EXPECT_EQ(read_all(bid.out), "damaged");
    EXPECT_EQ(bid.files(), BID_AND_SOURCE);
}

}  // namespace
}  // namespace ovn::annexures
