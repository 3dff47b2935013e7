/*
 * Checks how the blank belonging to a printed label is found, judged and filled. A slot runs from
 * the end of a label either to a stop label or along what follows on the line, and its present
 * text decides the outcome: dots, dashes or a bracketed placeholder count as blank, while a real
 * value is preserved. Filling adds a white patch and then the text, so the overlay count tells
 * whether anything was drawn. Many cases run both from the content stream alone and after
 * measure(), and the two must agree.
 */
#include "app/pdfedit/slots.h"
#include "app/pdfedit/slots_p.h"

#include <gtest/gtest.h>

#include "app/pdfedit/text_util.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// The overlay streams added after the page's own content and its q/Q wrapper.
std::vector<std::string> overlays(const EnginePdf& pdf, int page = 0) {
    auto s = pdf.streams(page);
    // An untouched page has one stream and a wrapped one has three before its first overlay. The
    // offset of 3 holds only for a page that started with a single content stream.
    if (s.size() <= 3)
        return {};
    return std::vector<std::string>(s.begin() + 3, s.end());
}

TEST(Slots, BlankOrPlaceholderText) {
    struct Case {
        const char* text;
        bool blank;
    } cases[] = {
        {"", true},
        {"  ", true},
        {"\u2026\u2026\u2026..", true},
        {"________", true},
        {"- / \\ \u2013 \u2014 \u00B7", true},
        {"<LOCATION>", true},
        {"< NAME OF DISTRICT >", true},
        {"(  )", true},
        {"12/03/2026", false},
        {"BHOPAL", false},
        {"\u092D\u094B\u092A\u093E\u0932", false},
        {"<a> and <b>", false},
        {"Rs. 5", false},
    };
    // Angle brackets make a placeholder only as one pair around the whole text, so "<a> and <b>"
    // is a value. Digits or letters of any script are values too, even next to a dot as in "Rs.
    // 5".
    for (const auto& c : cases)
        EXPECT_EQ(detail::is_blank_placeholder_text(c.text), c.blank) << c.text;
}

TEST(Slots, MeasuredSlotRunsBetweenTheLabels) {
    EnginePdf pdf("engine/blanks.pdf");
    const PdfPage page = pdf.page();
    pdf.measure();
    const auto no = phrase_rects(pdf.session(), page, "RFP Ref. No.");
    const auto dated = phrase_rects(pdf.session(), page, "dated");
    ASSERT_FALSE(no.empty());
    ASSERT_FALSE(dated.empty());
    // The slot keeps 1.5 points clear of the label on its left and 2 points of the stop label on
    // its right.
    auto slot = measured_slot_between(pdf.session(), page, "RFP Ref. No.", std::string("dated"));
    ASSERT_TRUE(slot);
    EXPECT_NEAR(slot->x0, no[0].x1 + 1.5, 1e-4);
    EXPECT_NEAR(slot->x1, dated[0].x0 - 2.0, 1e-4);
    // Phrase rectangles count y downwards from the top of the page and slots count it upwards, so
    // the box bottom is the page height minus y1. Adding 1.7 lifts it from the box bottom to the
    // baseline.
    EXPECT_NEAR(slot->y, page_height(page) - no[0].y1 + 1.7, 1e-4);
    EXPECT_NEAR(slot->y, 740, 1.5);  // on the label's baseline
    EXPECT_GE(slot->size, 7.0);
    EXPECT_LE(slot->size, 12.0);

    EXPECT_EQ(smart_fill_semantic_slot(pdf.session(), page, "RFP Ref. No.", "1234/DeGS/2026",
                                       std::string("dated")),
              FillOutcome::Filled);
    const auto o = overlays(pdf);
    // The patch has to come before the text, or it would cover the value. It starts 1 point left
    // of the slot and 2 below the baseline, and the text starts 2 points inside the slot.
    ASSERT_EQ(o.size(), 2u);
    EXPECT_NE(o[0].find(fixed(slot->x0 - 1, 2) + " " + fixed(slot->y - 2, 2)), std::string::npos);
    EXPECT_NE(o[1].find(fixed(slot->x0 + 2, 2) + " " + fixed(slot->y, 2) + " Tm (1234/DeGS/2026)"),
              std::string::npos);
}

TEST(Slots, PrefilledValuesArePreservedBlanksFilled) {
    struct Case {
        const char* label;
        std::optional<std::string> stop;
        // Selects the function under test: true fills after the label and ignores the stop, false
        // fills between the label and the stop.
        bool after_label;
    } cases[] = {
        {"RFP Ref. No.", std::string("dated"), false},
        {"Lok Seva Kendra at -", std::string("(Location)"), false},
        {"Date:", std::nullopt, true},
        {"Place:", std::nullopt, true},
    };
    for (bool measured : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (measured ? " measured" : " walker"));
            for (const char* fixture : {"engine/blanks.pdf", "engine/blanks_prefilled.pdf"}) {
                // Each fill gets a new document, so neither a value drawn before nor an earlier
                // measurement can affect the result.
                EnginePdf pdf(fixture);
                if (measured)
                    pdf.measure();
                const bool prefilled = std::string(fixture).find("prefilled") != std::string::npos;
                const FillOutcome got =
                    c.after_label
                        ? smart_fill_slot_after_phrase(pdf.session(), pdf.page(), c.label, "VALUE")
                        : smart_fill_semantic_slot(pdf.session(), pdf.page(), c.label, "VALUE", c.stop);
                EXPECT_EQ(got, prefilled ? FillOutcome::Preserved : FillOutcome::Filled) << fixture;
                // A preserved value leaves no overlay at all, not even a patch; a filled one
                // leaves the patch and the text.
                EXPECT_EQ(overlays(pdf).size(), prefilled ? 0u : 2u) << fixture;
            }
        }
    }
}

TEST(Slots, DateLeaderIsTheSlot) {
    EnginePdf pdf("engine/blanks.pdf");
    auto slot = detail::slot_after_phrase_raw(pdf.session(), pdf.page(), "Date:");
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->existing, "________________");
    // "Date: " is 26.68 points at 10: the slot starts at the underscores.
    EXPECT_NEAR(slot->x0, 72 + 26.68, 1e-6);
    // Sixteen underscores of 5.56 points make 88.96, so the slot runs from 98.68 to 187.64.
    EXPECT_NEAR(slot->x1, 72 + 26.68 + 16 * 5.56, 1e-6);

    EnginePdf pre("engine/blanks_prefilled.pdf");
    // With a value already printed, the slot carries that value as its existing text, which is
    // what the smart fills judge.
    auto value = detail::slot_after_phrase_raw(pre.session(), pre.page(), "Date:");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->existing, "12/03/2026");
    auto amount = detail::slot_after_phrase_raw(pre.session(), pre.page(), "is Rs.");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->existing, "10,00,000.00");
    auto ref = detail::slot_after_phrase_raw(pre.session(), pre.page(), "RFP Ref. No.", 120, false);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->existing, "");  // values not allowed: slot after the label
}

TEST(Slots, EmptyValueDrawsNothing) {
    EnginePdf pdf("engine/blanks.pdf");
    pdf.measure();
    // A value of only spaces counts as empty. The outcome is Missing although the label is on the
    // page, and nothing is drawn.
    EXPECT_EQ(
        smart_fill_semantic_slot(pdf.session(), pdf.page(), "RFP Ref. No.", "  ", std::string("dated")),
        FillOutcome::Missing);
    EXPECT_EQ(smart_fill_slot_after_phrase(pdf.session(), pdf.page(), "Date:", ""),
              FillOutcome::Missing);
    EXPECT_EQ(smart_fill_annexure_same_size(pdf.session(), pdf.page(), "Date:", ""),
              FillOutcome::Missing);
    EXPECT_EQ(pdf.streams().size(), 1u);
}

TEST(Slots, RequiredLabelsFailWithTheOperatorsText) {
    EnginePdf pdf("engine/blanks.pdf");
    try {
        // The message names both ends of the slot; in the next case no stop label is given and it
        // appears as an empty pair of quotes.
        semantic_slot_between(pdf.session(), pdf.page(), "Name of Firm", std::string("dated"));
        FAIL();
    } catch (const LayoutError& e) {
        EXPECT_STREQ(
            e.what(),
            "Required layout field not found between \"Name of Firm\" and \"dated\". Manual "
            "review required.");
    }
    try {
        semantic_slot_between(pdf.session(), pdf.page(), "Name of Firm");
        FAIL();
    } catch (const LayoutError& e) {
        EXPECT_STREQ(
            e.what(),
            "Required layout field not found between \"Name of Firm\" and \"\". Manual review "
            "required.");
    }
    try {
        fill_slot_after_phrase(pdf.session(), pdf.page(), "GSTIN:", "X");
        FAIL();
    } catch (const LayoutError& e) {
        EXPECT_STREQ(e.what(), "Required field anchor not found: GSTIN:. Manual review required.");
    }
    // With required set to false the same missing label is reported through the return value:
    // false here, Missing from the smart variant below.
    EXPECT_FALSE(fill_slot_after_phrase(pdf.session(), pdf.page(), "GSTIN:", "X",
                                        {.required = false}));
    EXPECT_EQ(smart_fill_preferred_blank(pdf.session(), pdf.page(), "GSTIN:", "X", std::nullopt,
                                         {.required = false}),
              FillOutcome::Missing);
    // None of the failed calls may have touched the page, which still has only its own stream.
    EXPECT_EQ(pdf.streams().size(), 1u);
}

TEST(Slots, MeasuredLabelEndCorrectsUnderstatedWidths) {
    EnginePdf pdf("engine/quirks.pdf");
    const PdfPage page = pdf.page(8);  // widths table of 250 units for every glyph
    auto raw = detail::slot_after_phrase_raw(pdf.session(), page, "Name:");
    ASSERT_TRUE(raw);
    // Five glyphs at 250 units and size 10 give 12.5 points, and the slot starts 3 points after
    // that, at 87.5. The printed label is wider than this, so such a slot would begin on top of
    // it.
    EXPECT_NEAR(raw->x0, 72 + 12.5 + 3, 1e-6);
    pdf.measure(8);
    auto m = detail::measured_phrase_end(pdf.session(), page, "Name:");
    ASSERT_TRUE(m);
    auto slot = slot_after_phrase(pdf.session(), page, "Name:");
    ASSERT_TRUE(slot);
    // Once the page is measured, the same gap of 3 points is taken from the label's real end and
    // not from the font's widths table.
    EXPECT_NEAR(slot->x0, m->x1 + 3.0, 1e-6);
    EXPECT_GT(slot->x0, 95);  // past the printed "Name:" with its character spacing
}

TEST(Slots, SameSizeFillKeepsTheLabelSize) {
    EnginePdf pdf("engine/blanks.pdf");
    pdf.measure();
    // Seventy capitals are too wide for the slot on purpose, so that the scale reaches its floor
    // of 0.48 and the size can be seen to stay unchanged.
    const std::string name(70, 'N');
    EXPECT_EQ(smart_fill_annexure_same_size(pdf.session(), pdf.page(), "Lok Seva Kendra at -", name,
                                            std::string("(Location)")),
              FillOutcome::Filled);
    auto slot =
        semantic_slot_between(pdf.session(), pdf.page(), "Lok Seva Kendra at -", std::string("(Location)"));
    const auto o = overlays(pdf);
    ASSERT_EQ(o.size(), 2u);
    // The font size is the slot's own size held between 7 and 10.6; only the horizontal scale
    // gives way to a long name.
    EXPECT_NE(o[1].find("/OVNB " + fixed(std::max(7.0, std::min(10.6, slot->size)), 2) +
                        " Tf 0.4800 0 0 1"),
              std::string::npos)
        << o[1];
}

TEST(Slots, PlaceholderReplacedIncludingWrappedOne) {
    EnginePdf pdf("engine/blanks.pdf");
    // Before measuring no placeholder is replaced. An empty value is refused as well, even on the
    // measured page, so the placeholder stays visible.
    EXPECT_EQ(replace_blank_placeholder_all(pdf.session(), pdf.page(), "<NAME OF DISTRICT>", "SEHORE"),
              0);
    pdf.measure();
    EXPECT_EQ(replace_blank_placeholder_all(pdf.session(), pdf.page(), "<NAME OF DISTRICT>", ""), 0);
    // The result counts placeholders and not their pieces: the one wrapped over two lines adds 1,
    // which makes 2 in all.
    EXPECT_EQ(replace_blank_placeholder_all(pdf.session(), pdf.page(), "<NAME OF DISTRICT>", "SEHORE"),
              2);
    const auto o = overlays(pdf);
    // One placeholder: patch and text; the wrapped one: two patches and one text.
    ASSERT_EQ(o.size(), 5u);
    int texts = 0;
    for (const auto& s : o)
        texts += s.find("(SEHORE) Tj") != std::string::npos;
    EXPECT_EQ(texts, 2);
    // The wrapped placeholder: both pieces blanked, the value in the second one.
    const auto rects = phrase_rects(pdf.session(), pdf.page(), "<NAME OF DISTRICT>");
    // The two placeholders give three rectangles: the first is whole, the second and third are the
    // two halves of the wrapped one.
    ASSERT_EQ(rects.size(), 3u);
    const double H = page_height(pdf.page());
    // Each patch starts 1 point left of its piece and 0.3 below the bottom of its box, converted
    // to upward y.
    EXPECT_NE(o[2].find(fixed(rects[1].x0 - 1, 2) + " " + fixed(H - rects[1].y1 - 0.3, 2)),
              std::string::npos);
    EXPECT_NE(o[3].find(fixed(rects[2].x0 - 1, 2) + " " + fixed(H - rects[2].y1 - 0.3, 2)),
              std::string::npos);
    // The value is written only once, at the left edge of the second half, on the baseline 1.7
    // above the bottom of its box.
    EXPECT_NE(
        o[4].find(fixed(rects[2].x0, 2) + " " + fixed(H - rects[2].y1 + 1.7, 2) + " Tm (SEHORE)"),
        std::string::npos);
    EXPECT_NEAR(H - rects[2].y1 + 1.7, 448, 1.5);
}

// A leader after a label is the blank, whatever hint, caption or prefix is
// printed around it; a word right after the label is a value.
TEST(Slots, CaptionsAndHintsDoNotCountAsValues) {
    struct Case {
        const char* label;
        FillOutcome expected;
    };
    const Case cases[] = {
        {"Date:", FillOutcome::Filled},          // ________ (DD/MM/YYYY)
        {"Signature:", FillOutcome::Filled},     // a caption far along the line
        {"Name of Firm:", FillOutcome::Filled},  // M/s ________
        {"Place:", FillOutcome::Preserved},      // BHOPAL
        {"District:", FillOutcome::Preserved},   // SEHORE (M.P.)
    };
    // The outcome must depend neither on measuring nor on which of the two fill functions is used,
    // so each label is tried in all four combinations.
    for (bool measured : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (measured ? " measured" : " walker"));
            // A fresh copy for each fill: a walker would read the first
            // fill's value back as printed.
            for (bool same_size : {false, true}) {
                EnginePdf pdf("engine/captions_and_values.pdf");
                if (measured)
                    pdf.measure();
                const FillOutcome got =
                    same_size
                        ? smart_fill_annexure_same_size(pdf.session(), pdf.page(), c.label, "VALUE")
                        : smart_fill_slot_after_phrase(pdf.session(), pdf.page(), c.label, "VALUE");
                EXPECT_EQ(got, c.expected) << (same_size ? "same size" : "after label");
            }
        }
    }
}

TEST(Slots, RegionTextReadsPrintedWords) {
    EnginePdf pdf("engine/blanks_prefilled.pdf");
    // Both passes share one document, and measure() stays in effect, so the unmeasured pass has to
    // come first.
    for (bool measured : {false, true}) {
        if (measured)
            pdf.measure();
        // The region is given as left, bottom, right and top with y upwards, and it covers the
        // line on which the place is printed.
        EXPECT_TRUE(region_has_real_value(pdf.session(), pdf.page(), 60, 655, 200, 672)) << measured;
        EXPECT_NE(detail::region_original_text(pdf.session(), pdf.page(), 60, 655, 200, 672).find("BHOPAL"),
                  std::string::npos);
        // An area with no text counts as having no value, just like the dotted leader checked at
        // the end.
        EXPECT_FALSE(region_has_real_value(pdf.session(), pdf.page(), 300, 100, 500, 200));
    }
    EnginePdf blank("engine/blanks.pdf");
    blank.measure();
    EXPECT_FALSE(
        region_has_real_value(blank.session(), blank.page(), 100, 655, 200, 672));  // only dots after Place:
}

}  // namespace
}  // namespace ovn::pdfedit
