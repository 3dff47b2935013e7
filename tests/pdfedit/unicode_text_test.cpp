// Devanagari and other text Windows-1252 cannot hold: shaped in the shipped
// Unicode font, embedded as a subset, measured like Latin text and given
// back as Unicode by a text extraction.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/pdf/handles.h"
#include "app/pdfedit/overlay.h"
#include "app/pdfedit/text_font.h"
#include "app/pdfedit/text_geometry.h"
#include "engine_fixture.h"

namespace ovn::pdfedit {
namespace {

using testing::EnginePdf;

// "ग्राम व पोस्ट खजूरी, तहसील हुजूर, जिला भोपाल (म.प्र.) - 462043": conjuncts
// (ग्र, स्ट, प्र), a pre-base matra (जि) and below-base ones (हु, जू).
const std::string HINDI_ADDRESS =
    "\u0917\u094D\u0930\u093E\u092E \u0935 \u092A\u094B\u0938\u094D\u091F \u0916\u091C\u0942"
    "\u0930\u0940, \u0924\u0939\u0938\u0940\u0932 \u0939\u0941\u091C\u0942\u0930, \u091C\u093F"
    "\u0932\u093E \u092D\u094B\u092A\u093E\u0932 (\u092E.\u092A\u094D\u0930.) - 462043";
// "श्री गणेश कंप्यूटर्स"
const std::string HINDI_NAME =
    "\u0936\u094D\u0930\u0940 \u0917\u0923\u0947\u0936 \u0915\u0902\u092A\u094D\u092F\u0942"
    "\u091F\u0930\u094D\u0938";

class UnicodeText : public ::testing::Test {
protected:
    void SetUp() override { set_unicode_font_file(OVN_UNICODE_FONT_FILE); }
    void TearDown() override { set_unicode_font_file(OVN_UNICODE_FONT_FILE); }
};

pdf_obj* page_font(const EnginePdf& pdf, const char* key) {
    fz_context* ctx = pdf::context();
    pdf_obj* res = pdf_dict_get(ctx, pdf.page().obj, PDF_NAME(Resources));
    return pdf_dict_gets(ctx, pdf_dict_get(ctx, res, PDF_NAME(Font)), key);
}

std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    if (!p) {
        return out;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0) {
        out.append(buf.data(), n);
    }
    return out;
}

std::filesystem::path saved(const EnginePdf& pdf, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("ovn_unicode_" + std::to_string(::getpid()) + "_" + name);
    fz_context* ctx = pdf::context();
    pdf_write_options opts = pdf_default_write_options;
    const std::string p = path.string();
    pdf::call(ctx, [&](fz_context* c) { pdf_save_document(c, pdf.doc(), p.c_str(), &opts); });
    return path;
}

TEST_F(UnicodeText, DevanagariIsEmbeddedAsASubsetAndExtractsAsItself) {
    EnginePdf pdf("engine/signature_captions.pdf");
    add_text(pdf.session(), pdf.page(), 72, 300, HINDI_ADDRESS, {.size = 10});
    add_text(pdf.session(), pdf.page(), 72, 280, HINDI_NAME, {.size = 10, .bold = false});
    pdf.save_if_asked("unicode_text.pdf");

    fz_context* ctx = pdf::context();
    pdf_obj* font = page_font(pdf, "OVNU");
    ASSERT_TRUE(pdf_is_indirect(ctx, font));
    EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype))), "Type0");
    EXPECT_STREQ(pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding))), "Identity-H");
    const std::string base = pdf_to_name(ctx, pdf_dict_get(ctx, font, PDF_NAME(BaseFont)));
    EXPECT_EQ(base.substr(6), "+Lohit-Devanagari");
    EXPECT_TRUE(pdf_is_stream(ctx, pdf_dict_get(ctx, font, PDF_NAME(ToUnicode))));
    pdf_obj* cid = pdf_array_get(ctx, pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts)), 0);
    pdf_obj* file = pdf_dict_getp(ctx, cid, "FontDescriptor/FontFile2");
    ASSERT_TRUE(pdf_is_stream(ctx, file));
    // Only the glyphs drawn: a small part of the whole font.
    const auto whole = std::filesystem::file_size(OVN_UNICODE_FONT_FILE);
    const int64_t subset = pdf_dict_get_int(ctx, file, PDF_NAME(Length1));
    EXPECT_GT(subset, 1000);
    EXPECT_LT(subset, static_cast<int64_t>(whole / 8));
    // The Helvetica fonts are not added for a text they do not draw.
    EXPECT_TRUE(pdf_is_null(ctx, page_font(pdf, "OVNB")));

    // The text a reader extracts is the value, in its own order.
    const auto path = saved(pdf, "extract.pdf");
    const std::string text = run("pdftotext -layout " + path.string() + " - 2>/dev/null");
    std::filesystem::remove(path);
    EXPECT_NE(text.find(HINDI_ADDRESS), std::string::npos) << text;
    EXPECT_NE(text.find(HINDI_NAME), std::string::npos) << text;
}

TEST_F(UnicodeText, ShapingJoinsConjunctsAndMeasuresTheShapedAdvance) {
    // The conjunct "ग्र" is one glyph narrower than its three characters'
    // nominal glyphs side by side; the virama does not show on its own.
    const std::string gra = "\u0917\u094D\u0930";
    const double joined = text_width(gra, 10, true);
    const double apart = text_width("\u0917", 10, true) + text_width("\u094D", 10, true) +
                         text_width("\u0930", 10, true);
    EXPECT_GT(joined, 2);
    EXPECT_LT(joined, apart - 1);
    // Latin inside Devanagari text is measured in the same font; the
    // weight does not change the advance (bold is stroked).
    EXPECT_NEAR(text_width(HINDI_ADDRESS, 10, true), text_width(HINDI_ADDRESS, 10, false), 1e-9);
    EXPECT_NEAR(text_width(HINDI_ADDRESS, 20, true), 2 * text_width(HINDI_ADDRESS, 10, true), 1e-9);
}

// Fitted and right-aligned Devanagari keeps to its room as Latin does, read
// back from the page by MuPDF (whose extraction keeps the glyph order, so
// the words looked for have no pre-base matra).
TEST_F(UnicodeText, FittedAndRightAlignedDevanagariStaysInsideItsRoom) {
    const std::string first = "\u0917\u094D\u0930\u093E\u092E";  // ग्राम
    const std::string last = "462043";
    for (double room : {400.0, 200.0}) {
        EnginePdf pdf("engine/signature_captions.pdf");
        const TextStyle style{.size = 10, .max_width = room, .min_hscale = 0.55};
        add_text_fitted(pdf.session(), pdf.page(), 72, 300, HINDI_ADDRESS, style);
        const auto a = pdf.text_box(first), b = pdf.text_box(last);
        ASSERT_TRUE(a && b) << room;
        const double natural = text_width(HINDI_ADDRESS, 10, true);
        EXPECT_NEAR(a->x0, 72, 1.0);
        EXPECT_NEAR(b->x1 - a->x0, std::min(natural, room), 1.0) << room;
    }

    EnginePdf pdf("engine/signature_captions.pdf");
    pdf.measure();
    const auto caption = semantic_phrase_span(pdf.session(), pdf.page(), "Name and seal of Bidder");
    ASSERT_TRUE(caption);
    // "गणेश कंप्यूटर"
    const std::string name =
        "\u0917\u0923\u0947\u0936 \u0915\u0902\u092A\u094D\u092F\u0942\u091F\u0930";
    add_text_right_fitted(pdf.session(), pdf.page(), caption->x0, caption->y - 16, name,
                          {.size = 9, .max_width = caption->x1 - caption->x0, .min_hscale = 0.6});
    const auto name_end = pdf.text_box("\u091F\u0930");  // the last syllables
    ASSERT_TRUE(name_end);
    EXPECT_NEAR(name_end->x1, caption->x1, 1.0);
    pdf.save_if_asked("unicode_right.pdf");
}

TEST_F(UnicodeText, LatinWordsInsideHindiTextStayInHelvetica) {
    const std::string mixed = HINDI_NAME + " (PARTNER- RAMESH KUMAR SHARMA)";
    EnginePdf pdf("engine/signature_captions.pdf");
    const double room = 200;
    add_text_fitted(pdf.session(), pdf.page(), 72, 300, mixed,
                    {.size = 9, .max_width = room, .min_hscale = 0.5});
    const std::string stream = pdf.streams().back();
    EXPECT_NE(stream.find("/OVNU 9.00 Tf"), std::string::npos) << stream;
    EXPECT_NE(stream.find("/OVNB 9.00 Tf (PARTNER- RAMESH KUMAR SHARMA\\)) Tj"), std::string::npos)
        << stream;
    // Helvetica is back to filling its glyphs after the stroked Hindi run.
    EXPECT_LT(stream.find("0 Tr"), stream.find("/OVNB"));
    // The whole value is measured as drawn: it ends where its room ends.
    const double natural = text_width(mixed, 9, true);
    ASSERT_GT(natural, room);
    const auto end = pdf.text_box("SHARMA)");
    ASSERT_TRUE(end);
    EXPECT_NEAR(end->x1, 72 + room, 1.0);

    const auto path = saved(pdf, "mixed.pdf");
    const std::string text = run("pdftotext " + path.string() + " - 2>/dev/null");
    std::filesystem::remove(path);
    EXPECT_NE(text.find(mixed), std::string::npos) << text;
}

TEST_F(UnicodeText, MultilineWrapsDevanagariByCharactersAsLatin) {
    EnginePdf pdf("engine/signature_captions.pdf");
    const double y = add_multiline(pdf.session(), pdf.page(), 72, 300, HINDI_ADDRESS, {.size = 8},
                                   {.leading = 10, .max_chars = 24});
    const auto lines = wrap_lines(HINDI_ADDRESS, 24);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_DOUBLE_EQ(y, 300 - 10.0 * static_cast<double>(lines.size()));
    EXPECT_EQ(pdf.streams().size(), 3 + lines.size());
}

TEST_F(UnicodeText, CharactersTheFontLacksAreNamedAndShownAsQuestionMarks) {
    // Tamil "த" and a private-use character (a broken cover glyph).
    const std::string text = "\u0917\u093E\u0901\u0935 \u0BA4 \uE001 \u0BA4";
    EXPECT_EQ(undrawable_characters(text), U"\u0BA4\uE001");
    EXPECT_EQ(undrawable_characters(HINDI_ADDRESS), U"");
    EXPECT_EQ(undrawable_characters("Caf\u00E9 \u2013 12"), U"");

    EnginePdf pdf("engine/signature_captions.pdf");
    add_text(pdf.session(), pdf.page(), 72, 300, text);
    const auto path = saved(pdf, "lacking.pdf");
    const std::string extracted = run("pdftotext " + path.string() + " - 2>/dev/null");
    std::filesystem::remove(path);
    EXPECT_NE(extracted.find("\u0917\u093E\u0901\u0935"), std::string::npos) << extracted;

    // Without the font file every such character is undrawable and the text
    // takes the Helvetica path, as before.
    set_unicode_font_file("/nonexistent/font.ttf");
    EXPECT_FALSE(unicode_font_available());
    EXPECT_EQ(undrawable_characters("\u0917 a"), U"\u0917");
    EnginePdf plain("engine/signature_captions.pdf");
    add_text(plain.session(), plain.page(), 72, 300, "\u0917 a");
    EXPECT_NE(plain.streams().back().find("(? a) Tj"), std::string::npos);
}

TEST_F(UnicodeText, LatinTextKeepsTheHelveticaBytes) {
    EnginePdf pdf("engine/signature_captions.pdf");
    add_text(pdf.session(), pdf.page(), 100, 200, "Caf\u00E9 \u2013 (12)");
    EXPECT_EQ(pdf.streams().back(),
              "q 0.000 0.000 0.000 rg BT /OVNB 9.00 Tf 1 0 0 1 100.00 200.00 Tm "
              "(Caf\xE9 \x96 \\(12\\)) Tj ET Q\n");
    EXPECT_TRUE(pdf_is_null(pdf::context(), page_font(pdf, "OVNU")));
}

}  // namespace
}  // namespace ovn::pdfedit
