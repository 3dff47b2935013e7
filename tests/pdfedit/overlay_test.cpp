/*
 * Checks the drawing commands that are laid over an existing page, both as exact stream bytes and
 * as text read back from the page. The first overlay of a session encloses the page's own content
 * in a q and a Q stream, and each later one appends one more stream, so stream indexes depend on
 * the order of the calls. Fonts are registered in the page's resources on first use. Fitted text
 * is compressed horizontally down to a floor and overflows beyond it, which is why the width
 * functions are pinned here too.
 */
#include "app/pdfedit/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/pdfedit/text_geometry.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

TEST(Overlay, DrawingCommandsAreWrittenByteForByte) {
    EnginePdf pdf("engine/blanks.pdf");
    const PdfPage page = pdf.page();
    // With no options the text is bold, black and 9 points. Coordinates are rounded to two
    // decimals, so 200.456 is written as 200.46, and brackets and backslashes are escaped.
    add_text(pdf.session(), page, 100, 200.456, "Shree (Gupta) & Sons\\Co");
    add_text(pdf.session(), page, 10, 20, "plain", {.size = 8.5, .bold = false, .color = BLUE});
    // The name is far narrower than 400, so the scale stays at 1. Fitted text writes that scale
    // with four decimals, unlike plain add_text.
    add_text_fitted(pdf.session(), page, 50, 60, "NAME", {.size = 8.2, .max_width = 400});
    // Fitting would need a scale of about 140 / 355 = 0.39, which is below the default floor of
    // 0.58.
    add_text_fitted(pdf.session(), page, 50, 60, std::string(60, 'N'),
                    {.size = 8.2, .max_width = 140});
    add_text_right_fitted(pdf.session(), page, 300, 100, "AB", {.size = 10, .max_width = 100});
    rect_fill(pdf.session(), page, {1, 2, 3.456, 4});
    stroke_lines(pdf.session(), page, {{0, 0, 10, 0}, {10, 0, 10, 5}}, 0.48);
    const auto s = pdf.streams();
    ASSERT_EQ(s.size(), 10u);  // q, the page's own stream, Q, seven overlays
    // The pair around the page's own stream restores the graphics state, so a matrix or colour set
    // by the page does not reach the overlays.
    EXPECT_EQ(s[0], "q\n");
    EXPECT_EQ(s[2], "Q\n");
    EXPECT_EQ(s[3],
              "q 0.000 0.000 0.000 rg BT /OVNB 9.00 Tf 1 0 0 1 100.00 200.46 Tm "
              "(Shree \\(Gupta\\) & Sons\\\\Co) Tj ET Q\n");
    EXPECT_EQ(s[4],
              "q 0.080 0.120 0.620 rg BT /OVN 8.50 Tf 1 0 0 1 10.00 20.00 Tm (plain) Tj ET Q\n");
    EXPECT_EQ(
        s[5],
        "q 0.000 0.000 0.000 rg BT /OVNB 8.20 Tf 1.0000 0 0 1 50.00 60.00 Tm (NAME) Tj ET Q\n");
    // 60 bold capitals at 8.2 are 355 points wide: compressed to the floor, overflowing 140.
    EXPECT_NE(s[6].find("/OVNB 8.20 Tf 0.5800 0 0 1 50.00 60.00 Tm"), std::string::npos);
    // Bold "AB" is 14.44 points wide at 10: its right edge sits on 300 + 100.
    EXPECT_NE(s[7].find("1.0000 0 0 1 385.56 100.00 Tm (AB)"), std::string::npos);
    EXPECT_EQ(s[8], "q 1.000 1.000 1.000 rg 1.00 2.00 3.46 4.00 re f Q\n");
    EXPECT_EQ(s[9], "q 0 0 0 RG 0.48 w 0.00 0.00 m 10.00 0.00 l S 10.00 0.00 m 10.00 5.00 l S Q\n");
}

TEST(Overlay, FontsAreRegisteredOnceAndExistingNamesReused) {
    EnginePdf pdf("engine/blanks.pdf");
    const PdfPage page = pdf.page();
    fz_context* ctx = pdf::context();
    // Empty text must leave the page alone: no font entry and no wrapper streams.
    add_text(pdf.session(), page, 1, 1, "");
    pdf_obj* fonts =
        pdf_dict_get(ctx, pdf_dict_get(ctx, page.obj, PDF_NAME(Resources)), PDF_NAME(Font));
    EXPECT_TRUE(pdf_is_null(ctx, pdf_dict_gets(ctx, fonts, "OVNB")));  // empty text: nothing
    EXPECT_EQ(pdf.streams().size(), 1u);

    add_text(pdf.session(), page, 1, 1, "x");
    add_text(pdf.session(), page, 1, 1, "y", {.size = 9, .bold = false});
    pdf_obj* bold = pdf_dict_gets(ctx, fonts, "OVNB");
    // The font has to be an indirect object, because its object number is compared further down to
    // prove that it was not replaced.
    ASSERT_TRUE(pdf_is_indirect(ctx, bold));
    EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, bold, PDF_NAME(BaseFont))), "Helvetica-Bold");
    EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, bold, PDF_NAME(Encoding))), "WinAnsiEncoding");
    EXPECT_STREQ(
        pdf_to_name(ctx, pdf_dict_get(ctx, pdf_dict_gets(ctx, fonts, "OVN"), PDF_NAME(BaseFont))),
        "Helvetica");
    const int num = pdf_to_num(ctx, bold);
    // The name is already taken, so the different base font asked for here is ignored and the
    // first registration stays.
    EXPECT_EQ(ensure_font(pdf.session(), page, "OVNB", "Times-Roman"), "OVNB");
    EXPECT_EQ(pdf_to_num(ctx, pdf_dict_gets(ctx, fonts, "OVNB")), num);
}

TEST(Overlay, PageIsWrappedOncePerAssembly) {
    EnginePdf pdf("engine/blanks.pdf");
    const PdfPage page = pdf.page();
    rect_fill(pdf.session(), page, {0, 0, 1, 1});
    rect_fill(pdf.session(), page, {0, 0, 2, 2});
    auto s = pdf.streams();
    // One wrapper for two overlays: q, the page's own stream, Q and the two rectangles.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], "q\n");
    EXPECT_EQ(s[2], "Q\n");
    // The next assembly starts with an empty registry and wraps again.
    pdf.new_session();
    rect_fill(pdf.session(), page, {0, 0, 3, 3});
    s = pdf.streams();
    // The second wrapper encloses the five streams already there, including the first session's
    // overlays: 1 + 5 + 1, then the new rectangle at index 7.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0], "q\n");
    EXPECT_EQ(s[6], "Q\n");
    EXPECT_NE(s[7].find("3.00 3.00 re f"), std::string::npos);
}

TEST(Overlay, PageWithoutContentsGetsTheOverlayOnly) {
    EnginePdf pdf("engine/quirks.pdf");
    const PdfPage page = pdf.page(6);  // /Contents null
    add_text(pdf.session(), page, 72, 700, "VALUE");
    auto s = pdf.streams(6);
    // With no content to protect there is no q/Q pair, so the second call below brings the count
    // to 2 and not to 4 or 5.
    ASSERT_EQ(s.size(), 1u);
    EXPECT_NE(s[0].find("(VALUE) Tj"), std::string::npos);
    add_text(pdf.session(), page, 72, 680, "MORE");
    s = pdf.streams(6);
    ASSERT_EQ(s.size(), 2u);
    const auto pos = text_positions(pdf.session(), page);
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[1].text, "MORE");
}

TEST(Overlay, ScaleLeftActiveByAScanDoesNotMoveTheOverlay) {
    EnginePdf pdf("engine/scanned_scale.pdf");
    const PdfPage page = pdf.page();
    add_text(pdf.session(), page, 100, 100, "SIGNED", {.size = 12});
    const auto pos = text_positions(pdf.session(), page);
    // The first position is the page's own text, the second the overlay. If the scan's scale still
    // applied, its place and size would differ from the numbers passed in.
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[1].text, "SIGNED");
    EXPECT_NEAR(pos[1].x, 100, 0.01);
    EXPECT_NEAR(pos[1].y, 100, 0.01);
    EXPECT_NEAR(pos[1].size, 12, 0.01);
    // Drawn after the checks, so that it cannot disturb the count above; the blue box and the
    // repeated text only serve the saved copy.
    rect_fill(pdf.session(), page, {90, 90, 80, 20}, BLUE);
    add_text(pdf.session(), page, 100, 100, "SIGNED", {.size = 12});
    pdf.save_if_asked("scanned_scale.pdf");
}

TEST(Overlay, InheritedResourcesSurviveTheFirstFont) {
    EnginePdf pdf("engine/blanks.pdf");
    const PdfPage page = pdf.page();
    // pdf_dict_get returns a borrowed object. The extra reference keeps it alive while it moves
    // from the page to the parent, which takes its own reference, and the drop below gives ours
    // back.
    fz_context* ctx = pdf::context();
    // Move the page's resources up to the page tree, as some producers write them.
    pdf_obj* res = pdf_keep_obj(ctx, pdf_dict_get(ctx, page.obj, PDF_NAME(Resources)));
    pdf_dict_put(ctx, pdf_dict_get(ctx, page.obj, PDF_NAME(Parent)), PDF_NAME(Resources), res);
    pdf_dict_del(ctx, page.obj, PDF_NAME(Resources));
    pdf_drop_obj(ctx, res);
    // Read after the move, so the comparison starts from a page that already inherits its
    // resources.
    const auto before = text_positions(pdf.session(), page);
    add_text(pdf.session(), page, 72, 100, "ADDED");
    const auto after = text_positions(pdf.session(), page);
    // A Resources entry on the page hides the inherited one completely. The page's first text must
    // therefore still read the same once the overlay has registered its font.
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.front().text, before.front().text);
    EXPECT_EQ(after.back().text, "ADDED");
}

TEST(Overlay, EscapingAndWindows1252) {
    // Characters outside Latin-1 but inside Windows-1252 get their single byte, as the euro sign
    // becomes 0x80. The Devanagari word has five code points, vowel signs included, so it turns
    // into five question marks.
    EXPECT_EQ(pdf_escape("a(b)c\\d"), "a\\(b\\)c\\\\d");
    EXPECT_EQ(pdf_escape("\u20AC 5 caf\u00E9 \u2013"), std::string("\x80 5 caf\xE9 \x96"));
    EXPECT_EQ(pdf_escape("\u092D\u094B\u092A\u093E\u0932 MP"), "????? MP");
}

// The estimate sorts characters into classes of 0.28, 0.86, 0.62 and 0.52 of the size, here
// multiplied by 10. The accented capital takes two bytes in UTF-8 but must count as one character.
TEST(Overlay, WidthEstimateFactors) {
    struct Case {
        const char* text;
        double width;
    } cases[] = {
        {"", 0},
        {" ilI1.,:;()[]'", 14 * 2.8},
        {"MW@#%&", 6 * 8.6},
        {"AZ09", 4 * 6.2},
        {"az", 2 * 5.2},
        {"\u00C9", 6.2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(approx_text_width(c.text, 10), c.width, 1e-9) << c.text;
    }
}

TEST(Overlay, WidthsAreTheStandardHelveticaMetrics) {
    struct Case {
        const char* text;
        bool bold;
        double thousandths;  // the AFM advances summed
    } cases[] = {
        {"", true, 0},
        {"AW", false, 667 + 944},
        {"AW", true, 722 + 944},
        {"il", false, 222 + 222},
        {"il", true, 278 + 278},
        {"M/s SHREE", true, 833 + 278 + 556 + 278 + 667 + 722 + 722 + 667 + 667},
        {"\u20AC\u00E9\u2014", false, 556 + 556 + 1000},
        {"\u0915", true, 611},  // drawn as "?"
    };
    for (const auto& c : cases) {
        // At size 10 a sum in thousandths of the size is divided by 100: regular "AW" is 1611, so
        // 16.11 points.
        EXPECT_NEAR(text_width(c.text, 10, c.bold), c.thousandths / 100.0, 1e-6) << c.text;
    }
}

// Bold capital names right-aligned to printed captions end where the
// caption ends, and fitted values stay inside their room, as MuPDF reads the
// drawn text back from the page.
TEST(Overlay, RightAlignedAndFittedTextStaysInsideItsRoom) {
    // The raise is added to the caption's baseline, so a negative value puts the name below the
    // caption and a positive one above it.
    struct Case {
        const char* caption;
        const char* name;
        double size;
        double raise;
    } cases[] = {
        {"Name and seal of Bidder", "SHREE GANESH COMPUTERS", 9.0, -16},
        {"Name and seal of Bidder", "WAMAN MOTORS", 9.0, 14},
        {"Name and designation of the Authorized signatory", "RAMESH KUMAR SHARMA (PROPRIETOR)",
         8.8, 13},
    };
    for (const auto& c : cases) {
        EnginePdf pdf("engine/signature_captions.pdf");
        pdf.measure();
        const PdfPage page = pdf.page();
        const auto caption = semantic_phrase_span(pdf.session(), page, c.caption);
        ASSERT_TRUE(caption) << c.caption;
        const double room = caption->x1 - caption->x0;
        // The start is the caption's left edge and the room its full width, so the right edge to
        // align with, x0 + room, is exactly the caption's x1.
        add_text_right_fitted(pdf.session(), page, caption->x0, caption->y + c.raise, c.name,
                              {.size = c.size, .max_width = room, .min_hscale = 0.6});
        const auto drawn = pdf.text_box(c.name);
        ASSERT_TRUE(drawn) << c.name;
        // The right end must match in each case. The left end may lie anywhere inside the caption,
        // because a short name is not stretched.
        EXPECT_NEAR(drawn->x1, caption->x1, 0.5) << c.name;
        EXPECT_GE(drawn->x0, caption->x0 - 0.5) << c.name;
    }

    // Fitted into the ruled box after "Name of Firm:" (150 points from x 150).
    struct Fit {
        // The three rows cover the three outcomes: "WWW" keeps its natural 3 x 944 x 0.009 = 25.49
        // points, the second is squeezed to exactly 148, and the third stops at the 0.6 floor and
        // runs past the box.
        const char* value;
        double width;  // drawn: natural, compressed into 148, or overflowing at the floor
    } fits[] = {
        {"WWW", 3 * 944 * 0.009},
        {"SHREE GANESH COMPUTERS BHOPAL", 148},
        {"M/S SHREE GANESH COMPUTERS, MOBILE REPAIR AND ONLINE SERVICES",
         0.6 * text_width("M/S SHREE GANESH COMPUTERS, MOBILE REPAIR AND ONLINE SERVICES", 9,
                          true)},
    };
    for (const auto& f : fits) {
        EnginePdf pdf("engine/signature_captions.pdf");
        // Starting at 151 with 148 points of room leaves one point free inside each side of the
        // box 150..300.
        add_text_fitted(pdf.session(), pdf.page(), 151, 419, f.value,
                        {.size = 9, .max_width = 148, .min_hscale = 0.6});
        const auto drawn = pdf.text_box(f.value);
        ASSERT_TRUE(drawn) << f.value;
        EXPECT_NEAR(drawn->x0, 151, 0.5) << f.value;
        EXPECT_NEAR(drawn->x1 - drawn->x0, f.width, 0.5) << f.value;
        pdf.save_if_asked("fitted_box.pdf");
    }
}

TEST(Overlay, MultilineWrapsWordsAndSkipsEmptyLines) {
    EnginePdf pdf("engine/blanks.pdf");
    // The empty line takes no vertical room: the first line sits at 300, "third" at 289, and the
    // returned 278 is the baseline for whatever follows.
    const double y = add_multiline(pdf.session(), pdf.page(), 72, 300, "first line\n\nthird",
                                   {.size = 8.6}, {.leading = 11});
    EXPECT_DOUBLE_EQ(y, 300 - 22);
    const auto s = pdf.streams();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_NE(s[3].find("72.00 300.00 Tm (first line)"), std::string::npos);
    EXPECT_NE(s[4].find("72.00 289.00 Tm (third)"), std::string::npos);

    // The limit counts characters and is inclusive, so "aa bb" with exactly 5 fits. A word longer
    // than the limit is kept whole on a line of its own, and input of only white space gives no
    // lines at all.
    EXPECT_EQ(wrap_lines("aa bb cc dd", 5), (std::vector<std::string>{"aa bb", "cc dd"}));
    EXPECT_EQ(wrap_lines("abcdefgh ij", 5), (std::vector<std::string>{"abcdefgh", "ij"}));
    EXPECT_EQ(wrap_lines(" \n\r\n  ", 5), std::vector<std::string>{});
}

}  // namespace
}  // namespace ovn::pdfedit
