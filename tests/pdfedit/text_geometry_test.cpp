/*
 * Checks where text stands on a PDF page: its printed x range, baseline and size. Most tests open
 * a small fixture, ask for lines, anchors or phrases, and compare the answer with positions worked
 * out by hand from glyph widths. The same questions can be answered from two sources, the text
 * walker or a page measured by MuPDF, and calling measure() switches the session to the second.
 * Steps that need the walker's answer therefore come before measure() in a test, and
 * forget_measure() undoes the switch.
 */
#include "app/pdfedit/text_geometry.h"

#include <gtest/gtest.h>

#include "app/pdf/document.h"
#include "app/pdfedit/edit_session.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// Helvetica at 10 points, from its AFM widths.
constexpr double SOLVENCY_W = (667 + 556 + 222 + 500 + 556 + 556 + 500 + 500) / 100.0;
// The label "Sub:" is 2057 units wide, which makes 20.57 points at size 10.
constexpr double SUB_W = (667 + 556 + 556 + 278) / 100.0;

// Returns the first line that contains the text, matching case exactly, or null. The pointer leads
// into the caller's vector, so that vector has to outlive it.
const SemanticLine* line_with(const std::vector<SemanticLine>& lines, const std::string& text) {
    for (const auto& l : lines) {
        if (l.text.find(text) != std::string::npos)
            return &l;
    }
    return nullptr;
}

TEST(TextGeometry, CmPlaceComposesTheTransformation) {
    const fz_matrix flip = fz_make_matrix(0.75f, 0, 0, -0.75f, 0, 792);
    // The text origin (96, 200) goes through the flip: x = 96 * 0.75 = 72 and y = 792 - 200 * 0.75
    // = 642. The size shrinks by the same scale, 12 * 0.75 = 9, and stays positive although the
    // axis is mirrored.
    const Placement p = cm_place(flip, fz_make_matrix(1, 0, 0, -1, 96, 200), 12);
    EXPECT_NEAR(p.x, 72, 1e-4);
    EXPECT_NEAR(p.y, 642, 1e-4);
    EXPECT_NEAR(p.size, 9, 1e-4);
    const Placement q =
        cm_place(fz_make_matrix(0, 0, 0, 0, 5, 6), fz_make_matrix(1, 0, 0, 1, 1, 1), 0, 9);
    // An all-zero scale sends every point to the matrix's own offset, so x is 5 whatever the inner
    // matrix holds.
    EXPECT_NEAR(q.x, 5, 1e-9);
    EXPECT_NEAR(q.size, 9, 1e-9);  // determinant 0 counts as 1, no size: the default
}

TEST(TextGeometry, RunWidthFromWidthsTable) {
    FontInfo f;
    f.has_widths = true;
    f.first_char = 65;
    f.widths = {600, 700};
    // The table starts at code 65, so A reads 600 and B reads 700: 1300 / 1000 * 10 = 13.
    EXPECT_NEAR(font_run_width("AB", &f, 10), 13.0, 1e-9);
    EXPECT_NEAR(font_run_width("ABz", &f, 10), 18.0, 1e-9);  // outside the table: 500
    FontInfo none;
    // With no table at all each character counts 500: 4 * 500 / 1000 * 8 = 16.
    EXPECT_NEAR(font_run_width("abcd", &none, 8), 16.0, 1e-9);
}

// A word processor's subset numbers its glyphs in order of use: the byte
// codes are not the text's code points, and /Widths is read by the codes.
// The walker measures such a run where the glyphs were placed.
TEST(TextGeometry, RunWidthFollowsTheByteCodesOfASubsetFont) {
    // Codes 1, 2 and 3 become i, W and l through /Differences. The space is byte 32, beyond
    // LastChar 3.
    const std::string content = "BT /F1 10 Tf 72 700 Td (\001\001\001\001\002 \003) Tj ET";
    // The file has no cross-reference table, so MuPDF rebuilds the object list on opening. /Length
    // is computed from the content, which can then be changed without counting bytes.
    const std::string bytes =
        "%PDF-1.4\n1 0 obj <</Type/Catalog/Pages 2 0 R>> endobj\n"
        "2 0 obj <</Type/Pages/Kids[3 0 R]/Count 1>> endobj\n"
        "3 0 obj <</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]"
        "/Resources<</Font<</F1 4 0 R>>>>/Contents 5 0 R>> endobj\n"
        "4 0 obj <</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 1/LastChar 3"
        "/Widths[278 944 222]/Encoding<</Type/Encoding/Differences[1/i/W/l]>>>> endobj\n"
        "5 0 obj <</Length " + std::to_string(content.size()) + ">> stream\n" + content +
        "\nendstream endobj\ntrailer <</Root 1 0 R>>\n%%EOF\n";
    pdf::Document doc = pdf::Document::open_memory(bytes);
    EditSession session(doc.pdf());
    const auto runs = walker_runs(session, pdf_page_at(doc.pdf(), 0));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "iiiiW l");
    // Four i of 278, a W of 944, a space outside /Widths (its missing width,
    // 0) and an l of 222, per 1000 of 10 pt.
    EXPECT_NEAR(runs[0].x, 72, 0.01);
    // 72 + 11.12 + 9.44 + 2.22 gives 94.78. Reading the widths by the letters' own code points
    // would miss the table.
    EXPECT_NEAR(runs[0].x1, 72 + 4 * 2.78 + 9.44 + 2.22, 0.05);
    // One extent per character, the space included, which puts the W at index 4.
    ASSERT_EQ(runs[0].cx.size(), 7u);
    EXPECT_NEAR(runs[0].cx[4].first, 72 + 4 * 2.78, 0.01);  // the W
}

TEST(TextGeometry, SplitLabelIsFoundAcrossRunsOnBothSources) {
    EnginePdf pdf("engine/split_labels.pdf");
    // The unmeasured pass has to come first, because measure() stays in force for the rest of the
    // loop.
    for (bool measured : {false, true}) {
        if (measured)
            pdf.measure();
        const auto lines = semantic_lines(pdf.session(), pdf.page());
        // Only the tail of the word is looked up, so a gap where the label is split cannot hide
        // the line. Joining the whole word is left to phrase_span_in_line.
        const SemanticLine* line = line_with(lines, "lvency");
        ASSERT_NE(line, nullptr);
        auto span = phrase_span_in_line(*line, "Solvency");
        ASSERT_TRUE(span) << measured;
        EXPECT_NEAR(span->x0, 72, 0.05);
        EXPECT_NEAR(span->x1, 72 + SOLVENCY_W, 0.05);
        EXPECT_NEAR(span->y, 700, 0.05);
        EXPECT_NEAR(span->size, 10, 0.05);
    }
}

TEST(TextGeometry, FlippedLetterPageReportsPrintedPosition) {
    EnginePdf pdf("engine/flipped_letter.pdf");
    const TextSpan a = anchor_span(pdf.session(), pdf.page(), "RFP Ref. No.");
    ASSERT_TRUE(a.found());
    EXPECT_NEAR(a.x0, 72, 0.01);
    EXPECT_NEAR(a.y, 642, 0.01);
    EXPECT_NEAR(a.size, 9, 0.01);
    // Taken before measure(), so that it can be compared with the measured span below.
    const TextSpan dated = anchor_span(pdf.session(), pdf.page(), "dated");
    pdf.measure();
    auto s = semantic_phrase_span(pdf.session(), pdf.page(), "dated");
    ASSERT_TRUE(s);
    // The walker's widths and MuPDF's measured glyphs agree on the flipped page.
    EXPECT_NEAR(s->y, 642, 0.05);
    EXPECT_NEAR(s->x0, dated.x0, 0.05);
    EXPECT_NEAR(s->x1, dated.x1, 0.05);
    // Without this, both sources could agree on the start of the line at 72 and still pass.
    EXPECT_GT(dated.x0, 150);
    const auto pos = text_positions(pdf.session(), pdf.page());
    ASSERT_EQ(pos.size(), 3u);
    // The third text sits 320 units down in flipped coordinates: 792 - 240 = 552.
    EXPECT_NEAR(pos[2].y, 792 - 320 * 0.75, 0.01);
}

TEST(TextGeometry, AnchorSpanExactHitAndOverlap) {
    EnginePdf pdf("engine/split_labels.pdf");
    const PdfPage page = pdf.page();
    const TextSpan sub = anchor_span(pdf.session(), page, "Sub:");
    EXPECT_EQ(sub.text, "Sub: Submission of proposal for the operation of LSK");
    EXPECT_NEAR(sub.x0, 72, 1e-6);
    // An exact hit narrows the x range to the phrase, 72 to 92.57, while the span's text is still
    // the whole run.
    EXPECT_NEAR(sub.x1, 72 + SUB_W, 1e-6);
    EXPECT_NEAR(sub.y, 520, 1e-6);

    // Overlap: two of three long tokens in one run (ratio 0.67) give the whole run.
    const TextSpan overlap = anchor_span(pdf.session(), page, "proposal operation tender");
    EXPECT_EQ(overlap.text, sub.text);
    EXPECT_NEAR(overlap.x0, 72, 1e-6);
    EXPECT_GT(overlap.x1, 300);

    // Tokens of two letters or less never count as overlap: only exact hits.
    EXPECT_FALSE(anchor_span(pdf.session(), page, "No of").found());  // "S. No. of" is not an exact hit
    EXPECT_TRUE(anchor_span(pdf.session(), page, "is no").found());
    const TextSpan dflt = anchor_span(pdf.session(), page, "not printed anywhere", TextSpan{1, 2, 3, 4, "dflt"});
    EXPECT_EQ(dflt.text, "dflt");
    // With no default given, the span is not found yet still has size 10, so callers must test
    // found() and not the size.
    const TextSpan none = anchor_span(pdf.session(), page, "not printed anywhere");
    EXPECT_FALSE(none.found());
    EXPECT_EQ(none.size, 10);
}

TEST(TextGeometry, RequireAnchorSpan) {
    EnginePdf pdf("engine/split_labels.pdf");
    const PdfPage page = pdf.page();
    // The best-scoring phrase of the list wins.
    const TextSpan s =
        require_anchor_span(pdf.session(), page, {"Certificate", "Submission of proposal"}, "Subject");
    // The first phrase of the list does not decide; the text comes from the second one.
    EXPECT_EQ(s.text, "Sub: Submission of proposal for the operation of LSK");
    // A label drawn one letter per text object is found through the lines.
    const TextSpan letters = require_anchor_span(pdf.session(), page, {"Name of Bidder"}, "Bidder");
    EXPECT_EQ(letters.text, "Name of Bidder");
    EXPECT_NEAR(letters.x0, 72, 0.01);
    EXPECT_NEAR(letters.y, 660, 0.01);
    // FAIL() records the failure and leaves the test if nothing is thrown. The message names the
    // label passed last, not the phrases that were tried.
    try {
        require_anchor_span(pdf.session(), page, {"Signature of Bidder", "Seal"}, "Signature of Bidder");
        FAIL() << "no exception";
    } catch (const LayoutError& e) {
        EXPECT_STREQ(
            e.what(),
            "Required layout anchor not found: Signature of Bidder. PDF layout needs manual "
            "review; no silent placement was made.");
    }
}

TEST(TextGeometry, LinesGroupWithinTolerance) {
    EnginePdf pdf("engine/split_labels.pdf");
    const auto lines = semantic_lines(pdf.session(), pdf.page());
    const SemanticLine* ab = line_with(lines, "Alpha");
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->text, "Alpha Beta");
    EXPECT_NEAR(ab->y, 601.5, 1e-6);  // the higher run's baseline
    // Gamma lies outside the tolerance and must remain a line of its own.
    const SemanticLine* g = line_with(lines, "Gamma");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->text, "Gamma");
    // Top to bottom.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GT(lines[i - 1].y, lines[i].y);
}

TEST(TextGeometry, StrictPhraseTestAgainstCompactSearch) {
    EnginePdf pdf("engine/split_labels.pdf");
    const auto lines = semantic_lines(pdf.session(), pdf.page());
    const SemanticLine* invalid = line_with(lines, "no longer");
    const SemanticLine* serial = line_with(lines, "S. No.");
    ASSERT_TRUE(invalid && serial);
    EXPECT_FALSE(line_has_phrase(*invalid, "S No"));
    // The compact search ignores word boundaries, so it can match the end of one word plus the
    // next. The strict test above wants whole words.
    EXPECT_TRUE(phrase_span_in_line(*invalid, "S No").has_value());
    EXPECT_TRUE(line_has_phrase(*serial, "S No"));
    EXPECT_TRUE(line_has_phrase(*serial, "s. no"));
    // Punctuation is dropped before comparing, which leaves no word here; an empty phrase must not
    // match everything.
    EXPECT_FALSE(line_has_phrase(*serial, "..."));
    EXPECT_TRUE(line_has_phrase(*serial, "No of"));
    EXPECT_FALSE(line_has_phrase(*serial, "No the"));
    // One failing word at the end rejects the phrase, although its opening "S No" matches.
    EXPECT_FALSE(line_has_phrase(*serial, "S No of the cert"));
}

TEST(TextGeometry, MeasuredRegistryDecidesTheSource) {
    EnginePdf pdf("engine/split_labels.pdf");
    const PdfPage page = pdf.page();
    // Rectangles need a measured page, while lines fall back to the walker.
    EXPECT_TRUE(phrase_rects(pdf.session(), page, "Solvency").empty());
    EXPECT_FALSE(semantic_lines(pdf.session(), page).empty());
    pdf.measure();
    const auto rects = phrase_rects(pdf.session(), page, "Solvency");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x0, 72, 0.05);
    // Rectangles count y downwards from the top, so the bottom edge y1 is turned into PDF's upward
    // y before comparing.
    EXPECT_NEAR(page_height(page) - rects[0].y1, 700 - 2.1, 1.0);  // below the baseline
    EXPECT_TRUE(phrase_rects(pdf.session(), page, "").empty());
    // Measured runs carry each character's extent.
    const auto lines = semantic_lines(pdf.session(), page);
    const SemanticLine* line = line_with(lines, "Solvency");
    ASSERT_NE(line, nullptr);
    // Measuring joins the pieces of the split label into a single run.
    EXPECT_EQ(line->runs.size(), 1u);
    EXPECT_EQ(line->runs[0].cx.size(), line->runs[0].text.size());
    pdf.session().forget_measure(page);
    EXPECT_TRUE(phrase_rects(pdf.session(), page, "Solvency").empty());
}

}  // namespace
}  // namespace ovn::pdfedit
